// The real viewer driven through X like a user: keys, mouse and wheel, judged on
// screenshots. At the start the sun is the big bright disc in the middle of the window
// and the planet is out of view.
#include "Process.h"
#include "TestDisplay.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace {

using namespace std::chrono_literals;

// Rows through the middle of the window. The pitch stays 0, so the sun's centre stays
// on them, while the planet (below the sun's equator) and the panel (top left) do not
// reach them.
constexpr int firstRow = 415;
constexpr int lastRow = 435;
constexpr float brightLuminance = 0.25f;

// The sun's widest bright run across the middle rows: its width and where its middle is.
struct SunSpan {
    float width = 0.0f;
    float centreX = 0.0f;
};

std::ostream& operator<<(std::ostream& os, const SunSpan& s) {
    return os << "{width " << s.width << ", centre " << s.centreX << "}";
}

SunSpan measureSun(const tvtest::Image& image) {
    SunSpan span;
    int rows = 0;
    for (int y = firstRow; y <= lastRow && y < image.height; ++y) {
        int bestStart = 0;
        int bestLength = 0;
        int start = -1;
        for (int x = 0; x <= image.width; ++x) {
            const bool bright = x < image.width && image.luminance(x, y) > brightLuminance;
            if (bright && start < 0) {
                start = x;
            } else if (!bright && start >= 0) {
                if (x - start > bestLength) {
                    bestStart = start;
                    bestLength = x - start;
                }
                start = -1;
            }
        }
        span.width += static_cast<float>(bestLength);
        span.centreX += static_cast<float>(bestStart) + static_cast<float>(bestLength) / 2.0f;
        ++rows;
    }
    if (rows > 0) {
        span.width /= static_cast<float>(rows);
        span.centreX /= static_cast<float>(rows);
    }
    return span;
}

// A software-rendered frame takes about a second, and input reaches the picture a frame
// or two after it arrives (keys are polled before the scene is drawn, the view is taken
// before the keys are polled): wait for a few frames and measure the last.
SunSpan sunAfterFrames(tvtest::ViewerSession& viewer, int frames = 3) {
    EXPECT_TRUE(viewer.waitForFrames(frames)) << "the viewer stopped drawing";
    return measureSun(viewer.screenshot());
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

    // The panel answers the mouse: a click at the left end of the slider drags its value
    // to the bottom of its range, which redraws the slider.
    viewer.moveMouseTo(72, 97);
    sunAfterFrames(viewer, 2);
    const tvtest::Image beforeClick = viewer.screenshot();
    viewer.click(1);
    sunAfterFrames(viewer, 2);
    const tvtest::Image afterClick = viewer.screenshot();
    ASSERT_FALSE(beforeClick.empty());
    ASSERT_FALSE(afterClick.empty());
    int changed = 0;
    for (int y = 88; y < 108; ++y) {
        for (int x = 65; x < 155; ++x) {
            changed += std::abs(beforeClick.luminance(x, y) - afterClick.luminance(x, y)) > 0.2f ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 50) << "the slider did not react to a click with the cursor free";

    // Capture again, far from where capture was dropped: the first motion must not
    // turn the view, the later ones must.
    viewer.holdKey("Tab", 1500ms);
    viewer.moveMouseBy(2, 0);
    const SunSpan recaptured = sunAfterFrames(viewer);
    EXPECT_NEAR(recaptured.centreX, start.centreX, 20.0f)
        << "the view jumped when capture resumed: " << start << " -> " << recaptured;

    viewer.moveMouseBy(100, 0);
    const SunSpan turned = sunAfterFrames(viewer);
    EXPECT_LT(turned.centreX, recaptured.centreX - 100.0f)
        << "the recaptured mouse did not turn the view: " << recaptured << " -> " << turned;

    quitWithStatusZero();
}

} // namespace
