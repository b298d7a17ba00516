#include "GlowWidth.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tvtest {

namespace {

constexpr float brightLuminance = 0.25f;
// The tone map saturates the sun's disc right up to its limb; the glow outside it
// never comes near that.
constexpr float discLuminance = 0.94f;

struct Profile {
    float radius = 0.0f;
    float toHalf = 0.0f;
    float toTenth = 0.0f;
};

// Where the falling `values` cross `level` after index `from`, between pixels.
float crossing(const std::vector<float>& values, int from, float level) {
    for (int i = from; i + 1 < static_cast<int>(values.size()); ++i) {
        if (values[i + 1] <= level) {
            const float fall = values[i] - values[i + 1];
            return static_cast<float>(i) + (fall > 0.0f ? (values[i] - level) / fall : 0.0f);
        }
    }
    return -1.0f;
}

// One side of the sun on row y, going out from `centre` by `step` (1 or -1) to
// `edge`, the last bright pixel that way. The limb is the outermost saturated pixel:
// darker patches of the surface inside it do not count.
std::optional<Profile> profile(const Image& image, int y, float centre, int edge, int step) {
    std::vector<float> values; // from the edge inwards, then outwards past it
    int limb = edge;
    while (limb >= 0 && limb < image.width && image.luminance(limb, y) <= discLuminance) {
        limb -= step;
    }
    if (limb < 0 || limb >= image.width || (limb - centre) * static_cast<float>(step) <= 0.0f) {
        return std::nullopt;
    }
    for (int x = limb + step; x >= 0 && x < image.width; x += step) {
        values.push_back(image.luminance(x, y));
    }
    if (values.size() < 2) {
        return std::nullopt;
    }
    const float half = crossing(values, 0, 0.5f * values[0]);
    const float tenth = crossing(values, 0, 0.1f * values[0]);
    if (half < 0.0f || tenth < 0.0f) {
        return std::nullopt;
    }
    // The limb lies between the last pixel of the disc and the first outside it.
    Profile p;
    p.radius = std::abs(static_cast<float>(limb) - centre) + 0.5f;
    p.toHalf = half + 0.5f;
    p.toTenth = tenth + 0.5f;
    return p;
}

float median(std::vector<float> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5f * (values[middle - 1] + values[middle]);
}

} // namespace

std::optional<GlowWidth> measureGlowWidth(const Image& image) {
    const int middle = image.height / 2;
    const int rows = std::max(1, image.height / 100);
    std::vector<float> radii;
    std::vector<float> halves;
    std::vector<float> tenths;
    for (int y = middle - rows; y <= middle + rows; ++y) {
        if (y < 0 || y >= image.height) {
            continue;
        }
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width; ++x) {
            if (image.luminance(x, y) > brightLuminance) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        if (first < 0 || last - first < 8) {
            continue;
        }
        const float centre = 0.5f * static_cast<float>(first + last);
        for (const auto& [edge, step] : {std::pair{last, 1}, std::pair{first, -1}}) {
            if (const std::optional<Profile> p = profile(image, y, centre, edge, step)) {
                radii.push_back(p->radius);
                halves.push_back(p->toHalf);
                tenths.push_back(p->toTenth);
            }
        }
    }
    if (radii.empty()) {
        return std::nullopt;
    }
    // The median: a dark patch at the limb on one row moves that row's reading only.
    GlowWidth g;
    g.sunRadius = median(radii);
    g.toHalf = median(halves) / g.sunRadius;
    g.toTenth = median(tenths) / g.sunRadius;
    return g;
}

} // namespace tvtest
