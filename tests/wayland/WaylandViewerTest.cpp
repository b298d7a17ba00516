// The real viewer as a native Wayland client, driven like a user through the seat of
// a headless compositor: keys and buttons as real key codes, relative pointer motion,
// screenshots of the output, which the window fills. At the start the sun is the big
// bright disc in the middle and the panel sits at the top left.
#include "PanelShape.h"
#include "PanelSlider.h"
#include "SunSpan.h"
#include "WaylandSession.h"

#include <glm/common.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

using tvtest::measureSun;
using tvtest::SunSpan;

constexpr int maxFramesToShow = 30;

// Input shows in the picture a frame or two after it arrives (events are read after a
// swap, the view is taken before the keys are polled) and the compositor may show a
// frame later still: wait until the picture shows `done`, for a bounded number of
// frames. The last picture when it never does.
tvtest::Image pictureOnceShown(tvtest::WaylandViewer& viewer,
                               const std::function<bool(const tvtest::Image&)>& done) {
    tvtest::Image now = viewer.screenshot();
    for (int frame = 0; frame < maxFramesToShow && !done(now); ++frame) {
        viewer.requireFrames(1);
        now = viewer.screenshot();
    }
    return now;
}

SunSpan sunOnceShown(tvtest::WaylandViewer& viewer, const std::function<bool(const SunSpan&)>& done) {
    return measureSun(
        pictureOnceShown(viewer, [&](const tvtest::Image& now) { return done(measureSun(now)); }));
}

// The picture once input has stopped changing it: two frames after the last input,
// then until two frames in a row agree.
SunSpan settledSun(tvtest::WaylandViewer& viewer) {
    viewer.requireFrames(2);
    SunSpan last = measureSun(viewer.screenshot());
    bool same = false;
    const SunSpan settled = sunOnceShown(viewer, [&](const SunSpan& now) {
        same = std::abs(now.width - last.width) <= 3.0f && std::abs(now.centreX - last.centreX) <= 3.0f;
        last = now;
        return same;
    });
    EXPECT_TRUE(same) << "the picture did not settle within " << maxFramesToShow << " frames; last "
                      << settled;
    return settled;
}

using tvtest::Box;
using tvtest::changedPixels;
using tvtest::sliderBand;
using tvtest::sliderLeftX;
using tvtest::sliderY;

// The compositor shows a frame some swaps after it is drawn, later still on a loaded
// machine: the panel once two pictures a frame apart agree on the slider, and the
// first picture, within a bounded number of frames, whose slider differs from one.
tvtest::Image settledPanel(tvtest::WaylandViewer& viewer) {
    viewer.requireFrames(2);
    return viewer.currentScreenshot(tvtest::sameSlider);
}

tvtest::Image panelChangedFrom(tvtest::WaylandViewer& viewer, const tvtest::Image& before) {
    return pictureOnceShown(
        viewer, [&](const tvtest::Image& now) { return changedPixels(before, now, sliderBand) > 50; });
}

int bluePixels(const tvtest::Image& image, const Box& box) {
    int count = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const glm::vec3 c = image.at(x, y);
            count += c.b > c.r + 0.15f ? 1 : 0;
        }
    }
    return count;
}

