#include "GlowWidth.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tvtest {

namespace {

// Just outside the limb the glow is brighter than this wherever the limb is bright;
// the disc, which the tone map nearly saturates, is brighter still.
constexpr float limbLuminance = 0.4f;
constexpr int rays = 96;
// Steps along a ray, in pixels.
constexpr float rayStep = 0.25f;

// Between pixel centres, linearly; black off the picture.
float luminanceAt(const Image& image, float x, float y) {
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    auto at = [&](int px, int py) {
        return px < 0 || py < 0 || px >= image.width || py >= image.height ? 0.0f : image.luminance(px, py);
    };
    return (at(x0, y0) * (1.0f - fx) + at(x0 + 1, y0) * fx) * (1.0f - fy) +
           (at(x0, y0 + 1) * (1.0f - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

// Going in along `profile` (outermost first): where the brightness first rises
// through `level`, as an index between samples, or -1.
float firstRise(const std::vector<float>& profile, float level) {
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
        if (profile[i] <= level && profile[i + 1] > level) {
            return static_cast<float>(i) + (level - profile[i]) / (profile[i + 1] - profile[i]);
        }
    }
    return -1.0f;
}

float median(std::vector<float> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5f * (values[middle - 1] + values[middle]);
}

// The sun's centre and rough radius from the middle row, coming in from both sides.
struct Disc {
    float centreX = 0.0f;
    float centreY = 0.0f;
    float radius = 0.0f;
};

std::optional<Disc> findDisc(const Image& image) {
    const int y = image.height / 2;
    std::vector<float> row(static_cast<std::size_t>(image.width));
    for (int x = 0; x < image.width; ++x) {
        row[static_cast<std::size_t>(x)] = image.luminance(x, y);
    }
    const float left = firstRise(row, limbLuminance);
    std::reverse(row.begin(), row.end());
    const float fromRight = firstRise(row, limbLuminance);
    if (left < 0.0f || fromRight < 0.0f) {
        return std::nullopt;
    }
    const float right = static_cast<float>(image.width - 1) - fromRight;
    if (right - left < 8.0f) {
        return std::nullopt;
    }
    return Disc{0.5f * (left + right), static_cast<float>(y), 0.5f * (right - left)};
}

} // namespace

std::optional<GlowWidth> measureGlowWidth(const Image& image) {
    const std::optional<Disc> disc = findDisc(image);
    if (!disc) {
        return std::nullopt;
    }
    // Rays all round, from a little beyond the glow in to well inside the limb: the
    // panel and the planet lie farther out, or cross a few rays only.
    const float outer = 1.25f * disc->radius;
    const float inner = 0.8f * disc->radius;
    std::vector<float> radii;
    std::vector<float> halves;
    std::vector<float> tenths;
    std::vector<float> profile;
    for (int ray = 0; ray < rays; ++ray) {
        const float angle = 2.0f * 3.14159265f * static_cast<float>(ray) / rays;
        const float dx = std::cos(angle);
        const float dy = std::sin(angle);
        profile.clear();
        for (float r = outer; r >= inner; r -= rayStep) {
            profile.push_back(luminanceAt(image, disc->centreX + r * dx, disc->centreY + r * dy));
        }
        const float limb = firstRise(profile, limbLuminance);
        const float half = firstRise(profile, 0.5f * limbLuminance);
        const float tenth = firstRise(profile, 0.1f * limbLuminance);
        if (limb < 0.0f || half < 0.0f || tenth < 0.0f) {
            continue;
        }
        const float radius = outer - limb * rayStep;
        radii.push_back(radius);
        halves.push_back((limb - half) * rayStep / radius);
        tenths.push_back((limb - tenth) * rayStep / radius);
    }
    if (radii.empty()) {
        return std::nullopt;
    }
    // The medians: a dark patch of the surface at the limb moves a few rays' readings.
    return GlowWidth{median(radii), median(halves), median(tenths)};
}

} // namespace tvtest
