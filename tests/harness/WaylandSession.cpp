/*
 * Finds the headless sway compositor of the test run, starts the viewer on it and passes user
 * input to it. Input goes down a FIFO to a Python VNC client, one numbered command at a time, and
 * the next is not written until the client has reported the last one done. Questions about the
 * window and screenshots go through shell commands instead, which carry the compositor's
 * environment. The compositor must be found first, then the input session opened, then the viewer
 * launched, because each step uses what the one before set up.
 */
#include "WaylandSession.h"

#include "ShaderFiles.h"
#include "ViewerSession.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <signal.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tvtest {

namespace fs = std::filesystem;

namespace {

// A file that is missing or empty gives an empty string, not an error; suiteCompositor counts on
// that and rejects the empty value itself.
std::string readLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// closes the word, adds an escaped quote and reopens: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

} // namespace

// A prefix for a shell command line, hence the quoting. Dropping DISPLAY keeps a program from
// falling back to an X server.
std::string TestCompositor::shellEnv() const {
    return "env -u DISPLAY XDG_RUNTIME_DIR=" + quoted(runtimeDir) +
           " WAYLAND_DISPLAY=" + quoted(waylandDisplay) + " SWAYSOCK=" + quoted(swaySocket);
}

TestCompositor suiteCompositor() {
    const char* dir = std::getenv("TELLUVANE_SWAY_DIR");
    if (dir == nullptr || *dir == '\0') {
        throw std::runtime_error("TELLUVANE_SWAY_DIR is not set: the Wayland tests run only under the "
                                 "compositor their CTest fixture starts (tests/fixtures/headless-sway.sh)");
    }
    TestCompositor compositor;
    compositor.dir = dir;
    compositor.runtimeDir = compositor.dir + "/runtime";
    compositor.waylandDisplay = readLine(compositor.dir + "/wayland-display");
    compositor.vncSocket = compositor.dir + "/vnc.sock";
    compositor.swaySocket = readLine(compositor.dir + "/swaysock");
    // Signal 0 delivers nothing and only asks whether the process exists. An empty pid must be
    // caught before atoi turns it into 0, which kill takes as the caller's own process group.
    const std::string pid = readLine(compositor.dir + "/pid");
    // The socket must be the run's own, in its private runtime directory, and the
    // compositor that made it must still run.
    const bool alive = !pid.empty() && kill(std::atoi(pid.c_str()), 0) == 0;
    // Joining with an absolute path would discard runtimeDir, so a display name holding a slash is
    // refused below. The rfind from position 0 is a prefix test: the sway socket's path must begin
    // with the runtime directory.
    const fs::path socket = fs::path(compositor.runtimeDir) / compositor.waylandDisplay;
    if (!alive || compositor.waylandDisplay.empty() ||
        compositor.waylandDisplay.find('/') != std::string::npos || !fs::is_socket(socket) ||
        !fs::is_socket(compositor.vncSocket) ||
        compositor.swaySocket.rfind(compositor.runtimeDir + "/", 0) != 0) {
        throw std::runtime_error("the test compositor in " + compositor.dir + " is not running");
    }
    return compositor;
}

namespace {

// The quotes around * stop the shell from expanding it to file names. A scale of 2 is sent as
// 2.000000.
void setOutputScale(const TestCompositor& compositor, double scale) {
    int status = 0;
    const std::string command = "swaymsg output '*' scale " + std::to_string(scale);
    const std::string output = runShell(compositor.shellEnv() + " " + command + " 2>&1", &status);
    if (status != 0) {
        throw std::runtime_error("'" + command + "' failed with status " + std::to_string(status) + ": " +
                                 output);
    }
}

} // namespace

// If this throws, the destructor does not run and no reset to 1 is tried.
ScaledOutput::ScaledOutput(const TestCompositor& compositor, double scale) : compositor_(compositor) {
    setOutputScale(compositor_, scale);
}

// An exception leaving a destructor would end the whole test binary, so a failure is only printed.
ScaledOutput::~ScaledOutput() {
    try {
        setOutputScale(compositor_, 1.0);
    } catch (const std::exception& error) {
        // The next test then fails on a scaled output; this says why.
        std::cerr << "The output's scale could not be put back to 1: " << error.what() << '\n';
    }
}

