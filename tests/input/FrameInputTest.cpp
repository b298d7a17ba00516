// The per-frame keyboard poll with real key presses: a visible test window gets the
// keyboard focus and xdotool presses keys through XTEST, which GLFW cannot tell from
// a keyboard. Each "frame" here is an event poll followed by handleFrameInput, as in
// the viewer's loop.
#include "Input.h"
#include "InputGlobals.h"
#include "Process.h"
#include "TestDisplay.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Key {
    const char* xName;
    int glfwCode;
};

const Key tab{"Tab", GLFW_KEY_TAB};
const Key escape{"Escape", GLFW_KEY_ESCAPE};
const Key keyW{"w", GLFW_KEY_W};
const Key keyS{"s", GLFW_KEY_S};
const Key keyA{"a", GLFW_KEY_A};
const Key keyD{"d", GLFW_KEY_D};
const Key allKeys[] = {tab, escape, keyW, keyS, keyA, keyD};

class FrameInput : public ::testing::Test {
protected:
    GLFWwindow* window = nullptr;

    void SetUp() override {
        window = tvtest::createHiddenContext(4, 6, true, 320, 240);
        ASSERT_NE(window, nullptr) << "no GL window on display '" << tvtest::useTestDisplay() << "'";
        glfwShowWindow(window);
        // Without a window manager the keyboard follows the pointer; focusing as well
        // makes sure the keys land here. No --sync: from the second case on the pointer
        // already sits there, and xdotool would wait some 15 seconds for it to move.
        // The focus is what the keys need, and that is waited for.
        int x = 0;
        int y = 0;
        glfwGetWindowPos(window, &x, &y);
        xdotool("mousemove " + std::to_string(x + 160) + " " + std::to_string(y + 120));
        glfwFocusWindow(window);
        ASSERT_TRUE(pumpUntil([this] { return glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_TRUE; }))
            << "the test window never got the keyboard focus";
        ImGui::CreateContext();
        tvtest::resetInputGlobals();
    }

    void TearDown() override {
        // A failed case may leave a key down, which would leak into the next one.
        for (const Key& key : allKeys) {
            xdotool(std::string("keyup ") + key.xName);
        }
        if (ImGui::GetCurrentContext() != nullptr) {
            ImGui::DestroyContext();
        }
        if (window != nullptr) {
            glfwDestroyWindow(window);
        }
        glfwTerminate();
        tvtest::resetInputGlobals();
    }

    static void xdotool(const std::string& arguments) { tvtest::xdotool(arguments); }

    template <typename Condition> static bool pumpUntil(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            glfwPollEvents();
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Returns once GLFW itself reports the new key state, so that the next frame sees it.
    void setKey(const Key& key, bool down) {
        xdotool(std::string(down ? "keydown " : "keyup ") + key.xName);
        const int wanted = down ? GLFW_PRESS : GLFW_RELEASE;
        ASSERT_TRUE(pumpUntil([&] { return glfwGetKey(window, key.glfwCode) == wanted; }))
            << key.xName << (down ? " never went down" : " never came up");
    }

    void runFrame() {
        glfwPollEvents();
        handleFrameInput(window);
    }

    int cursorMode() const { return glfwGetInputMode(window, GLFW_CURSOR); }
    static bool uiTakesMouse() { return (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouse) == 0; }

    // One frame per step, with Tab down or up; after each, the capture state, the
    // cursor mode and the UI's mouse input must agree with the expected state.
    struct Step {
        bool tabDown;
        bool captured;
    };

    void runToggleSteps(const std::vector<Step>& steps) {
        bool tabDown = false;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i + 1) + (steps[i].tabDown ? ", Tab down" : ", Tab up"));
            if (steps[i].tabDown != tabDown) {
                ASSERT_NO_FATAL_FAILURE(setKey(tab, steps[i].tabDown));
                tabDown = steps[i].tabDown;
            }
            runFrame();
            EXPECT_EQ(cursorCaptured, steps[i].captured);
            EXPECT_EQ(cursorMode(), steps[i].captured ? GLFW_CURSOR_DISABLED : GLFW_CURSOR_NORMAL);
            EXPECT_EQ(uiTakesMouse(), !steps[i].captured);
        }
    }
};

TEST_F(FrameInput, FirstFrameCapturesTheCursorAndTakesTheMouseFromTheUi) {
    EXPECT_EQ(cursorMode(), GLFW_CURSOR_NORMAL);
    runFrame();
    EXPECT_TRUE(cursorCaptured);
    EXPECT_EQ(cursorMode(), GLFW_CURSOR_DISABLED);
    EXPECT_FALSE(uiTakesMouse());
}

