#include "SphereBounds.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace {

// The mesh's vertices and the GPU's transforms round in single precision; a sphere
// this much larger covers whatever they draw.
constexpr double radiusSlack = 1e-5;

struct Extent {
    double lo;
    double hi;
};

// Bounds along one screen axis, in normalised device coordinates, of a sphere that
// lies wholly in front of the eye. (u, w) is its centre in the plane that holds the
// eye, the view direction and that axis; `scale` and `shift` are the projection's
// entries for the axis (ndc = scale * u / -w - shift). The two planes through the
// eye that touch the sphere and hold the other screen axis cut that plane in the
// two tangent lines from the eye to the circle of radius r about (u, w): the
// centre's direction turned by ±asin(r / |c|), here unnormalised.
Extent tangentExtent(double u, double w, double r, double scale, double shift) {
    const double t = std::sqrt(u * u + w * w - r * r); // distance from the eye to either tangent point
    const double a1 = u * t - w * r;
    const double b1 = u * r + w * t;
    const double a2 = u * t + w * r;
    const double b2 = -u * r + w * t;
    // Both tangent points lie on the sphere, so in front of the eye: b1, b2 < 0.
    const double n1 = scale * a1 / -b1 - shift;
    const double n2 = scale * a2 / -b2 - shift;
    return {std::min(n1, n2), std::max(n1, n2)};
}

// The pixels that [lo, hi] (device coordinates) touches, as a half-open range
// clipped to [0, size): every pixel whose centre lies in it, and at most one more
// at each end. begin >= end when none.
void pixelRange(Extent ndc, int size, int& begin, int& end) {
    const double lo = (ndc.lo + 1.0) * 0.5 * size;
    const double hi = (ndc.hi + 1.0) * 0.5 * size;
    begin = static_cast<int>(std::floor(std::clamp(lo, 0.0, static_cast<double>(size))));
    end = static_cast<int>(std::ceil(std::clamp(hi, 0.0, static_cast<double>(size))));
}

// A sphere in view space, against the near and far planes of a perspective
// projection with w = -z.
struct ViewSphere {
    glm::dvec3 c;
    double r;
    double nearDistance;
    double farDistance;

    ViewSphere(glm::vec3 centre, float radius, const glm::mat4& view, const glm::mat4& projection)
        : c(glm::dvec3(glm::dmat4(view) * glm::dvec4(glm::dvec3(centre), 1.0))),
          // A view matrix is a rotation and a translation, so the radius stays as it is.
          r(static_cast<double>(radius) * (1.0 + radiusSlack)),
          nearDistance(projection[3][2] / (projection[2][2] - 1.0)),
          farDistance(projection[3][2] / (projection[2][2] + 1.0)) {}

    double nearest() const { return c.z + r; }  // view-space z of its point nearest the eye's side
    double farthest() const { return c.z - r; } // and of its point deepest into the view
    bool holdsEye() const { return glm::dot(c, c) <= r * r; }
};

} // namespace

bool sphereWhollyBeyondNearPlane(glm::vec3 centre, float radius, const glm::mat4& view,
                                 const glm::mat4& projection) {
    const ViewSphere s(centre, radius, view, projection);
    return s.nearest() < -s.nearDistance;
}

PixelRect sphereScreenRect(glm::vec3 centre, float radius, const glm::mat4& view, const glm::mat4& projection,
                           int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    const ViewSphere s(centre, radius, view, projection);
    if (s.holdsEye() || (s.nearest() >= -s.nearDistance && s.farthest() < -s.nearDistance)) {
        return wholeFramebuffer(width, height);
    }
    if (s.farthest() >= -s.nearDistance || s.nearest() < -s.farDistance) {
        return {};
    }

    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    pixelRange(tangentExtent(s.c.x, s.c.z, s.r, projection[0][0], projection[2][0]), width, x0, x1);
    pixelRange(tangentExtent(s.c.y, s.c.z, s.r, projection[1][1], projection[2][1]), height, y0, y1);
    if (x0 >= x1 || y0 >= y1) {
        return {};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect enclosing(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) {
        return b.empty() ? PixelRect{} : b;
    }
    if (b.empty()) {
        return a;
    }
    const int x0 = std::min(a.x, b.x);
    const int y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width);
    const int y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect grownWithin(const PixelRect& rect, int dx, int dy, int width, int height) {
    if (rect.empty()) {
        return {};
    }
    const int x0 = std::max(rect.x - dx, 0);
    const int y0 = std::max(rect.y - dy, 0);
    const int x1 = std::min(rect.x + rect.width + dx, width);
    const int y1 = std::min(rect.y + rect.height + dy, height);
    if (x0 >= x1 || y0 >= y1) {
        return {};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