// The FIFO has to exist before the client starts, since the client is given its path.
InputSession::InputSession(const TestCompositor& compositor) {
    fifoPath_ = dir_.path() + "/commands";
    if (mkfifo(fifoPath_.c_str(), 0600) != 0) {
        throw std::runtime_error("mkfifo " + fifoPath_ + ": " + std::strerror(errno));
    }
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/python3", TELLUVANE_SOURCE_DIR "/tests/harness/vnc-input.py",
                                 compositor.vncSocket, fifoPath_},
        ChildProcess::Options{});
    // Opening for writing fails (ENXIO) until the client has opened it for reading.
    auto since = std::chrono::steady_clock::now();
    // Without O_NONBLOCK the open would hang for good if the client died before opening its end.
    // O_CLOEXEC keeps the write end out of programs started later; a copy there would keep the
    // client from seeing the end of input in close().
    while ((fifo_ = open(fifoPath_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
        if (errno != ENXIO || !process_->running() ||
            std::chrono::steady_clock::now() - since > stallTimeout) {
            throw std::runtime_error("the VNC client did not start: " + process_->errorOutput());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Back to blocking writes, so that a full pipe makes send wait instead of failing with EAGAIN.
    fcntl(fifo_, F_SETFL, 0);
    // The connection is up once the client has answered a first command.
    send("ping");
}

InputSession::~InputSession() {
    try {
        close();
    } catch (...) {
        // The child goes with its ChildProcess in any case.
    }
}

void InputSession::send(const std::string& command) {
    if (fifo_ < 0) {
        throw std::runtime_error("the input session is closed");
    }
    // Numbers start at 1, so the constructor sends "1 ping" and waits for "done 1". A fresh number
    // per command keeps an earlier answer from passing for this one, and the newline in the
    // awaited text keeps "done 1" from matching "done 12".
    const long id = ++sent_;
    const std::string line = std::to_string(id) + " " + command + "\n";
    if (write(fifo_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        throw std::runtime_error("could not send '" + command +
                                 "' to the VNC client: " + std::strerror(errno));
    }
    // Done when the client says so; it makes progress or fails on its own, within
    // the stall timeout.
    const std::string done = "done " + std::to_string(id) + "\n";
    if (!process_->waitForOutput(done, stallTimeout)) {
        throw std::runtime_error("the VNC client did not carry out '" + command + "'" +
                                 (process_->running() ? std::string(" in time") : " and exited") +
                                 "; it said: " + process_->errorOutput());
    }
}

void InputSession::keyDown(const std::string& key) {
    send("keydown " + key);
}
void InputSession::keyUp(const std::string& key) {
    send("keyup " + key);
}
void InputSession::tap(const std::string& key) {
    send("tap " + key);
}
void InputSession::moveTo(int x, int y) {
    send("move " + std::to_string(x) + " " + std::to_string(y));
}
void InputSession::buttonDown(int button) {
    send("down " + std::to_string(button));
}
void InputSession::buttonUp(int button) {
    send("up " + std::to_string(button));
}

// A second call does nothing, so the destructor is harmless after an explicit close.
void InputSession::close() {
    if (fifo_ < 0) {
        return;
    }
    ::close(fifo_);
    // Cleared before the wait, which may end in a throw: the destructor then does not close the
    // same descriptor number again.
    fifo_ = -1;
    // With the last writer gone the client reads the end, disconnects and exits.
    const std::optional<int> status = process_->waitForExit(stallTimeout);
    if (!status || *status != 0) {
        throw std::runtime_error("the VNC client did not close cleanly: " + process_->errorOutput());
    }
}

WaylandViewer::WaylandViewer(const std::vector<std::pair<std::string, std::string>>& extraEnv)
    : ViewerDriver("esc"), compositor_(suiteCompositor()) {
    input_ = std::make_unique<InputSession>(compositor_);
    copyShaderFiles(dir_.path());
    ChildProcess::Options options;
    options.workingDirectory = dir_.path();
    options.unsetEnv = {"DISPLAY"};
    options.setEnv = {{"XDG_RUNTIME_DIR", compositor_.runtimeDir},
                      {"WAYLAND_DISPLAY", compositor_.waylandDisplay}};
    for (const auto& entry : mesaVersionOverride()) {
        options.setEnv.push_back(entry);
    }
    options.setEnv.insert(options.setEnv.end(), extraEnv.begin(), extraEnv.end());
    viewer_ = std::make_unique<CountedViewer>(std::vector<std::string>{TELLUVANE_EXECUTABLE}, options);
}

void WaylandViewer::reconnectInput() {
    // Closed explicitly because the destructor would swallow a failed shutdown. References
    // obtained from input() are invalid after this.
    input_->close();
    input_.reset();
    input_ = std::make_unique<InputSession>(compositor_);
}

std::string WaylandViewer::run(const std::string& command) {
    int status = 0;
    const std::string output = runShell(compositor_.shellEnv() + " " + command + " 2>&1", &status);
    if (status != 0) {
        throw std::runtime_error("'" + command + "' failed with status " + std::to_string(status) + ": " +
                                 output + "\nviewer " + describeState());
    }
    return output;
}

// Walks the tree recursively, floating windows included, and prints one line for each node that
// matches both pid and title. A field the node lacks prints as None. If swaymsg delivers no tree,
// json.load fails and run throws. The field name lands inside a Python string literal, so it must
// not contain a quote.
std::string WaylandViewer::windowField(const std::string& field) {
    const std::string script = "import json, sys\n"
                               "def walk(node):\n"
                               "    if node.get('pid') == " +
                               std::to_string(viewer_->process().pid()) +
                               " and node.get('name') == 'Telluvane':\n"
                               "        print(node.get('" +
                               field +
                               "'))\n"
                               "    for child in node.get('nodes', []) + node.get('floating_nodes', []):\n"
                               "        walk(child)\n"
                               "walk(json.load(sys.stdin))\n";
    return run("swaymsg -t get_tree -r | python3 -c " + quoted(script));
}

// The text keeps Python's newline, as in "xdg_shell\n"; it is empty while no window matches.
std::string WaylandViewer::windowShell() {
    return windowField("shell");
}

bool WaylandViewer::windowVisible() {
    // Python prints a JSON true as True. With no matching window the output is empty, which counts
    // as not visible.
    return windowField("visible") == "True\n";
}

void WaylandViewer::onWindow(const std::string& command) {
    // Selects by pid alone, without the title. For pid 42 and "move scratchpad" sway gets
    // "[pid=42] move scratchpad", quoted so that the shell passes it as one argument.
    run("swaymsg " + quoted("[pid=" + std::to_string(viewer_->process().pid()) + "] " + command));
}

bool WaylandViewer::waitUntilRunning() {
    // An empty answer means the window is not there yet and the wait goes on; a failing swaymsg
    // throws out of here instead of returning false.
    if (!viewer_->waitForWindow([&] { return !windowShell().empty(); }, framesToShowTheWindow)) {
        std::cerr << "the compositor shows no window of the viewer; viewer " << describeState() << std::endl;
        return false;
    }
    return waitForFrames(3);
}

void WaylandViewer::pressKey(const std::string& key) {
    // Returns when the VNC client has confirmed the key, without waiting for the viewer to draw a
    // frame.
    input_->keyDown(key);
}

void WaylandViewer::releaseKey(const std::string& key) {
    input_->keyUp(key);
}

void WaylandViewer::tapKey(const std::string& key) {
    input_->tap(key);
}

void WaylandViewer::moveMouseBy(int dx, int dy) {
    // Bypasses the input session, whose move command takes absolute positions only.
    run("wlrctl pointer move " + std::to_string(dx) + " " + std::to_string(dy));
}

void WaylandViewer::moveMouseTo(int x, int y) {
    input_->moveTo(x, y);
}

void WaylandViewer::click(int button) {
    input_->buttonDown(button);
    // A press and release between two event polls still count, but the panel reads
    // the button once a frame: keep it down for one.
    requireFrames(1);
    input_->buttonUp(button);
}

Image WaylandViewer::screenshot() {
    const std::string path = dir_.path() + "/screenshot.ppm";
    // Captures the whole output, not just the window. Each call overwrites the same file, and a
    // failed grim throws before an older picture could be read.
    run("grim -t ppm " + quoted(path));
    return readPpm(path);
}

} // namespace tvtest
