#include "GlowScale.h"

#include <algorithm>
#include <cmath>

namespace {

// A blur pass's weights, 1 and 2 texels out (shaders/GaussianBlur.frag).
constexpr float nearWeight = 0.190992f;
constexpr float farWeight = 0.309008f;

// A linear read at a fraction f between two texels spreads by f(1 - f) squared texels.
float filterSpread(float position) {
    const float f = position - std::floor(position);
    return f * (1.0f - f);
}

float passVariance(float spacing) {
    const float near = spacing;
    const float far = 2.0f * spacing;
    return 2.0f *
           (nearWeight * (near * near + filterSpread(near)) + farWeight * (far * far + filterSpread(far)));
}

// [begin, end) scaled by `factor` outwards to whole cells, grown by `margin` and
// clipped to [0, limit).
void scaleSpan(int begin, int end, double factor, int margin, int limit, int& outBegin, int& outEnd) {
    outBegin = std::max(static_cast<int>(std::floor(begin * factor)) - margin, 0);
    outEnd = std::min(static_cast<int>(std::ceil(end * factor)) + margin, limit);
}

PixelRect scaled(const PixelRect& rect, double fx, double fy, int margin, int width, int height) {
    if (rect.empty()) {
        return {};
    }
    int x0 = 0;
    int x1 = 0;
    int y0 = 0;
    int y1 = 0;
    scaleSpan(rect.x, rect.x + rect.width, fx, margin, width, x0, x1);
    scaleSpan(rect.y, rect.y + rect.height, fy, margin, height, y0, y1);
    if (x0 >= x1 || y0 >= y1) {
        return {};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

PassWeights passWeightsFor(float tapSpacing) {
    PassWeights weights;
    float* const texels[3] = {&weights.centre, &weights.one, &weights.two};
    // Each side's tap at `at` texels out; the centre gets a share from both sides.
    const auto share = [&](float at, float weight) {
        const int low = static_cast<int>(std::floor(at));
        const float f = at - static_cast<float>(low);
        const float sides = low == 0 ? 2.0f : 1.0f;
        *texels[low] += sides * weight * (1.0f - f);
        if (f > 0.0f) {
            *texels[low + 1] += weight * f;
        }
    };
    share(std::min(tapSpacing, 1.0f), nearWeight);
    share(std::min(2.0f * tapSpacing, 2.0f), farWeight);
    return weights;
}

int fieldOfViewSpan(int width, int height) {
    return width < height ? width : height;
}

float tapSpacingFor(float scale) {
    if (scale >= 1.0f) {
        return 1.0f;
    }
    const float wanted = passVariance(1.0f) * scale * scale;
    // The variance grows with the spacing throughout (0, 1].
    float low = 0.0f;
    float high = 1.0f;
    for (int step = 0; step < 40; ++step) {
        const float middle = 0.5f * (low + high);
        (passVariance(middle) < wanted ? low : high) = middle;
    }
    return 0.5f * (low + high);
}

GlowLayout glowLayoutFor(int width, int height) {
    const int span = fieldOfViewSpan(width, height);
    if (span <= glowReferenceSpan) {
        const float scale = static_cast<float>(span) / static_cast<float>(glowReferenceSpan);
        return {width, height, tapSpacingFor(scale)};
    }
    const double shrink = static_cast<double>(glowReferenceSpan) / span;
    const int glowWidth = std::max(1, static_cast<int>(std::lround(width * shrink)));
    const int glowHeight = std::max(1, static_cast<int>(std::lround(height * shrink)));
    return {glowWidth, glowHeight, 1.0f};
}

PixelRect pictureToGlow(const PixelRect& picture, int pictureWidth, int pictureHeight,
                        const GlowLayout& glow) {
    if (glow.width == pictureWidth && glow.height == pictureHeight) {
        return picture;
    }
    // A texel's linear read reaches the picture pixels beside its own footprint.
    return scaled(grownWithin(picture, 0, 0, pictureWidth, pictureHeight),
                  static_cast<double>(glow.width) / pictureWidth,
                  static_cast<double>(glow.height) / pictureHeight, 1, glow.width, glow.height);
}

PixelRect glowToPicture(const PixelRect& glowRect, const GlowLayout& glow, int pictureWidth,
                        int pictureHeight) {
    if (glow.width == pictureWidth && glow.height == pictureHeight) {
        return glowRect;
    }
    const PixelRect grown = grownWithin(glowRect, 1, 1, glow.width, glow.height);
    return scaled(grown, static_cast<double>(pictureWidth) / glow.width,
                  static_cast<double>(pictureHeight) / glow.height, 0, pictureWidth, pictureHeight);
}
