// scripts/start-viewer.sh, the end of the README's run command, run as a user runs
// it: with and without a display, from the repository root by a relative path, with
// a viewer that works on a busy machine and with stand-ins that never show a window,
// never draw into it or fail at once. Whatever happens, it ends, and says why.
#include "CountedViewer.h"
#include "Ppm.h"
#include "Process.h"
#include "SunSpan.h"
#include "TestDisplay.h"
#include "TextFiles.h"
#include "ViewerDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <signal.h>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using tvtest::countOf;

namespace fs = std::filesystem;

const std::string sourceDir = TELLUVANE_SOURCE_DIR;
const std::string script = sourceDir + "/scripts/start-viewer.sh";

// A stand-in viewer: a shell script that prints a line and then does `body`.
std::string writeStandIn(const tvtest::TempDirectory& dir, const std::string& body) {
    const std::string path = dir.path() + "/telluvane";
    std::ofstream(path) << "#!/bin/sh\necho \"stand-in viewer $$ starting\"\necho $$ > " << dir.path()
                        << "/pid\n"
                        << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

struct ScriptRun {
    std::optional<int> status;
    std::string output;
};

// Runs a command until it ends, as long as it shows progress: a line of its own or of
// the viewer's console it saves in `outputDir`. The script gives up on a viewer after
// stallTimeout without progress; twice that without a sign means the script hangs.
ScriptRun runToEnd(const std::vector<std::string>& argv, const tvtest::ChildProcess::Options& options,
                   const std::string& outputDir) {
    tvtest::ChildProcess run(argv, options);
    const std::string console = outputDir + "/telluvane-console.txt";
    const std::optional<int> status = run.waitForExitWhileProgressing(2 * tvtest::stallTimeout, [&] {
        std::error_code missing;
        const auto size = fs::file_size(console, missing);
        return missing ? -1LL : static_cast<long long>(size);
    });
    return {status, run.output() + run.errorOutput()};
}

ScriptRun runScript(const std::vector<std::string>& arguments, const tvtest::ChildProcess::Options& options) {
    std::vector<std::string> argv = {"/bin/bash", script};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runToEnd(argv, options, arguments.size() > 1 ? arguments[1] : "");
}

// No desktop session of either kind; stand-ins get a short stall time, since they
// never make progress.
tvtest::ChildProcess::Options headless(bool standIn = true) {
    tvtest::ChildProcess::Options options;
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    if (standIn) {
        options.setEnv = {{"TELLUVANE_STALL_SECONDS", "3"}};
    }
    return options;
}

// The sun, bright at the middle of the picture: how many pixels and where. The rows
// of the slider panel (top left, white text) are left out.
constexpr int panelRows = 130;

struct BrightArea {
    long pixels = 0;
    double x = 0.0;
    double y = 0.0;
};

BrightArea brightArea(const tvtest::Image& image) {
    BrightArea area;
    for (int y = panelRows; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.luminance(x, y) > 0.7f) {
                ++area.pixels;
                area.x += x;
                area.y += y;
            }
        }
    }
    if (area.pixels > 0) {
        area.x /= static_cast<double>(area.pixels);
        area.y /= static_cast<double>(area.pixels);
    }
    return area;
}

bool alive(const tvtest::TempDirectory& dir) {
    std::ifstream file(dir.path() + "/pid");
    pid_t pid = 0;
    return file >> pid && kill(pid, 0) == 0;
}