class WaylandViewer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(viewer.waitUntilRunning()) << viewer.describeState();
        ASSERT_EQ(viewer.windowShell(), "xdg_shell\n") << "not a native Wayland window";
        // No motion before the start is measured: the pointer entered the window as
        // it opened, so the first motion turns the view, and a loaded compositor may
        // show that turn only after the start has been taken.
        start = settledSun(viewer);
        ASSERT_NEAR(start.centreX, 600.0f, 20.0f) << "the sun is not in the middle at start";
        ASSERT_GT(start.width, 500.0f) << "the sun is not the big disc at start";
    }

    // A turn right by 100 pixels of motion moves the sun well to the left.
    void expectMouseLook(const char* when) {
        const SunSpan before = settledSun(viewer);
        viewer.moveMouseBy(100, 0);
        const auto turnedRight = [&](const SunSpan& now) { return now.centreX < before.centreX - 100.0f; };
        const SunSpan turned = sunOnceShown(viewer, turnedRight);
        EXPECT_TRUE(turnedRight(turned)) << "the mouse did not turn the view " << when << " within "
                                         << maxFramesToShow << " frames: " << before << " -> " << turned;
    }

    // A small first motion after the cursor is captured again leaves the view where it
    // was at the start, give or take its own 0.2° and the measured centre's drift (it
    // only records where the cursor is, or is the one that brought a pointer back
    // before its lock; a jump measures from a stale place, hundreds of pixels away),
    // and then the mouse turns it.
    void expectCapturedWithoutAJump(const char* jumpWhen, const char* lookWhen) {
        viewer.moveMouseBy(2, 0);
        const SunSpan now = settledSun(viewer);
        EXPECT_NEAR(now.centreX, start.centreX, 20.0f)
            << "the view jumped " << jumpWhen << ": " << start << " -> " << now;
        expectMouseLook(lookWhen);
    }

    void quitCleanly() {
        const std::optional<int> status = viewer.quit();
        ASSERT_TRUE(status.has_value()) << "Escape did not close the viewer";
        EXPECT_EQ(*status, 0) << viewer.process().output();
        // Nothing but the viewer's own lines: no library's complaints (a missing
        // decoration plugin, a failed protocol).
        EXPECT_EQ(viewer.process().errorOutput(), "");
    }

    tvtest::WaylandViewer viewer;
    SunSpan start;
};

TEST_F(WaylandViewer, DrawsTheSceneFliesTurnsAndExitsOnEscape) {
    const std::string out = viewer.process().output();
    for (const char* line :
         {"OpenGL Version: ", "Post-processing framebuffer complete", "Ping-pong[0 framebuffer complete",
          "Ping-pong[1 framebuffer complete", "Max draw buffers supported: ", "Draw buffer 0: 36064",
          "Draw buffer 1: 36065"}) {
        EXPECT_NE(out.find(line), std::string::npos) << "no start-up line " << line << " in:\n" << out;
    }
    EXPECT_GT(bluePixels(viewer.screenshot(), sliderBand), 200) << "no slider panel at the top left";

    viewer.holdKey("s", 1500ms);
    const SunSpan back = settledSun(viewer);
    EXPECT_LT(back.width, 0.7f * start.width) << "S did not fly back: " << start << " -> " << back;
    EXPECT_NEAR(back.centreX, start.centreX, 20.0f) << "S moved the camera sideways";

    viewer.holdKey("w", 1000ms);
    const SunSpan forward = settledSun(viewer);
    EXPECT_GT(forward.width, 1.2f * back.width) << "W did not fly forward: " << back << " -> " << forward;

    expectMouseLook("at all");
    quitCleanly();
}

// A tap, down and up back to back, falls between two of the viewer's polls, where the
// key's state alone never shows it; it must close the viewer all the same, within a
// few frames.
TEST_F(WaylandViewer, EscapeTappedClosesTheViewer) {
    viewer.tapKey("esc");
    const std::optional<int> status = viewer.waitForExitWithin(10);
    ASSERT_TRUE(status.has_value()) << "a tap of Escape did not close the viewer; viewer "
                                    << viewer.describeState();
    EXPECT_EQ(*status, 0) << viewer.process().output();
    EXPECT_EQ(viewer.process().errorOutput(), "");
}

