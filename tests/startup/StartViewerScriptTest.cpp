// scripts/start-viewer.sh, the end of the README's run command, run as a user runs
// it: with and without a display, with a viewer that works and with stand-ins that
// never show a window or fail at once. Whatever happens, it ends, and says why.
#include "Process.h"
#include "TestDisplay.h"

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

const std::string script = std::string(TELLUVANE_SOURCE_DIR) + "/scripts/start-viewer.sh";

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

ScriptRun runScript(const std::vector<std::string>& arguments, const tvtest::ChildProcess::Options& options,
                    std::chrono::seconds timeout) {
    std::vector<std::string> argv = {"/bin/bash", script};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    tvtest::ChildProcess run(argv, options);
    const std::optional<int> status = run.waitForExit(timeout);
    return {status, run.output() + run.errorOutput()};
}

tvtest::ChildProcess::Options headless() {
    tvtest::ChildProcess::Options options;
    options.unsetEnv = {"DISPLAY"};
    options.setEnv = {{"TELLUVANE_WINDOW_TIMEOUT", "3"}};
    return options;
}

bool alive(const tvtest::TempDirectory& dir) {
    std::ifstream file(dir.path() + "/pid");
    pid_t pid = 0;
    return file >> pid && kill(pid, 0) == 0;
}

TEST(StartViewerScript, WithoutADisplaySavesAScreenshotAndClosesTheViewer) {
    const tvtest::TempDirectory output("start-viewer");
    const ScriptRun run = runScript({TELLUVANE_EXECUTABLE, output.path()}, headless(), 180s);
    ASSERT_TRUE(run.status.has_value()) << "the script did not end\n" << run.output;
    EXPECT_EQ(*run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("OpenGL Version: 4.6"));
    EXPECT_THAT(run.output, HasSubstr("Viewer exit status: 0\n"));
    const std::string screenshot = output.path() + "/telluvane-screenshot.png";
    EXPECT_THAT(run.output, HasSubstr("Screenshot: " + screenshot + "\n"));
    ASSERT_TRUE(std::filesystem::exists(screenshot));
    EXPECT_GT(std::filesystem::file_size(screenshot), 10000u) << "an empty picture";
}

TEST(StartViewerScript, AViewerWhoseWindowNeverAppearsIsStoppedAndTheScriptFails) {
    const tvtest::TempDirectory dir("stand-in");
    const std::string standIn = writeStandIn(dir, "exec sleep 600");
    const ScriptRun run = runScript({standIn, dir.path()}, headless(), 60s);
    ASSERT_TRUE(run.status.has_value()) << "the script waited for a window that never came\n" << run.output;
    EXPECT_NE(*run.status, 0);
    EXPECT_THAT(run.output, HasSubstr("stand-in viewer")) << "the viewer's console was not shown";
    EXPECT_THAT(run.output, HasSubstr("did not appear within 3 s"));
    EXPECT_FALSE(alive(dir)) << "the stand-in was left running";
}

TEST(StartViewerScript, AViewerThatExitsAtOnceWithoutADisplayIsReported) {
    const tvtest::TempDirectory dir("stand-in");
    const std::string standIn = writeStandIn(dir, "echo 'Failed to create GLFW window'; exit 255");
    const ScriptRun run = runScript({standIn, dir.path()}, headless(), 60s);
    ASSERT_TRUE(run.status.has_value()) << run.output;
    EXPECT_NE(*run.status, 0);
    EXPECT_THAT(run.output, HasSubstr("Failed to create GLFW window"));
    EXPECT_THAT(run.output, HasSubstr("exited with status 255 before its window appeared"));
    EXPECT_THAT(run.output, HasSubstr("Requirements in README.md"));
}

// The test server's Mesa offers 4.5 unless told otherwise, as a virtual machine's
// desktop would: the script starts the viewer again with the override, says so once,
// and the viewer runs until it is closed.
TEST(StartViewerScript, OnAMesaDesktopWithout46ItStartsAgainWithTheOverride) {
    tvtest::ChildProcess::Options options;
    options.setEnv = {{"DISPLAY", tvtest::suiteDisplay()}};
    options.unsetEnv = {"MESA_GL_VERSION_OVERRIDE", "MESA_GLSL_VERSION_OVERRIDE"};
    tvtest::ChildProcess run({"/bin/bash", script, TELLUVANE_EXECUTABLE}, options);

    std::string window;
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (window.empty() && run.running() && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        window = tvtest::runShell("DISPLAY=" + tvtest::suiteDisplay() +
                                      " xdotool search --onlyvisible --name '^Telluvane$' 2>/dev/null",
                                  &status);
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_FALSE(window.empty()) << "no viewer window\n" << run.output() << run.errorOutput();

    // Without a window manager keys go to the window under the pointer.
    tvtest::xdotool("mousemove --sync 600 425");
    tvtest::xdotool("keydown Escape");
    const std::optional<int> status = run.waitForExit(60s);
    tvtest::xdotool("keyup Escape");
    ASSERT_TRUE(status.has_value()) << "Escape did not close the viewer";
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
    const ScriptRun run = runScript({standIn}, options, 60s);
    ASSERT_TRUE(run.status.has_value()) << run.output;
    EXPECT_EQ(*run.status, 3);
    EXPECT_THAT(run.output, HasSubstr("The viewer exited with status 3. See Requirements in README.md"));
    EXPECT_THAT(run.output, Not(HasSubstr("starting again")));
}

} // namespace
