/*
 * Builds and resizes the GPU targets behind the glow, then draws with them. BloomTargets carries
 * the object names and sizes from creation through resizing to the blur, whose returned Glow holds
 * the texture and lit rectangle that the composite takes. In a frame the scene pass comes first,
 * then the blur, then the composite, since each reads what the one before it wrote. Both drawing
 * steps share the rectangle's vertex array and change global GL state: bound framebuffer, scissor,
 * depth test, texture units. A current GL context is needed throughout, and nothing here deletes a
 * GL object.
 */
#include "BloomChain.h"

#include "GlCapabilities.h"
#include "ShaderProgram.h"

#include <iostream>

namespace {

// clang-format off
constexpr float rectVertices[30] = {
    // x     y     z     u     v
    -1.0f,  1.0f, 0.0f, 0.0f, 1.0f,
    -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
     1.0f, -1.0f, 0.0f, 1.0f, 0.0f,
    -1.0f,  1.0f, 0.0f, 0.0f, 1.0f,
     1.0f, -1.0f, 0.0f, 1.0f, 0.0f,
     1.0f,  1.0f, 0.0f, 1.0f, 1.0f,
};
// clang-format on

void specifyColourTarget(GLuint texture, int width, int height) {
    // Leaves the texture bound on the active unit, which createColourTarget relies on to set its
    // parameters next.
    glBindTexture(GL_TEXTURE_2D, texture);
    // The null pointer allocates storage without filling it. GL_RGBA and GL_FLOAT describe data
    // that is not supplied, yet WebGL2 still checks the pair against the internal format, so a new
    // format must accept it.
    glTexImage2D(GL_TEXTURE_2D, 0, colourTargetFormat(), width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
}

// Colour-target recipe: float storage so values above 1 survive for the glow.
void createColourTarget(GLuint texture, int width, int height, const char* label) {
    specifyColourTarget(texture, width, height);
    // A texture's default minifying filter expects mipmaps. With level 0 alone the texture would
    // be incomplete and could not be sampled, so the filter has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Blur taps past the border read the edge texel; the default repeat would bring in light from
    // the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    labelGlObject(GL_TEXTURE, texture, label);
}

// While bound to a texture unit, a sampler object overrides the filters and wrapping of the
// texture there. One texture can so be read in two ways without touching its own parameters. The
// caller owns the returned name.
GLuint createSampler(GLint filter) {
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return sampler;
}

// Tests whichever framebuffer is bound to GL_FRAMEBUFFER, so the one in question must be bound
// first.
bool complete() {
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

} // namespace

// Records the vertex layout in a vertex array, so that drawing later needs only that array bound
// and six vertices. The array buffer binding is not part of the vertex array: the rectangle's
// buffer is still bound to GL_ARRAY_BUFFER on return.
ScreenRect createScreenRect() {
    ScreenRect rect;
    glGenVertexArrays(1, &rect.rectVAO);
    glGenBuffers(1, &rect.rectVBO);
    glBindVertexArray(rect.rectVAO);
    glBindBuffer(GL_ARRAY_BUFFER, rect.rectVBO);
    glBufferData(GL_ARRAY_BUFFER, sizeof rectVertices, rectVertices, GL_STATIC_DRAW);
    // Five floats of 4 bytes make 20 bytes a vertex; the texture coordinates begin after three of
    // them, at byte 12.
    constexpr GLsizei stride = 5 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    // Location 1 (normal) is never fed for the rectangle.
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    return rect;
}

void reportFramebufferStatus(const std::string& label) {
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        std::cout << label << " framebuffer complete" << std::endl;
    } else {
        // std::hex sticks to the stream, so std::dec has to follow or later integers on the
        // console would come out in hexadecimal.
        std::cout << "Framebuffer incomplete at " << label << ": 0x" << std::hex << status << std::dec
                  << std::endl;
    }
}

BloomTargets createBloomTargets(const ShaderProgram& blurShader, const ShaderProgram& bloomFinal) {
    BloomTargets targets;
    SceneTargets& scene = targets.scene;
    const int width = targets.width;
    const int height = targets.height;

    // A generated name becomes an object only when first bound, so the bind comes before the
    // label, and before the attachments, which go to the bound framebuffer.
    glGenFramebuffers(1, &scene.postProcessingFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, scene.postProcessingFBO);
    labelGlObject(GL_FRAMEBUFFER, scene.postProcessingFBO, "scene targets");

    glGenTextures(1, &scene.postProcessingTexture);
    createColourTarget(scene.postProcessingTexture, width, height, "scene colour");
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene.postProcessingTexture,
                           0);

