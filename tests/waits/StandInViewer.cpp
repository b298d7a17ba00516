// A stand-in viewer that draws frames forever and takes no notice of Escape or of
// a close, titled by TELLUVANE_STAND_IN_TITLE ("Telluvane" unless set): the faults
// the harness's waits must report within their budgets rather than wait on.
#include <glad/gl.h>

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <iostream>

int main() {
    if (glfwInit() == GLFW_FALSE) {
        return 1;
    }
    const char* title = std::getenv("TELLUVANE_STAND_IN_TITLE");
    GLFWwindow* window =
        glfwCreateWindow(1200, 850, title != nullptr ? title : "Telluvane", nullptr, nullptr);
    if (window == nullptr) {
        return 1;
    }
    glfwMakeContextCurrent(window);
    if (gladLoadGL(glfwGetProcAddress) == 0) {
        return 1;
    }
    std::cout << "stand-in viewer drawing" << std::endl;
    // Two halves whose colours change every frame: a picture that is never empty and
    // never the same twice, as the viewer's is.
    glEnable(GL_SCISSOR_TEST);
    for (unsigned frame = 0;; ++frame) {
        const float shade = static_cast<float>(frame % 64) / 64.0f;
        glScissor(0, 0, 600, 850);
        glClearColor(1.0f, shade, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(600, 0, 600, 850);
        glClearColor(0.1f, 0.2f, shade, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glfwSwapBuffers(window);
        glfwPollEvents();
    }
}
