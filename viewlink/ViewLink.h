// A view as a page's link carries it: the eye's place, where it looks, the field of
// view and the planet's noise scale, written as the text after the address's '#'.
#pragma once

#include <string>
#include <string_view>

#include <glm/vec3.hpp>

struct View {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
    float zoom = 0.0f;
    float noiseScale = 0.0f;
};

// Limits on what a link may set, for the values the camera itself leaves open.
// Past the far plane there is nothing to see, and a link that far out would leave
// minutes of flight before the scene came back.
constexpr float maxLinkDistance = 1000.0f;

// "x=…&y=…&z=…&yaw=…&pitch=…&zoom=…&noise=…", rounded finer than the eye can tell.
std::string linkForView(const View& view);

// The view a link asks for. The link is anyone's text: a field that is missing,
// unreadable, not finite, or a position past maxLinkDistance keeps `fallback`'s
// value; a pitch or zoom beyond the camera's limits is held at the limit, and the yaw
// is brought within [-180, 180). The noise scale is as read: the slider's range is
// the panel's to hold.
View viewFromLink(std::string_view link, const View& fallback);
