// Where shader files are looked for, which copy keeps its panel layout in the
// user's configuration folder, and which folder that is.
#include "DataFiles.h"
#include "Folders.h"

#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "// shader\n";
}

// Runs each case in a fresh working directory and puts the old one back.
class ShaderLookup : public testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
        fs::create_directory("work");
        fs::current_path("work");
    }
    void TearDown() override { fs::current_path(previous_); }

    fs::path root() const { return dir_.path(); }
    std::vector<fs::path> folders() const { return {root() / "beside", root() / "installed"}; }

private:
    tvtest::TempDirectory dir_{"lookup"};
    fs::path previous_;
};

TEST_F(ShaderLookup, WorkingDirectoryFirstThenEachFolderInTurn) {
    struct Case {
        const char* name;
        std::vector<fs::path> present; // relative to the test's root
        std::string expected;          // "" for the bare name
    };
    const std::vector<Case> cases = {
        {"only the working directory", {"work/SunVert.vert"}, ""},
        {"working directory over both",
         {"work/SunVert.vert", "beside/SunVert.vert", "installed/SunVert.vert"},
         ""},
        {"beside over installed", {"beside/SunVert.vert", "installed/SunVert.vert"}, "beside"},
        {"installed only", {"installed/SunVert.vert"}, "installed"},
        {"nowhere: the read fails as ever", {"installed/SunFrag.frag"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& path : c.present) {
            touch(root() / path);
        }
        const std::string expected =
            c.expected.empty() ? "SunVert.vert" : (root() / c.expected / "SunVert.vert").string();
        EXPECT_EQ(findShaderFile("SunVert.vert", folders()), expected);
        for (const fs::path& path : c.present) {
            fs::remove(root() / path);
        }
    }
}

// What the user put in the working directory wins even when it cannot be read:
// its failure is reported rather than quietly replaced.
TEST_F(ShaderLookup, UnreadableEntriesInTheWorkingDirectoryStillWin) {
    touch(root() / "installed" / "SunVert.vert");
    touch(root() / "installed" / "SunFrag.frag");
    fs::create_directory("SunVert.vert");
    EXPECT_EQ(findShaderFile("SunVert.vert", folders()), "SunVert.vert");
#ifndef _WIN32 // symbolic links need a privilege on Windows
    fs::create_symlink("no-such-file", "SunFrag.frag");
    EXPECT_EQ(findShaderFile("SunFrag.frag", folders()), "SunFrag.frag");
#endif
}

TEST_F(ShaderLookup, WithoutAnExecutableFolderOnlyTheWorkingDirectoryIsSearched) {
    EXPECT_TRUE(shaderFolders({}).empty());
    const std::vector<fs::path> folders = shaderFolders(root() / "prefix" / "bin");
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], root() / "prefix" / "bin");
    EXPECT_EQ(folders[1], root() / "prefix" / "share" / "telluvane" / "shaders");
}

// The XDG rules and the bin/share layout are how POSIX copies find their places;
// every Windows copy keeps its layout in %APPDATA%.
#ifndef _WIN32
TEST(ConfigFolder, FollowsTheXdgRules) {
    struct Case {
        const char* xdgConfigHome;
        const char* home;
        std::optional<fs::path> expected;
    };
    const std::vector<Case> cases = {
        {"/cfg", "/home/u", fs::path("/cfg/telluvane")},
        {nullptr, "/home/u", fs::path("/home/u/.config/telluvane")},
        {"", "/home/u", fs::path("/home/u/.config/telluvane")},
        // A relative value is to be ignored: it would depend on where we were started.
        {"relative/cfg", "/home/u", fs::path("/home/u/.config/telluvane")},
        {"/cfg", nullptr, fs::path("/cfg/telluvane")},
        {nullptr, nullptr, std::nullopt},
        {nullptr, "", std::nullopt},
        {"relative", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdgConfigHome ? c.xdgConfigHome : "(unset)") + " / " +
                     (c.home ? c.home : "(unset)"));
        EXPECT_EQ(xdgConfigFolder(c.xdgConfigHome, c.home), c.expected);
    }
}

TEST(InstalledCopy, IsABinFolderBesideAnInstalledDataFolder) {
    tvtest::TempDirectory dir{"installed"};
    const fs::path root = dir.path();
    fs::create_directories(root / "prefix" / "bin");
    fs::create_directories(root / "prefix" / "share" / "telluvane" / "shaders");
    fs::create_directories(root / "bare" / "bin");
    fs::create_directories(root / "build" / "app");
    fs::create_directories(root / "build" / "share" / "telluvane" / "shaders");

    EXPECT_TRUE(isInstalledCopy(root / "prefix" / "bin"));
    EXPECT_FALSE(isInstalledCopy(root / "bare" / "bin"));
    // A build tree's executable folder is not called bin, whatever lies around it.
    EXPECT_FALSE(isInstalledCopy(root / "build" / "app"));
    EXPECT_FALSE(isInstalledCopy({}));
}
#endif

} // namespace
