// An installed tree (`cmake --install` into a fresh prefix) run from a working
// directory of its own: it finds its shader files in the tree, a file in the
// working directory still wins, and its panel layout goes to the user's
// configuration folder, or nowhere when that cannot be written, without stopping.
#include "TextFiles.h"
#include "ViewerSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

using tvtest::countOf;
using tvtest::writeFile;

const std::string notSaved = "Panel layout not saved: ";

// A fresh installed tree and a home for the user, both readable by anyone, so that
// the viewer may also run as another user.
class InstalledViewer : public testing::Test {
protected:
    void SetUp() override {
        fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
        int status = 0;
        const std::string output =
            tvtest::runShell(std::string(CMAKE_COMMAND) + " --install " + TELLUVANE_BINARY_DIR +
                                 " --prefix " + prefix().string() + " 2>&1",
                             &status);
        ASSERT_EQ(status, 0) << output;
        fs::create_directory(home());
    }

    fs::path prefix() const { return fs::path(dir_.path()) / "prefix"; }
    fs::path home() const { return fs::path(dir_.path()) / "home"; }
    fs::path installedShader(const std::string& name) const {
        return prefix() / "share" / "telluvane" / "shaders" / name;
    }

    // The installed viewer from an empty working directory, with HOME set and
    // XDG_CONFIG_HOME unset unless the case says otherwise.
    tvtest::ViewerOptions options() const {
        tvtest::ViewerOptions options;
        options.copyShaders = false;
        options.executable = (prefix() / "bin" / "telluvane").string();
        options.extraEnv = {{"HOME", home().string()}, {"XDG_CONFIG_HOME", ""}};
        return options;
    }

    // Runs the viewer until a few frames are drawn, then Escape; its standard output.
    std::string runAndQuit(tvtest::ViewerSession& viewer) {
        EXPECT_TRUE(viewer.waitUntilRunning()) << viewer.process().output() << viewer.process().errorOutput();
        viewer.requireFrames(3);
        EXPECT_EQ(viewer.quit(), 0) << viewer.process().errorOutput();
        return viewer.process().output();
    }

private:
    tvtest::TempDirectory dir_{"installed"};
};

TEST_F(InstalledViewer, DrawsTheSceneFromAnyDirectoryAndKeepsItsLayoutInTheConfigFolder) {
    tvtest::ViewerSession viewer(options());
    ASSERT_TRUE(viewer.waitUntilRunning()) << viewer.process().output() << viewer.process().errorOutput();
    viewer.requireFrames(3);
    // The start view looks straight at the sun: a lit middle, dark corners.
    const tvtest::Image shot = viewer.screenshot();
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(shot.luminance(shot.width / 2, shot.height / 2), 0.5f);
    EXPECT_LT(shot.luminance(shot.width - 5, shot.height - 5), 0.1f);
    ASSERT_EQ(viewer.quit(), 0) << viewer.process().errorOutput();

    EXPECT_THAT(viewer.process().output(), Not(HasSubstr("ERROR::SHADER")));
    EXPECT_THAT(viewer.process().output(), HasSubstr("Ping-pong[1 framebuffer complete\n"));
    EXPECT_EQ(viewer.process().errorOutput().find(notSaved), std::string::npos)
        << viewer.process().errorOutput();
    EXPECT_TRUE(fs::is_regular_file(home() / ".config" / "telluvane" / "imgui.ini"));
    EXPECT_FALSE(fs::exists(fs::path(viewer.workingDirectory()) / "imgui.ini"));
}

TEST_F(InstalledViewer, XdgConfigHomeHoldsTheLayoutWhenSet) {
    const fs::path config = home() / "elsewhere";
    tvtest::ViewerOptions opts = options();
    opts.extraEnv = {{"HOME", home().string()}, {"XDG_CONFIG_HOME", config.string()}};
    tvtest::ViewerSession viewer(opts);
    runAndQuit(viewer);
    EXPECT_TRUE(fs::is_regular_file(config / "telluvane" / "imgui.ini"));
    EXPECT_FALSE(fs::exists(home() / ".config"));
}

