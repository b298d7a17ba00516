// The GL objects the viewer builds at start-up, their console reports, and how the
// targets follow the framebuffer size, read back from a real 4.6 core context.
#include "CapturedCout.h"
#include "FlyCamera.h"
#include "NoiseTexture.h"
#include "TestDisplay.h"
#include "ViewerRig.h"

#include <GLFW/glfw3.h>
#include <glm/gtc/matrix_transform.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAreArray;

// Splits on newlines with getline, so a final newline adds no empty last entry: "a\nb\n" gives two
// strings, and empty text gives an empty vector. A blank line in the middle is kept as an empty
// string, which the exact list comparisons below would notice.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

// The lines from the first that starts with `first` on.
std::vector<std::string> linesFrom(const std::string& text, const std::string& first) {
    std::vector<std::string> all = lines(text);
    auto start = all.begin();
    // rfind with position 0 can only match at the very start, so this is a prefix test. When no
    // line matches, the loop stops at the end and the result is empty, which fails the caller's
    // comparison instead of reading past the vector.
    while (start != all.end() && start->rfind(first, 0) != 0) {
        ++start;
    }
    return {start, all.end()};
}

// The limit differs from driver to driver, so the expected report lines are built from the live
// value. It needs a current context, which SetUp provides.
GLint maxDrawBuffers() {
    GLint count = 0;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &count);
    return count;
}

// All the tests here share one viewer, window and GL context, so a test that changes bindings, the
// zoom or the target sizes has to put them back for the tests that follow.
class StartupTargets : public tvtest::ViewerRigSuite {
protected:
    static void SetUpTestSuite() { startRig(glm::vec3(0.0f, 0.0f, 3.0f)); }

