// Where the sun is in a screenshot of the whole window, measured on rows through its
// middle: with the pitch at 0 the sun's centre stays on them, while the planet (below
// the sun's equator) and the panel (top left) never reach them. The browser's tests
// measure by the same rule (tests/web/picture.mjs), and both are checked on the same
// drawn pictures (tests/fixtures/sun-pictures.txt).
#pragma once

#include "Ppm.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace tvtest {

// The sun's widest bright run across the middle rows: its width and where its middle is.
struct SunSpan {
    float width = 0.0f;
    float centreX = 0.0f;
};

inline std::ostream& operator<<(std::ostream& os, const SunSpan& s) {
    return os << "{width " << s.width << ", centre " << s.centreX << "}";
}

// Averaged over the rows a fortieth of the height either side of the middle. On each
// row, gaps of up to six pixels do not end a run: the sun's darker patches dip below
// the threshold here and there.
inline SunSpan measureSun(const Image& image) {
    constexpr float brightLuminance = 0.25f;
    constexpr int bridgedGap = 6;
    const int middle = image.height / 2;
    const int band = std::max(1, static_cast<int>(std::lround(image.height / 40.0)));
    SunSpan span;
    int rows = 0;
    for (int y = middle - band; y <= middle + band; ++y) {
        int bestStart = 0;
        int bestEnd = 0;
        int start = -1;
        int lastBright = -1;
        for (int x = 0; x < image.width && y >= 0 && y < image.height; ++x) {
            if (image.luminance(x, y) <= brightLuminance) {
                continue;
            }
            if (start < 0 || x - lastBright > bridgedGap + 1) {
                start = x;
            }
            lastBright = x;
            if (x + 1 - start > bestEnd - bestStart) {
                bestStart = start;
                bestEnd = x + 1;
            }
        }
        span.width += static_cast<float>(bestEnd - bestStart);
        span.centreX += static_cast<float>(bestStart + bestEnd) / 2.0f;
        ++rows;
    }
    span.width /= static_cast<float>(rows);
    span.centreX /= static_cast<float>(rows);
    return span;
}

} // namespace tvtest
