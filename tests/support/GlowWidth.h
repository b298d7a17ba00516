// How wide the glow round the sun is against the sun itself, read from a picture:
// along rays from the sun's centre all round, going in from beyond the glow, the
// distance from where the brightness has risen to half and to a tenth of 0.4 to
// where it reaches 0.4, just outside the limb (the disc inside is brighter), over
// the sun's radius there; the medians over the rays. A picture of another size
// with the glow in proportion gives the same figures.
#pragma once

#include "Ppm.h"

#include <optional>
#include <ostream>

namespace tvtest {

struct GlowWidth {
    float sunRadius = 0.0f; // pixels, to where the brightness is 0.4
    float toHalf = 0.0f;    // from there out to half of it, over the radius
    float toTenth = 0.0f;   // from there out to a tenth of it, over the radius
};

inline std::ostream& operator<<(std::ostream& os, const GlowWidth& g) {
    return os << "{sun radius " << g.sunRadius << " px, glow to a half " << g.toHalf << ", to a tenth "
              << g.toTenth << " of the radius}";
}

// Empty when no sun crosses the picture's middle row with darkness beyond it on both
// sides. The sun's centre is on that row when the camera's pitch is 0.
std::optional<GlowWidth> measureGlowWidth(const Image& image);

} // namespace tvtest
