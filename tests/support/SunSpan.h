// Where the sun is in a screenshot of the whole window, measured on rows through its
// middle: with the pitch at 0 the sun's centre stays on them, while the planet (below
// the sun's equator) and the panel (top left) never reach them.
#pragma once

#include "Ppm.h"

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

inline SunSpan measureSun(const Image& image) {
    constexpr int firstRow = 415;
    constexpr int lastRow = 435;
    constexpr float brightLuminance = 0.25f;
    SunSpan span;
    int rows = 0;
    for (int y = firstRow; y <= lastRow && y < image.height; ++y) {
        int bestStart = 0;
        int bestLength = 0;
        int start = -1;
        for (int x = 0; x <= image.width; ++x) {
            const bool bright = x < image.width && image.luminance(x, y) > brightLuminance;
            if (bright && start < 0) {
                start = x;
            } else if (!bright && start >= 0) {
                if (x - start > bestLength) {
                    bestStart = start;
                    bestLength = x - start;
                }
                start = -1;
            }
        }
        span.width += static_cast<float>(bestLength);
        span.centreX += static_cast<float>(bestStart) + static_cast<float>(bestLength) / 2.0f;
        ++rows;
    }
    if (rows > 0) {
        span.width /= static_cast<float>(rows);
        span.centreX /= static_cast<float>(rows);
    }
    return span;
}

} // namespace tvtest