TEST_F(FrameInput, TabToggleFiresOncePerPressAndTheCursorStaysFreeUntilTheNextPress) {
    runToggleSteps({{false, true},
                    {true, false},
                    {true, false},
                    {true, false},
                    {false, false},
                    {false, false},
                    {false, false},
                    {true, true},
                    {true, true},
                    {false, true},
                    {true, false}});
}

TEST_F(FrameInput, TabHeldFromTheFirstFrameTogglesOnlyAfterARelease) {
    runToggleSteps({{true, true}, {true, true}, {true, true}, {false, true}, {true, false}});
}

TEST_F(FrameInput, RecapturedCursorStartsAfreshInsteadOfJumping) {
    runFrame();
    onCursorMove(window, 600.0, 425.0);
    onCursorMove(window, 650.0, 425.0);
    ASSERT_FLOAT_EQ(camera.yaw, -85.0f);

    ASSERT_NO_FATAL_FAILURE(runToggleSteps({{true, false}, {false, false}}));
    // Free: the cursor wanders off over the panel; none of it is recorded.
    onCursorMove(window, 80.0, 90.0);
    onCursorMove(window, 1150.0, 20.0);
    ASSERT_NO_FATAL_FAILURE(runToggleSteps({{true, true}, {false, true}}));
    EXPECT_TRUE(firstMouse);

    // Resuming far from where capture was dropped must not turn the camera.
    onCursorMove(window, 1150.0, 20.0);
    EXPECT_FLOAT_EQ(camera.yaw, -85.0f);
    EXPECT_FLOAT_EQ(camera.pitch, 0.0f);
    onCursorMove(window, 1250.0, 20.0);
    EXPECT_FLOAT_EQ(camera.yaw, -75.0f);
    EXPECT_FLOAT_EQ(camera.pitch, 0.0f);
}

TEST_F(FrameInput, ResizeDoesNotTurnTheCamera) {
    runFrame();
    onCursorMove(window, 600.0, 425.0);
    onCursorMove(window, 650.0, 425.0);
    ASSERT_FLOAT_EQ(camera.yaw, -85.0f);

    // Shrinking the window pulls the captured cursor to its new middle.
    onFramebufferResize(window, 1000, 700);
    onCursorMove(window, 500.0, 350.0);
    EXPECT_FLOAT_EQ(camera.yaw, -85.0f);
    EXPECT_FLOAT_EQ(camera.pitch, 0.0f);
    onCursorMove(window, 500.0, 300.0);
    EXPECT_FLOAT_EQ(camera.pitch, 5.0f) << "motion after the resize turns the camera again";
}

TEST_F(FrameInput, EscapeAsksTheWindowToCloseWhetherOrNotTheCursorIsCaptured) {
    runFrame();
    EXPECT_FALSE(glfwWindowShouldClose(window));
    ASSERT_NO_FATAL_FAILURE(runToggleSteps({{true, false}, {false, false}}));
    EXPECT_FALSE(glfwWindowShouldClose(window));
    ASSERT_NO_FATAL_FAILURE(setKey(escape, true));
    runFrame();
    EXPECT_TRUE(glfwWindowShouldClose(window));
}

struct MoveCase {
    const char* name;
    std::vector<Key> keys;
    glm::vec3 displacement; // per frame of 0.4 s from the start pose
};

TEST_F(FrameInput, MovementKeysFlyByTheFrameTimeForAsLongAsTheyAreHeld) {
    const std::vector<MoveCase> cases = {
        {"W", {keyW}, {0, 0, -1}},
        {"S", {keyS}, {0, 0, 1}},
        {"A", {keyA}, {-1, 0, 0}},
        {"D", {keyD}, {1, 0, 0}},
        {"W and S", {keyW, keyS}, {0, 0, 0}},
        {"W and D", {keyW, keyD}, {1, 0, -1}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        tvtest::resetInputGlobals();
        deltaTime = 0.4f;
        for (const Key& key : c.keys) {
            ASSERT_NO_FATAL_FAILURE(setKey(key, true));
        }
        const glm::vec3 start = camera.position;
        runFrame();
        const glm::vec3 once = camera.position - start;
        EXPECT_NEAR(once.x, c.displacement.x, 1e-5f);
        EXPECT_NEAR(once.y, c.displacement.y, 1e-5f);
        EXPECT_NEAR(once.z, c.displacement.z, 1e-5f);
        runFrame();
        const glm::vec3 twice = camera.position - start;
        EXPECT_NEAR(twice.x, 2.0f * c.displacement.x, 1e-5f);
        EXPECT_NEAR(twice.z, 2.0f * c.displacement.z, 1e-5f);
        for (const Key& key : c.keys) {
            ASSERT_NO_FATAL_FAILURE(setKey(key, false));
        }
        runFrame();
        EXPECT_EQ(camera.position - start, twice) << "moved after the keys came up";
    }
}

} // namespace
