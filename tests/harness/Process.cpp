#include "Process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tvtest {

namespace {

std::string readWhole(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    // A file that is missing or empty gives an empty string.
    text << file.rdbuf();
    return text.str();
}

int shellStatus(int raw) {
    if (WIFEXITED(raw)) {
        return WEXITSTATUS(raw);
    }
    if (WIFSIGNALED(raw)) {
        // A process killed by SIGKILL (9) gives 137, while one that exits with 3 gives 3.
        return 128 + WTERMSIG(raw);
    }
    return -1;
}

std::chrono::seconds stallTimeoutFromEnvironment() {
    const char* value = std::getenv("TELLUVANE_STALL_SECONDS");
    if (value == nullptr || *value == '\0') {
        return std::chrono::seconds{120};
    }
    char* end = nullptr;
    const long seconds = std::strtol(value, &end, 10);
    // strtol stops at the first character it cannot use, so "90" passes while "90s", "0" and "-5"
    // are refused.
    if (*end != '\0' || seconds <= 0) {
        // A wait that ends at once would fail every test for a typo's sake.
        std::cerr << "TELLUVANE_STALL_SECONDS is not a positive number of seconds: " << value << '\n';
        std::exit(2);
    }
    return std::chrono::seconds{seconds};
}

} // namespace

const std::chrono::seconds stallTimeout = stallTimeoutFromEnvironment();

namespace {

// Forked from the test process: waits on the read end of a pipe whose only writer
// is the test process, and ends the child's group once that closes without a word
// (the test process died, however). Only async-signal-safe calls: the test process
// may run threads.
[[noreturn]] void guardChildGroup(int readEnd, pid_t child) {
    // A Ctrl-C or hang-up meant for the test process must leave this to clean up.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaction(signal, &ignore, nullptr);
    }
    dup2(readEnd, 0);
    // Nothing else of the test process stays open here: another guardian's pipe among
    // them would keep that one from ever seeing its end.
    syscall(SYS_close_range, 1U, ~0U, 0U);
    char word = 0;
    ssize_t got = 0;
    do {
        got = read(0, &word, 1);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        kill(-child, SIGKILL);
    }
    _exit(0);
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
    outPath_ = dir_.path() + "/stdout";
    errPath_ = dir_.path() + "/stderr";
    int guardian[2] = {-1, -1};
    if (pipe2(guardian, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // Own process group, so that killing the child also ends whatever it started.
        setpgid(0, 0);
        const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) {
            _exit(126);
        }
        for (const auto& name : options.unsetEnv) {
            unsetenv(name.c_str());
        }
        for (const auto& [name, value] : options.setEnv) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> args;
        for (const auto& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    // The group must exist before the guardian may be asked to kill it.
    setpgid(pid_, pid_);
    guardian_ = fork();
    if (guardian_ == 0) {
        guardChildGroup(guardian[0], pid_);
    }
    close(guardian[0]);
    guardianPipe_ = guardian[1];
    if (guardian_ < 0) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        close(guardianPipe_);
        throw std::runtime_error("fork failed");
    }
}

ChildProcess::~ChildProcess() {
    if (running()) {
        kill(-pid_, SIGKILL);
        waitForExit(std::chrono::seconds(5));
    }
    releaseGuardian();
}

// Once the child is reaped its id may be had by another group, which the guardian
// must then never kill.
void ChildProcess::releaseGuardian() {
    if (guardian_ <= 0) {
        return;
    }
    const char done = 1;
    if (write(guardianPipe_, &done, 1) != 1) {
        kill(guardian_, SIGKILL);
    }
    close(guardianPipe_);
    waitpid(guardian_, nullptr, 0);
    guardian_ = -1;
}

bool ChildProcess::running() {
    if (status_) {
        return false;
    }
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = shellStatus(raw);
        releaseGuardian();
        return false;
    }
    return true;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The process is checked before the deadline, so a timeout of 0 still makes one check.
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

std::string ChildProcess::output() const {
    return readWhole(outPath_);
}

std::string ChildProcess::errorOutput() const {
    return readWhole(errPath_);
}

bool ChildProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        // The whole file is searched each time, so text printed before the call matches too.
        if (output().find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::uintmax_t ChildProcess::outputBytes() const {
    std::error_code error;
    std::uintmax_t bytes = 0;
    for (const std::string& path : {outPath_, errPath_}) {
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        // The child creates these files itself, so one may not exist yet; it counts as 0 bytes.
        bytes += error ? 0 : size;
    }
    return bytes;
}

std::optional<int> ChildProcess::waitForExitWhileProgressing(std::chrono::milliseconds stall,
                                                             const std::function<long long()>& progress) {
    // Without a progress function the second value stays 0 and only new output counts.
    const auto mark = [&] { return std::pair(outputBytes(), progress ? progress() : 0LL); };
    auto last = mark();
    auto progressAt = std::chrono::steady_clock::now();
    while (running()) {
        const auto now = std::chrono::steady_clock::now();
        if (const auto current = mark(); current != last) {
            last = current;
            progressAt = now;
        } else if (now - progressAt >= stall) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

std::string runShell(const std::string& command, int* status, std::chrono::seconds limit) {
    // timeout leads a group of its own and ends all of it: the command's children too.
    std::string quoted = "'";
    for (const char c : command) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    quoted += "'";
    const std::string bounded =
        "timeout --kill-after=5 " + std::to_string(limit.count()) + " /bin/sh -c " + quoted;
    std::string result;
    FILE* pipe = popen(bounded.c_str(), "r");
    if (!pipe) {
        throw std::runtime_error("popen failed: " + command);
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.append(buffer, n);
    }
    const int exit = shellStatus(pclose(pipe));
    if (exit == 124) {
        throw std::runtime_error("'" + command + "' was still running after " +
                                 std::to_string(limit.count()) + " s and was stopped; it printed: " + result);
    }
    if (status) {
        *status = exit;
    }
    return result;
}

double processorSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The fields after the command name, which is in brackets and may hold spaces,
    // start with the state (field 3); utime and stime are fields 14 and 15.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
        throw std::runtime_error("no /proc/" + std::to_string(pid) + "/stat to read");
    }
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string skipped;
    for (int field = 3; field < 14; ++field) {
        fields >> skipped;
    }
    long long user = 0;
    long long system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace tvtest
