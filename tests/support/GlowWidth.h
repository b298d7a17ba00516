// How wide the glow round the sun is against the sun itself, read from a picture:
// along rows through the sun's middle, on both sides, from the limb (the outermost
// pixel of the disc, which the tone map saturates) outwards, the distance at which
// the brightness falls to a share of its value just outside the limb, over the
// sun's radius; the medians over the rows and sides. A picture of another size with
// the glow in proportion gives the same figures.
#pragma once

#include "Ppm.h"

#include <optional>
#include <ostream>

namespace tvtest {

struct GlowWidth {
    float sunRadius = 0.0f; // pixels
    float toHalf = 0.0f;    // over the radius
    float toTenth = 0.0f;   // over the radius
};

inline std::ostream& operator<<(std::ostream& os, const GlowWidth& g) {
    return os << "{sun radius " << g.sunRadius << " px, glow to a half " << g.toHalf << ", to a tenth "
              << g.toTenth << " of the radius}";
}

// Empty when no sun crosses the picture's middle rows with black beyond it on both
// sides. The sun's centre is on those rows when the camera's pitch is 0.
std::optional<GlowWidth> measureGlowWidth(const Image& image);

} // namespace tvtest
