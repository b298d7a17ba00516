#include "GlowScale.h"

#include <algorithm>
#include <cmath>

namespace {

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

namespace {

// A pass's variance: twice the sum over one side of weight times offset squared.
float variance(const BlurTaps& taps) {
    return 2.0f * (taps.nearWeight * taps.nearOffset * taps.nearOffset +
                   taps.farWeight * taps.farOffset * taps.farOffset);
}

// Taps 1 and 2 out with the far pair no lighter than this, and at the texel and 1
// out with the texel's pair no lighter, leave no texel dark.
constexpr float leastPairWeight = 0.08f;

// The variance of the taps 1 and 2 texels out: from 2 (the far pair weightless) up.
BlurTaps oneAndTwoOut(float v) {
    const float farWeight = (0.5f * v - 0.5f) / 3.0f;
    return {1.0f, 2.0f, 0.5f - farWeight, farWeight};
}

// The variance of the taps at the texel and 1 out: from 0 up to 1 (the texel's pair
// weightless).
BlurTaps atAndOneOut(float v) {
    return {0.0f, 1.0f, 0.5f - 0.5f * v, 0.5f * v};
}

} // namespace

BlurTaps blurTapsFor(float scale, int pass, int passes, float spread) {
    const BlurTaps reference;
    if (scale >= 1.0f) {
        return reference;
    }
    const float wanted = std::max(
        variance(reference) * std::max(scale, 0.0f) * scale - spread / static_cast<float>(passes), 0.0f);
    if (wanted <= 0.0f) {
        // Nothing left to spread: every tap at the texel, reaching no further.
        return {0.0f, 0.0f, 0.5f, 0.0f};
    }
    const float leastOneAndTwo = 1.0f + 6.0f * leastPairWeight;
    const float mostAtAndOne = 1.0f - 2.0f * leastPairWeight;
    if (wanted >= leastOneAndTwo) {
        return oneAndTwoOut(wanted);
    }
    if (wanted <= mostAtAndOne) {
        return atAndOneOut(wanted);
    }
    // The first passes take the reference's taps, as few as leave the rest's share
    // within reach of the taps at the texel and 1 out.
    const float total = wanted * static_cast<float>(passes);
    const float full = variance(reference);
    const int wide = static_cast<int>(std::ceil((total - mostAtAndOne * passes) / (full - mostAtAndOne)));
    if (pass < wide) {
        return reference;
    }
    return atAndOneOut((total - full * static_cast<float>(wide)) / static_cast<float>(passes - wide));
}

namespace {

// The first pass's linear read between picture texels (a variance of 1/16 glow
// texels squared) and the composite's between glow texels (3/16) widen the glow
// beside the sun's limb as much as twice that variance more of the passes would,
// read off the start view's pictures: the passes leave that much out.
constexpr float filteringSpread = 0.5f;

} // namespace

int fieldOfViewSpan(int width, int height) {
    return width < height ? width : height;
}

GlowLayout glowLayoutFor(int width, int height) {
    const int span = fieldOfViewSpan(width, height);
    if (span == glowReferenceSpan) {
        return {width, height, 1.0f, 0.0f};
    }
    if (span < glowReferenceSpan) {
        const int glowWidth = (width + belowReferenceShrink - 1) / belowReferenceShrink;
        const int glowHeight = (height + belowReferenceShrink - 1) / belowReferenceShrink;
        const float scale = static_cast<float>(fieldOfViewSpan(glowWidth, glowHeight)) /
                            static_cast<float>(glowReferenceSpan);
        const bool filtered = glowWidth != width || glowHeight != height;
        return {glowWidth, glowHeight, scale, filtered ? filteringSpread : 0.0f};
    }
    const double shrink = static_cast<double>(glowReferenceSpan) / span;
    const int glowWidth = std::max(1, static_cast<int>(std::lround(width * shrink)));
    const int glowHeight = std::max(1, static_cast<int>(std::lround(height * shrink)));
    return {glowWidth, glowHeight, 1.0f, 0.0f};
}

PixelRect pictureToGlow(const PixelRect& picture, int pictureWidth, int pictureHeight,
                        const GlowLayout& glow) {
    if (glow.width == pictureWidth && glow.height == pictureHeight) {
        return picture;
    }
    // A margin of a texel for the rounding of the reads' places.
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
