// The planet's surface seen face on and lit from the front: ice caps sit on the axis
// it spins about, whatever the spin has turned towards the camera.
#include "FlyCamera.h"
#include "Input.h"
#include "ViewerRig.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The planet stands on the far side of the camera from the sun, so the face the
// camera sees is the lit one and the sun is out of view behind it. From three units
// away, narrowed to 10 degrees, the view is nearly orthographic: a point's height in
// the disc is the sine of its latitude.
const glm::vec3 planetCentre(0.0f, 0.0f, -5.0f);
const glm::vec3 eye = planetCentre + glm::vec3(0.0f, 0.0f, 3.0f);
constexpr float planetRadius = 0.18f;
constexpr float zoomDegrees = 10.0f;

// Near white and not dark: ice, where sea and land are clearly blue, green or brown.
bool looksLikeIce(glm::vec3 colour) {
    const float brightest = std::max({colour.r, colour.g, colour.b});
    const float dimmest = std::min({colour.r, colour.g, colour.b});
    return brightest > 0.4f && dimmest > 0.8f * brightest;
}

// A region of the planet's disc, in fractions of its radius from its centre: a
// distance to either side, left and right alike, and a signed height, up positive.
struct Region {
    float acrossFrom, acrossTo;
    float upFrom, upTo;
};

class PlanetSurface : public tvtest::ViewerRigSuite {
protected:
    static void SetUpTestSuite() { startRig(eye); }

    static float iceShare(const tvtest::Image& image, const Region& region) {
        const float centreX = static_cast<float>(image.width) / 2.0f;
        const float centreY = static_cast<float>(image.height) / 2.0f;
        const float angle = std::asin(planetRadius / glm::distance(eye, planetCentre));
        const float radius = std::tan(angle) / std::tan(glm::radians(zoomDegrees) / 2.0f) *
                             static_cast<float>(image.height) / 2.0f;
        int ice = 0;
        int all = 0;
        for (int y = 0; y < image.height; ++y) {
            const float up = (centreY - (static_cast<float>(y) + 0.5f)) / radius;
            if (up < region.upFrom || up > region.upTo) {
                continue;
            }
            for (int x = 0; x < image.width; ++x) {
                const float across = std::abs(static_cast<float>(x) + 0.5f - centreX) / radius;
                if (across < region.acrossFrom || across > region.acrossTo) {
                    continue;
                }
                ++all;
                ice += looksLikeIce(image.at(x, y)) ? 1 : 0;
            }
        }
        EXPECT_GT(all, 100) << "the region holds too few pixels to judge";
        return all == 0 ? 0.0f : static_cast<float>(ice) / static_cast<float>(all);
    }
};

TEST_F(PlanetSurface, IceCapsSitOnTheSpinAxisAndNoneOnTheEquator) {
    // A noise scale of zero makes the rest of the surface one colour, sea or land, so
    // that whatever white there is belongs to the caps.
    viewer().state.noiseScale = 0.0f;
    camera.zoom = zoomDegrees;
    const Region top{0.0f, 0.2f, 0.92f, 0.97f};
    const Region bottom{0.0f, 0.2f, -0.97f, -0.92f};
    // Away from the middle, where the sea's highlight is as white as ice.
    const Region equator{0.3f, 0.85f, -0.3f, 0.3f};

    // Spin angles a quarter turn apart: the caps stay put while the surface turns.
    for (const double seconds : {0.0, 31.4, 62.8, 94.2}) {
        SCOPED_TRACE(::testing::Message() << "timer " << seconds << " s");
        viewer().state.planetPos = planetCentre;
        ASSERT_TRUE(tvtest::runFrame(viewer(), camera, seconds));
        const tvtest::Image image = tvtest::readBackBuffer(framebufferWidth, framebufferHeight);
        EXPECT_GT(iceShare(image, top), 0.8f) << "no ice cap at the top";
        EXPECT_GT(iceShare(image, bottom), 0.8f) << "no ice cap at the bottom";
        EXPECT_LT(iceShare(image, equator), 0.02f) << "ice on the equator";
    }
}

} // namespace
