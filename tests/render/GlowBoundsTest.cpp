// The glow and the composite bounded by the sun's and the planet's screen
// rectangles: one blur pass reaches exactly as far as the code assumes, and the
// bounded passes leave the same glow and the same picture as full-screen passes,
// bit for bit, wherever the camera is.
#include "FlyCamera.h"
#include "Input.h"
#include "ViewerRig.h"

#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

void PrintTo(const PixelRect& r, std::ostream* out) {
    *out << "{x " << r.x << ", y " << r.y << ", " << r.width << " x " << r.height << "}";
}

namespace {

class BoundedGlow : public tvtest::ViewerRigSuite {
protected:
    static void SetUpTestSuite() { startRig(glm::vec3(0.0f, 0.0f, 3.0f)); }

    void TearDown() override {
        if (rig.window != nullptr && (framebufferWidth != windowWidth || framebufferHeight != windowHeight)) {
            resizeWindow(windowWidth, windowHeight);
        }
        camera = FlyCamera(glm::vec3(0.0f, 0.0f, 3.0f), glm::vec3(0.0f, 1.0f, 0.0f), -90.0f, 0.0f);
    }

    // The texture's texels as stored, four half floats each.
    static std::vector<std::uint16_t> halfFloatTexels(GLuint texture, int width, int height) {
        std::vector<std::uint16_t> texels(static_cast<std::size_t>(width) * height * 4);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_HALF_FLOAT, texels.data());
        return texels;
    }
};

// One pass after the first run alone over a glow target holding isolated bright
// texels, 16 apart: how far from the nearest one, along x and along y, the pass
// writes anything.
struct Reach {
    int x = 0;
    int y = 0;
};

constexpr int impulseSpacing = 16;

Reach measureOnePass(const Viewer& viewer, bool horizontal) {
    const BloomTargets& targets = viewer.targets;
    const int w = targets.glow.width;
    const int h = targets.glow.height;
    std::vector<float> rgba(static_cast<std::size_t>(w) * h * 4, 0.0f);
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        rgba[i] = 1.0f;
    }
    auto isImpulse = [](int v) { return v % impulseSpacing == impulseSpacing / 2; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (isImpulse(x) && isImpulse(y)) {
                std::fill_n(rgba.begin() + (static_cast<std::ptrdiff_t>(y) * w + x) * 4, 3, 1.0f);
            }
        }
    }
    glBindTexture(GL_TEXTURE_2D, targets.pingpong.pingpongBuffer[0]);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, rgba.data());

    glBindFramebuffer(GL_FRAMEBUFFER, targets.pingpong.pingpongFBO[1]);
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    viewer.blurShader.activate();
    viewer.blurShader.setUniformInt("horizontal", horizontal ? 1 : 0);
    // The last pass along the axis: below the reference the first ones may differ.
    const BlurTaps taps = blurTapsFor(targets.glow.scale, 11, 12, targets.glow.filterSpread);
    const glm::vec2 offsets(taps.nearOffset, taps.farOffset);
    viewer.blurShader.setUniformVec4(
        "tapSteps", glm::vec4(offsets / static_cast<float>(w), offsets / static_cast<float>(h)));
    viewer.blurShader.setUniformVec2("tapWeights", glm::vec2(taps.nearWeight, taps.farWeight));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, targets.pingpong.pingpongBuffer[0]);
    glBindSampler(0, targets.samplers.texels);
    glBindVertexArray(viewer.rect.rectVAO);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindSampler(0, 0);
    glViewport(0, 0, targets.width, targets.height);

    glBindTexture(GL_TEXTURE_2D, targets.pingpong.pingpongBuffer[1]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, rgba.data());
    auto distanceToImpulse = [](int v) {
        const int offset = v % impulseSpacing - impulseSpacing / 2;
        return std::min(std::abs(offset), impulseSpacing - std::abs(offset));
    };
    Reach reach;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float* texel = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            if (texel[0] != 0.0f || texel[1] != 0.0f || texel[2] != 0.0f) {
                reach.x = std::max(reach.x, distanceToImpulse(x));
                reach.y = std::max(reach.y, distanceToImpulse(y));
            }
        }
    }
    return reach;
}

