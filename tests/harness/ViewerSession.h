// Runs the real viewer under the test X server and drives it like a user: keys and
// mouse through xdotool (XTEST events, which GLFW sees as real input), screenshots
// through ImageMagick's import.
#pragma once

#include "CountedViewer.h"
#include "Ppm.h"
#include "Process.h"
#include "ViewerDriver.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tvtest {

struct ViewerOptions {
    bool copyShaders = true; // put the eight shader files in the working directory
    // The OpenGL version every Mesa driver is told to offer: 4.6 makes llvmpipe offer
    // the context the viewer asks for, 4.5 takes it away on any driver.
    std::string mesaGlVersion = TELLUVANE_MESA_GL_VERSION;
    std::vector<std::pair<std::string, std::string>> extraEnv;
    // Runs in the working directory after the shader files are copied, before launch.
    std::function<void(const std::string& dir)> prepare;
    // Put in front of the executable, e.g. to run it as another user.
    std::vector<std::string> launcher;
    // The viewer to run; empty for the build tree's.
    std::string executable;
    // The folder of the Xvfb a CTest fixture started to run it on; empty for the
    // test run's own.
    std::string xvfbDir;
};

struct Pointer {
    int x = -1;
    int y = -1;
};

// Every step that drives the viewer checks its own outcome: a failed xdotool call, or
// a viewer that stopped drawing or exited, throws at once with what is known of it.
// Keys are named as xdotool names them ("w", "Tab", "Escape").
class ViewerSession : public ViewerDriver {
public:
    // Throws unless the test run's own Xvfb is up (see suiteDisplay).
    explicit ViewerSession(const ViewerOptions& options = {});

    const std::string& workingDirectory() const { return dir_.path(); }
    const std::string& windowId() const { return window_; }
    const std::string& display() const { return display_; }

    // Waits for the visible window and for a few frames to have been swapped. Fails
    // when the viewer exits first or makes no progress (window, frame, output) for
    // stallTimeout.
    bool waitUntilRunning() override;
    void pressKey(const std::string& key) override;
    void releaseKey(const std::string& key) override;
    void tapKey(const std::string& key) override;
    void moveMouseBy(int dx, int dy) override;
    void moveMouseTo(int x, int y) override;
    Pointer pointerPosition() const;
    // The middle of the viewer's window on the screen.
    Pointer windowMiddle();
    void click(int button) override;
    void scroll(int clicks); // positive: wheel up
    Image screenshot() override;

private:
    // Declared before the viewer, so it outlives the viewer that works in it.
    TempDirectory dir_{"viewer"};
    std::string display_;
    std::string window_;
    std::unique_ptr<CountedViewer> viewer_;
    CountedViewer& countedViewer() const override { return *viewer_; }
    void xdotool(const std::string& arguments);
};

} // namespace tvtest
