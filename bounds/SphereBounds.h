// Where on the screen a sphere can be drawn: the pixel rectangle that bounds its
// perspective projection, so the glow passes can leave the rest of the screen alone.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

// Framebuffer pixels [x, x + width) x [y, y + height), origin at the bottom left
// as glScissor takes it. Empty when either side is 0.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect& other) const {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    bool operator!=(const PixelRect& other) const { return !(*this == other); }
};

inline PixelRect wholeFramebuffer(int width, int height) {
    return {0, 0, width, height};
}

// Every pixel whose centre a sphere of `radius` about the world point `centre` can
// cover, seen through `view` and a perspective `projection` over a width x height
// framebuffer. Empty when the sphere lies wholly outside the view; the whole
// framebuffer when it reaches the near plane or holds the eye.
PixelRect sphereScreenRect(glm::vec3 centre, float radius, const glm::mat4& view, const glm::mat4& projection,
                           int width, int height);

// Whether the sphere lies wholly farther from the eye than the near plane: then the
// eye is outside it and sees none of its far side.
bool sphereWhollyBeyondNearPlane(glm::vec3 centre, float radius, const glm::mat4& view,
                                 const glm::mat4& projection);

// The smallest rectangle holding both; an empty one adds nothing.
PixelRect enclosing(const PixelRect& a, const PixelRect& b);

// `rect` grown by `dx` pixels on the left and right and `dy` at the bottom and top,
// clipped to the framebuffer. An empty rectangle stays empty.
PixelRect grownWithin(const PixelRect& rect, int dx, int dy, int width, int height);
