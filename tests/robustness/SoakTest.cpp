// Random input for many frames: no GL error, no crash, and resident memory flat
// once warmed up. TELLUVANE_SOAK_FRAMES sets the length (300 by default).
#include "TestDisplay.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// Memory is sampled from a late checkpoint on: once the first frames, the first Tab
// and the first use of the panel are behind (a driver compiles some shader variants
// only then, once), and then at the end of each of a few equal stretches of frames.
// A leak grows the heap in every stretch; a driver's own heap moves both ways over a
// few hundred frames (Zink's by 100 KB and more), so only growth in every stretch
// fails. The heap in use catches a small leak at once; resident memory can hide one
// for long, since freed start-up memory takes it in, but also sees memory the heap
// does not hold.
constexpr int stretches = 4;
constexpr long long heapGrowthSlackBytesPerStretch = 16 * 1024;
constexpr long residentGrowthSlackKilobytes = 4 * 1024;

TEST(Soak, RandomInputForManyFramesKeepsMemoryFlatAndRaisesNoGlError) {
    const long frames = targetFrames();
    tvtest::ViewerSession viewer;
    ASSERT_TRUE(viewer.waitUntilRunning()) << viewer.process().output() << viewer.process().errorOutput();
    // A small window keeps software-rendered frames quick.
    tvtest::xdotool("windowsize --sync " + viewer.windowId() + " 320 240");
    viewer.moveMouseTo(160, 120);

    // Warm-up, then the panel: free the cursor, drag the slider, capture it again.
    const long warmUp = std::min(60L, frames / 4);
    viewer.requireFrames(warmUp);
    viewer.tapKey("Tab");
    viewer.moveMouseTo(80, 97);
    tvtest::xdotool("mousedown 1 mousemove --sync 140 97 mouseup 1");
    viewer.requireFrames(2);
    viewer.tapKey("Tab");
    viewer.requireFrames(5);
    const long checkpointFrame = viewer.framesSwapped();
    const long long heapAtCheckpoint = viewer.heapBytesInUse();
    const long residentAtCheckpoint = residentKilobytes(viewer.process().pid());
    std::vector<long long> heapSamples = {heapAtCheckpoint};
    const auto stretchEnd = [&](std::size_t stretch) {
        return checkpointFrame + (frames - checkpointFrame) * static_cast<long>(stretch) / stretches;
    };

    std::mt19937 random(20261215);
    const char* keys[] = {"w", "a", "s", "d"};
    // Input goes on while frames come; a viewer that stops drawing fails the soak.
    long lastFrame = viewer.framesSwapped();
    auto lastFrameAt = std::chrono::steady_clock::now();
    while (viewer.framesSwapped() < frames) {
        ASSERT_TRUE(viewer.process().running()) << viewer.describeState();
        if (const long frame = viewer.framesSwapped(); frame != lastFrame) {
            lastFrame = frame;
            lastFrameAt = std::chrono::steady_clock::now();
            while (heapSamples.size() < stretches && frame >= stretchEnd(heapSamples.size())) {
                heapSamples.push_back(viewer.heapBytesInUse());
            }
        }
        ASSERT_LT(std::chrono::steady_clock::now() - lastFrameAt, tvtest::stallTimeout)
            << "no new frame for " << tvtest::stallTimeout.count() << " s; viewer " << viewer.describeState();
        switch (random() % 5) {
        case 0:
            tvtest::xdotool(std::string("keydown ") + keys[random() % 4] + " sleep 0.1 keyup w a s d");
            break;
        case 1:
            tvtest::xdotool("mousemove_relative -- " + std::to_string(int(random() % 81) - 40) + " " +
                            std::to_string(int(random() % 81) - 40));
            break;
        case 2:
            tvtest::xdotool(std::string("click ") + (random() % 2 ? "4" : "5"));
            break;
        case 3:
            tvtest::xdotool("keydown Tab sleep 0.1 keyup Tab");
            break;
        default:
            std::this_thread::sleep_for(50ms);
        }
    }
    const long done = viewer.framesSwapped();
    const long long heapAtEnd = viewer.heapBytesInUse();
    heapSamples.push_back(heapAtEnd);
    const long residentAtEnd = residentKilobytes(viewer.process().pid());
    std::ostringstream growth;
    long long leastGrowth = std::numeric_limits<long long>::max();
    for (std::size_t i = 1; i < heapSamples.size(); ++i) {
        growth << (i > 1 ? ", " : "") << heapSamples[i] - heapSamples[i - 1];
        leastGrowth = std::min(leastGrowth, heapSamples[i] - heapSamples[i - 1]);
    }
    std::cout << done << " frames; after " << checkpointFrame << " frames: heap in use " << heapAtCheckpoint
              << " bytes, resident " << residentAtCheckpoint << " kB; at the end: heap in use " << heapAtEnd
              << " bytes, resident " << residentAtEnd << " kB; heap growth per stretch: " << growth.str()
              << " bytes" << std::endl;
    EXPECT_EQ(viewer.process().output().find("Error 0:"), std::string::npos) << viewer.process().output();
    if (!addressSanitizer) {
        ASSERT_GT(heapAtCheckpoint, 0);
        ASSERT_GT(residentAtCheckpoint, 0);
        EXPECT_GE(done - checkpointFrame, 100) << "too few frames between the checkpoints to see a leak";
        ASSERT_EQ(heapSamples.size(), static_cast<std::size_t>(stretches) + 1);
        EXPECT_LE(leastGrowth, heapGrowthSlackBytesPerStretch)
            << "the heap grew in every stretch of about " << (done - checkpointFrame) / stretches
            << " frames, by " << growth.str() << " bytes";
        EXPECT_LE(residentAtEnd - residentAtCheckpoint, residentGrowthSlackKilobytes)
            << "resident memory grew by " << residentAtEnd - residentAtCheckpoint << " kB over "
            << done - checkpointFrame << " frames";
    }
    const auto status = viewer.quit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << viewer.process().errorOutput();
}

} // namespace