    glGenTextures(1, &scene.bloomTexture);
    createColourTarget(scene.bloomTexture, width, height, "scene bright parts");
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, scene.bloomTexture, 0);

    glGenRenderbuffers(1, &scene.rboDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, scene.rboDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scene.rboDepth);

    // These checks only print: an incomplete framebuffer does not stop the set-up. The status is
    // in hexadecimal in the first and decimal in the second, so 0x8cd6 and 36054 are the same
    // value.
    reportFramebufferStatus("Post-processing");
    if (const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER); status != GL_FRAMEBUFFER_COMPLETE) {
        std::cout << "Post-Processing Framebuffer error: " << status << std::endl;
    }
    if (!complete()) {
        std::cout << "Framebuffer not complete!" << std::endl;
    }

    GLint maxDrawBuffers = 0;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &maxDrawBuffers);
    std::cout << "Max draw buffers supported: " << maxDrawBuffers << std::endl;

    // Fragment outputs 0 and 1 of the scene programs land in the two colour targets.
    const GLenum attachments[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // The draw buffer list belongs to the bound framebuffer and stays with it, so it is set once
    // here. A new framebuffer starts with attachment 0 alone, which would leave the bright target
    // unwritten.
    glDrawBuffers(2, attachments);
    // Reads the list back for the console: GL_COLOR_ATTACHMENT0 and 1 print as 36064 and 36065.
    GLint drawBuffers[2] = {};
    glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffers[0]);
    glGetIntegerv(GL_DRAW_BUFFER1, &drawBuffers[1]);
    std::cout << "Draw buffer 0: " << drawBuffers[0] << std::endl;
    std::cout << "Draw buffer 1: " << drawBuffers[1] << std::endl;

    const GlowLayout& glow = targets.glow;
    PingPong& pingpong = targets.pingpong;
    glGenFramebuffers(2, pingpong.pingpongFBO);
    glGenTextures(2, pingpong.pingpongBuffer);
    // Each ping-pong framebuffer has one colour target and no depth, as the blur draws with the
    // depth test off.
    for (int i = 0; i < 2; ++i) {
        // The report's label has no closing bracket; the console lines are read as they stand.
        const std::string label = "Ping-pong[" + std::to_string(i);
        glBindFramebuffer(GL_FRAMEBUFFER, pingpong.pingpongFBO[i]);
        labelGlObject(GL_FRAMEBUFFER, pingpong.pingpongFBO[i], label.c_str());
        createColourTarget(pingpong.pingpongBuffer[i], glow.width, glow.height, label.c_str());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               pingpong.pingpongBuffer[i], 0);
        reportFramebufferStatus(label);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    targets.samplers.texels = createSampler(GL_NEAREST);
    targets.samplers.filtered = createSampler(GL_LINEAR);

    // These units must match the ones used when drawing: the blur binds its source on unit 0, the
    // composite binds the scene on 0 and the glow on 1.
    blurShader.activate();
    blurShader.setUniformSampler("image", 0);
    bloomFinal.activate();
    bloomFinal.setUniformSampler("scene", 0);
    bloomFinal.setUniformSampler("bloomBlur", 1);
    return targets;
}

