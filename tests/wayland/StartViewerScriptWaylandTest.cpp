// scripts/start-viewer.sh on a Wayland session with no X server at all, the way a
// GNOME or KDE session without Xwayland has it: the viewer must show up on that
// desktop, never under a private Xvfb, and a Mesa that offers no 4.6 must be found
// through EGL, since there is no GLX to ask.
#include "Process.h"
#include "WaylandSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string script = std::string(TELLUVANE_SOURCE_DIR) + "/scripts/start-viewer.sh";

// sway's view of its windows, as JSON.
std::string windowTree(const tvtest::TestCompositor& compositor) {
    int status = 0;
    const std::string tree =
        tvtest::runShell("swaymsg -s '" + compositor.swaySocket + "' -r -t get_tree 2>&1", &status);
    if (status != 0) {
        throw std::runtime_error("swaymsg get_tree failed: " + tree);
    }
    return tree;
}

TEST(StartViewerScriptOnWayland, TheViewerShowsOnTheSessionAndAMesaWithout46IsToldApart) {
    struct Case {
        const char* glVersionOverride;
        bool restarts;
    };
    const Case cases[] = {{"4.6", false}, {"4.5", true}};
    const tvtest::TestCompositor compositor = tvtest::suiteCompositor();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("MESA_GL_VERSION_OVERRIDE=") + c.glVersionOverride);
        tvtest::ChildProcess::Options options;
        options.setEnv = {{"XDG_RUNTIME_DIR", compositor.runtimeDir},
                          {"WAYLAND_DISPLAY", compositor.waylandDisplay},
                          {"MESA_GL_VERSION_OVERRIDE", c.glVersionOverride},
                          {"MESA_GLSL_VERSION_OVERRIDE", "460"}};
        options.unsetEnv = {"DISPLAY"};
        tvtest::ChildProcess run({"/bin/bash", script, TELLUVANE_EXECUTABLE}, options);

        // The window is up once sway lists it; waiting goes on while the script or
        // the viewer prints.
        auto outputBytes = run.outputBytes();
        auto progressAt = std::chrono::steady_clock::now();
        bool shown = false;
        while (!shown && run.running() &&
               std::chrono::steady_clock::now() - progressAt < tvtest::stallTimeout) {
            const std::string tree = windowTree(compositor);
            shown = tree.find("\"name\": \"Telluvane\"") != std::string::npos &&
                    tree.find("\"shell\": \"xdg_shell\"") != std::string::npos;
            if (run.outputBytes() != outputBytes) {
                outputBytes = run.outputBytes();
                progressAt = std::chrono::steady_clock::now();
            }
            std::this_thread::sleep_for(200ms);
        }
        ASSERT_TRUE(shown) << "no Telluvane window on the compositor\n" << run.output() << run.errorOutput();

        // Closed as the desktop closes it (the title bar's button), not by a key.
        int status = 0;
        const std::string closed = tvtest::runShell(
            "swaymsg -s '" + compositor.swaySocket + "' '[title=\"^Telluvane$\"] kill' 2>&1", &status);
        ASSERT_EQ(status, 0) << closed;
        const std::optional<int> exit = run.waitForExitWhileProgressing(tvtest::stallTimeout);
        ASSERT_TRUE(exit.has_value()) << "the viewer did not close with its window";
        EXPECT_EQ(*exit, 0) << run.output() << run.errorOutput();

        const std::string output = run.output();
        EXPECT_THAT(output, HasSubstr("OpenGL Version: 4.6"));
        EXPECT_THAT(output, Not(HasSubstr("Screenshot:")));
        EXPECT_THAT(output, Not(HasSubstr("Requirements")));
        const std::string restart =
            "Mesa offers no OpenGL 4.6 core profile on this display; starting again with "
            "MESA_GL_VERSION_OVERRIDE=4.6 MESA_GLSL_VERSION_OVERRIDE=460.\n";
        if (c.restarts) {
            EXPECT_THAT(output, HasSubstr("Failed to create GLFW window\n" + restart));
        } else {
            EXPECT_THAT(output, Not(HasSubstr(restart)));
        }
    }
}

// Logged in over SSH beside a Wayland desktop of one's own: no session variables,
// but the runtime directory holds the desktop's default socket, wayland-0, which a
// GLFW with Wayland takes when WAYLAND_DISPLAY is unset. The run must stay on its
// private Xvfb and save its screenshot there; nothing may show on the desktop.
TEST(StartViewerScriptOnWayland, WithNoSessionTheViewerKeepsOffADesktopBesideIt) {
    const tvtest::TestCompositor compositor = tvtest::suiteCompositor();
    const tvtest::TempDirectory runtime("runtime");
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
    std::filesystem::create_symlink(compositor.runtimeDir + "/" + compositor.waylandDisplay,
                                    runtime.path() + "/wayland-0");
    const tvtest::TempDirectory output("start-viewer");
    tvtest::ChildProcess::Options options;
    options.setEnv = {{"XDG_RUNTIME_DIR", runtime.path()}};
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    tvtest::ChildProcess run({"/bin/bash", script, TELLUVANE_EXECUTABLE, output.path()}, options);

    bool onDesktop = false;
    const std::optional<int> exit = run.waitForExitWhileProgressing(2 * tvtest::stallTimeout, [&] {
        onDesktop = onDesktop || windowTree(compositor).find("\"name\": \"Telluvane\"") != std::string::npos;
        std::error_code missing;
        const auto console = std::filesystem::file_size(output.path() + "/telluvane-console.txt", missing);
        return static_cast<long long>(run.outputBytes() + (missing ? 0 : console));
    });
    ASSERT_TRUE(exit.has_value()) << "the script did not end\n" << run.output() << run.errorOutput();
    EXPECT_EQ(*exit, 0) << run.output() << run.errorOutput();
    EXPECT_FALSE(onDesktop) << "the viewer's window showed on the desktop";
    EXPECT_THAT(run.output(), HasSubstr("Screenshot: " + output.path() + "/telluvane-screenshot.png\n"));
}

} // namespace
