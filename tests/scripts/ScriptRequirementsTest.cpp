// Every script checks the programs it calls before it does any work: with one of
// them missing from PATH, it names it (and its package) in one line and fails, rather
// than failing half-way with "command not found".
#include "Process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::string sourceDir = TELLUVANE_SOURCE_DIR;

struct Case {
    std::string script; // its path in the repository
    std::vector<std::string> arguments;
    std::string missing;
    std::string package;
};

std::string nameOf(const Case& c) {
    return fs::path(c.script).filename().string();
}

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.script << " without " << c.missing;
}

// Where PATH looks on this machine; each program is linked into one directory, all
// but the one left out.
fs::path pathWithout(const std::string& leftOut, const fs::path& into) {
    fs::create_directory(into);
    std::set<std::string> seen;
    for (const char* dir : {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(dir, missing)) {
            const std::string name = entry.path().filename().string();
            if (name != leftOut && seen.insert(name).second) {
                fs::create_symlink(entry.path(), into / name);
            }
        }
    }
    return into;
}

// Every case leaves out a program that the script would only reach after its check
// and that does no harm when the check is missing (the build tools before a build);
// the scratch directory takes whatever a script would write.
class ScriptRequirements : public testing::TestWithParam<Case> {};

TEST_P(ScriptRequirements, AMissingProgramIsNamedInOneLineBeforeAnyWork) {
    const Case& c = GetParam();
    const tvtest::TempDirectory scratch("script-path");
    const fs::path bin = pathWithout(c.missing, fs::path(scratch.path()) / "bin");

    std::vector<std::string> argv = {"/bin/bash", c.script};
    for (const std::string& argument : c.arguments) {
        argv.push_back(argument == "SCRATCH" ? scratch.path() + "/work" : argument);
    }
    tvtest::ChildProcess::Options options;
    options.workingDirectory = sourceDir;
    options.setEnv = {{"PATH", bin.string()}};
    options.unsetEnv = {"DISPLAY"};
    tvtest::ChildProcess run(argv, options);
    const std::optional<int> status = run.waitForExitWhileProgressing(tvtest::stallTimeout);
    ASSERT_TRUE(status.has_value()) << "the script did not end";
    const std::string output = run.output() + run.errorOutput();
    EXPECT_EQ(*status, 1) << output;
    EXPECT_EQ(output, nameOf(c) + ": missing programs: " + c.missing + " (" + c.package +
                          "); install them (./scripts/install-deps.sh installs all the viewer's and the "
                          "tests' packages) and run this again.\n");
    EXPECT_FALSE(fs::exists(scratch.path() + "/work")) << "the script did work before its check";
}

// A mistyped flag ("--test") once installed the base set and reported success.
TEST(InstallDeps, AnUnknownFlagOrASecondOneIsRefusedWithTheUsage) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--test"}, {"tests"}, {"--tests", "--web"}, {"--web", ""}}) {
        std::vector<std::string> argv = {"/bin/bash", "scripts/install-deps.sh"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        tvtest::ChildProcess::Options options;
        options.workingDirectory = sourceDir;
        tvtest::ChildProcess run(argv, options);
        const std::optional<int> status = run.waitForExitWhileProgressing(tvtest::stallTimeout);
        ASSERT_TRUE(status.has_value()) << "install-deps.sh did not end";
        EXPECT_EQ(*status, 2) << arguments.front() << ": " << run.output() << run.errorOutput();
        EXPECT_THAT(
            run.errorOutput(),
            HasSubstr("usage: install-deps.sh [--tests | --package | --web | --web-tests | --windows]"));
        EXPECT_EQ(run.output(), "") << "it went on to install";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptRequirements,
    testing::Values(
        Case{"scripts/install-deps.sh", {"--tests"}, "dpkg-query", "dpkg"},
        Case{"tests/fixtures/xvfb.sh", {"start", "SCRATCH"}, "Xvfb", "xvfb"},
        Case{"tests/fixtures/xvfb-dpi.sh", {"start", "SCRATCH", "192"}, "xrdb", "x11-xserver-utils"},
        Case{"scripts/start-viewer.sh", {"/bin/true", "SCRATCH"}, "xdotool", "xdotool"},
        Case{"scripts/start-viewer.sh", {"/bin/true", "SCRATCH"}, "import", "imagemagick"},
        Case{"scripts/run-viewer.sh", {}, "cmake", "cmake"},
        Case{"scripts/run-tests.sh", {}, "cmake", "cmake"},
        Case{"scripts/run-bench.sh", {}, "cmake", "cmake"},
        Case{"scripts/serve-web.sh", {}, "python3", "python3"}, Case{"tools/soak.sh", {}, "cmake", "cmake"},
        Case{".ci/test-debian13.sh", {"--dir", "SCRATCH"}, "unshare", "util-linux"},
        Case{".ci/test-package.sh",
             {"bookworm", "telluvane.deb", "--dir", "SCRATCH"},
             "unshare",
             "util-linux"},
        Case{".ci/test-user-commands.sh", {"bookworm", "--dir", "SCRATCH"}, "unshare", "util-linux"},
        Case{".ci/test-bench.sh", {}, "git", "git"},
        Case{"tools/under-load.sh", {"--", "true"}, "nproc", "coreutils"}),
    [](const auto& info) {
        const std::string script = nameOf(info.param);
        std::string name = script.substr(0, script.find('.')) + "_without_" + info.param.missing;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

} // namespace