// The scissors assume a reach the shader alone decides: a wider kernel would cut
// the glow off, a narrower one waste work. Below the reference span the taps lie
// closer and a pass reaches less, on the tiniest pictures not at all.
TEST_F(BoundedGlow, OnePassReachesBlurReachTexelsAlongItsAxisOnly) {
    struct Size {
        int width, height;
        int reach;
    };
    for (const Size size :
         {Size{1200, 850, blurReachTexels}, Size{1600, 1000, blurReachTexels},
          Size{3840, 2160, blurReachTexels}, Size{780, 1688, 1}, Size{600, 425, 1}, Size{37, 21, 0}}) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        onFramebufferResize(rig.window, size.width, size.height);
        ASSERT_TRUE(fitToFramebuffer(viewer(), camera, size.width, size.height));
        const Reach alongX = measureOnePass(viewer(), true);
        EXPECT_EQ(alongX.x, size.reach) << "horizontal pass";
        EXPECT_EQ(alongX.y, 0) << "horizontal pass";
        const Reach alongY = measureOnePass(viewer(), false);
        EXPECT_EQ(alongY.x, 0) << "vertical pass";
        EXPECT_EQ(alongY.y, size.reach) << "vertical pass";
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    }
    onFramebufferResize(rig.window, windowWidth, windowHeight);
}

enum class Bounds { Tight, Empty, Whole };

struct FrameCase {
    const char* name;
    glm::vec3 eye;
    float yaw;
    float pitch;
    float zoom;
    int width;
    int height;
    Bounds bounds;
    bool cameraMovesMidFrame = false;
};

// Each case's bounded frame follows the previous case's full-screen frame, so
// stale glow in the ping-pong targets shows as a difference.
const FrameCase frameCases[] = {
    {"start", {0.0f, 0.0f, 3.0f}, -90.0f, 0.0f, 45.0f, 1200, 850, Bounds::Tight},
    {"flown back", {0.0f, 0.0f, 7.0f}, -90.0f, 0.0f, 45.0f, 1200, 850, Bounds::Tight},
    {"sun partly off the left edge", {0.0f, 0.0f, 3.0f}, -60.0f, 0.0f, 45.0f, 1200, 850, Bounds::Tight},
    {"sun partly off the right edge", {0.0f, 0.0f, 3.0f}, -120.0f, 0.0f, 45.0f, 1200, 850, Bounds::Tight},
    {"sun partly off the top edge", {0.0f, 0.0f, 3.0f}, -90.0f, -22.0f, 45.0f, 1200, 850, Bounds::Tight},
    {"sun partly off the bottom edge", {0.0f, 0.0f, 3.0f}, -90.0f, 22.0f, 45.0f, 1200, 850, Bounds::Tight},
    {"eye inside the sun", {0.0f, 0.0f, 0.5f}, -90.0f, 0.0f, 45.0f, 1200, 850, Bounds::Whole},
    {"sun behind the camera", {0.0f, 0.0f, 3.0f}, 90.0f, 0.0f, 45.0f, 1200, 850, Bounds::Empty},
    {"zoom 1 degree at the limb", {0.0f, 0.0f, 3.0f}, -70.5f, 0.0f, 1.0f, 1200, 850, Bounds::Tight},
    {"zoom 45 degrees, flown back", {0.0f, 0.0f, 12.0f}, -90.0f, 0.0f, 45.0f, 1200, 850, Bounds::Tight},
    {"resized to 1600 x 1000", {0.0f, 0.0f, 5.0f}, -80.0f, 5.0f, 45.0f, 1600, 1000, Bounds::Tight},
    {"resized to 600 x 425", {0.0f, 0.0f, 3.0f}, -95.0f, 3.0f, 45.0f, 600, 425, Bounds::Tight},
    {"resized to 1 x 1", {0.0f, 0.0f, 3.0f}, -90.0f, 0.0f, 45.0f, 1, 1, Bounds::Whole},
    // Flying forward and turning right after the view is taken: the rectangle must
    // come from the view the sun is drawn with, not from where the camera is now.
    {"camera moves and turns mid-frame",
     {0.0f, 0.0f, 5.0f},
     -75.0f,
     0.0f,
     45.0f,
     1200,
     850,
     Bounds::Tight,
     true},
};