TEST_F(WaylandViewer, TabFreesTheCursorForTheSliderAndRecapturesWithoutAJump) {
    viewer.holdKey("tab", 400ms);
    settledPanel(viewer);
    // Freed, the pointer stands where the last test in this compositor left it, which
    // may be on the slider: away from the panel first, so that arriving lights it up.
    viewer.moveMouseTo(1000, 425);
    // As a person does: onto the slider, which lights up under the pointer, then a click.
    const tvtest::Image away = settledPanel(viewer);
    viewer.moveMouseTo(sliderLeftX, sliderY);
    ASSERT_GT(changedPixels(away, panelChangedFrom(viewer, away), sliderBand), 50)
        << "the freed pointer did not light up the slider within " << maxFramesToShow << " frames";
    const tvtest::Image hovered = settledPanel(viewer);
    viewer.click(1);
    const tvtest::Image pressed = panelChangedFrom(viewer, hovered);
    EXPECT_GT(changedPixels(hovered, pressed, sliderBand), 50)
        << "a click did not set the slider within " << maxFramesToShow << " frames";

    // Freed, the pointer works the panel and leaves the view alone. Its travel here
    // would turn the view by tens of degrees; the measured centre itself drifts by
    // several pixels as the spinning sun's pattern passes its edge, more the longer a
    // loaded machine makes the test.
    EXPECT_NEAR(settledSun(viewer).centreX, start.centreX, 20.0f) << "the free pointer turned the view";

    viewer.holdKey("tab", 400ms);
    expectCapturedWithoutAJump("when the cursor was captured again", "after Tab captured the cursor again");
    quitCleanly();
}

// A mouse unplugged and plugged in again, a KVM switch: the seat's pointer goes away
// and a new one enters the window, which must be captured like the old one. Whether the
// compositor lets it enter on its own or with its first motion is up to the compositor
// (both happen here); either way the turn that follows must not be lost.
TEST_F(WaylandViewer, APointerThatComesBackWhileCapturedTurnsTheViewWithoutAJump) {
    viewer.reconnectInput();
    viewer.requireFrames(2);
    expectCapturedWithoutAJump("when the pointer came back", "after the pointer came back");
    quitCleanly();
}

// Where the compositor leaves the title bar to the window (GNOME's does; here the
// decoration library's own switch asks for that), the decoration plugin draws one,
// with the close button at the top right, and says nothing on standard error.
TEST(WaylandDecorations, TheWindowDrawsItsOwnTitleBarWithACloseButton) {
    const std::vector<std::pair<std::string, std::string>> forceDecorations = {{"LIBDECOR_FORCE_CSD", "1"}};
    tvtest::WaylandViewer viewer(forceDecorations);
    ASSERT_TRUE(viewer.waitUntilRunning()) << viewer.describeState();
    viewer.requireFrames(2);
    const tvtest::Image picture = viewer.screenshot();
    // The scene's sky there is black; the buttons are drawn light on the bar.
    int light = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = picture.width - 40; x < picture.width; ++x) {
            light += picture.luminance(x, y) > 0.5f ? 1 : 0;
        }
    }
    EXPECT_GT(light, 20) << "no close button at the window's top right";
    const std::optional<int> status = viewer.quit();
    ASSERT_TRUE(status.has_value()) << "Escape did not close the viewer";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(viewer.process().errorOutput(), "");
}

