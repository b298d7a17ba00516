// The glow is a share of the picture, not a number of pixels: it is computed as if
// the picture spanned `glowReferenceSpan` pixels across the field of view, so that a
// big or dense screen shows the same halo round the sun as the 1200 x 850 window,
// at that window's cost.
#pragma once

#include "SphereBounds.h"

// Pixels across the field of view at which one glow texel is one pixel: the height
// of the 1200 x 850 window.
constexpr int glowReferenceSpan = 850;

// How the glow of a width x height picture is laid out.
struct GlowLayout {
    // The blur targets' size: the picture's above the reference span, the reference
    // span across the field of view above it.
    int width = 0;
    int height = 0;
    // Glow texels between a blur pass's neighbouring taps: 1 at and above the
    // reference, less below it, where the glow is narrower in pixels.
    float tapSpacing = 1.0f;

    bool sameAsPicture(int pictureWidth, int pictureHeight) const {
        return width == pictureWidth && height == pictureHeight && tapSpacing == 1.0f;
    }
};

// Pixels the field of view covers: the height of a landscape picture, the width of
// a portrait one, as the projection holds it.
int fieldOfViewSpan(int width, int height);

GlowLayout glowLayoutFor(int width, int height);

// The spacing at which a pass's taps, read with linear filtering between texels,
// spread the glow as far as whole-texel taps of the reference do at `scale` times
// the distance: the same variance, the filter's own spread counted in. `scale` in
// (0, 1]; 1 gives 1.
float tapSpacingFor(float scale);

// A pass's weights for the texels 0, 1 and 2 away along its axis: its taps at
// `tapSpacing` and twice that, each shared between the two texels beside it as a
// linear read would, so that a pass reads whole texels and none across its axis.
struct PassWeights {
    float centre = 0.0f;
    float one = 0.0f;
    float two = 0.0f;
};

PassWeights passWeightsFor(float tapSpacing);

// The glow texels that a picture rectangle's light reaches when the picture is read
// into the glow's targets with linear filtering. The same rectangle when the two
// sizes are equal.
PixelRect pictureToGlow(const PixelRect& picture, int pictureWidth, int pictureHeight,
                        const GlowLayout& glow);

// The picture pixels whose linearly filtered read of the glow touches a texel of
// `glowRect`. The same rectangle when the two sizes are equal.
PixelRect glowToPicture(const PixelRect& glowRect, const GlowLayout& glow, int pictureWidth,
                        int pictureHeight);
