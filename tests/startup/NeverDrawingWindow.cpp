// A stand-in viewer that opens the viewer's window and never draws into it: the
// run script must not take its empty window for a picture.
#include <GLFW/glfw3.h>

#include <iostream>

int main() {
    if (glfwInit() == GLFW_FALSE) {
        return 1;
    }
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    GLFWwindow* window = glfwCreateWindow(1200, 850, "Telluvane", nullptr, nullptr);
    if (window == nullptr) {
        return 1;
    }
    std::cout << "stand-in window shown, drawing nothing" << std::endl;
    while (!glfwWindowShouldClose(window)) {
        glfwWaitEvents();
    }
    return 0;
}
