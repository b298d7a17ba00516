// The viewer on an X desktop scaled to 200 % (Xft.dpi 192 in the server's resources,
// which GLFW reports as a content scale of 2), beside one at the plain 96 dpi. A
// window measured in pixels is scaled as the desktop is: the 1200 × 850 window is
// 2400 × 1700 pixels there, its picture drawn at that size, the panel twice as large
// in every direction and its slider working under the pointer.
#include "GlowWidth.h"
#include "PanelShape.h"
#include "TestDisplay.h"
#include "ViewerSession.h"

#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

using tvtest::Band;
using tvtest::findPanel;
using tvtest::PanelShape;
using tvtest::samePanel;

// The slider's grab: the brightest blue inside its frame, brighter than the frame
// under the pointer or held, and crossed by the value's white text. Its middle
// column, or -1.
float grabMiddle(const tvtest::Image& image, const Band& slider) {
    int left = -1;
    int right = -1;
    for (int y = slider.top; y <= slider.bottom; ++y) {
        for (int x = slider.left; x <= slider.right; ++x) {
            const glm::vec3 c = image.at(x, y);
            if (c.b > 0.8f && c.r < 0.45f) {
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return left < 0 ? -1.0f : 0.5f * static_cast<float>(left + right);
}

bool sameGrab(const tvtest::Image& a, const tvtest::Image& b) {
    const std::optional<PanelShape> panel = findPanel(b);
    return panel && samePanel(a, b) && grabMiddle(a, panel->slider) == grabMiddle(b, panel->slider);
}

// The sun's widest bright run, averaged over rows through the picture's middle.
float sunWidth(const tvtest::Image& image) {
    float sum = 0.0f;
    int rows = 0;
    for (int y = image.height / 2 - 10; y <= image.height / 2 + 10; ++y, ++rows) {
        int best = 0;
        int start = -1;
        for (int x = 0; x <= image.width; ++x) {
            const bool bright = x < image.width && image.luminance(x, y) > 0.25f;
            if (bright && start < 0) {
                start = x;
            } else if (!bright && start >= 0) {
                best = std::max(best, x - start);
                start = -1;
            }
        }
        sum += static_cast<float>(best);
    }
    return sum / static_cast<float>(rows);
}

tvtest::ViewerOptions onServer(const std::string& xvfbDir) {
    tvtest::ViewerOptions options;
    options.xvfbDir = xvfbDir;
    return options;
}

const std::string scaledServer = TELLUVANE_XVFB_DPI192_DIR;

struct Started {
    tvtest::Image picture;
    PanelShape panel;
    std::string console;
};

// The picture once the panel stands still, and the console of a run closed by Escape.
Started startAndQuit(const tvtest::ViewerOptions& options) {
    tvtest::ViewerSession viewer(options);
    if (!viewer.waitUntilRunning()) {
        throw std::runtime_error("the viewer did not start: " + viewer.process().output() +
                                 viewer.process().errorOutput());
    }
    Started started;
    started.picture = viewer.currentScreenshot(
        [](const tvtest::Image& a, const tvtest::Image& b) { return samePanel(a, b); });
    const std::optional<PanelShape> panel = findPanel(started.picture);
    const std::optional<int> status = viewer.quit();
    if (!panel) {
        throw std::runtime_error("no panel at the top left; viewer " + viewer.describeState());
    }
    if (status != 0) {
        throw std::runtime_error("Escape did not close the viewer with status 0; viewer " +
                                 viewer.describeState());
    }
    started.panel = *panel;
    started.console = viewer.process().output();
    return started;
}

TEST(ScaledDesktop, AtXftDpi192TheWindowIsTwiceThePlainOneInPixelsAndThePanelTwiceAsLarge) {
    tvtest::useTestDisplay();
    const Started plain = startAndQuit(onServer(""));
    const Started scaled = startAndQuit(onServer(scaledServer));

    EXPECT_EQ(plain.picture.width, 1200);
    EXPECT_EQ(plain.picture.height, 850);
    EXPECT_EQ(scaled.picture.width, 2400);
    EXPECT_EQ(scaled.picture.height, 1700);

    const struct {
        const char* what;
        int plain;
        int scaled;
    } sizes[] = {
        {"the title bar's width", plain.panel.title.width(), scaled.panel.title.width()},
        {"the title bar's height", plain.panel.title.height(), scaled.panel.title.height()},
        {"the slider's width", plain.panel.slider.width(), scaled.panel.slider.width()},
        {"the slider's height", plain.panel.slider.height(), scaled.panel.slider.height()},
        {"the panel's left edge", plain.panel.title.left, scaled.panel.title.left},
        {"the panel's top edge", plain.panel.title.top, scaled.panel.title.top},
    };
    for (const auto& size : sizes) {
        const float ratio = static_cast<float>(size.scaled) / static_cast<float>(size.plain);
        EXPECT_NEAR(ratio, 2.0f, 0.1f)
            << size.what << ": " << size.plain << " px plainly, " << size.scaled
            << " px scaled; panel plainly: title " << plain.panel.title << ", slider " << plain.panel.slider
            << "; scaled: title " << scaled.panel.title << ", slider " << scaled.panel.slider;
    }
    // Drawn at the window's size, not stretched from the plain one: the sun takes the
    // same share of the height.
    EXPECT_NEAR(sunWidth(scaled.picture) / 1700.0f, sunWidth(plain.picture) / 850.0f, 0.03f);
    // The glow is the same share of the picture, not the same pixels: blurred at
    // the plain window's size, it is as wide against the sun.
    const std::optional<tvtest::GlowWidth> plainGlow = tvtest::measureGlowWidth(plain.picture);
    const std::optional<tvtest::GlowWidth> scaledGlow = tvtest::measureGlowWidth(scaled.picture);
    ASSERT_TRUE(plainGlow && scaledGlow) << "no sun across the middle of a picture";
    EXPECT_NEAR(scaledGlow->toHalf / plainGlow->toHalf, 1.0f, 0.1f)
        << "plainly " << *plainGlow << ", scaled " << *scaledGlow;
    EXPECT_NEAR(scaledGlow->toTenth / plainGlow->toTenth, 1.0f, 0.1f)
        << "plainly " << *plainGlow << ", scaled " << *scaledGlow;
    EXPECT_EQ(scaled.console, plain.console) << "the console differs at scale 2";
}

TEST(ScaledDesktop, AtXftDpi192APressOnTheSlidersGrabDragsIt) {
    tvtest::useTestDisplay();
    tvtest::ViewerSession viewer(onServer(scaledServer));
    ASSERT_TRUE(viewer.waitUntilRunning()) << viewer.process().output() << viewer.process().errorOutput();
    viewer.holdKey("Tab", 1500ms); // frees the cursor for the panel
    const tvtest::Image before = viewer.currentScreenshot(sameGrab);
    const std::optional<PanelShape> panel = findPanel(before);
    ASSERT_TRUE(panel) << "no panel at the top left";
    const Band& slider = panel->slider;
    // The noise scale starts at 3, 13/30 of the way along the slider's range.
    const float startX = grabMiddle(before, slider);
    ASSERT_NEAR(startX, slider.left + 13.0f / 30.0f * static_cast<float>(slider.width()),
                0.05f * static_cast<float>(slider.width()))
        << "no grab where the start value puts it; slider " << slider;

    const int y = (slider.top + slider.bottom) / 2;
    viewer.moveMouseTo(static_cast<int>(startX), y);
    viewer.requireFrames(2);
    tvtest::xdotool("mousedown 1", viewer.display());
    viewer.requireFrames(2);
    viewer.moveMouseTo(slider.right - 4, y);
    viewer.requireFrames(2);
    tvtest::xdotool("mouseup 1", viewer.display());
    viewer.moveMouseTo(slider.left, slider.bottom + 2 * slider.height());
    const tvtest::Image after = viewer.currentScreenshot(sameGrab);
    const float endX = grabMiddle(after, slider);
    EXPECT_GT(endX, slider.right - 0.1f * static_cast<float>(slider.width()))
        << "the grab did not follow the drag to the slider's right end: from " << startX << " to " << endX
        << "; slider " << slider;

    const std::optional<int> status = viewer.quit();
    ASSERT_TRUE(status.has_value()) << "Escape did not close the viewer";
    EXPECT_EQ(*status, 0) << viewer.process().output();
}

} // namespace
