// The glow laid out at the picture's scale: the targets it is blurred on, the taps
// that keep its width a share of the picture below the reference, and the
// rectangles that carry the sun's bound between the picture's pixels and the glow's.
#include "GlowScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

// PrintTo(PixelRect) is the bounds tests' own, in SphereBoundsTest.cpp.
void PrintTo(const PixelRect& r, std::ostream* out);

namespace {

TEST(GlowLayoutFor, KeepsTheReferenceSpanAcrossTheFieldOfViewAndHalvesSmallerPictures) {
    // A shorter side of 850 or more is brought to 850 and the other side follows: 3840 x 2160
    // gives 3840 * 850 / 2160 = 1511. Below 850 both sides are halved and rounded up, so 1200 x
    // 849 gives 600 x 425 and a single pixel keeps a glow of one texel.
    const struct {
        const char* what;
        int width, height;
        int glowWidth, glowHeight;
        bool narrowerTaps;
    } cases[] = {
        {"the window", 1200, 850, 1200, 850, false},
        {"the window at scale 2", 2400, 1700, 1200, 850, false},
        {"a 4K screen", 3840, 2160, 1511, 850, false},
        {"a density-2 laptop page", 2880, 1800, 1360, 850, false},
        {"a tall portrait window, field of view across", 1700, 3400, 850, 1700, false},
        {"a square above the reference", 1000, 1000, 850, 850, false},
        {"a portrait window at the reference", 850, 1200, 850, 1200, false},
        {"a pixel short of the reference", 1200, 849, 600, 425, true},
        {"a 600 x 425 page", 600, 425, 300, 213, true},
        {"a phone at density 3, capped", 780, 1688, 390, 844, true},
        {"one pixel", 1, 1, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GlowLayout glow = glowLayoutFor(c.width, c.height);
        EXPECT_EQ(glow.width, c.glowWidth);
        EXPECT_EQ(glow.height, c.glowHeight);
        // The taps narrow by the picture's shorter side, not by the glow's size: 1700 x 3400 is
        // drawn on a smaller glow yet keeps the reference taps.
        EXPECT_EQ(glow.scale < 1.0f, c.narrowerTaps);
        // Only a glow filtered up to a larger picture below the reference is spread by it.
        const bool filteredBelow = c.narrowerTaps && c.glowWidth != c.width;
        // One pixel is the odd case: its taps are narrower, but its glow is 1 x 1 as well, so
        // nothing is enlarged and the filter may add no spread.
        EXPECT_EQ(glow.filterSpread > 0.0f, filteredBelow);
    }
}

// 13 passes of the blur for a picture at `scale` over one bright texel of a long row.
std::vector<double> blurredRow(float scale, int length) {
    // The light moves at most two texels a pass, 26 in 13 passes, so in a row of 401 it stays far
    // from both ends and none is lost there.
    std::vector<double> row(static_cast<std::size_t>(length), 0.0);
    row[static_cast<std::size_t>(length / 2)] = 1.0;
    for (int pass = 0; pass < 13; ++pass) {
        const BlurTaps taps = blurTapsFor(scale, pass, 13);
        // The casts drop fractions, so the row models the blur only while the offsets are whole
        // texels. An offset of 0 makes both reads of a pair land on the texel itself.
        const std::size_t near = static_cast<std::size_t>(taps.nearOffset);
        const std::size_t far = static_cast<std::size_t>(taps.farOffset);
        // Each pass writes to a fresh row, because writing in place would feed texels already
        // blurred into their right-hand neighbours. The two texels at each end stay zero, which
        // keeps reads at offset 2 inside the row.
        std::vector<double> next(row.size());
        for (std::size_t x = 2; x + 2 < row.size(); ++x) {
            next[x] = taps.farWeight * (row[x - far] + row[x + far]) +
                      taps.nearWeight * (row[x - near] + row[x + near]);
        }
        row = next;
    }
    return row;
}

// Standard deviation of the light about its own centre, in texels. Light of 0.5 at texels 4 and 6
// has its mean at 5 and a variance of 1, so the spread is 1. Dividing by the sum makes the result
// independent of the total light, which must not be zero.
double spread(const std::vector<double>& row) {
    double sum = 0.0;
    double mean = 0.0;
    for (std::size_t x = 0; x < row.size(); ++x) {
        sum += row[x];
        mean += row[x] * static_cast<double>(x);
    }
    mean /= sum;
    double variance = 0.0;
    for (std::size_t x = 0; x < row.size(); ++x) {
        variance += row[x] * (static_cast<double>(x) - mean) * (static_cast<double>(x) - mean);
    }
    return std::sqrt(variance / sum);
}

// Where the brightness falls to `share` of the peak, right of the middle.
double reachTo(const std::vector<double>& row, double share) {
    // Walks right to the first texel below the level and interpolates between it and the one
    // before. With 1.0, 0.7 and 0.3 from the middle on and a share of 0.5, the result is 1 + (0.7
    // - 0.5) / (0.7 - 0.3) = 1.5. The divisor can't be zero, since row[x] is at or above the level
    // and row[x + 1] is below it.
    const std::size_t middle = row.size() / 2;
    const double level = row[middle] * share;
    for (std::size_t x = middle; x + 1 < row.size(); ++x) {
        if (row[x + 1] < level) {
            return static_cast<double>(x - middle) + (row[x] - level) / (row[x] - row[x + 1]);
        }
    }
    // The level was never crossed. The row's full length is about twice the longest distance a
    // crossing could give, so a comparison of widths fails clearly.
    return static_cast<double>(row.size());
}

TEST(BlurTapsFor, MakeTheGlowAsMuchNarrowerInPixelsAsThePictureIsSmaller) {
    // Default-constructed taps are the reference kernel; the tests rely on that both here and for
    // the variance.
    const BlurTaps reference;
    EXPECT_EQ(reference.nearOffset, 1.0f);
    EXPECT_EQ(reference.farOffset, 2.0f);
    // From the reference size upwards the taps must match exactly in every pass, so a scale of 1.5
    // doesn't widen the glow.
    for (int pass = 0; pass < 13; ++pass) {
        EXPECT_EQ(blurTapsFor(1.0f, pass, 13), reference);
        EXPECT_EQ(blurTapsFor(1.5f, pass, 13), reference);
    }
    const std::vector<double> glowAtReference = blurredRow(1.0f, 401);
    // A phone's 780-pixel-wide page, a 600 x 425 page, smaller windows.
    for (const float scale : {0.918f, 0.75f, 0.7f, 0.65f, 0.6f, 0.55f, 0.5f, 0.3f, 0.01f}) {
        SCOPED_TRACE(::testing::Message() << "picture at " << scale << " of the reference");
        // The taps may differ from pass to pass, so each pass has to keep these rules and not just
        // their average.
        for (int pass = 0; pass < 13; ++pass) {
            const BlurTaps taps = blurTapsFor(scale, pass, 13);
            // Each weight is used on both sides, hence the factor 2. A sum off 1 would be raised
            // to the 13th power over the passes and brighten or dim the whole glow.
            EXPECT_NEAR(2.0f * (taps.nearWeight + taps.farWeight), 1.0f, 1e-6f) << "light lost";
            EXPECT_GE(taps.nearWeight, 0.0f);
            EXPECT_GE(taps.farWeight, 0.0f);
            EXPECT_LE(taps.farOffset, 2.0f) << "past the scissors' reach";
        }
        // The tap rules above still hold for a scale of 0.01; only the measurements of width are
        // left out.
        if (scale < 0.1f) {
            continue; // a glow narrower than a texel
        }
        const std::vector<double> glow = blurredRow(scale, 401);
        // Every other texel dark would show as stripes.
        const std::size_t middle = glow.size() / 2;
        // Taps at offsets 0 and 2 alone would keep the light at even distances from the middle, so
        // this neighbour would be zero.
        EXPECT_GT(glow[middle + 1], 0.5 * glow[middle]);
        // The tolerance is relative: at a scale of 0.5 the ratio of the spreads must lie between
        // 0.495 and 0.505.
        EXPECT_NEAR(spread(glow) / spread(glowAtReference), scale, 0.01 * scale);
        for (const double share : {0.5, 0.1}) {
            // Equal spreads can hide different shapes, such as a sharp core with long tails, so
            // the width is also compared at half and at a tenth of the peak.
            EXPECT_NEAR(reachTo(glow, share) / reachTo(glowAtReference, share), scale, 0.05 * scale)
                << "to " << share << " of the peak";
        }
    }
}

TEST(BlurTapsFor, LeaveOutTheSpreadTheGlowGetsBesideThePasses) {
    // Variance of one pass in square texels: weight times squared offset, doubled for the two
    // sides. Variances of successive blurs add up, so the passes can be summed without blurring a
    // row.
    auto passVariance = [](const BlurTaps& t) {
        return 2.0 * (t.nearWeight * t.nearOffset * t.nearOffset + t.farWeight * t.farOffset * t.farOffset);
    };
    const double reference = passVariance(BlurTaps{});
    // The 600 x 425 page's and the phone's half-size targets, both axes.
    for (const float scale : {0.2506f, 0.459f}) {
        // The two axes get different numbers of passes, 13 and 12, so the same filter spread has
        // to be taken out of a different total on each.
        for (const int passes : {13, 12}) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << ", " << passes << " passes");
            double total = 0.0;
            for (int pass = 0; pass < passes; ++pass) {
                total += passVariance(blurTapsFor(scale, pass, passes, 1.0f / 6.0f));
            }
            // Width shrinks with the scale and variance with its square. At 0.459 and 13 passes
            // the whole glow may have 0.2107 * 13 = 2.74 times the reference variance of one pass;
            // the passes supply that less the 1/6 which the filter adds.
            EXPECT_NEAR(total + 1.0 / 6.0, reference * scale * scale * passes, 1e-3);
        }
    }
    // More spread than the passes would give leaves them at the texel.
    const BlurTaps none = blurTapsFor(0.01f, 0, 13, 1.0f);
    // The 13 passes together should give 0.01 * 0.01 * 13 = 0.0013 times the reference variance,
    // far less than the filter's 1. A negative remainder can't be blurred, so the near pair takes
    // the full weight at offset 0 and the pass copies its input.
    EXPECT_NEAR(2.0f * none.nearWeight, 1.0f, 1e-6f);
    EXPECT_EQ(none.nearOffset, 0.0f);
}

