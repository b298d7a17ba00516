// Whole frames drawn at fixed timer readings and read back from the window: the
// sun and its glow, the planet on its orbit, the slider's effect, and pictures
// after a resize or a minimised window.
#include "FlyCamera.h"
#include "Input.h"
#include "TestDisplay.h"
#include "ViewerRig.h"

#include <GLFW/glfw3.h>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

// Far enough back that the sun and the planet's whole orbit are in view.
const glm::vec3 eye(0.0f, 0.0f, 8.0f);
constexpr float sunRadius = 1.0f;
constexpr float planetRadius = 0.18f;

glm::vec3 orbitPosition(double seconds) {
    const float t = static_cast<float>(seconds * 0.01);
    return {2.0f * std::cos(t), 0.5f * std::cos(t), 2.0f * std::sin(t)};
}

struct View {
    int width = 1200;
    int height = 850;
    float zoom = 45.0f;

    // Image coordinates (y down) of a world point, through the camera at `eye`.
    glm::vec2 toImage(const FlyCamera& camera, glm::vec3 world) const {
        const glm::mat4 projection = glm::perspective(
            glm::radians(zoom), static_cast<float>(width) / static_cast<float>(height), 0.1f, 100.0f);
        const glm::vec4 clip = projection * camera.viewMatrix() * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {(ndc.x + 1.0f) * 0.5f * static_cast<float>(width),
                (1.0f - ndc.y) * 0.5f * static_cast<float>(height)};
    }

    // Radius in pixels of a sphere's outline (seen near the axis of view).
    float radiusInPixels(glm::vec3 centre, float radius) const {
        const float angle = std::asin(radius / glm::distance(centre, eye));
        return std::tan(angle) / std::tan(glm::radians(zoom) / 2.0f) * static_cast<float>(height) / 2.0f;
    }
};

float meanLuminance(const tvtest::Image& image, glm::vec2 at, int halfSize = 2) {
    float sum = 0.0f;
    int count = 0;
    for (int y = static_cast<int>(at.y) - halfSize; y <= static_cast<int>(at.y) + halfSize; ++y) {
        for (int x = static_cast<int>(at.x) - halfSize; x <= static_cast<int>(at.x) + halfSize; ++x) {
            if (x >= 0 && y >= 0 && x < image.width && y < image.height) {
                sum += image.luminance(x, y);
                ++count;
            }
        }
    }
    return count == 0 ? 0.0f : sum / static_cast<float>(count);
}

// The bright pixels in a square around `around`, measured as a disc: the noise on
// the sun's surface and the glow's edge make single rows too ragged to measure.
struct Disc {
    glm::vec2 centre{0.0f};
    float radius = 0.0f;     // of a circle with the same area
    float elongation = 0.0f; // horizontal over vertical spread; 1 for a circle
};

Disc brightDisc(const tvtest::Image& image, glm::vec2 around, int halfSize, float threshold) {
    double count = 0.0;
    glm::dvec2 sum(0.0);
    glm::dvec2 sumOfSquares(0.0);
    for (int y = static_cast<int>(around.y) - halfSize; y <= static_cast<int>(around.y) + halfSize; ++y) {
        for (int x = static_cast<int>(around.x) - halfSize; x <= static_cast<int>(around.x) + halfSize; ++x) {
            if (x >= 0 && y >= 0 && x < image.width && y < image.height &&
                image.luminance(x, y) >= threshold) {
                const glm::dvec2 at(x + 0.5, y + 0.5);
                count += 1.0;
                sum += at;
                sumOfSquares += at * at;
            }
        }
    }
    Disc disc;
    if (count == 0.0) {
        return disc;
    }
    const glm::dvec2 mean = sum / count;
    const glm::dvec2 variance = sumOfSquares / count - mean * mean;
    disc.centre = glm::vec2(mean);
    disc.radius = static_cast<float>(std::sqrt(count / glm::pi<double>()));
    disc.elongation = static_cast<float>(std::sqrt(variance.x / variance.y));
    return disc;
}

class Frames : public tvtest::ViewerRigSuite {
protected:
    static void SetUpTestSuite() { startRig(eye); }

    void SetUp() override {
        ViewerRigSuite::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        camera.zoom = 45.0f;
        viewer().state.noiseScale = 3.0f;
        viewer().state.planetPos = planetStartPos;
        if (framebufferWidth != 1200 || framebufferHeight != 850) {
            resizeWindow(1200, 850);
        }
    }

    // Draws one frame at the given timer reading and reads the window back.
    tvtest::Image render(double seconds) {
        EXPECT_TRUE(tvtest::runFrame(viewer(), camera, seconds));
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        return tvtest::readBackBuffer(framebufferWidth, framebufferHeight);
    }

