// Window-system events thrown at the real viewer: bursts of resizes, tiny and huge
// windows. It must keep drawing without GL errors and end with a whole picture.
#include "TestDisplay.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;

struct Centroid {
    double x = 0;
    double y = 0;
    long pixels = 0;
};

// Centre of the sun's bright disc.
Centroid brightCentroid(const tvtest::Image& image) {
    Centroid c;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.luminance(x, y) > 0.5f) {
                c.x += x;
                c.y += y;
                ++c.pixels;
            }
        }
    }
    if (c.pixels > 0) {
        c.x /= c.pixels;
        c.y /= c.pixels;
    }
    return c;
}

class WindowEvents : public testing::Test {
protected:
    tvtest::ViewerSession viewer;

    void resize(int width, int height) {
        tvtest::xdotool("windowsize --sync " + viewer.windowId() + " " + std::to_string(width) + " " +
                        std::to_string(height));
    }

    void expectHealthy() {
        EXPECT_TRUE(viewer.process().running()) << viewer.describeState();
        EXPECT_EQ(viewer.process().output().find("Error 0:"), std::string::npos) << viewer.process().output();
    }
};

TEST_F(WindowEvents, SurviveResizeBurstsAndExtremeSizesThenDrawAWholeCentredPicture) {
    ASSERT_TRUE(viewer.waitUntilRunning()) << viewer.process().output() << viewer.process().errorOutput();

    // Sixty resizes in one xdotool run reach the viewer between two frames.
    std::string burst;
    for (int i = 0; i < 60; ++i) {
        burst += " windowsize " + viewer.windowId() + " " + std::to_string(400 + (i * 37) % 900) + " " +
                 std::to_string(300 + (i * 53) % 600);
    }
    tvtest::xdotool(burst);
    EXPECT_TRUE(viewer.waitForFrames(2)) << viewer.describeState();
    expectHealthy();

    // A frame may still be on its way at the old size: wait for two more.
    for (const auto& [width, height] : {std::pair{1, 1}, {3000, 2000}, {1000, 700}}) {
        resize(width, height);
        EXPECT_TRUE(viewer.waitForFrames(2))
            << width << " x " << height << ": viewer " << viewer.describeState();
        expectHealthy();
    }
    // The sun spins, so pictures of one view differ a little: they agree when the disc
    // stays where it is.
    const tvtest::Image shot = viewer.currentScreenshot([](const tvtest::Image& a, const tvtest::Image& b) {
        const Centroid before = brightCentroid(a);
        const Centroid after = brightCentroid(b);
        return std::abs(before.x - after.x) <= 2.0 && std::abs(before.y - after.y) <= 2.0;
    });
    ASSERT_EQ(shot.width, 1000);
    ASSERT_EQ(shot.height, 700);
    // The sun sits at the centre of the view; a picture left at another size would
    // put it off centre or cut it.
    const Centroid sun = brightCentroid(shot);
    ASSERT_GT(sun.pixels, 1000);
    EXPECT_NEAR(sun.x, 500.0, 20.0);
    EXPECT_NEAR(sun.y, 350.0, 20.0);

    const auto status = viewer.quit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << viewer.process().errorOutput();
}

} // namespace
