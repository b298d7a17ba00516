// A viewer process with the swap counter (SwapCounter.c) preloaded: how many frames
// it has swapped, its heap at the last swap, and waits on its progress. Both the X11
// and the Wayland harness start their viewers through it.
#pragma once

#include "Process.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tvtest {

class CountedViewer {
public:
    // Starts argv (launcher words, then the viewer) with `options`, to which the
    // preload's variables are added ahead of the caller's own.
    CountedViewer(const std::vector<std::string>& argv, ChildProcess::Options options);

    ChildProcess& process() { return *process_; }
    // Frames swapped so far.
    long framesSwapped() const;
    // Bytes of the viewer's C heap in use at its last swap (meaningless under a
    // sanitizer, whose allocator the count does not see).
    long long heapBytesInUse() const;
    // The swap interval the viewer asked for, as of its last swap; nothing when it
    // asked for none. The driver is handed 0 whatever it asked.
    std::optional<int> swapIntervalAsked() const;
    // Polls until done() holds; false when the viewer exits first or shows no
    // progress (a new frame, new output) for stallTimeout.
    bool waitOnProgress(const std::function<bool()>& done);
    // Waits until `count` more frames than now have been swapped.
    bool waitForFrames(long count);
    // As waitForFrames, but throws, saying whether the viewer died or stalled.
    void requireFrames(long count);
    // The exit status once the viewer exits, while it makes progress; nothing once it
    // has swapped `frames` more frames and still runs (a close it missed must not keep
    // the test waiting), or when it stalls for stallTimeout.
    std::optional<int> waitForExitWithin(long frames);
    // Polls until found() holds, while the viewer swaps at most `frames` frames: it
    // draws only into its window, so one that has swapped that many shows none the
    // test can find. False when it exits, stalls or spends the budget first.
    bool waitForWindow(const std::function<bool()>& found, long frames);
    // "running", or how the viewer ended, with the end of its standard error.
    std::string describeState();

private:
    // Declared before the process, so it outlives the viewer that writes into it.
    TempDirectory frameCountDir_{"frames"};
    std::string frameCountPath_;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace tvtest
