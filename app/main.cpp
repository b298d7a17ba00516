// Telluvane: a spinning sun and an orbiting planet with a glow, seen through a fly camera.
#include "DataFiles.h"
#include "Frame.h"
#include "GlApi.h"
#include "Host.h"
#include "Input.h"
#include "UiScale.h"
#include "Viewer.h"
#include "WindowSize.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <iostream>
#include <optional>
#include <string>

namespace {

// Standard output carries the viewer's own report; why the windowing library
// failed (no display, no 4.6 context) goes to standard error.
void reportGlfwError(int code, const char* description) {
    std::cerr << "GLFW error 0x" << std::hex << code << std::dec << ": " << description << std::endl;
}

} // namespace

int main() {
    // Window and context. A failed glfwInit shows up as a failed window creation.
    glfwSetErrorCallback(reportGlfwError);
    glfwInit();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 6);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    hintWindow();
    GLFWwindow* window = glfwCreateWindow(windowWidth, windowHeight, "Telluvane", nullptr, nullptr);
    if (window == nullptr) {
        std::cout << "Failed to create GLFW window" << std::endl;
        glfwTerminate();
        return -1;
    }
    glfwMakeContextCurrent(window);
    syncSwapsToDisplay();
    glfwGetFramebufferSize(window, &framebufferWidth, &framebufferHeight);

    // Our callbacks go in first: the UI backend chains to them from its own.
    glfwSetFramebufferSizeCallback(window, onFramebufferResize);
    glfwSetCursorPosCallback(window, onCursorMove);
    glfwSetCursorEnterCallback(window, onCursorEnter);
    connectWindow(window);
    seedNoise();

    // UI library.
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // Read by the library until the context goes, so it lives as long as main.
    const std::optional<std::string> layoutFile = panelLayoutFile();
    ImGui::GetIO().IniFilename = layoutFile ? layoutFile->c_str() : nullptr;
    recordLayoutScale();
    ImGui::StyleColorsDark();
    prepareUi();
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init(glslVersionLine);
    adjustUiBackends();

    // GL entry points.
    if (!loadGlEntryPoints()) {
        std::cout << "Failed to initialize GLAD" << std::endl;
        return -1;
    }

    // GPU resources, in start-up order.
    Viewer viewer = createViewer(camera);

    // Frame loop.
    FrameContext context(window, viewer, camera);
    runFrames(context);

    // Shutdown. GPU objects, the window and GLFW go with the process.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    return 0;
}
