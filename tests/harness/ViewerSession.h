// Runs the real viewer under the test X server and drives it like a user: keys and
// mouse through xdotool (XTEST events, which GLFW sees as real input), screenshots
// through ImageMagick's import.
#pragma once

#include "CountedViewer.h"
#include "Ppm.h"
#include "Process.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tvtest {

struct ViewerOptions {
    bool copyShaders = true; // put the eight shader files in the working directory
    // The OpenGL version every Mesa driver is told to offer: 4.6 makes llvmpipe offer
    // the context the viewer asks for, 4.5 takes it away on any driver.
    std::string mesaGlVersion = "4.6";
    std::vector<std::pair<std::string, std::string>> extraEnv;
    // Runs in the working directory after the shader files are copied, before launch.
    std::function<void(const std::string& dir)> prepare;
    // Put in front of the executable, e.g. to run it as another user.
    std::vector<std::string> launcher;
    // The viewer to run; empty for the build tree's.
    std::string executable;
};

struct Pointer {
    int x = -1;
    int y = -1;
};

// Every step that drives the viewer checks its own outcome: a failed xdotool call, or
// a viewer that stopped drawing or exited, throws at once with what is known of it.
class ViewerSession {
public:
    // Throws unless the test run's own Xvfb is up (see suiteDisplay).
    explicit ViewerSession(const ViewerOptions& options = {});

    const std::string& workingDirectory() const { return dir_.path(); }
    ChildProcess& process() { return viewer_->process(); }

    // Waits for the visible window and for a few frames to have been swapped. Fails
    // when the viewer exits first or makes no progress (window, frame, output) for
    // stallTimeout.
    bool waitUntilRunning();
    // The viewer's frames, heap, progress and state (see CountedViewer).
    long framesSwapped() const { return viewer_->framesSwapped(); }
    long long heapBytesInUse() const { return viewer_->heapBytesInUse(); }
    bool waitForFrames(long count) { return viewer_->waitForFrames(count); }
    void requireFrames(long count) { viewer_->requireFrames(count); }
    std::optional<int> waitForExit() { return viewer_->waitForExit(); }
    std::string describeState() { return viewer_->describeState(); }
    const std::string& windowId() const { return window_; }

    // Holds a key down for the given time and at least two frames (the viewer polls
    // keys once per frame).
    void holdKey(const std::string& key, std::chrono::milliseconds duration);
    void tapKey(const std::string& key);
    // Relative pointer motion, as a mouse would send it.
    void moveMouseBy(int dx, int dy);
    void moveMouseTo(int x, int y);
    Pointer pointerPosition() const;
    void click(int button);
    void scroll(int clicks); // positive: wheel up
    Image screenshot();
    // The picture once the input so far has reached it: a screenshot after each new
    // frame until two in a row are the `same`. A frame reaches the window some swaps
    // after it is drawn, more of them on drivers that present through a swap chain
    // (Zink), so no fixed count of frames makes a picture current. Throws when the
    // viewer stops drawing, or when its picture keeps changing for stallTimeout.
    Image currentScreenshot(const std::function<bool(const Image& before, const Image& after)>& same);
    // Holds Escape down until the viewer exits; the exit status, or nothing when it
    // stalls (no frame, no output for stallTimeout) before it has gone.
    std::optional<int> quit();

private:
    // Declared before the viewer, so it outlives the viewer that works in it.
    TempDirectory dir_{"viewer"};
    std::string display_;
    std::string window_;
    std::unique_ptr<CountedViewer> viewer_;
    void xdotool(const std::string& arguments);
};

// The eight shader files the viewer reads.
const std::vector<std::string>& shaderFileNames();

} // namespace tvtest
