// Telluvane: a spinning sun and an orbiting planet with a glow, seen through a fly camera.
#include "DataFiles.h"
#include "Frame.h"
#include "Input.h"
#include "UiScale.h"
#include "Viewer.h"
#include "WindowSize.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#ifdef __EMSCRIPTEN__
#include "BrowserPage.h"
#endif

namespace {

#ifdef __EMSCRIPTEN__
constexpr unsigned browserNoiseSeed = 42447;
#endif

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
#ifndef __EMSCRIPTEN__
    // Where windows are measured in pixels (Windows, X11) a scaled desktop expects
    // them scaled; Wayland measures in its own units and ignores the hint. A browser's
    // GLFW would measure the window in CSS pixels with it: the page sizes the canvas.
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
#endif
    GLFWwindow* window = glfwCreateWindow(windowWidth, windowHeight, "Telluvane", nullptr, nullptr);
    if (window == nullptr) {
        std::cout << "Failed to create GLFW window" << std::endl;
        glfwTerminate();
        return -1;
    }
    glfwMakeContextCurrent(window);
    glfwGetFramebufferSize(window, &framebufferWidth, &framebufferHeight);

    // Our callbacks go in first: the UI backend chains to them from its own.
    glfwSetFramebufferSizeCallback(window, onFramebufferResize);
    glfwSetCursorPosCallback(window, onCursorMove);
    glfwSetCursorEnterCallback(window, onCursorEnter);
#ifdef __EMSCRIPTEN__
    connectBrowserPage(window);
    // musl's unseeded rand() begins with 0, which would stripe the sun; from this
    // seed its first two draws are the ones glibc's unseeded rand() gives, so the
    // browser shows the desktop's sun.
    std::srand(browserNoiseSeed);
#else
    // In a browser the page hands onKey the keys by their place (BrowserPage.cpp).
    glfwSetKeyCallback(window, onKey);
    glfwSetScrollCallback(window, onScroll);
    glfwSetWindowContentScaleCallback(window, onContentScaleChange);
    float xScale = 1.0f;
    float yScale = 1.0f;
    glfwGetWindowContentScale(window, &xScale, &yScale);
    onContentScaleChange(window, xScale, yScale);
#endif

    // UI library.
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // Read by the library until the context goes, so it lives as long as main.
    const std::optional<std::string> layoutFile = panelLayoutFile();
    ImGui::GetIO().IniFilename = layoutFile ? layoutFile->c_str() : nullptr;
    recordLayoutScale();
    ImGui::StyleColorsDark();
#ifdef __EMSCRIPTEN__
    // The UI backend would set GLFW's cursor mode every frame, and in a browser
    // that ends the pointer lock.
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
#endif
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init(uiShaderVersion);
#ifdef __EMSCRIPTEN__
    connectBrowserUi();
#endif

#ifndef __EMSCRIPTEN__
    // GL entry points.
    if (gladLoadGL(glfwGetProcAddress) == 0) {
        std::cout << "Failed to initialize GLAD" << std::endl;
        return -1;
    }
#endif

    // GPU resources, in start-up order.
    Viewer viewer = createViewer(camera);

    // Frame loop.
    FrameContext loop(window, viewer, camera);
#ifdef __EMSCRIPTEN__
    runBrowserFrames(loop);
#else
    while (!glfwWindowShouldClose(window)) {
        stepFrame(loop);
    }
#endif

    // Shutdown. GPU objects, the window and GLFW go with the process.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    return 0;
}
