#include "GlowWidth.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tvtest {

namespace {

constexpr float brightLuminance = 0.25f;
constexpr float discLuminance = 0.94f;

// The sun's widest bright run along a row: [begin, end), or an empty one.
struct Run {
    int begin = 0;
    int end = 0;
};

Run widestBrightRun(const Image& image, int y) {
    Run best;
    int start = -1;
    for (int x = 0; x <= image.width; ++x) {
        const bool bright = x < image.width && image.luminance(x, y) > brightLuminance;
        if (bright && start < 0) {
            start = x;
        } else if (!bright && start >= 0) {
            if (x - start > best.end - best.begin) {
                best = {start, x};
            }
            start = -1;
        }
    }
    return best;
}

// Going out from `from` by `step` (1 or -1): the limb's place (between two pixels),
// and the distances beyond it to a half and a tenth of the brightness just outside.
struct Profile {
    float limb = 0.0f;
    float toHalf = 0.0f;
    float toTenth = 0.0f;
    bool found = false;
};

float crossing(const std::vector<float>& values, int from, float level) {
    for (int i = from; i + 1 < static_cast<int>(values.size()); ++i) {
        if (values[i + 1] <= level) {
            const float fall = values[i] - values[i + 1];
            return static_cast<float>(i) + (fall > 0.0f ? (values[i] - level) / fall : 0.0f);
        }
    }
    return -1.0f;
}

Profile profile(const Image& image, int y, int from, int step, int reach) {
    std::vector<float> values;
    for (int i = 0; i < reach; ++i) {
        const int x = from + step * i;
        if (x < 0 || x >= image.width) {
            break;
        }
        values.push_back(image.luminance(x, y));
    }
    // The tone map saturates the sun's disc right up to its limb, and the glow
    // outside it never comes near that: the limb is the last saturated pixel
    // before the picture darkens.
    int dark = 0;
    while (dark < static_cast<int>(values.size()) && values[dark] > brightLuminance) {
        ++dark;
    }
    int limb = dark - 1;
    while (limb >= 0 && values[limb] <= discLuminance) {
        --limb;
    }
    Profile p;
    if (limb < 0 || limb + 2 >= static_cast<int>(values.size())) {
        return p;
    }
    const int outside = limb + 1;
    const float start = values[outside];
    const float half = crossing(values, outside, 0.5f * start);
    const float tenth = crossing(values, outside, 0.1f * start);
    if (half < 0.0f || tenth < 0.0f) {
        return p;
    }
    // The limb lies between the last pixel of the disc and the first outside it.
    p.limb = static_cast<float>(limb) + 0.5f;
    p.toHalf = half - p.limb;
    p.toTenth = tenth - p.limb;
    p.found = true;
    return p;
}

} // namespace

std::optional<GlowWidth> measureGlowWidth(const Image& image) {
    const int middle = image.height / 2;
    const int rows = std::max(1, image.height / 100);
    float radius = 0.0f;
    float toHalf = 0.0f;
    float toTenth = 0.0f;
    int profiles = 0;
    for (int y = middle - rows; y <= middle + rows; ++y) {
        if (y < 0 || y >= image.height) {
            continue;
        }
        const Run run = widestBrightRun(image, y);
        if (run.end - run.begin < 8) {
            continue;
        }
        const int centre = (run.begin + run.end) / 2;
        const int reach = run.end - run.begin;
        for (const int step : {1, -1}) {
            const Profile p = profile(image, y, centre, step, reach);
            if (!p.found) {
                continue;
            }
            radius += p.limb;
            toHalf += p.toHalf;
            toTenth += p.toTenth;
            ++profiles;
        }
    }
    if (profiles == 0) {
        return std::nullopt;
    }
    GlowWidth g;
    g.sunRadius = radius / static_cast<float>(profiles);
    g.toHalf = toHalf / static_cast<float>(profiles) / g.sunRadius;
    g.toTenth = toTenth / static_cast<float>(profiles) / g.sunRadius;
    return g;
}

} // namespace tvtest