// Respecifying level 0 keeps each texture's name, parameters and framebuffer attachment, so
// neither framebuffers nor samplers need setting up again. The stored sizes must change along with
// the storage, because the blur takes its viewport, scissors and texel steps from them.
void resizeBloomTargets(BloomTargets& targets, int width, int height) {
    const GlowLayout glow = glowLayoutFor(width, height);
    specifyColourTarget(targets.scene.postProcessingTexture, width, height);
    specifyColourTarget(targets.scene.bloomTexture, width, height);
    specifyColourTarget(targets.pingpong.pingpongBuffer[0], glow.width, glow.height);
    specifyColourTarget(targets.pingpong.pingpongBuffer[1], glow.width, glow.height);
    glBindRenderbuffer(GL_RENDERBUFFER, targets.scene.rboDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    targets.width = width;
    targets.height = height;
    targets.glow = glow;
}

Glow blurBrightTarget(const BloomTargets& targets, const ScreenRect& rect, const ShaderProgram& blurShader,
                      const PixelRect& glowSource) {
    const PingPong& pingpong = targets.pingpong;
    const GlowLayout& glow = targets.glow;
    // Scissors are set in the ping-pong targets' texels, so the source rectangle is converted once
    // and each pass grows it from there.
    const PixelRect glowBound = pictureToGlow(glowSource, targets.width, targets.height, glow);

    // Last frame's glow may lie outside this frame's scissors: clear it all, to what
    // a pass writes where nothing glows.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    for (GLuint framebuffer : pingpong.pingpongFBO) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    bool horizontal = true;
    bool firstIteration = true;
    int horizontalPasses = 0;
    int verticalPasses = 0;
    PixelRect reached;
    BlurTaps lastTaps;
    blurShader.activate();
    glBindVertexArray(rect.rectVAO);
    glDisable(GL_DEPTH_TEST);
    // Smaller targets than the picture's are drawn with their own viewport, and the
    // picture's is back before the composite.
    const bool ownSize = glow.width != targets.width || glow.height != targets.height;
    if (ownSize) {
        glViewport(0, 0, glow.width, glow.height);
    }
    glEnable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    // The first pass reads the picture's bright target, filtered down to the glow's
    // texels where they are larger; every other read takes whole texels.
    glBindSampler(0, ownSize ? targets.samplers.filtered : targets.samplers.texels);
    const glm::vec2 texel(1.0f / static_cast<float>(glow.width), 1.0f / static_cast<float>(glow.height));
    int reachX = 0;
    int reachY = 0;
    for (unsigned pass = 0; pass < blurPassCount; ++pass) {
        // Counted before use, hence the minus one below for a zero-based index. With 25 passes the
        // horizontal axis gets 13 and the vertical 12.
        ++(horizontal ? horizontalPasses : verticalPasses);
        const int ofAxis = static_cast<int>(horizontal ? (blurPassCount + 1) / 2 : blurPassCount / 2);
        const BlurTaps taps = blurTapsFor(glow.scale, (horizontal ? horizontalPasses : verticalPasses) - 1,
                                          ofAxis, glow.filterSpread);
        // A pass reaches as far as its far taps.
        (horizontal ? reachX : reachY) += static_cast<int>(taps.farOffset);
        reached = grownWithin(glowBound, reachX, reachY, glow.width, glow.height);
        glScissor(reached.x, reached.y, reached.width, reached.height);
        // Horizontal passes write target 1 and vertical ones target 0, each reading the other
        // after the first pass, so no pass samples the texture it is drawing into.
        glBindFramebuffer(GL_FRAMEBUFFER, pingpong.pingpongFBO[horizontal ? 1 : 0]);
        blurShader.setUniformInt("horizontal", horizontal ? 1 : 0);
        if (pass == 1 && ownSize) {
            glBindSampler(0, targets.samplers.texels);
        }
        // The uniforms are sent only when the taps change. The first pass sends them regardless,
        // since lastTaps does not yet stand for anything the shader holds.
        if (pass == 0 || !(taps == lastTaps)) {
            // Offsets become texture coordinates: x and y hold the near and far step across, z and
            // w the same up. In a target 400 texels wide, a far offset of 2 is 2/400 = 0.005.
            blurShader.setUniformVec4("tapSteps",
                                      glm::vec4(glm::vec2(taps.nearOffset, taps.farOffset) * texel.x,
                                                glm::vec2(taps.nearOffset, taps.farOffset) * texel.y));
            blurShader.setUniformVec2("tapWeights", glm::vec2(taps.nearWeight, taps.farWeight));
            lastTaps = taps;
        }
        // The first pass reads the fresh bright target, never last frame's result.
        const GLuint source =
            firstIteration ? targets.scene.bloomTexture : pingpong.pingpongBuffer[horizontal ? 0 : 1];
        glBindTexture(GL_TEXTURE_2D, source);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        horizontal = !horizontal;
        firstIteration = false;
    }

    glDisable(GL_SCISSOR_TEST);
    // Texture unit 0 goes back to each texture's own filters for the passes after.
    glBindSampler(0, 0);
    if (ownSize) {
        glViewport(0, 0, targets.width, targets.height);
    }
    // The flag has flipped once more since the last draw, so the choice is inverted: after 25
    // passes it is false, and buffer 1, written by the last horizontal pass, is returned.
    return {pingpong.pingpongBuffer[horizontal ? 0 : 1], reached,
            glowToPicture(reached, glow, targets.width, targets.height)};
}

void composite(const BloomTargets& targets, GLuint glowTexture, const PixelRect& lit, const ScreenRect& rect,
               const ShaderProgram& bloomFinal) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The clear has to cover the whole window, so the scissor goes on only after it; the draw is
    // then confined to the lit rectangle.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(lit.x, lit.y, lit.width, lit.height);
    // Still off on return, with texture unit 1 active: a later pass that needs depth must enable
    // it again.
    glDisable(GL_DEPTH_TEST);
    bloomFinal.activate();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, targets.scene.postProcessingTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glowTexture);
    bloomFinal.setUniformInt("bloomBlur", 1);
    glBindVertexArray(rect.rectVAO);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // The UI that follows sets its own scissor per draw; the scissor is off between passes.
    glDisable(GL_SCISSOR_TEST);
}