// As CI runs it on a shared machine: busy processes on every core (twice as many as
// cores), the script and the viewer started by relative paths from the repository root.
TEST(StartViewerScript, UnderLoadFromTheRepositoryRootItSavesAPictureOfTheScene) {
    const tvtest::TempDirectory output("start-viewer");
    tvtest::ChildProcess::Options options = headless(false);
    options.workingDirectory = sourceDir;
    const std::string viewer = fs::relative(TELLUVANE_EXECUTABLE, sourceDir).string();
    ASSERT_NE(viewer.rfind("..", 0), 0u) << "the build is not inside the repository: " << viewer;
    const ScriptRun run =
        runToEnd({"/bin/bash", "tools/under-load.sh", "--", "scripts/start-viewer.sh", viewer, output.path()},
                 options, output.path());
    ASSERT_TRUE(run.status.has_value()) << "the script did not end\n" << run.output;
    EXPECT_EQ(*run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("busy processes beside: scripts/start-viewer.sh"));
    EXPECT_THAT(run.output, HasSubstr("OpenGL Version: 4.6"));
    EXPECT_THAT(run.output, HasSubstr("Viewer exit status: 0\n"));
    const std::string screenshot = output.path() + "/telluvane-screenshot.png";
    EXPECT_THAT(run.output, HasSubstr("Screenshot: " + screenshot + "\n"));
    ASSERT_TRUE(fs::exists(screenshot)) << run.output;

    const std::string ppm = output.path() + "/screenshot.ppm";
    int status = 0;
    const std::string converted =
        tvtest::runShell("convert " + screenshot + " -depth 8 ppm:" + ppm + " 2>&1", &status);
    ASSERT_EQ(status, 0) << converted;
    const tvtest::Image picture = tvtest::readPpm(ppm);
    ASSERT_EQ(picture.width, 1200);
    ASSERT_EQ(picture.height, 850);
    // Flown back along the view, the glowing sun is still at the middle of the view. S
    // is held for at least two frames, and a loaded machine's frames are long, so how
    // far back depends on the load: the sun may be small.
    const BrightArea sun = brightArea(picture);
    EXPECT_GT(sun.pixels, 200) << "no sun in the picture";
    EXPECT_NEAR(sun.x, 600.0, 40.0);
    EXPECT_NEAR(sun.y, 425.0, 40.0);
    // The start view's sun is over 500 pixels wide (some 750); flown back three units
    // and more it is well under that (some 300 on a quiet machine, less under load).
    const tvtest::SunSpan span = tvtest::measureSun(picture);
    EXPECT_LT(span.width, 500.0f) << "the sun is as wide as at the start: S did not fly the view back, "
                                  << span;
}

// The window appears but nothing is ever drawn into it: the script must fail, saying
// so, rather than save a picture of an empty window. The stand-in's lines while GLFW
// starts keep the short stall from ending the wait for its window on a busy machine.
TEST(StartViewerScript, AWindowThatIsNeverDrawnIntoMakesTheScriptFailWithoutAScreenshot) {
    const tvtest::TempDirectory output("stand-in");
    const ScriptRun run = runScript({TELLUVANE_NEVER_DRAWING_WINDOW, output.path()}, headless());
    ASSERT_TRUE(run.status.has_value()) << "the script waited for a frame that never came\n" << run.output;
    EXPECT_NE(*run.status, 0);
    EXPECT_THAT(run.output, HasSubstr("stand-in window shown")) << "the viewer's console was not shown";
    EXPECT_THAT(run.output, HasSubstr("No frame was drawn: the viewer's window stayed empty for 3 s"));
    EXPECT_THAT(run.output, Not(HasSubstr("Screenshot:")));
    EXPECT_FALSE(fs::exists(output.path() + "/telluvane-screenshot.png"));
}

TEST(StartViewerScript, AViewerWhoseWindowNeverAppearsIsStoppedAndTheScriptFails) {
    const tvtest::TempDirectory dir("stand-in");
    const std::string standIn = writeStandIn(dir, "exec sleep 600");
    const ScriptRun run = runScript({standIn, dir.path()}, headless());
    ASSERT_TRUE(run.status.has_value()) << "the script waited for a window that never came\n" << run.output;
    EXPECT_NE(*run.status, 0);
    EXPECT_THAT(run.output, HasSubstr("stand-in viewer")) << "the viewer's console was not shown";
    EXPECT_THAT(run.output, HasSubstr("window did not appear: no window and no console output for 3 s"));
    EXPECT_FALSE(alive(dir)) << "the stand-in was left running";
}

