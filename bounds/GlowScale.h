// The glow is a share of the picture, not a number of pixels: it is computed as if
// the picture spanned `glowReferenceSpan` pixels across the field of view, so that a
// big or dense screen shows the same halo round the sun as the 1200 x 850 window,
// at that window's cost.
#pragma once

#include "SphereBounds.h"

// Pixels across the field of view at which one glow texel is one pixel: the height
// of the 1200 x 850 window.
constexpr int glowReferenceSpan = 850;

// Below the reference the glow spans few pixels: blurred on targets this many times
// smaller each way, filtered down and up, it looks the same at a quarter of the
// passes' cost.
constexpr int belowReferenceShrink = 2;

// One blur pass's four taps, symmetric about the texel: the near pair `nearOffset`
// texels away on either side, the far pair `farOffset`, whole texels both.
struct BlurTaps {
    float nearOffset = 1.0f;
    float farOffset = 2.0f;
    float nearWeight = 0.190992f;
    float farWeight = 0.309008f;

    bool operator==(const BlurTaps& other) const {
        return nearOffset == other.nearOffset && farOffset == other.farOffset &&
               nearWeight == other.nearWeight && farWeight == other.farWeight;
    }
};

// The taps of pass `pass` (from 0) of the `passes` along one axis, for a picture
// `scale` times the reference's span: the reference's own at 1 and above; below,
// the passes along the axis spread the glow as much less (their variances add up to
// the scale squared times the reference's), so that it is that much narrower in
// pixels. Taps only 1 texel out and none at the texel would leave every other texel
// dark: where one pass's share would need them, some passes take the reference's
// taps and the rest taps at the texel and 1 out. `spread` is the variance (texels
// squared) the glow gets along the axis besides the passes, which they leave out.
BlurTaps blurTapsFor(float scale, int pass, int passes, float spread = 0.0f);

// How the glow of a width x height picture is laid out.
struct GlowLayout {
    // The blur targets' size: the picture's at the reference span, above it the
    // reference span across the field of view, of the picture's shape; below it the
    // picture's shrunk by `belowReferenceShrink`, rounded up.
    int width = 0;
    int height = 0;
    // The targets' span across the field of view over the reference's, at most 1.
    float scale = 1.0f;
    // The variance (glow texels squared) that filtering the glow down from the picture
    // and up again adds along each axis below the reference, which the passes leave out.
    float filterSpread = 0.0f;
};

// Pixels the field of view covers: the height of a landscape picture, the width of
// a portrait one, as the projection holds it.
int fieldOfViewSpan(int width, int height);

GlowLayout glowLayoutFor(int width, int height);

// The glow texels whose first pass reads a picture pixel of `picture` (the pass
// reads the bright target linearly at each tap's place, from the picture pixels
// either side). The same rectangle when the two sizes are equal.
PixelRect pictureToGlow(const PixelRect& picture, int pictureWidth, int pictureHeight,
                        const GlowLayout& glow);

// The picture pixels whose linearly filtered read of the glow touches a texel of
// `glowRect`. The same rectangle when the two sizes are equal.
PixelRect glowToPicture(const PixelRect& glowRect, const GlowLayout& glow, int pictureWidth,
                        int pictureHeight);
