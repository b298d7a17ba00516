#include "Frame.h"

#include "ControlPanel.h"
#include "Input.h"
#include "UiScale.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

namespace {

// Not the UI backend's own ratio, which reads the two sizes once each and so takes
// a resize between them for a new density.
float framebufferScale(GLFWwindow* window) {
    PixelSize before;
    PixelSize framebuffer;
    PixelSize after;
    glfwGetWindowSize(window, &before.width, &before.height);
    glfwGetFramebufferSize(window, &framebuffer.width, &framebuffer.height);
    glfwGetWindowSize(window, &after.width, &after.height);
    return framebufferScaleOf(before, framebuffer, after, appliedUiScale.framebuffer);
}

// Between the backends' new frame and the UI's, which locks the font until the
// frame is drawn.
void followScreenScale(GLFWwindow* window) {
    const UiScale wanted = uiScaleFor(contentScale, framebufferScale(window));
    if (wanted == appliedUiScale) {
        return;
    }
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    applyUiScale(wanted);
    ImGui_ImplOpenGL3_CreateFontsTexture();
}

void beginUiFrame(GLFWwindow* window, SceneState& state) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    followScreenScale(window);
    ImGui::NewFrame();
    drawControlPanel(state);
}

void renderUi() {
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

} // namespace

// The view is taken before the keyboard is polled, so a key press shows one frame
// later; mouse and wheel events arrive with the event poll.
bool stepFrame(FrameContext& context) {
    Viewer& viewer = *context.viewer;
    const FlyCamera& camera = *context.camera;
    if (context.parts.ui) {
        beginUiFrame(context.window, viewer.state);
    }
    const FrameView frame = prepareScene(camera, viewer.SunShader, viewer.noiseTex);
    updateFrameTiming(viewer.SunShader);
    if (context.parts.input) {
        handleFrameInput(context.window);
    }
    const bool drawn = fitToFramebuffer(viewer, camera, framebufferWidth, framebufferHeight);
    if (drawn) {
        drawFrame(viewer, frame, camera, context.hook);
    }
    if (context.parts.reportErrors) {
        reportGlError();
    }
    if (context.parts.ui) {
        renderUi();
    }
    if (context.parts.present) {
        glfwSwapBuffers(context.window);
        glfwPollEvents();
    }
    glBindVertexArray(0);
    notifyStage(context.hook, FrameStage::finished);
    return drawn;
}

void stepFrameCallback(void* context) {
    stepFrame(*static_cast<FrameContext*>(context));
}
