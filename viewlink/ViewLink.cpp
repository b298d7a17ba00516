/*
 * Writes a view as link text and reads such text back, keeping no state between calls. Reading
 * starts from a copy of the fallback and replaces a value only when its field is found and parses.
 * Each lookup scans the whole link, so the order of the fields doesn't matter.
 */
#include "ViewLink.h"

#include "FlyCamera.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// A whole field's text as a finite number, or nothing. strtod alone would take a
// number's head ("3abc"), leading blanks, "nan" and "inf".
std::optional<float> finiteNumber(std::string_view text) {
    // Longer than any number a link of ours writes: not one.
    constexpr std::size_t longest = 32;
    // Also keeps the copy below within the buffer, with room for the terminator.
    if (text.empty() || text.size() > longest) {
        return std::nullopt;
    }
    const char first = text.front();
    // A sign still lets "-inf" through to strtod; isfinite refuses it afterwards.
    if (first != '-' && first != '+' && first != '.' && (first < '0' || first > '9')) {
        return std::nullopt;
    }
    char buffer[longest + 1];
    // strtod needs a terminator, which a string_view doesn't promise.
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    char* end = nullptr;
    // strtod never clears errno, so an old ERANGE would reject a good number.
    errno = 0;
    const double value = std::strtod(buffer, &end);
    // Stopping before the end means trailing text, as in "3abc". The cap of 1e9 keeps the cast to
    // float in range.
    if (end != buffer + text.size() || errno == ERANGE || !std::isfinite(value) ||
        std::fabs(value) > static_cast<double>(maxLinkDistance) * 1e6) {
        return std::nullopt;
    }
    return static_cast<float>(value);
}

// The value of `name` in "a=1&b=2", the last one where a name comes twice.
std::optional<float> field(std::string_view link, std::string_view name) {
    std::optional<float> found;
    while (!link.empty()) {
        // Without a further '&', find gives npos, and the minimum makes the rest of the link the
        // last pair.
        const std::size_t end = std::min(link.find('&'), link.size());
        const std::string_view pair = link.substr(0, end);
        link.remove_prefix(std::min(end + 1, link.size()));
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
            // An unreadable repeat also replaces the earlier value: "x=1&x=abc" yields nothing.
            found = finiteNumber(pair.substr(equals + 1));
        }
    }
    return found;
}

// Brings a yaw into a single turn around zero. fmod keeps the dividend's sign, hence the added
// 360: -200 gives -20, then 340, then 160.
float wrappedYaw(float yaw) {
    const float wrapped = std::fmod(yaw + 180.0f, 360.0f);
    return (wrapped < 0.0f ? wrapped + 360.0f : wrapped) - 180.0f;
}

} // namespace

std::string linkForView(const View& view) {
    char text[192];
    std::snprintf(text, sizeof text, "x=%.3f&y=%.3f&z=%.3f&yaw=%.2f&pitch=%.2f&zoom=%.2f&noise=%.3f",
                  static_cast<double>(view.position.x), static_cast<double>(view.position.y),
                  static_cast<double>(view.position.z), static_cast<double>(wrappedYaw(view.yaw)),
                  static_cast<double>(view.pitch), static_cast<double>(view.zoom),
                  static_cast<double>(view.noiseScale));
    return text;
}

View viewFromLink(std::string_view link, const View& fallback) {
    View view = fallback;
    const auto coordinate = [&](std::string_view name, float& into) {
        // Each axis is judged alone: "x=2000&y=5" keeps the fallback's x and sets y to 5.
        if (const auto value = field(link, name); value && std::fabs(*value) <= maxLinkDistance) {
            into = *value;
        }
    };
    coordinate("x", view.position.x);
    coordinate("y", view.position.y);
    coordinate("z", view.position.z);
    if (const auto yaw = field(link, "yaw")) {
        view.yaw = wrappedYaw(*yaw);
    }
    if (const auto pitch = field(link, "pitch")) {
        view.pitch = std::clamp(*pitch, -FlyCamera::pitchLimit, FlyCamera::pitchLimit);
    }
    if (const auto zoom = field(link, "zoom")) {
        view.zoom = std::clamp(*zoom, FlyCamera::minZoom, FlyCamera::maxZoom);
    }
    if (const auto noise = field(link, "noise")) {
        view.noiseScale = *noise;
    }
    return view;
}