TEST_F(InstalledViewer, AShaderFileInTheWorkingDirectoryWinsOverTheInstalledOne) {
    tvtest::ViewerOptions opts = options();
    opts.prepare = [](const std::string& dir) {
        writeFile(fs::path(dir) / "SunFrag.frag", "#version 460 core\nvoid main() { not glsl }\n");
    };
    tvtest::ViewerSession viewer(opts);
    const std::string output = runAndQuit(viewer);
    // Only the sun's program is built from the broken file; the rest come from the tree.
    EXPECT_EQ(countOf(output, "ERROR::SHADER::FRAGMENT::COMPILATION_FAILED"), 1u) << output;
    EXPECT_EQ(countOf(output, "ERROR::SHADER::VERTEX::COMPILATION_FAILED"), 0u) << output;
    EXPECT_THAT(output, Not(HasSubstr("FILE_NOT_SUCESSFULLY_READ")));
}

TEST_F(InstalledViewer, ABrokenInstalledShaderIsReportedAsInTheBuildTree) {
    writeFile(installedShader("planetVert.vert"), "\x7f"
                                                  "ELF garbage \xff\xfe in place of a shader");
    tvtest::ViewerSession viewer(options());
    const std::string output = runAndQuit(viewer);
    EXPECT_EQ(countOf(output, "ERROR::SHADER::VERTEX::COMPILATION_FAILED"), 1u) << output;
    EXPECT_THAT(output, HasSubstr("Ping-pong[1 framebuffer complete\n"));
}

TEST_F(InstalledViewer, AFileMissingFromBothPlacesIsAReadFailure) {
    fs::remove(installedShader("bloomFinal.vert"));
    tvtest::ViewerSession viewer(options());
    const std::string output = runAndQuit(viewer);
    EXPECT_EQ(countOf(output, "ERROR::SHADER::FILE_NOT_SUCESSFULLY_READ"), 1u) << output;
}

TEST_F(InstalledViewer, ALayoutThatCannotBeSavedNeverStopsTheViewer) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> env;
        std::string expected;     // the one line on standard error
        bool asOtherUser = false; // when the test runs as root
    };
    const fs::path file = home() / "a-file";
    writeFile(file, "");
    const fs::path readOnly = home() / "read-only";
    fs::create_directories(readOnly / "telluvane");
    fs::permissions(readOnly / "telluvane", fs::perms::owner_read | fs::perms::owner_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
    const std::vector<Case> cases = {
        {"no home", {{"HOME", ""}, {"XDG_CONFIG_HOME", ""}}, "no home or configuration folder is set"},
        {"folder under a file", {{"XDG_CONFIG_HOME", (file / "config").string()}}, "cannot create "},
        {"read-only folder", {{"XDG_CONFIG_HOME", readOnly.string()}}, "cannot write ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tvtest::ViewerOptions opts = options();
        for (const auto& entry : c.env) {
            opts.extraEnv.push_back(entry);
        }
        // Root writes through any permission: only another user meets them. Any
        // other test user meets them as it is.
        if (c.asOtherUser && geteuid() == 0) {
            opts.prepare = [](const std::string& dir) {
                fs::permissions(dir, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
            };
            opts.launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        tvtest::ViewerSession viewer(opts);
        const std::string output = runAndQuit(viewer);
        EXPECT_THAT(output, Not(HasSubstr("ERROR::SHADER")));
        const std::string errors = viewer.process().errorOutput();
        EXPECT_EQ(countOf(errors, notSaved), 1u) << errors;
        EXPECT_THAT(errors, HasSubstr(notSaved + c.expected)) << errors;
    }
    EXPECT_FALSE(fs::exists(readOnly / "telluvane" / "imgui.ini"));
}

} // namespace
