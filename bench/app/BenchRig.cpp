/*
 * Sets up one shared hidden window and viewer for the frame benchmarks, and supplies the copy
 * passes that serve as their yardstick. runFrameBenchmarks goes first: it enters a folder of
 * shader files, makes the window and its GL context, builds the viewer and warms it up, then runs
 * the benchmarks. The other functions read benchWindow and benchViewer, which stay null until
 * then. Programs and copy targets are made on first use and kept, so that later calls reuse them.
 */
#include "BenchRig.h"

#include "BlurKernels.h"
#include "GlApi.h"
#include "HiddenWindow.h"
#include "Input.h"
#include "ShaderFiles.h"
#include "UiScale.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <unistd.h>

GLFWwindow* benchWindow = nullptr;
Viewer* benchViewer = nullptr;

namespace {

// A fresh folder holding the shader files, the run's working directory as the
// viewer's is; it goes with the run, whichever way main returns or exit is called.
class ShaderFolder {
public:
    ShaderFolder() {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "telluvane-bench-XXXXXX").string();
        // mkdtemp writes the folder's real name over the six X's in place, so `pattern` holds the
        // path afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed for " + pattern);
        }
        dir_ = pattern;
        copyShaderFiles(dir_);
        fs::current_path(dir_);
    }
    // Steps out of the folder before removing it. Errors go to `ignored`, since an exception
    // leaving a destructor would end the program.
    ~ShaderFolder() {
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    ShaderFolder(const ShaderFolder&) = delete;
    ShaderFolder& operator=(const ShaderFolder&) = delete;

private:
    std::filesystem::path dir_;
};

void enterShaderDirectory() {
    static const ShaderFolder folder;
}

// Two targets of the picture's size and the viewer's format for the floor: the
// glow's own are smaller than the picture above the reference span, and the floor
// is the picture's.
struct CopyTargets {
    GLuint framebuffers[2] = {};
    GLuint textures[2] = {};
    int width = 0;
    int height = 0;
};

// The GL names are made once; the storage is made again whenever the viewer's picture changes
// size. The width and height start at 0, so the first call with a real picture size also
// allocates.
const CopyTargets& copyTargets() {
    static CopyTargets targets;
    const BloomTargets& viewer = benchViewer->targets;
    if (targets.framebuffers[0] == 0) {
        glGenFramebuffers(2, targets.framebuffers);
        glGenTextures(2, targets.textures);
    }
    if (targets.width != viewer.width || targets.height != viewer.height) {
        // The format is read back from the viewer's own bright texture, so that a copied texel has
        // the same format as the viewer's.
        glBindTexture(GL_TEXTURE_2D, viewer.scene.bloomTexture);
        GLint format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        for (int i = 0; i < 2; ++i) {
            glBindTexture(GL_TEXTURE_2D, targets.textures[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, format, viewer.width, viewer.height, 0, GL_RGBA, GL_FLOAT,
                         nullptr);
            // The default minifying filter expects mipmaps; with level 0 alone the texture would
            // be incomplete and could not be sampled.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glBindFramebuffer(GL_FRAMEBUFFER, targets.framebuffers[i]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targets.textures[i],
                                   0);
        }
        targets.width = viewer.width;
        targets.height = viewer.height;
    }
    return targets;
}

void copyPasses(const ShaderProgram& copy) {
    const CopyTargets& targets = copyTargets();
    copy.activate();
    glBindVertexArray(benchViewer->rect.rectVAO);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, targets.width, targets.height);
    glActiveTexture(GL_TEXTURE0);
    for (unsigned pass = 0; pass < blurPassCount; ++pass) {
        // The two targets take turns, so no pass samples the texture it draws to: pass 0 reads the
        // viewer's bright texture and writes target 1, pass 1 reads 1 and writes 0, pass 2 reads 0
        // and writes 1.
        const int target = pass % 2 == 0 ? 1 : 0;
        glBindFramebuffer(GL_FRAMEBUFFER, targets.framebuffers[target]);
        glBindTexture(GL_TEXTURE_2D,
                      pass == 0 ? benchViewer->targets.scene.bloomTexture : targets.textures[1 - target]);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }
}

} // namespace

FrameContext viewerFrame() {
    return FrameContext(benchWindow, *benchViewer, camera);
}

double millisecondsSince(std::chrono::steady_clock::time_point& mark) {
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - mark).count();
    mark = now;
    return ms;
}

double timeCopyFloor() {
    static const ShaderProgram copy = buildBlurVariant(copyBlurSource);
    // Drains work queued earlier, which would otherwise be counted in the copy's time. The program
    // is built above, before the clock starts.
    glFinish();
    auto mark = std::chrono::steady_clock::now();
    copyPasses(copy);
    glFinish();
    return millisecondsSince(mark);
}

// The first call compiles, so it needs a current GL context and the shader folder as working
// directory.
const ShaderProgram& referenceBlur() {
    static const ShaderProgram reference = buildBlurVariant(referenceBlurSource);
    return reference;
}

int runFrameBenchmarks(int argc, char** argv, void (*registerMore)()) {
    benchmark::Initialize(&argc, argv);
    enterShaderDirectory();
    benchWindow = createHiddenWindow(4, 6, GlProfile::core, windowWidth, windowHeight);
    if (benchWindow == nullptr) {
        std::cerr << "No GL 4.6 core context (is an X server with the Mesa override there?)\n";
        return 1;
    }
    // On a scaled desktop (Xft.dpi 192 under the bench's X server) the viewer's window
    // is scaled and its panel follows: so are the bench's.
    float xScale = 1.0f;
    float yScale = 1.0f;
    glfwGetWindowContentScale(benchWindow, &xScale, &yScale);
    onContentScaleChange(benchWindow, xScale, yScale);
    if (xScale != 1.0f || yScale != 1.0f) {
        // At a scale of 1.5, a width of 1200 becomes 1800.
        glfwSetWindowSize(benchWindow, static_cast<int>(std::lround(windowWidth * xScale)),
                          static_cast<int>(std::lround(windowHeight * yScale)));
    }
    // Read after the resize and before createViewer, so that the shared size is no longer the
    // unscaled one.
    glfwGetFramebufferSize(benchWindow, &framebufferWidth, &framebufferHeight);
    std::cerr << "Frames of " << framebufferWidth << " x " << framebufferHeight
              << " pixels at a content scale of " << xScale << "\n";
    // Static, because benchViewer keeps pointing at it after this function returns.
    static Viewer built = createViewer(camera);
    benchViewer = &built;
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    // `true` installs ImGui's callbacks, which chain to those already set on the window.
    ImGui_ImplGlfw_InitForOpenGL(benchWindow, true);
    ImGui_ImplOpenGL3_Init(glslVersionLine);
    // Programs link and targets fill on first use: in no measurement.
    FrameContext warmUp = viewerFrame();
    warmUp.parts.ui = false;
    warmUp.parts.input = false;
    warmUp.parts.present = false;
    for (int i = 0; i < 5; ++i) {
        stepFrame(warmUp);
    }
    glFinish();
    // Must come before the run below, which takes only the benchmarks registered by then.
    if (registerMore != nullptr) {
        registerMore();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
