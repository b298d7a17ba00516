// A stand-in viewer that opens the viewer's window and never draws into it: the
// run script must not take its empty window for a picture.
//
// The script is given a short stall for this stand-in, and GLFW's start alone can
// outlast it on a busy machine. So while GLFW starts the stand-in says so, line by
// line, which the script counts as progress; once the window exists it falls
// silent, and the script's stall counts from that last line.
#include <GLFW/glfw3.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

class StartingLines {
public:
    StartingLines()
        : thread_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              do {
                  std::cout << "stand-in starting its window" << std::endl;
              } while (!started_.wait_for(lock, std::chrono::milliseconds(250), [this] { return done_; }));
          }) {}
    StartingLines(const StartingLines&) = delete;
    StartingLines& operator=(const StartingLines&) = delete;
    ~StartingLines() { stop(); }

    void stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        started_.notify_one();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable started_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace

int main() {
    StartingLines starting;
    if (glfwInit() == GLFW_FALSE) {
        return 1;
    }
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    GLFWwindow* window = glfwCreateWindow(1200, 850, "Telluvane", nullptr, nullptr);
    starting.stop();
    if (window == nullptr) {
        return 1;
    }
    std::cout << "stand-in window shown, drawing nothing" << std::endl;
    while (!glfwWindowShouldClose(window)) {
        glfwWaitEvents();
    }
    return 0;
}
