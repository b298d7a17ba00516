// Runs the real executable (or any command) as a child process for end-to-end tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "TempDirectory.h"

namespace tvtest {

// Every wait on a process under test goes on while it makes progress (a new frame,
// new output, its window appearing) and fails after this long without any. A loaded
// machine makes a run slower, not red; a process silent for this long is stuck. The
// longest silence of a healthy viewer is the driver compiling a 20 MB shader file in
// the sanitizer build: some 35 s on two busy cores. TELLUVANE_STALL_SECONDS sets
// it, as for the scripts and the browser tests; 120 s unless set.
extern const std::chrono::seconds stallTimeout;

class ChildProcess {
public:
    struct Options {
        std::string workingDirectory;
        std::vector<std::pair<std::string, std::string>> setEnv;
        std::vector<std::string> unsetEnv;
    };

    // Standard output and standard error go to files in a fresh temporary directory.
    // The child leads a process group of its own, which goes with this object, and
    // with the test process too when that dies first: a killed or crashed test must
    // not leave a viewer drawing, or a key held down, on the display it shares.
    ChildProcess(const std::vector<std::string>& argv, const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status as a shell sees it (0 to 255), 128 + signal when killed, or
    // nothing when the process is still running after the timeout.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    bool running();
    std::string output() const;
    std::string errorOutput() const;
    // Polls standard output until it contains the text or the timeout passes.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout) const;
    // Bytes written so far to standard output and standard error together.
    std::uintmax_t outputBytes() const;
    // Waits for the exit as long as the process makes progress: new output, or a new
    // value of `progress` when given. Nothing when `stall` passes without either.
    std::optional<int> waitForExitWhileProgressing(std::chrono::milliseconds stall,
                                                   const std::function<long long()>& progress = {});

private:
    TempDirectory dir_{"child"};
    pid_t pid_ = -1;
    // The guardian that kills the child's group once the test process has gone.
    pid_t guardian_ = -1;
    int guardianPipe_ = -1;
    void releaseGuardian();
    std::optional<int> status_;
    std::string outPath_;
    std::string errPath_;
};

// Runs a shell command and returns what it printed on standard output; the exit
// status goes to *status when given. Every command here is a tool that answers at
// once (xdotool, import, swaymsg): one still running after `limit` is stuck, and is
// killed with its children, and the call throws, naming it.
std::string runShell(const std::string& command, int* status = nullptr,
                     std::chrono::seconds limit = stallTimeout);

// User and system time the process has used so far, in seconds (/proc/PID/stat).
double processorSeconds(pid_t pid);

} // namespace tvtest
