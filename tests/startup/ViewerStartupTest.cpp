// The real viewer from start to exit in a fresh working directory: its start-up lines,
// Escape, a driver without 4.6, and missing shader files.
#include "TestDisplay.h"
#include "ViewerSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

constexpr const char* readFailureLine = "ERROR::SHADER::FILE_NOT_SUCESSFULLY_READ";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Position of the first line that starts with the prefix, or -1.
long indexOfLine(const std::vector<std::string>& lines, const std::string& prefix) {
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    return found == lines.end() ? -1 : static_cast<long>(found - lines.begin());
}

TEST(ViewerStartup, NormalRunPrintsItsStartupLinesAndEscapeClosesIt) {
    tvtest::ViewerSession session;
    ASSERT_TRUE(session.waitUntilRunning()) << session.process().output() << session.process().errorOutput();

    const std::string geometry = tvtest::xdotool("getwindowgeometry --shell " + session.windowId());
    EXPECT_THAT(geometry, HasSubstr("WIDTH=1200\n"));
    EXPECT_THAT(geometry, HasSubstr("HEIGHT=850\n"));

    EXPECT_EQ(session.quit(), 0);
    const std::string output = session.process().output();
    // The first frame reports any GL error raised during start-up, and the frame that
    // sees Escape still runs its error check: the whole run printed none.
    EXPECT_THAT(output, Not(HasSubstr("Error 0:")));
    EXPECT_THAT(output, Not(HasSubstr("ERROR::SHADER")));
    EXPECT_THAT(linesOf(output),
                ElementsAre(StartsWith("OpenGL Version: 4.6"), "Post-processing framebuffer complete",
                            MatchesRegex("Max draw buffers supported: [0-9]+"), "Draw buffer 0: 36064",
                            "Draw buffer 1: 36065", "Ping-pong[0 framebuffer complete",
                            "Ping-pong[1 framebuffer complete"))
        << output;
    // The UI library keeps its layout next to the shader files when it shuts down.
    EXPECT_TRUE(std::filesystem::exists(session.workingDirectory() + "/imgui.ini"));
}

TEST(ViewerStartup, WithoutA46ContextWindowCreationFails) {
    tvtest::ViewerOptions options;
    // Zink offers 4.6 unasked: the cap makes any Mesa driver refuse it.
    options.mesaGlVersion = "4.5";
    options.extraEnv = {tvtest::withoutLeakCheckAtExit()};
    tvtest::ViewerSession session(options);

    // It has no window to draw a frame into.
    EXPECT_EQ(session.waitForExitWithin(1), 255) << session.describeState();
    EXPECT_EQ(session.process().output(), "Failed to create GLFW window\n");
    // Libraries below the windowing library may write their own lines first (a
    // Wayland probe without a runtime directory, say). Ours is the one GLFW line, and
    // it names the missing context version (GLFW_VERSION_UNAVAILABLE).
    const std::string errors = session.process().errorOutput();
    const std::vector<std::string> lines = linesOf(errors);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("GLFW error", 0) == 0; }),
              1)
        << errors;
    EXPECT_THAT(lines, Contains(MatchesRegex("GLFW error 0x10007: .+"))) << errors;
}

TEST(ViewerStartup, MissingShaderFilesAreReportedAndTheViewerKeepsRunning) {
    tvtest::ViewerOptions options;
    options.copyShaders = false;
    options.executable = TELLUVANE_BARE_EXECUTABLE;
    tvtest::ViewerSession session(options);
    ASSERT_TRUE(session.waitUntilRunning()) << session.process().output() << session.process().errorOutput();
    EXPECT_TRUE(session.process().running());

    EXPECT_EQ(session.quit(), 0);
    const std::vector<std::string> lines = linesOf(session.process().output());
    // One read failure per program, all while the programs are built: after the
    // version line and before the framebuffer reports.
    const long version = indexOfLine(lines, "OpenGL Version: ");
    const long framebuffers = indexOfLine(lines, "Post-processing framebuffer complete");
    ASSERT_GE(version, 0);
    ASSERT_GT(framebuffers, version);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), readFailureLine), 4);
    EXPECT_EQ(std::count(lines.begin() + version, lines.begin() + framebuffers, readFailureLine), 4);
    EXPECT_GE(indexOfLine(lines, "Ping-pong[1 framebuffer complete"), framebuffers);
}

} // namespace