// It draws on and on with Escape held down: the script must not wait on its frames.
TEST(StartViewerScript, AViewerThatIgnoresEscapeIsStoppedAndTheScriptFails) {
    const tvtest::TempDirectory output("stand-in");
    const ScriptRun run = runScript({TELLUVANE_STAND_IN_VIEWER, output.path()}, headless(false));
    ASSERT_TRUE(run.status.has_value()) << "the script waited on a viewer that never closed\n" << run.output;
    EXPECT_NE(*run.status, 0);
    EXPECT_THAT(run.output, HasSubstr("stand-in viewer drawing")) << "the viewer's console was not shown";
    EXPECT_THAT(run.output,
                HasSubstr("The viewer did not close on Escape: it drew on for 10 new pictures with "
                          "Escape held down; the viewer was stopped."));
}

TEST(StartViewerScript, AViewerThatExitsAtOnceWithoutADisplayIsReported) {
    const tvtest::TempDirectory dir("stand-in");
    const std::string standIn = writeStandIn(dir, "echo 'Failed to create GLFW window'; exit 255");
    const ScriptRun run = runScript({standIn, dir.path()}, headless());
    ASSERT_TRUE(run.status.has_value()) << run.output;
    EXPECT_NE(*run.status, 0);
    EXPECT_THAT(run.output, HasSubstr("Failed to create GLFW window"));
    EXPECT_THAT(run.output, HasSubstr("exited with status 255 before its window appeared"));
    EXPECT_THAT(run.output, HasSubstr("Requirements in README.md"));
}

// Any session, Wayland or X11, is a desktop: the viewer runs there as it is, never
// under a private Xvfb, and its failure is passed on. The displays named here do not
// exist, so nothing is shown anywhere and no OpenGL can be asked about.
TEST(StartViewerScript, OnAWaylandOrX11SessionTheViewerRunsOnThatDesktop) {
    struct Session {
        const char* wayland;
        const char* x11;
        int viewerStatus;
    };
    const Session sessions[] = {
        {"telluvane-no-such-wayland", nullptr, 0},
        {nullptr, ":telluvane-no-such-x11", 0},
        {"telluvane-no-such-wayland", ":telluvane-no-such-x11", 0},
        {"telluvane-no-such-wayland", nullptr, 255},
    };
    for (const Session& session : sessions) {
        const std::string wayland = session.wayland ? session.wayland : "";
        const std::string x11 = session.x11 ? session.x11 : "";
        SCOPED_TRACE("WAYLAND_DISPLAY=" + wayland + " DISPLAY=" + x11);
        const tvtest::TempDirectory dir("stand-in");
        const std::string standIn = writeStandIn(
            dir, "echo \"session: WAYLAND_DISPLAY=${WAYLAND_DISPLAY-} DISPLAY=${DISPLAY-}\"; exit " +
                     std::to_string(session.viewerStatus));
        tvtest::ChildProcess::Options options = headless();
        options.unsetEnv = {"MESA_GL_VERSION_OVERRIDE", "MESA_GLSL_VERSION_OVERRIDE"};
        for (const auto& [name, value] : {std::pair{"WAYLAND_DISPLAY", wayland}, std::pair{"DISPLAY", x11}}) {
            if (value.empty()) {
                options.unsetEnv.push_back(name);
            } else {
                options.setEnv.emplace_back(name, value);
            }
        }
        const ScriptRun run = runScript({standIn, dir.path()}, options);
        ASSERT_TRUE(run.status.has_value()) << run.output;
        EXPECT_EQ(*run.status, session.viewerStatus) << run.output;
        EXPECT_EQ(countOf(run.output, "session: WAYLAND_DISPLAY=" + wayland + " DISPLAY=" + x11 + "\n"), 1u)
            << run.output;
        EXPECT_THAT(run.output, Not(HasSubstr("Xvfb")));
        EXPECT_THAT(run.output, Not(HasSubstr("Screenshot:")));
        EXPECT_FALSE(fs::exists(dir.path() + "/telluvane-screenshot.png"));
        if (session.viewerStatus != 0) {
            EXPECT_THAT(run.output,
                        HasSubstr("The viewer exited with status 255. See Requirements in README.md"));
        }
    }
}

