/*
 * Starts a viewer with a preloaded library and follows it through a small text file holding three
 * numbers in order: frames swapped, heap bytes, swap interval. Each query reopens that file, so
 * nothing is cached between calls. The waits for frames, exit and a window all run through
 * waitOnProgress, which gives up on an exit or a stall, and their callers then work out which
 * condition ended it.
 */
#include "CountedViewer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace tvtest {

namespace fs = std::filesystem;

CountedViewer::CountedViewer(const std::vector<std::string>& argv, ChildProcess::Options options) {
    // The viewer may run as another user (a launcher) and must still write there.
    fs::permissions(frameCountDir_.path(), fs::perms::all);
    frameCountPath_ = frameCountDir_.path() + "/count";
    // The sanitizer runtime accepts a preloaded library ahead of it.
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    // Extends the inherited ASAN_OPTIONS rather than replacing it: "detect_leaks=0" becomes
    // "detect_leaks=0:verify_asan_link_order=0".
    options.setEnv.insert(
        options.setEnv.begin(),
        {{"LD_PRELOAD", TELLUVANE_SWAP_COUNTER},
         {"TELLUVANE_SWAP_COUNT_FILE", frameCountPath_},
         {"ASAN_OPTIONS", std::string(asanOptions ? asanOptions : "") + ":verify_asan_link_order=0"}});
    process_ = std::make_unique<ChildProcess>(argv, options);
}

long CountedViewer::framesSwapped() const {
    std::ifstream file(frameCountPath_);
    // Stays 0 while the file does not exist yet, so a wait may begin before the first swap.
    long frames = 0;
    file >> frames;
    return frames;
}

long long CountedViewer::heapBytesInUse() const {
    std::ifstream file(frameCountPath_);
    long frames = 0;
    long long bytes = 0;
    file >> frames >> bytes;
    return bytes;
}

std::optional<int> CountedViewer::swapIntervalAsked() const {
    std::ifstream file(frameCountPath_);
    long frames = 0;
    long long bytes = 0;
    // A missing third number leaves -1 in place, which becomes nullopt below; 0 is a real answer.
    int interval = -1;
    file >> frames >> bytes >> interval;
    return interval >= 0 ? std::optional<int>(interval) : std::nullopt;
}

bool CountedViewer::waitOnProgress(const std::function<bool()>& done) {
    const auto mark = [&] { return std::pair(framesSwapped(), process_->outputBytes()); };
    auto last = mark();
    auto progressAt = std::chrono::steady_clock::now();
    // done() is tested before running(), so a condition already met counts even if the viewer has
    // just exited.
    while (!done()) {
        if (!process_->running()) {
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (const auto current = mark(); current != last) {
            last = current;
            progressAt = now;
        } else if (now - progressAt >= stallTimeout) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool CountedViewer::waitForFrames(long count) {
    const long target = framesSwapped() + count;
    return waitOnProgress([&] { return framesSwapped() >= target; });
}

void CountedViewer::requireFrames(long count) {
    const long before = framesSwapped();
    if (!waitForFrames(count)) {
        throw std::runtime_error("waited for " + std::to_string(count) + " more frames after frame " +
                                 std::to_string(before) + " with no progress for " +
                                 std::to_string(stallTimeout.count()) + " s; viewer " + describeState());
    }
}

std::optional<int> CountedViewer::waitForExitWithin(long frames) {
    const long limit = framesSwapped() + frames;
    // A spent budget makes the wait true; a false result means exit or stall, and running() tells
    // them apart.
    if (waitOnProgress([&] { return framesSwapped() >= limit; }) || process_->running()) {
        return std::nullopt;
    }
    return process_->waitForExit(std::chrono::milliseconds(0));
}

bool CountedViewer::waitForWindow(const std::function<bool()>& found, long frames) {
    bool shown = false;
    // `frames` is a total since the viewer started, not an increment as in waitForFrames. With 100
    // swapped and a limit of 60, found() is tried just once. `shown` separates a found window from
    // a spent budget.
    return waitOnProgress([&] { return (shown = found()) || framesSwapped() >= frames; }) && shown;
}

std::string CountedViewer::describeState() {
    if (process_->running()) {
        return "running, " + std::to_string(framesSwapped()) + " frames swapped";
    }
    const std::string errors = process_->errorOutput();
    constexpr std::size_t tail = 2000;
    return "exited with status " +
           std::to_string(process_->waitForExit(std::chrono::seconds(0)).value_or(-1)) +
           "; standard error ends:\n" + (errors.size() > tail ? errors.substr(errors.size() - tail) : errors);
}

} // namespace tvtest
