// The viewer's window minimised by a window manager (openbox), as a person minimises
// it: the viewer stops drawing and sleeps until the window shows again, then draws
// the view it had at once; Escape and the close button still end it with status 0.
#include "SunSpan.h"
#include "TestDisplay.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

using tvtest::processorSeconds;

tvtest::ViewerOptions underWindowManager() {
    tvtest::ViewerOptions options;
    options.xvfbDir = TELLUVANE_XVFB_WM_DIR;
    return options;
}

class MinimisedWindow : public testing::Test {
protected:
    tvtest::ViewerSession viewer{underWindowManager()};

    std::string xdotool(const std::string& arguments) { return tvtest::xdotool(arguments, viewer.display()); }

    std::string x11Tool(const std::string& command) {
        int status = 0;
        const std::string output =
            tvtest::runShell("DISPLAY=" + viewer.display() + " " + command + " 2>&1", &status);
        if (status != 0) {
            throw std::runtime_error(command + " failed with status " + std::to_string(status) + ": " +
                                     output);
        }
        return output;
    }

    // Iconic, or shown and mapped: the window manager's state and the server's own.
    bool inState(bool iconic) {
        const bool iconicState =
            x11Tool("xprop -id " + viewer.windowId() + " WM_STATE").find("window state: Iconic") !=
            std::string::npos;
        const bool viewable =
            x11Tool("xwininfo -id " + viewer.windowId()).find("IsViewable") != std::string::npos;
        return iconic ? iconicState && !viewable : !iconicState && viewable;
    }

    // The window manager acts at once; its state not changing for stallTimeout fails
    // the test.
    void waitForState(bool iconic) {
        const auto start = std::chrono::steady_clock::now();
        while (!inState(iconic)) {
            ASSERT_LT(std::chrono::steady_clock::now() - start, tvtest::stallTimeout)
                << "the window manager did not make the window " << (iconic ? "iconic" : "shown")
                << "; viewer " << viewer.describeState();
            std::this_thread::sleep_for(50ms);
        }
    }

    // As a window manager's minimise button does it.
    void minimise() {
        xdotool("windowminimize --sync " + viewer.windowId());
        waitForState(true);
    }

    // As a click on its entry in a task bar does it.
    void showAgain() {
        xdotool("windowactivate --sync " + viewer.windowId());
        waitForState(false);
    }

    tvtest::SunSpan currentSun() {
        return tvtest::measureSun(
            viewer.currentScreenshot([](const tvtest::Image& a, const tvtest::Image& b) {
                const tvtest::SunSpan before = tvtest::measureSun(a);
                const tvtest::SunSpan after = tvtest::measureSun(b);
                return std::abs(before.width - after.width) <= 2.0f &&
                       std::abs(before.centreX - after.centreX) <= 2.0f;
            }));
    }
};

// The frame that was being drawn when the window went may still be swapped; after it
// nothing. The processor time over several seconds minimised is at most that frame's
// share (the mean of the frames drawn while shown, measured in this run) and a tenth
// of a core: a viewer that waits for events uses next to none, while one that spins
// without drawing (polling events, or swapping an empty frame as it did at a size of
// 0 x 0) takes a whole core when the machine is quiet and, beside a load of twice
// as many busy processes as cores, still a third of one.
TEST_F(MinimisedWindow, SleepsWithoutDrawingUntilShownThenDrawsTheSameViewAndEscapeQuits) {
    ASSERT_TRUE(viewer.waitUntilRunning()) << viewer.process().output() << viewer.process().errorOutput();
    EXPECT_EQ(viewer.swapIntervalAsked(), 1) << "the viewer did not ask for vsync";

    const pid_t pid = viewer.process().pid();
    const double shownStart = processorSeconds(pid);
    const long shownFrames = viewer.framesSwapped();
    viewer.requireFrames(10);
    const double perFrame =
        (processorSeconds(pid) - shownStart) / static_cast<double>(viewer.framesSwapped() - shownFrames);
    const tvtest::SunSpan shown = currentSun();
    ASSERT_GT(shown.width, 300.0f) << "no sun in the window before it was minimised";

    ASSERT_NO_FATAL_FAILURE(minimise());
    const long iconicFrames = viewer.framesSwapped();
    const double iconicStart = processorSeconds(pid);
    const auto spanStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(4s);
    const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - spanStart).count();
    const double used = processorSeconds(pid) - iconicStart;
    ASSERT_TRUE(viewer.process().running()) << viewer.describeState();
    EXPECT_LE(viewer.framesSwapped(), iconicFrames + 1)
        << "frames were swapped while the window was minimised";
    EXPECT_LE(used, perFrame + 0.1 * span)
        << "minimised, the viewer used " << used << " s of processor time in " << span
        << " s (a frame shown: " << perFrame << " s)";

    // Shown again, it draws at once, the view it had. The sun's rim is as bright as its
    // spinning surface there, so its measured width moves by some pixels from frame to
    // frame; a step of the camera by the time minimised would change it by hundreds.
    ASSERT_NO_FATAL_FAILURE(showAgain());
    viewer.requireFrames(3);
    const tvtest::SunSpan again = currentSun();
    EXPECT_NEAR(again.width, shown.width, 0.03f * shown.width) << "before: " << shown << ", after: " << again;
    EXPECT_NEAR(again.centreX, shown.centreX, 4.0f) << "before: " << shown << ", after: " << again;

    const auto status = viewer.quit();
    ASSERT_TRUE(status.has_value()) << viewer.describeState();
    EXPECT_EQ(*status, 0) << viewer.process().errorOutput();
}

// The close button of a window that is minimised (its window manager's "close" on the
// task bar): the viewer wakes and ends as after Escape.
TEST_F(MinimisedWindow, TheCloseButtonEndsAMinimisedViewerWithStatusZero) {
    ASSERT_TRUE(viewer.waitUntilRunning()) << viewer.process().output() << viewer.process().errorOutput();
    ASSERT_NO_FATAL_FAILURE(minimise());
    x11Tool("wmctrl -i -c " + viewer.windowId());
    // The frames under way as the window went may still be swapped: the same budget as
    // for Escape.
    const auto exit = viewer.waitForExitWithin(tvtest::framesToQuit);
    ASSERT_TRUE(exit.has_value()) << "the viewer did not end on the close button; viewer "
                                  << viewer.describeState();
    EXPECT_EQ(*exit, 0) << viewer.process().errorOutput();
}

} // namespace