// Wayland tells a client nothing when its window is hidden, and GLFW reports it as
// shown; with vsync the compositor's frame callbacks, which a hidden surface does
// not get, hold the swap. Here the driver gets the viewer's own interval. In sway's
// scratchpad the viewer swaps at most the frame it was drawing, and its processor
// time over several seconds stays under that frame's share (the mean of the frames
// drawn before, measured in this run) plus a tenth of a core: one that swaps at
// once goes on drawing unseen at full cost. Shown again it draws, and Escape ends it
// with status 0.
TEST(WaylandHiddenWindow, InTheScratchpadItSwapsNothingAndRestsThenDrawsAgainAndEscapeQuits) {
    tvtest::WaylandViewer viewer({{"TELLUVANE_SWAP_INTERVAL_AS_ASKED", "1"}});
    ASSERT_TRUE(viewer.waitUntilRunning()) << viewer.describeState();
    EXPECT_EQ(viewer.swapIntervalAsked(), 1) << "the viewer did not ask for vsync";

    const pid_t pid = viewer.process().pid();
    const double shownStart = tvtest::processorSeconds(pid);
    const long shownFrames = viewer.framesSwapped();
    viewer.requireFrames(10);
    const double perFrame = (tvtest::processorSeconds(pid) - shownStart) /
                            static_cast<double>(viewer.framesSwapped() - shownFrames);

    // sway acts on the command before it answers; the tree says so.
    viewer.onWindow("move scratchpad");
    ASSERT_FALSE(viewer.windowVisible()) << "the window still shows after a move to the scratchpad";
    const long hiddenFrames = viewer.framesSwapped();
    const double hiddenStart = tvtest::processorSeconds(pid);
    const auto spanStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(4s);
    const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - spanStart).count();
    const double used = tvtest::processorSeconds(pid) - hiddenStart;
    ASSERT_TRUE(viewer.process().running()) << viewer.describeState();
    EXPECT_LE(viewer.framesSwapped(), hiddenFrames + 1) << "frames were swapped while the window was hidden";
    EXPECT_LE(used, perFrame + 0.1 * span) << "hidden, the viewer used " << used << " s of processor time in "
                                           << span << " s (a frame shown: " << perFrame << " s)";

    viewer.onWindow("scratchpad show, floating disable");
    ASSERT_TRUE(viewer.windowVisible()) << "the window did not show again";
    viewer.requireFrames(3);
    EXPECT_GT(settledSun(viewer).width, 500.0f) << "no sun in the window shown again";
    const std::optional<int> status = viewer.quit();
    ASSERT_TRUE(status.has_value()) << "Escape did not close the viewer shown again";
    EXPECT_EQ(*status, 0) << viewer.process().output();
    EXPECT_EQ(viewer.process().errorOutput(), "");
}

// A high-density screen at 200 %: the output's scale is 2, and the window is measured
// in logical units and drawn at the output's pixels. The panel keeps its logical size:
// in pixels twice what it is at scale 1, each way, and as far from the corner.
TEST(WaylandScaledOutput, AtScale2ThePanelKeepsItsLogicalSize) {
    // At scale 2 the screen is 600 units wide and the panel more than half of it.
    constexpr int right = 900;
    const auto startedPanel = [](double scale) {
        const tvtest::ScaledOutput output(tvtest::suiteCompositor(), scale);
        tvtest::WaylandViewer viewer;
        EXPECT_TRUE(viewer.waitUntilRunning()) << viewer.describeState();
        const tvtest::Image picture = viewer.currentScreenshot(
            [](const tvtest::Image& a, const tvtest::Image& b) { return tvtest::samePanel(a, b, right); });
        const std::optional<tvtest::PanelShape> panel = tvtest::findPanel(picture, right);
        const std::optional<int> status = viewer.quit();
        EXPECT_EQ(status, 0) << "Escape did not close the viewer at scale " << scale;
        EXPECT_EQ(viewer.process().errorOutput(), "");
        EXPECT_EQ(picture.width, 1200) << "at scale " << scale;
        EXPECT_EQ(picture.height, 850) << "at scale " << scale;
        return panel;
    };
    const std::optional<tvtest::PanelShape> plain = startedPanel(1.0);
    const std::optional<tvtest::PanelShape> scaled = startedPanel(2.0);
    ASSERT_TRUE(plain && scaled) << "no panel at the top left at scale " << (plain ? 2 : 1);

    const struct {
        const char* what;
        int plain;
        int scaled;
    } sizes[] = {
        {"the title bar's width", plain->title.width(), scaled->title.width()},
        {"the title bar's height", plain->title.height(), scaled->title.height()},
        {"the slider's width", plain->slider.width(), scaled->slider.width()},
        {"the slider's height", plain->slider.height(), scaled->slider.height()},
        {"the panel's left edge", plain->title.left, scaled->title.left},
        {"the panel's top edge", plain->title.top, scaled->title.top},
    };
    for (const auto& size : sizes) {
        const float ratio = static_cast<float>(size.scaled) / static_cast<float>(size.plain);
        EXPECT_NEAR(ratio, 2.0f, 0.1f) << size.what << ": " << size.plain << " px at scale 1, " << size.scaled
                                       << " px at scale 2; title " << plain->title << " -> " << scaled->title
                                       << ", slider " << plain->slider << " -> " << scaled->slider;
    }
}

} // namespace