    // The planet's disc at `centre` is lit on the side facing the sun, dark on the
    // other, and nothing is drawn just outside it.
    void expectPlanetAt(const tvtest::Image& image, const View& view, glm::vec3 centre) {
        const glm::vec2 at = view.toImage(camera, centre);
        const float radius = view.radiusInPixels(centre, planetRadius);
        const glm::vec2 towardSun = glm::normalize(view.toImage(camera, glm::vec3(0.0f)) - at);
        SCOPED_TRACE(::testing::Message()
                     << "planet expected at (" << at.x << ", " << at.y << "), radius " << radius << " px");
        const float litSide = meanLuminance(image, at + 0.55f * radius * towardSun);
        const float darkSide = meanLuminance(image, at - 0.55f * radius * towardSun);
        EXPECT_GT(litSide, 0.15f);
        EXPECT_GT(litSide, 3.0f * darkSide);
        EXPECT_GT(meanLuminance(image, at + 0.85f * radius * towardSun, 1), 0.05f) << "sun-side limb";
        for (int i = 0; i < 8; ++i) {
            const float angle = static_cast<float>(i) * glm::radians(45.0f);
            const glm::vec2 outside = at + 1.35f * radius * glm::vec2(std::cos(angle), std::sin(angle));
            EXPECT_LT(meanLuminance(image, outside, 1), 0.02f)
                << "outside the disc at " << i * 45 << " degrees";
        }
    }

    void expectNothingAt(const tvtest::Image& image, const View& view, glm::vec3 centre) {
        EXPECT_LT(meanLuminance(image, view.toImage(camera, centre), 4), 0.01f);
    }
};

TEST_F(Frames, SunCentreIsBrightAndWarm) {
    const tvtest::Image image = render(0.0);
    const glm::vec2 centre = View{}.toImage(camera, glm::vec3(0.0f));
    const glm::vec3 colour = image.at(static_cast<int>(centre.x), static_cast<int>(centre.y));
    EXPECT_GT(meanLuminance(image, centre, 3), 0.6f);
    EXPECT_GT(colour.r, colour.b + 0.2f) << "warm: red well above blue";
    EXPECT_GE(colour.g, colour.b);
    EXPECT_GE(colour.r, colour.g);
}

// Only the blurred bright target reaches past the disc: the scene itself is black
// there.
TEST_F(Frames, GlowReachesPastTheSunsDiscAndFades) {
    const tvtest::Image image = render(0.0);
    const View view;
    const glm::vec2 centre = view.toImage(camera, glm::vec3(0.0f));
    const float edge = view.radiusInPixels(glm::vec3(0.0f), sunRadius);
    // Leftwards, away from the planet.
    auto glowAt = [&](float beyondEdge) {
        return meanLuminance(image, centre - glm::vec2(edge + beyondEdge, 0.0f), 0);
    };
    const std::vector<float> distances = {3.0f, 6.0f, 10.0f, 15.0f};
    std::vector<float> glow;
    for (float d : distances) {
        glow.push_back(glowAt(d));
    }
    EXPECT_GT(glow.front(), 0.1f) << "no glow just outside the disc";
    for (std::size_t i = 1; i < glow.size(); ++i) {
        EXPECT_LT(glow[i], glow[i - 1]) << "at " << distances[i] << " px beyond the edge";
    }
    EXPECT_GT(glow.back(), 0.0f);
    EXPECT_EQ(glowAt(80.0f), 0.0f) << "far from the sun the background stays black";
}

TEST_F(Frames, PlanetIsDrawnWhereTheLastOrbitUpdatePutItLitFromTheSun) {
    const double seconds = 50.0;
    const View view;
    // The first frame draws the planet where start-up put it, then moves it.
    const tvtest::Image first = render(seconds);
    {
        SCOPED_TRACE("first frame");
        expectPlanetAt(first, view, planetStartPos);
    }
    // The timer runs on while the frame is drawn: the orbit's angle is that of a
    // reading a little after the one set.
    const glm::vec3 moved = viewer().state.planetPos;
    const double angle = std::atan2(moved.z, moved.x);
    EXPECT_GE(angle, seconds * 0.01 - 1e-6);
    EXPECT_LT(angle, (seconds + 5.0) * 0.01) << "read more than five seconds after it was set";
    const glm::vec3 orbit = orbitPosition(angle / 0.01);
    EXPECT_NEAR(moved.x, orbit.x, 1e-5f);
    EXPECT_NEAR(moved.y, orbit.y, 1e-5f);
    EXPECT_NEAR(moved.z, orbit.z, 1e-5f);

    const tvtest::Image second = render(seconds);
    SCOPED_TRACE("second frame");
    expectPlanetAt(second, view, moved);
    expectNothingAt(second, view, planetStartPos);
}