// The texels a linear read at texel centre `to` of a `toSize` grid touches on a
// `fromSize` grid covering the same span.
std::pair<int, int> touched(int to, int toSize, int fromSize) {
    // Texel centres lie at half positions, so 0.5 is added before scaling and taken off after.
    // Texel 0 of 850 reading from 1700 lands at 0.5 * 2 - 0.5 = 0.5, between texels 0 and 1.
    const double at = (to + 0.5) * fromSize / toSize - 0.5;
    const int low = std::clamp(static_cast<int>(std::floor(at)), 0, fromSize - 1);
    // At the far edge both reads fall on the last texel: 599 of 600 on a grid of 300 lands at
    // 299.25 and gives 299 twice.
    return {low, std::min(low + 1, fromSize - 1)};
}

bool inside(int v, int begin, int length) {
    return v >= begin && v < begin + length;
}

TEST(GlowAndPictureRectangles, HoldEveryTexelTheOthersLinearReadTouchesAndLittleMore) {
    const struct {
        int width, height;
    } pictures[] = {{2400, 1700}, {3840, 2160}, {2880, 1800}, {1000, 1000},
                    {600, 425},   {780, 1688},  {1200, 849}};
    // The last rectangle hangs 40 pixels over the corner of 2400 x 1700 and lies wholly outside
    // 1000 x 1000, so clipped and missed pictures are both covered.
    const PixelRect rects[] = {
        {1000, 600, 400, 400}, {0, 0, 7, 5}, {3, 811, 1, 1}, {500, 300, 901, 333}, {2390, 1690, 50, 50}};
    for (const auto& picture : pictures) {
        const GlowLayout glow = glowLayoutFor(picture.width, picture.height);
        for (const PixelRect& rect : rects) {
            SCOPED_TRACE(::testing::Message()
                         << picture.width << " x " << picture.height << ", rect {" << rect.x << ", " << rect.y
                         << ", " << rect.width << " x " << rect.height << "}");
            // The first pass reads the picture linearly at each glow texel's centre.
            const PixelRect inGlow = pictureToGlow(rect, picture.width, picture.height, glow);
            // The range starts inverted, so the first hit sets both ends and a last index of -1
            // means no hit. Trying every glow texel gives an answer that owes nothing to the
            // arithmetic of pictureToGlow.
            int needX0 = glow.width, needX1 = -1, needY0 = glow.height, needY1 = -1;
            for (int g = 0; g < glow.width; ++g) {
                const auto [a, b] = touched(g, glow.width, picture.width);
                if (inside(a, rect.x, rect.width) || inside(b, rect.x, rect.width)) {
                    needX0 = std::min(needX0, g);
                    needX1 = std::max(needX1, g);
                }
            }
            for (int g = 0; g < glow.height; ++g) {
                const auto [a, b] = touched(g, glow.height, picture.height);
                if (inside(a, rect.y, rect.height) || inside(b, rect.y, rect.height)) {
                    needY0 = std::min(needY0, g);
                    needY1 = std::max(needY1, g);
                }
            }
            if (grownWithin(rect, 0, 0, picture.width, picture.height).empty()) {
                EXPECT_TRUE(inGlow.empty()) << "a rectangle off the picture";
                continue;
            }
            // Shrinking by more than two skips pixels: from 3840 to 1511 the first reads land at
            // 0.77 and 3.31, which touches pixels 0, 1, 3 and 4 but not 2. A rectangle of such
            // pixels alone leaves no range to compare.
            if (needX1 < 0 || needY1 < 0) {
                continue; // a pixel between the reads' places
            }
            EXPECT_LE(inGlow.x, needX0);
            EXPECT_GE(inGlow.x + inGlow.width - 1, needX1);
            EXPECT_LE(inGlow.y, needY0);
            EXPECT_GE(inGlow.y + inGlow.height - 1, needY1);
            // Without an upper limit, returning the whole glow would pass the checks above. The 1
            // turns inclusive ends into a count, and 4 is the slack allowed in total.
            EXPECT_LE(inGlow.width, needX1 - needX0 + 1 + 4);
            EXPECT_LE(inGlow.height, needY1 - needY0 + 1 + 4);

            // The composite reads the glow at each picture pixel's centre.
            const PixelRect lit = glowToPicture(inGlow, glow, picture.width, picture.height);
            // The roles are swapped: picture pixels now read the glow, and the search starts from
            // inGlow, margin included. These pictures are larger than their glows, so every glow
            // texel is read by some pixel and no skip is needed.
            int litX0 = picture.width, litX1 = -1, litY0 = picture.height, litY1 = -1;
            for (int p = 0; p < picture.width; ++p) {
                const auto [a, b] = touched(p, picture.width, glow.width);
                if (inside(a, inGlow.x, inGlow.width) || inside(b, inGlow.x, inGlow.width)) {
                    litX0 = std::min(litX0, p);
                    litX1 = std::max(litX1, p);
                }
            }
            for (int p = 0; p < picture.height; ++p) {
                const auto [a, b] = touched(p, picture.height, glow.height);
                if (inside(a, inGlow.y, inGlow.height) || inside(b, inGlow.y, inGlow.height)) {
                    litY0 = std::min(litY0, p);
                    litY1 = std::max(litY1, p);
                }
            }
            EXPECT_LE(lit.x, litX0);
            EXPECT_GE(lit.x + lit.width - 1, litX1);
            EXPECT_LE(lit.y, litY0);
            EXPECT_GE(lit.y + lit.height - 1, litY1);
            // The ratio of the heights serves the widths too, since both sides shrink alike up to
            // rounding. For 3840 x 2160 it is 2.54, so lit may exceed the needed range by 2 * 2.54
            // + 2, which is 7 whole pixels.
            const double perTexel = static_cast<double>(picture.height) / glow.height;
            EXPECT_LE(lit.width, litX1 - litX0 + 1 + 2 * perTexel + 2);
            EXPECT_LE(lit.height, litY1 - litY0 + 1 + 2 * perTexel + 2);
        }
    }
}

TEST(GlowAndPictureRectangles, AreTheSameRectangleWhereTheGlowIsThePicturesSize) {
    const PixelRect rect{10, 20, 300, 200};
    // At equal sizes the rectangle must come back without margin or clipping: on the 1 x 1 picture
    // it lies wholly outside and still has to return unchanged.
    for (const auto& [width, height] : {std::pair{1200, 850}, std::pair{850, 1200}, std::pair{1, 1}}) {
        const GlowLayout glow = glowLayoutFor(width, height);
        EXPECT_EQ(pictureToGlow(rect, width, height, glow), rect);
        EXPECT_EQ(glowToPicture(rect, glow, width, height), rect);
    }
    // These sizes differ, so the conversion really runs, and its margin must not turn an empty
    // rectangle into one with texels.
    EXPECT_TRUE(pictureToGlow({}, 2400, 1700, glowLayoutFor(2400, 1700)).empty());
    EXPECT_TRUE(glowToPicture({}, glowLayoutFor(2400, 1700), 2400, 1700).empty());
}

} // namespace
