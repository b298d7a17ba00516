// The real viewer driven through X like a user: keys, mouse and wheel, judged on
// screenshots. At the start the sun is the big bright disc in the middle of the window
// and the planet is out of view.
#include "PanelSlider.h"
#include "Process.h"
#include "SunSpan.h"
#include "TestDisplay.h"
#include "ViewerSession.h"

#include <glm/common.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace {

using namespace std::chrono_literals;

using tvtest::measureSun;
using tvtest::SunSpan;

// A software-rendered frame takes about a second, and input reaches the picture a frame
// or two after it arrives (keys are polled before the scene is drawn, the view is taken
// before the keys are polled): wait for a few frames, then measure the picture once it
// is current, when the sun stays put from one frame to the next (it spins in place).
SunSpan sunAfterFrames(tvtest::ViewerSession& viewer, int frames = 3) {
    EXPECT_TRUE(viewer.waitForFrames(frames)) << "the viewer stopped drawing";
    return measureSun(viewer.currentScreenshot([](const tvtest::Image& a, const tvtest::Image& b) {
        const SunSpan before = measureSun(a);
        const SunSpan after = measureSun(b);
        return std::abs(before.centreX - after.centreX) <= 2.0f &&
               std::abs(before.width - after.width) <= 3.0f;
    }));
}

// The first cursor event after capture only records the position. Spend it on a tiny
// motion, so that the motions the test measures are all turned into turns.
void spendFirstCursorEvent(tvtest::ViewerSession& viewer) {
    viewer.moveMouseBy(2, 0);
}

class ViewerInput : public ::testing::Test {
protected:
    void SetUp() override {
        tvtest::useTestDisplay();
        ASSERT_TRUE(viewer.waitUntilRunning()) << viewer.process().output() << viewer.process().errorOutput();
        spendFirstCursorEvent(viewer);
        start = sunAfterFrames(viewer);
        ASSERT_NEAR(start.centreX, 600.0f, 20.0f) << "the sun is not in the middle at start";
        ASSERT_GT(start.width, 500.0f) << "the sun is not the big disc at start";
    }

    void quitWithStatusZero() {
        const std::optional<int> status = viewer.quit();
        ASSERT_TRUE(status.has_value()) << "Escape did not close the viewer";
        EXPECT_EQ(*status, 0) << viewer.process().output();
    }

    tvtest::ViewerSession viewer;
    SunSpan start;
};

TEST_F(ViewerInput, KeysFlyWheelZoomsMouseTurnsAndEscapeCloses) {
    viewer.holdKey("s", 1500ms);
    const SunSpan back = sunAfterFrames(viewer);
    EXPECT_LT(back.width, 0.7f * start.width)
        << "S did not move the camera back: " << start << " -> " << back;
    EXPECT_NEAR(back.centreX, start.centreX, 20.0f) << "S moved the camera sideways";

    viewer.scroll(10);
    const SunSpan zoomed = sunAfterFrames(viewer);
    EXPECT_GT(zoomed.width, 1.2f * back.width) << "the wheel did not zoom in: " << back << " -> " << zoomed;
    EXPECT_NEAR(zoomed.centreX, back.centreX, 20.0f);

    viewer.moveMouseBy(100, 0);
    const SunSpan turned = sunAfterFrames(viewer);
    EXPECT_LT(turned.centreX, zoomed.centreX - 100.0f)
        << "moving the mouse right did not turn right: " << zoomed << " -> " << turned;
    EXPECT_NEAR(turned.width, zoomed.width, 0.15f * zoomed.width);

    quitWithStatusZero();
}

using tvtest::Box;
using tvtest::changedPixels;
using tvtest::sliderBand;
using tvtest::sliderLeftX;
using tvtest::sliderY;

// The slider's frame on its row: the widest run of its blue around its left end.
struct Span {
    int left = 0;
    int right = 0;
};
Span findSliderFrame(const tvtest::Image& image) {
    Span widest;
    for (int y = sliderBand.top - 2; y < sliderBand.bottom; ++y) {
        auto blue = [&](int x) {
            const glm::vec3 c = image.at(x, y);
            return c.b > c.r + 0.15f;
        };
        if (!blue(sliderLeftX)) {
            continue;
        }
        Span run{sliderLeftX, sliderLeftX};
        while (run.left > 0 && blue(run.left - 1)) {
            --run.left;
        }
        while (run.right + 1 < image.width && blue(run.right + 1)) {
            ++run.right;
        }
        if (run.right - run.left > widest.right - widest.left) {
            widest = run;
        }
    }
    return widest;
}

// The panel once the pointer's last event has reached it: the slider looks the same
// in two pictures a frame apart.
tvtest::Image panelAfterFrames(tvtest::ViewerSession& viewer) {
    EXPECT_TRUE(viewer.waitForFrames(2)) << "the viewer stopped drawing";
    return viewer.currentScreenshot(tvtest::sameSlider);
}

// Mouse buttons held across motions, as a drag needs.
void pressButton(bool down) {
    tvtest::xdotool(down ? "mousedown 1" : "mouseup 1");
}

