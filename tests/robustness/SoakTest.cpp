// Random input for many frames: no GL error, no crash, and memory that does not
// climb once warmed up. TELLUVANE_SOAK_FRAMES sets how many frames follow the warm-up
// (900 by default; 300 under the address sanitizer, where memory is not judged).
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
    return text ? std::atol(text) : addressSanitizer ? 300 : 900;
}

// Memory is watched from a late checkpoint on: once the first frames, the first Tab
// and the first use of the panel are behind (a driver compiles some shader variants
// only then, once). The frames after it fall into a few equal stretches, and each
// stretch's floor is the least memory seen after any of its frames. A driver's own
// memory moves: Zink's heap goes up and down by 100 KB and more over a few hundred
// frames and can drift up by some 0.7 KB a frame for as long, and its resident memory
// climbs by some 3 KB a frame. A leak of ours lifts every floor over the one before
// it, by its size per frame: only a rise in every stretch, faster than the slack,
// fails. The heap in use catches a small leak at once; resident memory sees what the
// heap does not hold (GL objects), which leaks in larger pieces.
constexpr long stretches = 4;
// A floor is the least of the samples taken in its stretch: one or two say nothing.
constexpr long samplesPerStretch = 3;
constexpr long long heapRiseSlackBytesPerFrame = 1536;
constexpr long residentRiseSlackKilobytesPerFrame = 16;

TEST(Soak, RandomInputForManyFramesKeepsMemoryFlatAndRaisesNoGlError) {
    const long soakFrames = targetFrames();
    tvtest::ViewerSession viewer;
    ASSERT_TRUE(viewer.waitUntilRunning()) << viewer.process().output() << viewer.process().errorOutput();
    // A small window keeps software-rendered frames quick.
    tvtest::xdotool("windowsize --sync " + viewer.windowId() + " 320 240");
    viewer.moveMouseTo(160, 120);

    // Warm-up, then the panel: free the cursor, drag the slider, capture it again.
    const long warmUp = 60;
    viewer.requireFrames(warmUp);
    viewer.holdKey("Tab", 400ms);
    viewer.moveMouseTo(80, 97);
    tvtest::xdotool("mousedown 1 mousemove 140 97 mouseup 1");
    viewer.requireFrames(2);
    viewer.holdKey("Tab", 400ms);
    viewer.requireFrames(5);
    // The warm-up takes wall-clock time (held keys), so a quick viewer draws any number
    // of frames in it: the soak's length counts from here.
    const long checkpointFrame = viewer.framesSwapped();
    const long endFrame = checkpointFrame + soakFrames;
    const long long heapAtCheckpoint = viewer.heapBytesInUse();
    const long residentAtCheckpoint = residentKilobytes(viewer.process().pid());
    std::vector<long long> heapFloors(stretches, std::numeric_limits<long long>::max());
    std::vector<long> residentFloors(stretches, std::numeric_limits<long>::max());
    std::vector<long> samples(stretches, 0);

    std::mt19937 random(20261215);
    const char* keys[] = {"w", "a", "s", "d"};
    // Input goes on while frames come; a viewer that stops drawing fails the soak.
    long lastFrame = viewer.framesSwapped();
    auto lastFrameAt = std::chrono::steady_clock::now();
    while (viewer.framesSwapped() < endFrame) {
        ASSERT_TRUE(viewer.process().running()) << viewer.describeState();
        if (const long frame = viewer.framesSwapped(); frame != lastFrame) {
            lastFrame = frame;
            lastFrameAt = std::chrono::steady_clock::now();
            const long stretch =
                std::min(stretches - 1, (frame - checkpointFrame) * stretches / std::max(1L, soakFrames));
            heapFloors[stretch] = std::min(heapFloors[stretch], viewer.heapBytesInUse());
            residentFloors[stretch] =
                std::min(residentFloors[stretch], residentKilobytes(viewer.process().pid()));
            ++samples[stretch];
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
    const long residentAtEnd = residentKilobytes(viewer.process().pid());
    // Stretches in which a floor rose faster than its slack.
    const long stretchFrames = std::max(1L, (done - checkpointFrame) / stretches);
    std::ostringstream heapText, residentText, samplesText;
    long heapRises = 0;
    long residentRises = 0;
    for (long i = 0; i < stretches; ++i) {
        heapText << (i > 0 ? ", " : "") << heapFloors[i];
        residentText << (i > 0 ? ", " : "") << residentFloors[i];
        samplesText << (i > 0 ? ", " : "") << samples[i];
        if (i > 0) {
            heapRises += heapFloors[i] - heapFloors[i - 1] > heapRiseSlackBytesPerFrame * stretchFrames;
            residentRises += residentFloors[i] - residentFloors[i - 1] >
                             residentRiseSlackKilobytesPerFrame * stretchFrames;
        }
    }
    std::cout << done << " frames; after " << checkpointFrame << " frames: heap in use " << heapAtCheckpoint
              << " bytes, resident " << residentAtCheckpoint << " kB; at the end: heap in use " << heapAtEnd
              << " bytes, resident " << residentAtEnd << " kB; floors of " << stretches
              << " stretches of about " << stretchFrames << " frames: heap in use " << heapText.str()
              << " bytes, resident " << residentText.str() << " kB; samples " << samplesText.str()
              << std::endl;
    EXPECT_EQ(viewer.process().output().find("Error 0:"), std::string::npos) << viewer.process().output();
    if (!addressSanitizer) {
        ASSERT_GT(heapAtCheckpoint, 0);
        ASSERT_GT(residentAtCheckpoint, 0);
        EXPECT_GE(*std::min_element(samples.begin(), samples.end()), samplesPerStretch)
            << "too few frames sampled in a stretch for its floor to say anything: " << samplesText.str()
            << " of " << done - checkpointFrame << " frames after the checkpoint";
        EXPECT_LT(heapRises, stretches - 1)
            << "the heap's floor rose by over " << heapRiseSlackBytesPerFrame
            << " bytes a frame in every stretch: " << heapText.str() << " bytes";
        EXPECT_LT(residentRises, stretches - 1)
            << "resident memory's floor rose by over " << residentRiseSlackKilobytesPerFrame
            << " kB a frame in every stretch: " << residentText.str() << " kB";
    }
    const auto status = viewer.quit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << viewer.process().errorOutput();
}

} // namespace
