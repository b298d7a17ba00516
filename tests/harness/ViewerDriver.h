// What an end-to-end test does to a running viewer, whichever window system shows
// it. Each session supplies the primitives (a key down or up, pointer motion, a
// click, a screenshot); holding keys, quitting and waiting for a settled picture
// are written once here, on top of them.
#pragma once

#include "CountedViewer.h"
#include "Ppm.h"
#include "Process.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tvtest {

// The variables that make every Mesa driver offer OpenGL `glVersion` and the GLSL
// version that goes with it. TELLUVANE_MESA_GL_VERSION is the version the tests' CTest
// environment gives the drivers, from scripts/lib/mesa-settings (llvmpipe offers
// the viewer's 4.6 only when told to).
std::vector<std::pair<std::string, std::string>>
mesaVersionOverride(const std::string& glVersion = TELLUVANE_MESA_GL_VERSION);

// For a viewer that is meant to fail to make its context. The driver that refused it
// is unloaded before the sanitizer's leak check at exit, which then cannot tell the
// driver's memory from ours by name and reports it, changing the exit status. Runs
// that draw keep the check.
std::pair<std::string, std::string> withoutLeakCheckAtExit();

// Frames a viewer may still swap once Escape is down before a test calls the key
// missed. It polls keys once a frame and stops before the next, so two would do; the
// rest is for a key event that reaches it late, through a loaded X server or a VNC
// server and a compositor.
constexpr long framesToQuit = 10;
// Frames a viewer may swap before its window can be found: it draws only into the
// window, which is titled and shown before the first frame, so only a slow search
// (a process started per look) lets some pass.
constexpr long framesToShowTheWindow = 60;

class ViewerDriver {
public:
    virtual ~ViewerDriver() = default;

    ChildProcess& process() { return countedViewer().process(); }
    // Waits for the viewer's window and for a few frames to have been swapped.
    virtual bool waitUntilRunning() = 0;
    // The viewer's frames, heap, progress and state (see CountedViewer).
    long framesSwapped() const { return countedViewer().framesSwapped(); }
    long long heapBytesInUse() const { return countedViewer().heapBytesInUse(); }
    std::optional<int> swapIntervalAsked() const { return countedViewer().swapIntervalAsked(); }
    bool waitForFrames(long count) { return countedViewer().waitForFrames(count); }
    void requireFrames(long count) { countedViewer().requireFrames(count); }
    std::optional<int> waitForExitWithin(long frames) { return countedViewer().waitForExitWithin(frames); }
    std::string describeState() { return countedViewer().describeState(); }

    // Keys by the names the session's input tool gives them.
    virtual void pressKey(const std::string& key) = 0;
    virtual void releaseKey(const std::string& key) = 0;
    // Holds a key down for the given time and at least two frames (the viewer polls
    // keys once per frame).
    void holdKey(const std::string& key, std::chrono::milliseconds duration);
    // Presses and releases a key back to back, as a quick tap does: at a low frame
    // rate both fall between two of the viewer's polls.
    virtual void tapKey(const std::string& key) = 0;

    // Relative pointer motion, as a mouse would send it.
    virtual void moveMouseBy(int dx, int dy) = 0;
    virtual void moveMouseTo(int x, int y) = 0;
    virtual void click(int button) = 0;

    virtual Image screenshot() = 0;
    // The picture once the input so far has reached it: a screenshot after each new
    // frame until two in a row are the `same`. A frame reaches the window some swaps
    // after it is drawn, more of them on drivers that present through a swap chain
    // (Zink), so no fixed count of frames makes a picture current. Throws when the
    // viewer stops drawing, or when its picture keeps changing for stallTimeout.
    Image currentScreenshot(const std::function<bool(const Image& before, const Image& after)>& same);

    // Holds Escape down until the viewer exits; the exit status, or nothing, saying
    // what it saw on standard error, when the viewer still runs `framesToQuit` frames
    // after the press or stalls (no frame, no output for stallTimeout) before it has
    // gone.
    std::optional<int> quit();

protected:
    // `escapeKey`: Escape as the session's input tool names it.
    explicit ViewerDriver(std::string escapeKey) : escapeKey_(std::move(escapeKey)) {}
    // The session owns the viewer, so that it goes before what it works in.
    virtual CountedViewer& countedViewer() const = 0;

private:
    std::string escapeKey_;
};

} // namespace tvtest
