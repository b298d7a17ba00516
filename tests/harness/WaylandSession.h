// Runs the real viewer as a client of the test run's own headless Wayland compositor
// (tests/fixtures/headless-sway.sh) and drives it like a user: keys and buttons through a
// VNC connection (real key codes), relative pointer motion through wlrctl,
// screenshots through grim, the window's shell and title through sway's IPC.
#pragma once

#include "CountedViewer.h"
#include "Ppm.h"
#include "Process.h"
#include "ViewerDriver.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tvtest {

// The compositor the CTest fixture started, found through TELLUVANE_SWAY_DIR.
struct TestCompositor {
    std::string dir;
    std::string runtimeDir;
    std::string waylandDisplay; // a socket in runtimeDir
    std::string vncSocket;
    std::string swaySocket;
    // NAME=VALUE words that point a program at this compositor and nowhere else.
    std::string shellEnv() const;
};

// Throws unless the run's own compositor is up: its process alive and its socket in
// the run's private runtime directory. Tests that type must never reach a desktop.
TestCompositor suiteCompositor();

// The compositor's output at `scale` (2 for a high-density screen at 200 %) while it
// lives, and back at 1 after, so that a failed test leaves the next one a plain output.
class ScaledOutput {
public:
    ScaledOutput(const TestCompositor& compositor, double scale);
    ~ScaledOutput();
    ScaledOutput(const ScaledOutput&) = delete;
    ScaledOutput& operator=(const ScaledOutput&) = delete;

private:
    TestCompositor compositor_;
};

// One VNC connection, kept open: while it is, the seat has a keyboard and a
// pointer; closing it takes both away, as unplugging them would.
class InputSession {
public:
    explicit InputSession(const TestCompositor& compositor);
    ~InputSession();
    InputSession(const InputSession&) = delete;
    InputSession& operator=(const InputSession&) = delete;

    // Key names as vncdotool spells them ("s", "tab", "esc").
    void keyDown(const std::string& key);
    void keyUp(const std::string& key);
    // Down and up back to back.
    void tap(const std::string& key);
    // Absolute pointer position on the output (which the window fills).
    void moveTo(int x, int y);
    void buttonDown(int button);
    void buttonUp(int button);
    // Closes the connection and waits until the client has gone.
    void close();

private:
    TempDirectory dir_{"vnc"};
    std::string fifoPath_;
    int fifo_ = -1;
    long sent_ = 0;
    std::unique_ptr<ChildProcess> process_;
    // Sends one command and waits for the client to report it done.
    void send(const std::string& command);
};

// Keys are named as vncdotool names them ("s", "tab", "esc").
class WaylandViewer : public ViewerDriver {
public:
    // Throws unless the run's own compositor is up (see suiteCompositor). Opens an
    // input session first, so the seat has a keyboard and pointer from the start.
    explicit WaylandViewer(const std::vector<std::pair<std::string, std::string>>& extraEnv = {});

    const TestCompositor& compositor() const { return compositor_; }
    InputSession& input() { return *input_; }
    // Closes the input session and opens a new one: the seat's keyboard and pointer
    // go away and come back as new devices.
    void reconnectInput();

    // Waits for a window of the viewer's titled "Telluvane" and for a few frames.
    bool waitUntilRunning() override;
    // The shell of the viewer's window as sway reports it (e.g. "xdg_shell").
    std::string windowShell();
    // Whether sway shows the viewer's window: false in the scratchpad or on a
    // workspace not in view.
    bool windowVisible();
    // Runs a sway command on the viewer's window ("move scratchpad").
    void onWindow(const std::string& command);

    void pressKey(const std::string& key) override;
    void releaseKey(const std::string& key) override;
    void tapKey(const std::string& key) override;
    // Relative motion, as a mouse sends it (what a captured cursor turns on).
    void moveMouseBy(int dx, int dy) override;
    void moveMouseTo(int x, int y) override;
    void click(int button) override;
    Image screenshot() override;

private:
    TempDirectory dir_{"viewer"};
    TestCompositor compositor_;
    std::unique_ptr<InputSession> input_;
    std::unique_ptr<CountedViewer> viewer_;
    CountedViewer& countedViewer() const override { return *viewer_; }
    // Runs a command with the compositor's environment; throws with its output on failure.
    std::string run(const std::string& command);
    // A field of the viewer's window titled "Telluvane" in sway's tree, as Python
    // prints it; nothing when there is no such window.
    std::string windowField(const std::string& field);
};

} // namespace tvtest