    void SetUp() override {
        // The base class makes the rig's context current, so it has to run before the first GL
        // call of the derived part.
        ViewerRigSuite::SetUp();
        // glGetError hands back one recorded error per call, so the loop drains them until none is
        // left. Without it an error raised in an earlier test would fail the glGetError check that
        // closes this one.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

// Ties a texture to the framebuffer and attachment point where it is expected, so that one loop
// can check all the colour targets; the name only labels failures.
struct ColourTarget {
    const char* name;
    GLuint texture;
    GLuint framebuffer;
    GLenum attachment;
};

// The scene framebuffer is listed twice because it carries two colour textures, while each
// ping-pong texture has a framebuffer of its own. The values are copies of the GL names, so the
// list has to be built again if the targets ever get new ones.
std::vector<ColourTarget> colourTargets(const BloomTargets& targets) {
    return {
        {"postProcessingTexture", targets.scene.postProcessingTexture, targets.scene.postProcessingFBO,
         GL_COLOR_ATTACHMENT0},
        {"bloomTexture", targets.scene.bloomTexture, targets.scene.postProcessingFBO, GL_COLOR_ATTACHMENT1},
        {"pingpongBuffer[0]", targets.pingpong.pingpongBuffer[0], targets.pingpong.pingpongFBO[0],
         GL_COLOR_ATTACHMENT0},
        {"pingpongBuffer[1]", targets.pingpong.pingpongBuffer[1], targets.pingpong.pingpongFBO[1],
         GL_COLOR_ATTACHMENT0},
    };
}

// Every colour target is a half-float texture, the scene's of the picture's size and
// the ping-pong ones of the glow's, filtered linearly and clamped, attached at level
// 0 where the passes expect it; depth is a 24-bit renderbuffer on the scene
// framebuffer only.
void expectTargetsOfSize(const BloomTargets& targets, int width, int height, int glowWidth, int glowHeight) {
    for (const ColourTarget& target : colourTargets(targets)) {
        SCOPED_TRACE(target.name);
        // The framebuffer tells the two groups apart: whatever is not attached to the scene's
        // framebuffer is held to the glow's size.
        const bool pingpong = target.framebuffer != targets.scene.postProcessingFBO;
        const tvtest::TextureShape shape = tvtest::describeTexture(target.texture);
        EXPECT_EQ(shape.internalFormat, GL_RGBA16F);
        EXPECT_EQ(shape.width, pingpong ? glowWidth : width);
        EXPECT_EQ(shape.height, pingpong ? glowHeight : height);
        EXPECT_EQ(shape.minFilter, GL_LINEAR);
        EXPECT_EQ(shape.magFilter, GL_LINEAR);
        EXPECT_EQ(shape.wrapS, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(shape.wrapT, GL_CLAMP_TO_EDGE);
        const tvtest::Attachment attached = tvtest::describeAttachment(target.framebuffer, target.attachment);
        EXPECT_EQ(attached.type, GL_TEXTURE);
        // GL queries return signed integers while object names are unsigned, hence the cast, which
        // keeps the comparison between equal types.
        EXPECT_EQ(attached.name, static_cast<GLint>(target.texture));
        EXPECT_EQ(attached.level, 0);
        EXPECT_EQ(tvtest::framebufferStatus(target.framebuffer), GLenum{GL_FRAMEBUFFER_COMPLETE});
    }

    const tvtest::RenderbufferShape depth = tvtest::describeRenderbuffer(targets.scene.rboDepth);
    EXPECT_EQ(depth.internalFormat, GL_DEPTH_COMPONENT24);
    EXPECT_EQ(depth.width, width);
    EXPECT_EQ(depth.height, height);
    const tvtest::Attachment depthAttachment =
        tvtest::describeAttachment(targets.scene.postProcessingFBO, GL_DEPTH_ATTACHMENT);
    EXPECT_EQ(depthAttachment.type, GL_RENDERBUFFER);
    EXPECT_EQ(depthAttachment.name, static_cast<GLint>(targets.scene.rboDepth));

    // The ping-pong framebuffers must hold nothing beyond their first colour texture. A second
    // attachment of the picture's size would go unnoticed by the completeness check above, since
    // GL allows attachments of different sizes.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(::testing::Message() << "pingpongFBO[" << i << "]");
        const GLuint framebuffer = targets.pingpong.pingpongFBO[i];
        EXPECT_EQ(tvtest::describeAttachment(framebuffer, GL_DEPTH_ATTACHMENT).type, GL_NONE);
        EXPECT_EQ(tvtest::describeAttachment(framebuffer, GL_COLOR_ATTACHMENT1).type, GL_NONE);
    }
    // The size recorded in the struct is the picture's, even when the glow's textures are smaller.
    EXPECT_EQ(targets.width, width);
    EXPECT_EQ(targets.height, height);
}

TEST_F(StartupTargets, AreHalfFloatWindowSizedLinearClampedAndAttached) {
    const BloomTargets& targets = viewer().targets;
    // At exactly 850 pixels high the glow is neither reduced to a cap nor halved, so both sizes
    // are the same here.
    expectTargetsOfSize(targets, 1200, 850, 1200, 850);

    // The scene programs' two outputs land in the two colour targets.
    glBindFramebuffer(GL_FRAMEBUFFER, targets.scene.postProcessingFBO);
    // The draw buffer list belongs to the framebuffer bound for drawing, so the query only answers
    // for the scene while its framebuffer is bound. The zeros, which equal GL_NONE, cannot pass
    // for an attachment if a query fails.
    GLint drawBuffers[2] = {};
    glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffers[0]);
    glGetIntegerv(GL_DRAW_BUFFER1, &drawBuffers[1]);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(drawBuffers[0], GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(drawBuffers[1], GL_COLOR_ATTACHMENT1);

    // Six distinct objects: no pass reads the texture it writes.
    const std::vector<GLuint> textures = {targets.scene.postProcessingTexture, targets.scene.bloomTexture,
                                          targets.pingpong.pingpongBuffer[0],
                                          targets.pingpong.pingpongBuffer[1]};
    // Starting j after i compares each pair once and never a texture with itself: four textures
    // make six comparisons.
    for (std::size_t i = 0; i < textures.size(); ++i) {
        for (std::size_t j = i + 1; j < textures.size(); ++j) {
            EXPECT_NE(textures[i], textures[j]);
        }
    }
    EXPECT_NE(targets.pingpong.pingpongFBO[0], targets.pingpong.pingpongFBO[1]);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(StartupTargets, CompleteSetUpReportsItsLinesInOrder) {
    EXPECT_THAT(lines(rig.startupOutput), ::testing::Not(::testing::Contains(::testing::HasSubstr("ERROR"))));
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Calling front() on an empty vector is undefined, so the test stops here if nothing was
    // captured.
    ASSERT_FALSE(lines(rig.startupOutput).empty());
    EXPECT_EQ(lines(rig.startupOutput).front(), "OpenGL Version: " + version);

    // The draw buffers are printed in decimal: 36064 is 0x8CE0, GL_COLOR_ATTACHMENT0, and 36065 is
    // the attachment after it.
    const std::vector<std::string> expected = {
        "Post-processing framebuffer complete",
        "Max draw buffers supported: " + std::to_string(maxDrawBuffers()),
        "Draw buffer 0: 36064",
        "Draw buffer 1: 36065",
        "Ping-pong[0 framebuffer complete",
        "Ping-pong[1 framebuffer complete",
    };
    // The match demands the same lines, number and order, so from the first post-processing line
    // on the viewer may print nothing else while it is built. A new start-up message after that
    // point has to be added to the list.
    EXPECT_THAT(linesFrom(rig.startupOutput, "Post-processing"), ElementsAreArray(expected));
}

// Textures whose storage cannot be specified leave every framebuffer incomplete:
// a pixel-unpack buffer far too small for the image makes glTexImage2D fail.
TEST_F(StartupTargets, IncompleteSetUpReportsEachFramebufferAndStillSetsDrawBuffers) {
    GLuint tinyUnpack = 0;
    glGenBuffers(1, &tinyUnpack);
    // While a pixel-unpack buffer is bound, glTexImage2D takes its data pointer as an offset into
    // that buffer. A null pointer then means "read from byte 0" rather than "leave the contents
    // undefined", and 16 bytes run out long before the image does, so the call fails with
    // GL_INVALID_OPERATION and allocates nothing.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, tinyUnpack);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    // A second set of targets takes the damage, so the shared viewer's own stay usable by the
    // other tests.
    BloomTargets broken;
    const std::string output =
        tvtest::captureCout([&] { broken = createBloomTargets(viewer().blurShader, viewer().bloomFinal); });
    // The binding is context state that outlasts this test; left in place, it would make later
    // texture uploads read from the tiny buffer as well.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(1, &tinyUnpack);
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_OPERATION}) << "the storage was meant to fail";
    // More than one error may be recorded, so the rest are drained once the first has shown the
    // expected kind.
    while (glGetError() != GL_NO_ERROR) {
    }

    // 0x8cd6 and 36054 are the same status, GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT, once in
    // hexadecimal and once in decimal. The decimal lines that follow a hexadecimal one also show
    // that the stream's number base was put back.
    const std::vector<std::string> expected = {
        "Framebuffer incomplete at Post-processing: 0x8cd6",
        "Post-Processing Framebuffer error: 36054",
        "Framebuffer not complete!",
        "Max draw buffers supported: " + std::to_string(maxDrawBuffers()),
        "Draw buffer 0: 36064",
        "Draw buffer 1: 36065",
        "Framebuffer incomplete at Ping-pong[0: 0x8cd6",
        "Framebuffer incomplete at Ping-pong[1: 0x8cd6",
    };
    EXPECT_THAT(lines(output), ElementsAreArray(expected));

    // Starting from -1 keeps a failed query from looking like the default framebuffer, whose name
    // is 0.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0) << "start-up goes on with the default framebuffer bound";

    // These objects belong to this test and not to the rig, whose context lives on for the rest of
    // the suite, so they are deleted by name here.
    glDeleteFramebuffers(1, &broken.scene.postProcessingFBO);
    glDeleteFramebuffers(2, broken.pingpong.pingpongFBO);
    glDeleteTextures(1, &broken.scene.postProcessingTexture);
    glDeleteTextures(1, &broken.scene.bloomTexture);
    glDeleteTextures(2, broken.pingpong.pingpongBuffer);
    glDeleteRenderbuffers(1, &broken.scene.rboDepth);
}

TEST_F(StartupTargets, StatusReportNamesTheLabelAndGivesIncompleteCodesInHex) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing. Each runs
        // with the probe framebuffer already bound, so it only has to deal with the texture.
        void (*attach)(GLuint texture);
        const char* expected;
    };
    const Case cases[] = {
        {"complete",
         [](GLuint texture) {
             glBindTexture(GL_TEXTURE_2D, texture);
             glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
             glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
         },
         "Probe framebuffer complete"},
        {"attachment without storage",
         [](GLuint texture) {
             // glGenTextures only reserves a name; the first bind creates the texture object.
             // Without this bind the attach call would be an error and the case would turn into
             // the one with no attachment, 0x8cd7 instead of 0x8cd6.
             glBindTexture(GL_TEXTURE_2D, texture);
             glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
         },
         "Framebuffer incomplete at Probe: 0x8cd6"},
        {"no attachment", [](GLuint) {}, "Framebuffer incomplete at Probe: 0x8cd7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLuint framebuffer = 0;
        GLuint texture = 0;
        glGenFramebuffers(1, &framebuffer);
        glGenTextures(1, &texture);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        c.attach(texture);
        // The number after the report shows whether the stream went back to decimal.
        const std::string output = tvtest::captureCout([] {
            reportFramebufferStatus("Probe");
            std::cout << 255 << std::endl;
        });
        // If the report left the stream in hexadecimal, 255 would come out as "ff" and the
        // comparison would fail.
        EXPECT_EQ(output, std::string(c.expected) + "\n255\n");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(StartupTargets, NoiseTextureIsImmutableOneLevelRgba32fRepeatingTheCpuImage) {
    const GLuint noiseTex = viewer().noiseTex;
    const tvtest::TextureShape shape = tvtest::describeTexture(noiseTex);
    EXPECT_EQ(shape.internalFormat, GL_RGBA32F);
    EXPECT_EQ(shape.width, 512);
    EXPECT_EQ(shape.height, 512);
    // A mipmap filter over a single level still samples properly because the storage is immutable:
    // GL then limits the level range to the levels that exist. With mutable storage and the
    // default level range, the same filter would leave the texture incomplete.
    EXPECT_EQ(shape.minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(shape.magFilter, GL_LINEAR);
    EXPECT_EQ(shape.wrapS, GL_REPEAT);
    EXPECT_EQ(shape.wrapT, GL_REPEAT);
    GLint immutable = GL_FALSE;
    GLint levels = 0;
    // These queries and the read-back below act on the bound texture, and they rely on
    // describeTexture having left the noise texture bound.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
    EXPECT_EQ(immutable, GL_TRUE);
    EXPECT_EQ(levels, 1);

    // The rig built the viewer right after restarting the generator at seed 1.
    std::srand(1);
    // The factors match only if both sides draw them in the same order as the first rand() calls
    // after the seed. Another rand() call earlier in the viewer's construction would shift the
    // sequence and fail this comparison.
    const std::vector<float> expected = generateNoiseImage(drawNoiseStepFactors());
    std::vector<float> uploaded(expected.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL writes 512 x 512 x 4 = 1,048,576 floats here whatever the vector's length, so the
    // generated image, which sets that length, must hold as many.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, uploaded.data());
    // A bit-for-bit comparison is fair because 32-bit floats go into a 32-bit float format and
    // come back without conversion.
    EXPECT_EQ(std::memcmp(uploaded.data(), expected.data(), expected.size() * sizeof(float)), 0)
        << "the texture holds other values than the generated image, or in another order";
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// Sizes as the resize handler reports them, in order. A zero side means the window
// is minimised: nothing changes and there is nothing to draw. Above 850 pixels
// high the glow's targets are 850 high, of the picture's shape; below, half the
// picture's size.
TEST_F(StartupTargets, FollowTheFramebufferSizeUnderTheSameNames) {
    struct Step {
        int width, height;
        float zoom;
        bool drawable;
        int targetWidth, targetHeight;
        int glowWidth, glowHeight;
    };
    // The order matters, since the zero-sided steps expect the sizes of the step before. 1600 x
    // 1000 gives a glow width of 1600 * 850 / 1000 = 1360, and 3840 x 2160 gives 1511.1, rounded
    // to 1511. Half of 600 x 425 is 300 x 212.5, rounded up to 213, and a 1 x 1 picture keeps a 1
    // x 1 glow. The fourth step repeats the first size with another zoom, so the projection must
    // change while the targets do not.
    const Step steps[] = {
        {1600, 1000, 45.0f, true, 1600, 1000, 1360, 850},
        {0, 0, 45.0f, false, 1600, 1000, 1360, 850},
        {800, 0, 30.0f, false, 1600, 1000, 1360, 850},
        {1600, 1000, 30.0f, true, 1600, 1000, 1360, 850},
        {1, 1, 10.0f, true, 1, 1, 1, 1},
        {3840, 2160, 45.0f, true, 3840, 2160, 1511, 850},
        {600, 425, 45.0f, true, 600, 425, 300, 213},
        {1200, 850, 45.0f, true, 1200, 850, 1200, 850},
    };
    Viewer& v = viewer();
    // A copy of the GL names taken before the first resize, against which each step is compared.
    // Kept names mean that storage is replaced inside the same objects, so the framebuffer
    // attachments stay valid.
    const BloomTargets names = v.targets;
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.width << " x " << step.height << ", zoom " << step.zoom);
        // Taken before the call, because a step with nothing to draw must leave the projection as
        // it was, even though the zoom has changed.
        const glm::mat4 before = v.state.projection;
        camera.zoom = step.zoom;
        // The frame binds the noise texture before it fits the targets to the window.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, v.noiseTex);
        EXPECT_EQ(fitToFramebuffer(v, camera, step.width, step.height), step.drawable);
        // The binding has to be read before expectTargetsOfSize, which binds each texture it
        // describes.
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), v.noiseTex) << "the noise texture was unbound";
        expectTargetsOfSize(v.targets, step.targetWidth, step.targetHeight, step.glowWidth, step.glowHeight);
        EXPECT_EQ(v.targets.scene.postProcessingFBO, names.scene.postProcessingFBO);
        EXPECT_EQ(v.targets.scene.postProcessingTexture, names.scene.postProcessingTexture);
        EXPECT_EQ(v.targets.scene.bloomTexture, names.scene.bloomTexture);
        EXPECT_EQ(v.targets.scene.rboDepth, names.scene.rboDepth);
        EXPECT_EQ(v.targets.pingpong.pingpongBuffer[1], names.pingpong.pingpongBuffer[1]);
        // The conditional also keeps the division by a zero height from being evaluated for the
        // minimised steps.
        const glm::mat4 expected =
            step.drawable ? glm::perspective(glm::radians(step.zoom),
                                             static_cast<float>(step.width) / static_cast<float>(step.height),
                                             0.1f, 100.0f)
                          : before;
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                EXPECT_FLOAT_EQ(v.state.projection[column][row], expected[column][row])
                    << "projection[" << column << "][" << row << "]";
            }
        }
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    }
    // The camera is shared by the suite, so the zoom goes back to its usual value. The last step
    // has already returned the targets to 1200 x 850, the size the first test expects, so the
    // tests can run in either order.
    camera.zoom = 45.0f;
}

} // namespace