// The timer runs on while a frame is drawn. At 2^24 seconds every angle the frame
// takes from it (single precision) stays the same for the first 0.4 s, so both
// frames read the same angles; a first frame after each resize takes the one-off
// costs of new target sizes out of that time.
constexpr double frameSeconds = 16777216.0;

struct Drawn {
    std::vector<std::uint16_t> glow;
    tvtest::Image window;
    PixelRect sunRect;
    glm::vec3 planetPos;
};

TEST_F(BoundedGlow, SameGlowAndPictureAsFullScreenPassesBitForBit) {
    for (const FrameCase& c : frameCases) {
        SCOPED_TRACE(c.name);
        if (framebufferWidth != c.width || framebufferHeight != c.height) {
            resizeWindow(c.width, c.height);
        }

        // One frame at the same timer reading and from the same camera, with the
        // glow bounded as the viewer bounds it or spread over the whole framebuffer.
        auto draw = [&](bool bounded) {
            camera = FlyCamera(c.eye, glm::vec3(0.0f, 1.0f, 0.0f), c.yaw, c.pitch);
            camera.zoom = c.zoom;
            viewer().state.planetPos = planetStartPos;
            glfwSetTime(frameSeconds);
            const FrameView frame = prepareScene(camera, viewer().SunShader, viewer().noiseTex);
            updateFrameTiming(viewer().SunShader);
            if (c.cameraMovesMidFrame) {
                camera.move(CameraMovement::Forward, 0.8f);
                camera.turn(150.0f, 40.0f);
            }
            EXPECT_TRUE(fitToFramebuffer(viewer(), camera, framebufferWidth, framebufferHeight));
            Drawn drawn;
            drawn.sunRect = sphereScreenRect(glm::vec3(0.0f), viewer().sun.radius(), frame.view,
                                             viewer().state.projection, framebufferWidth, framebufferHeight);
            // Whatever scissor the frame finds, it leaves the test off for the UI.
            glScissor(1, 2, 3, 4);
            glEnable(GL_SCISSOR_TEST);
            GLuint glow = 0;
            if (bounded) {
                drawFrame(viewer(), frame, camera);
                glow = viewer().targets.pingpong.pingpongBuffer[1];
            } else {
                const PixelRect whole = wholeFramebuffer(framebufferWidth, framebufferHeight);
                drawScene(viewer(), frame, camera);
                glow = blurBrightTarget(viewer().targets, viewer().rect, viewer().blurShader, whole).texture;
                composite(viewer().targets, glow, whole, viewer().rect, viewer().bloomFinal);
            }
            EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE) << "scissor test left on";
            EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
            drawn.planetPos = viewer().state.planetPos;
            drawn.window = tvtest::readBackBuffer(framebufferWidth, framebufferHeight);
            drawn.glow = halfFloatTexels(glow, framebufferWidth, framebufferHeight);
            return drawn;
        };
        draw(true);
        const Drawn bounded = draw(true);
        const Drawn full = draw(false);

        ASSERT_EQ(bounded.planetPos, full.planetPos) << "the two frames read the timer differently";
        switch (c.bounds) {
        case Bounds::Tight:
            EXPECT_FALSE(bounded.sunRect.empty());
            EXPECT_NE(bounded.sunRect, wholeFramebuffer(framebufferWidth, framebufferHeight));
            break;
        case Bounds::Empty:
            EXPECT_TRUE(bounded.sunRect.empty());
            break;
        case Bounds::Whole:
            EXPECT_EQ(bounded.sunRect, wholeFramebuffer(framebufferWidth, framebufferHeight));
            break;
        }
        // Half floats of +0 are zero bits; anything glowing sets some.
        std::size_t glowing = 0;
        for (std::size_t i = 0; i < full.glow.size(); i += 4) {
            glowing += (full.glow[i] | full.glow[i + 1] | full.glow[i + 2]) != 0;
        }
        if (c.bounds == Bounds::Empty) {
            EXPECT_EQ(glowing, 0u);
        } else {
            EXPECT_GT(glowing, 0u) << "nothing glows: the case shows nothing";
        }
        EXPECT_TRUE(bounded.glow == full.glow) << "the glow textures differ";
        EXPECT_TRUE(bounded.window.rgb == full.window.rgb) << "the pictures differ";
    }
}

} // namespace