// A Mesa desktop without 4.6, as a virtual machine's may be: capped at 4.5 here, which
// every Mesa driver honours, since some offer 4.6 unasked. The script starts the
// viewer again with the override, says so once, and the viewer runs until it is closed.
TEST(StartViewerScript, OnAMesaDesktopWithout46ItStartsAgainWithTheOverride) {
    tvtest::ChildProcess::Options options;
    // The first start is meant to fail: the script retries on its exit status 255 alone.
    options.setEnv = {{"DISPLAY", tvtest::suiteDisplay()},
                      {"MESA_GL_VERSION_OVERRIDE", "4.5"},
                      tvtest::withoutLeakCheckAtExit()};
    options.unsetEnv = {"WAYLAND_DISPLAY", "MESA_GLSL_VERSION_OVERRIDE"};
    // The swap counter reaches the viewer through the script, so that the wait for its
    // exit after Escape is a frame budget.
    tvtest::CountedViewer counted({"/bin/bash", script, TELLUVANE_EXECUTABLE}, options);
    tvtest::ChildProcess& run = counted.process();

    // The first start fails at once and the second prints its start-up lines: waiting
    // goes on while the output grows.
    std::string window;
    auto outputBytes = run.outputBytes();
    auto progressAt = std::chrono::steady_clock::now();
    while (window.empty() && run.running() &&
           std::chrono::steady_clock::now() - progressAt < tvtest::stallTimeout) {
        int status = 0;
        window = tvtest::runShell("DISPLAY=" + tvtest::suiteDisplay() +
                                      " xdotool search --onlyvisible --name '^Telluvane$' 2>/dev/null",
                                  &status);
        if (run.outputBytes() != outputBytes) {
            outputBytes = run.outputBytes();
            progressAt = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_FALSE(window.empty()) << "no viewer window\n" << run.output() << run.errorOutput();

    // Without a window manager keys go to the window under the pointer.
    tvtest::xdotool("mousemove 600 425");
    tvtest::xdotool("keydown Escape");
    const long pressedAt = counted.framesSwapped();
    const std::optional<int> status = counted.waitForExitWithin(tvtest::framesToQuit);
    tvtest::xdotool("keyup Escape");
    ASSERT_TRUE(status.has_value()) << "Escape held from frame " << pressedAt
                                    << " did not close the viewer; viewer " << counted.describeState();
    EXPECT_EQ(*status, 0) << run.output() << run.errorOutput();

    const std::string output = run.output();
    const std::string restart = "Mesa offers no OpenGL 4.6 core profile on this display; starting again with "
                                "MESA_GL_VERSION_OVERRIDE=4.6 MESA_GLSL_VERSION_OVERRIDE=460.\n";
    EXPECT_THAT(output, HasSubstr("Failed to create GLFW window\n" + restart + "OpenGL Version: 4.6"));
    EXPECT_THAT(output, Not(HasSubstr("Requirements")));
}

TEST(StartViewerScript, OnADesktopAnyOtherFailurePointsToTheRequirements) {
    const tvtest::TempDirectory dir("stand-in");
    const std::string standIn = writeStandIn(dir, "exit 3");
    tvtest::ChildProcess::Options options;
    options.setEnv = {{"DISPLAY", tvtest::suiteDisplay()}};
    const ScriptRun run = runScript({standIn}, options);
    ASSERT_TRUE(run.status.has_value()) << run.output;
    EXPECT_EQ(*run.status, 3);
    EXPECT_THAT(run.output, HasSubstr("The viewer exited with status 3. See Requirements in README.md"));
    EXPECT_THAT(run.output, Not(HasSubstr("starting again")));
}

} // namespace