TEST_F(Frames, NoiseScaleChangesThePlanetAndNothingElse) {
    const double seconds = 30.0;
    const View view;
    const glm::vec2 planet = view.toImage(camera, planetStartPos);
    const int planetBox = static_cast<int>(1.3f * view.radiusInPixels(planetStartPos, planetRadius));
    const glm::vec2 sun = view.toImage(camera, glm::vec3(0.0f));
    const int sunBox = static_cast<int>(view.radiusInPixels(glm::vec3(0.0f), sunRadius)) + 30;

    auto renderWithScale = [&](float noiseScale) {
        viewer().state.noiseScale = noiseScale;
        viewer().state.planetPos = planetStartPos;
        return render(seconds);
    };
    // Mean and largest change per channel over a square around a point.
    auto difference = [](const tvtest::Image& a, const tvtest::Image& b, glm::vec2 at, int half) {
        float sum = 0.0f;
        float largest = 0.0f;
        int count = 0;
        for (int y = static_cast<int>(at.y) - half; y <= static_cast<int>(at.y) + half; ++y) {
            for (int x = static_cast<int>(at.x) - half; x <= static_cast<int>(at.x) + half; ++x) {
                const glm::vec3 d = glm::abs(a.at(x, y) - b.at(x, y));
                sum += d.r + d.g + d.b;
                largest = std::max({largest, d.r, d.g, d.b});
                count += 3;
            }
        }
        return std::pair<float, float>(sum / static_cast<float>(count), largest);
    };

    const tvtest::Image baseline = renderWithScale(3.0f);
    for (float noiseScale : {12.0f, -6.0f}) {
        SCOPED_TRACE(::testing::Message() << "noise scale " << noiseScale);
        const tvtest::Image changed = renderWithScale(noiseScale);
        EXPECT_GT(difference(baseline, changed, planet, planetBox).first, 0.01f)
            << "the planet did not change";
        EXPECT_LE(difference(baseline, changed, sun, sunBox).second, 3.0f / 255.0f) << "the sun changed";
    }
}

// The sun sits at the centre of the picture and stays round, its size set by the
// window's height and the camera's zoom: the targets, the viewport and the
// projection all follow the framebuffer.
TEST_F(Frames, SunDiscIsCentredRoundAndSizedAfterResizeOrZoom) {
    const View views[] = {{1200, 850, 45.0f}, {1600, 1000, 45.0f}, {1200, 850, 30.0f}};
    for (const View& view : views) {
        SCOPED_TRACE(::testing::Message() << view.width << " x " << view.height << ", zoom " << view.zoom);
        if (framebufferWidth != view.width || framebufferHeight != view.height) {
            resizeWindow(view.width, view.height);
        }
        camera.zoom = view.zoom;
        viewer().state.planetPos = planetStartPos;
        const tvtest::Image image = render(0.0);
        ASSERT_EQ(image.width, view.width);

        const glm::vec2 centre = view.toImage(camera, glm::vec3(0.0f));
        const float radius = view.radiusInPixels(glm::vec3(0.0f), sunRadius);
        const Disc disc = brightDisc(image, centre, static_cast<int>(1.3f * radius), 0.3f);
        EXPECT_NEAR(disc.centre.x, centre.x, 1.0f);
        EXPECT_NEAR(disc.centre.y, centre.y, 1.0f);
        // The glow widens the bright disc by a few pixels all round.
        EXPECT_GE(disc.radius, radius);
        EXPECT_LE(disc.radius, radius + 8.0f);
        EXPECT_NEAR(disc.elongation, 1.0f, 0.02f) << "the disc is not round";

        // Near the picture's edge, so a cropped or stretched picture shows.
        expectPlanetAt(image, view, planetStartPos);
    }
}

// X11 never reports a 0 x 0 framebuffer, so the handler is called directly.
TEST_F(Frames, MinimisedWindowSkipsDrawingAndTheNextFrameIsWhole) {
    // The timer runs on while a frame is drawn; at 2^24 seconds the angles a frame
    // takes from it stay put for 0.4 s, so a busy machine does not turn the planet
    // between the two frames.
    const double seconds = 16777216.0;
    const tvtest::Image before = render(seconds);
    const BloomTargets targets = viewer().targets;
    const glm::mat4 projection = viewer().state.projection;

    onFramebufferResize(rig.window, 0, 0);
    viewer().state.planetPos = planetStartPos;
    EXPECT_FALSE(tvtest::runFrame(viewer(), camera, seconds));
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_EQ(viewer().targets.width, 1200);
    EXPECT_EQ(viewer().targets.height, 850);
    const tvtest::TextureShape scene = tvtest::describeTexture(targets.scene.postProcessingTexture);
    EXPECT_EQ(scene.width, 1200);
    EXPECT_EQ(scene.height, 850);
    EXPECT_EQ(tvtest::framebufferStatus(targets.scene.postProcessingFBO), GLenum{GL_FRAMEBUFFER_COMPLETE});
    EXPECT_EQ(viewer().state.projection, projection);

    onFramebufferResize(rig.window, 1200, 850);
    viewer().state.planetPos = planetStartPos;
    const tvtest::Image after = render(seconds);
    ASSERT_EQ(after.rgb.size(), before.rgb.size());
    // A few pixels may differ; a cropped or stale picture differs widely.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < after.rgb.size(); ++i) {
        differing += std::abs(static_cast<int>(after.rgb[i]) - static_cast<int>(before.rgb[i])) > 3;
    }
    EXPECT_LT(differing, after.rgb.size() / 5000)
        << "the frame after the minimised one differs from the same frame before it";
    expectPlanetAt(after, View{}, planetStartPos);
}

} // namespace
