// The harness's waits on a viewer end within their budgets and say what they saw,
// whatever the viewer does: one that draws on and ignores Escape, one whose window
// never gets its title. A test process that dies takes its viewers with it.
#include "Process.h"
#include "TestDisplay.h"
#include "ViewerSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using ::testing::HasSubstr;

tvtest::ViewerOptions standIn(const std::string& title) {
    tvtest::ViewerOptions options;
    options.executable = TELLUVANE_STAND_IN_VIEWER;
    options.extraEnv = {{"TELLUVANE_STAND_IN_TITLE", title}};
    return options;
}

TEST(BoundedWaits, QuitReportsAViewerThatDrawsOnWithEscapeHeld) {
    tvtest::ViewerSession viewer(standIn("Telluvane"));
    ASSERT_TRUE(viewer.waitUntilRunning()) << viewer.describeState();
    testing::internal::CaptureStderr();
    const std::optional<int> status = viewer.quit();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(status.has_value()) << "the stand-in exited with status " << status.value_or(-1);
    EXPECT_TRUE(viewer.process().running()) << "the wait ended by the exit, not by its budget";
    EXPECT_THAT(said, HasSubstr("the viewer did not quit: Escape was held down from frame ")) << said;
    EXPECT_THAT(said, HasSubstr("viewer running, ")) << said;
}

TEST(BoundedWaits, AWindowThatNeverGetsItsTitleIsReported) {
    tvtest::ViewerSession viewer(standIn("Untitled"));
    testing::internal::CaptureStderr();
    const bool running = viewer.waitUntilRunning();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(running);
    EXPECT_TRUE(viewer.process().running());
    EXPECT_GE(viewer.framesSwapped(), tvtest::framesToShowTheWindow) << "the wait ended before its budget";
    EXPECT_THAT(said, HasSubstr("no visible window titled \"Telluvane\" was found")) << said;
    // What it found instead, so that the failure says why.
    EXPECT_THAT(said, HasSubstr("Untitled")) << said;
}

// Gone, or dead and waiting for its parent (init, once the test process died).
bool ended(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string skipped;
    std::string state;
    if (!(file >> skipped >> skipped >> state)) {
        return true;
    }
    return state == "Z";
}

TEST(BoundedWaits, ATestProcessThatDiesTakesItsChildAndWhatItStartedWithIt) {
    // Where the dead test process leaves its child's output.
    const tvtest::TempDirectory left("dead-test");
    int pids[2];
    ASSERT_EQ(pipe(pids), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        // The test process: a child that starts one of its own, then a death that no
        // destructor sees.
        close(pids[0]);
        setenv("TMPDIR", left.path().c_str(), 1);
        tvtest::ChildProcess child({"/bin/sh", "-c", "sleep 600 & echo $!; exec sleep 600"}, {});
        if (!child.waitForOutput("\n", tvtest::stallTimeout)) {
            _exit(1);
        }
        const pid_t both[2] = {child.pid(), static_cast<pid_t>(std::stol(child.output()))};
        if (write(pids[1], both, sizeof both) != static_cast<ssize_t>(sizeof both)) {
            _exit(1);
        }
        raise(SIGKILL);
    }
    close(pids[1]);
    pid_t both[2] = {0, 0};
    const ssize_t got = read(pids[0], both, sizeof both);
    close(pids[0]);
    int raw = 0;
    ASSERT_EQ(waitpid(test, &raw, 0), test);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof both)) << "the test process did not start its child";
    ASSERT_TRUE(WIFSIGNALED(raw));
    // The guardian acts as soon as the test process has gone; stallTimeout only bounds
    // the wait for it.
    const auto since = std::chrono::steady_clock::now();
    while (!(ended(both[0]) && ended(both[1]))) {
        if (std::chrono::steady_clock::now() - since > tvtest::stallTimeout) {
            kill(both[0], SIGKILL);
            kill(both[1], SIGKILL);
            FAIL() << "the child " << both[0] << " or its own " << both[1]
                   << " outlived the dead test process by " << tvtest::stallTimeout.count() << " s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace
