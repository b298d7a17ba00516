// Random input for many frames: no GL error, no crash, and resident memory flat
// once warmed up. TELLUVANE_SOAK_FRAMES sets the length (300 by default).
#include "TestDisplay.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true; // its quarantine holds freed memory on purpose
#else
constexpr bool addressSanitizer = false;
#endif

long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

long targetFrames() {
    const char* text = std::getenv("TELLUVANE_SOAK_FRAMES");
    return text ? std::atol(text) : 300;
}

TEST(Soak, RandomInputForManyFramesKeepsMemoryFlatAndRaisesNoGlError) {
    const long frames = targetFrames();
    tvtest::ViewerSession viewer;
    ASSERT_TRUE(viewer.waitUntilRunning()) << viewer.process().output() << viewer.process().errorOutput();
    const std::string display = tvtest::useTestDisplay();
    auto xdotool = [&](const std::string& arguments) {
        tvtest::runShell("DISPLAY=" + display + " xdotool " + arguments + " > /dev/null 2>&1");
    };
    // A small window keeps software-rendered frames quick.
    xdotool("windowsize --sync " + viewer.windowId() + " 320 240");
    xdotool("mousemove --sync 160 120");

    std::mt19937 random(20261215);
    const char* keys[] = {"w", "a", "s", "d"};
    const long warmUp = std::min(60L, frames / 4);
    long baseline = 0;
    long peak = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30 + frames / 2);
    while (viewer.framesSwapped() < frames && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(viewer.process().running()) << viewer.process().errorOutput();
        switch (random() % 5) {
        case 0:
            xdotool(std::string("keydown ") + keys[random() % 4] + " sleep 0.1 keyup w a s d");
            break;
        case 1:
            xdotool("mousemove_relative -- " + std::to_string(int(random() % 81) - 40) + " " +
                    std::to_string(int(random() % 81) - 40));
            break;
        case 2:
            xdotool(std::string("click ") + (random() % 2 ? "4" : "5"));
            break;
        case 3:
            xdotool("keydown Tab sleep 0.1 keyup Tab");
            break;
        default:
            std::this_thread::sleep_for(50ms);
        }
        const long kb = residentKilobytes(viewer.process().pid());
        if (viewer.framesSwapped() >= warmUp) {
            baseline = baseline == 0 ? kb : baseline;
            peak = std::max(peak, kb);
        }
    }
    const long done = viewer.framesSwapped();
    std::cout << done << " frames; resident memory after " << warmUp << " frames " << baseline
              << " kB, at most " << peak << " kB" << std::endl;
    EXPECT_GE(done, frames) << "only " << done << " frames in the time allowed";
    EXPECT_EQ(viewer.process().output().find("Error 0:"), std::string::npos) << viewer.process().output();
    if (!addressSanitizer) {
        ASSERT_GT(baseline, 0);
        EXPECT_LE(peak, baseline + baseline / 20)
            << "resident memory grew from " << baseline << " kB to " << peak << " kB";
    }
    const auto status = viewer.quit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << viewer.process().errorOutput();
}

} // namespace