TEST_F(ViewerInput, TabFreesTheCursorForThePanelAndRecapturesWithoutAJump) {
    viewer.holdKey("Tab", 1500ms);
    sunAfterFrames(viewer, 1);

    // Free: the pointer stays where it is put (a captured one is pulled back to the
    // middle every frame) and its motion does not turn the view.
    viewer.moveMouseTo(1000, 425);
    const SunSpan whileFree = sunAfterFrames(viewer, 2);
    const tvtest::Pointer pointer = viewer.pointerPosition();
    EXPECT_EQ(pointer.x, 1000) << "the cursor was not freed";
    EXPECT_EQ(pointer.y, 425);
    EXPECT_NEAR(whileFree.centreX, start.centreX, 20.0f) << "the free cursor turned the view";
    const tvtest::Image away = viewer.screenshot();

    // The panel follows the pointer: the slider lights up under it.
    viewer.moveMouseTo(sliderLeftX, sliderY);
    const tvtest::Image hovered = panelAfterFrames(viewer);
    // A press at the slider's left end takes the noise scale to the bottom of its
    // range (-10); a drag while held to a third of its length takes it to about zero.
    // The slider keeps its grab (10 pixels) inside the frame, 2 pixels in from each
    // side. That the noise scale changes the planet, the frame tests show.
    const Span frame = findSliderFrame(hovered);
    ASSERT_GT(frame.right - frame.left, 40) << "no slider at the panel's first-use place";
    const int zeroX = frame.left + 7 + (frame.right - frame.left + 1 - 14) / 3;
    pressButton(true);
    const tvtest::Image pressed = panelAfterFrames(viewer);
    viewer.moveMouseTo(zeroX, sliderY);
    const tvtest::Image dragged = panelAfterFrames(viewer);
    pressButton(false);
    for (const tvtest::Image* image : {&away, &hovered, &pressed, &dragged}) {
        ASSERT_FALSE(image->empty());
    }
    EXPECT_GT(changedPixels(away, hovered, sliderBand), 50)
        << "the slider did not light up under the free pointer";
    EXPECT_GT(changedPixels(hovered, pressed, sliderBand), 50) << "the slider did not react to a press";
    EXPECT_GT(changedPixels(pressed, dragged, sliderBand), 50) << "the slider did not follow a drag";

    // Capture again, with the pointer on the panel: the first motion must not turn the
    // view, the later ones must, and a drag across the slider must leave it alone.
    viewer.moveMouseTo(sliderLeftX, sliderY);
    viewer.holdKey("Tab", 1500ms);
    viewer.moveMouseBy(2, 0);
    const SunSpan recaptured = sunAfterFrames(viewer);
    EXPECT_NEAR(recaptured.centreX, start.centreX, 20.0f)
        << "the view jumped when capture resumed: " << start << " -> " << recaptured;

    const tvtest::Image beforeDrag = viewer.screenshot();
    pressButton(true);
    viewer.moveMouseBy(100, 0);
    const SunSpan turned = sunAfterFrames(viewer);
    pressButton(false);
    const tvtest::Image afterDrag = viewer.screenshot();
    EXPECT_LT(turned.centreX, recaptured.centreX - 100.0f)
        << "the recaptured mouse did not turn the view: " << recaptured << " -> " << turned;
    EXPECT_LE(changedPixels(beforeDrag, afterDrag, sliderBand), 5) << "the panel took the captured mouse";

    quitWithStatusZero();
}

// A tap, down and up back to back, falls between two of the viewer's polls, where the
// key's state alone never shows it; it must act all the same. The event poll at the end
// of the frame under way brings it, and the next frame acts on it.
constexpr long framesToSeeATap = 2;

TEST_F(ViewerInput, EscapeTappedClosesTheViewer) {
    viewer.tapKey("Escape");
    // A few frames more than it needs, so that a slow event queue is not taken for a
    // lost tap.
    const std::optional<int> status = viewer.waitForExitWithin(framesToSeeATap + 8);
    ASSERT_TRUE(status.has_value()) << "a tap of Escape did not close the viewer; viewer "
                                    << viewer.describeState();
    EXPECT_EQ(*status, 0) << viewer.process().output();
}

TEST_F(ViewerInput, TabTappedFreesTheCursorForThePanelAndTappedAgainCapturesIt) {
    viewer.tapKey("Tab");
    viewer.requireFrames(framesToSeeATap);
    // Free, the pointer stays where it is put: a captured one is pulled back to the
    // middle.
    viewer.moveMouseTo(1000, 425);
    viewer.requireFrames(2);
    const tvtest::Pointer pointer = viewer.pointerPosition();
    ASSERT_EQ(pointer.x, 1000) << "a tap of Tab did not free the cursor";
    ASSERT_EQ(pointer.y, 425);

    viewer.moveMouseTo(sliderLeftX, sliderY);
    const tvtest::Image hovered = panelAfterFrames(viewer);
    viewer.click(1);
    const tvtest::Image clicked = panelAfterFrames(viewer);
    ASSERT_FALSE(hovered.empty());
    ASSERT_FALSE(clicked.empty());
    EXPECT_GT(changedPixels(hovered, clicked, sliderBand), 50)
        << "the free pointer's click did not set the slider";

    viewer.tapKey("Tab");
    viewer.requireFrames(framesToSeeATap);
    spendFirstCursorEvent(viewer);
    const SunSpan recaptured = sunAfterFrames(viewer);
    viewer.moveMouseBy(100, 0);
    const SunSpan turned = sunAfterFrames(viewer);
    EXPECT_LT(turned.centreX, recaptured.centreX - 100.0f)
        << "a second tap of Tab did not capture the cursor again: " << recaptured << " -> " << turned;

    quitWithStatusZero();
}

} // namespace
