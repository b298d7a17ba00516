// The per-frame keyboard poll with real key presses: a visible test window gets the
// keyboard focus and xdotool presses keys through XTEST, which GLFW cannot tell from
// a keyboard. Each "frame" here is an event poll followed by handleFrameInput, as in
// the viewer's loop, and the window hands its key events to onKey, as the viewer's does.
#include "Input.h"
#include "InputGlobals.h"
#include "Process.h"
#include "TestDisplay.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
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

struct KeyEvent {
    int key;
    int action;
};
std::vector<KeyEvent> keyEvents;

// onKey, with a note of each event, so that a case can wait until a tap has arrived.
void recordKey(GLFWwindow* window, int key, int scancode, int action, int mods) {
    onKey(window, key, scancode, action, mods);
    keyEvents.push_back({key, action});
}

class FrameInput : public ::testing::Test {
protected:
    GLFWwindow* window = nullptr;

    void SetUp() override {
        window = tvtest::createHiddenContext(4, 6, GlProfile::core, 320, 240);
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
        keyEvents.clear();
        glfwSetKeyCallback(window, recordKey);
    }

    void TearDown() override {
        // A failed case may leave a key down, which would leak into the next one.
        for (const Key& key : allKeys) {
            xdotool(std::string("keyup ") + key.xName);
        }
        // ... or a key noted for a frame it never reached.
        if (window != nullptr) {
            runFrame();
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

    // The X server sends a client every event it made before a request ahead of that
    // request's reply, and xdotool has returned once the server has made its events
    // (closing its display syncs). So a round trip or two, each followed by a poll,
    // hand GLFW all that xdotool caused: a count of them bounds the wait, which a
    // loaded machine only makes slower.
    template <typename Condition> bool pumpUntil(Condition condition) {
        constexpr int roundTrips = 10;
        for (int trip = 0; trip < roundTrips; ++trip) {
            glfwPollEvents();
            if (condition()) {
                return true;
            }
            // XGetInputFocus, a request with a reply.
            glfwGetWindowAttrib(window, GLFW_FOCUSED);
        }
        glfwPollEvents();
        return condition();
    }

    // Returns once GLFW itself reports the new key state, so that the next frame sees it.
    void setKey(const Key& key, bool down) {
        xdotool(std::string(down ? "keydown " : "keyup ") + key.xName);
        const int wanted = down ? GLFW_PRESS : GLFW_RELEASE;
        ASSERT_TRUE(pumpUntil([&] { return glfwGetKey(window, key.glfwCode) == wanted; }))
            << key.xName << (down ? " never went down" : " never came up");
    }

    // Down and up back to back, as `xdotool key` sends them; returns once GLFW has
    // handed both to the window, with no frame in between.
    void tap(const Key& key) {
        const std::size_t before = keyEvents.size();
        xdotool(std::string("key ") + key.xName);
        auto seen = [&](int action) {
            for (std::size_t i = before; i < keyEvents.size(); ++i) {
                if (keyEvents[i].key == key.glfwCode && keyEvents[i].action == action) {
                    return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(pumpUntil([&] { return seen(GLFW_RELEASE); }))
            << "a tap of " << key.xName << " never came";
        ASSERT_TRUE(seen(GLFW_PRESS)) << "a tap of " << key.xName << " came up without going down";
        ASSERT_EQ(glfwGetKey(window, key.glfwCode), GLFW_RELEASE);
    }

    void runFrame() {
        glfwPollEvents();
        handleFrameInput(window);
    }

    int cursorMode() const { return glfwGetInputMode(window, GLFW_CURSOR); }
    static bool uiTakesMouse() { return (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouse) == 0; }

    // What Tab did since the frame before: nothing (it stays up or down), went down,
    // came up, was tapped (down and up), or came up and went down again.
    enum class Tab { up, down, tapped, pressedAgain };

    // One frame per step, after what Tab did; after each, the capture state, the
    // cursor mode and the UI's mouse input must agree with the expected state.
    struct Step {
        Tab tab;
        bool captured;
    };

    void runToggleSteps(const std::vector<Step>& steps) {
        static const char* const tabNames[] = {"Tab up", "Tab down", "Tab tapped", "Tab pressed again"};
        bool tabDown = false;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Tab tabDid = steps[i].tab;
            SCOPED_TRACE("frame " + std::to_string(i + 1) + ", " + tabNames[static_cast<int>(tabDid)]);
            if (tabDid == Tab::tapped) {
                ASSERT_FALSE(tabDown) << "a tap needs Tab up";
                ASSERT_NO_FATAL_FAILURE(tap(tab));
            } else if (tabDid == Tab::pressedAgain) {
                ASSERT_TRUE(tabDown) << "pressing again needs Tab down";
                ASSERT_NO_FATAL_FAILURE(setKey(tab, false));
                ASSERT_NO_FATAL_FAILURE(setKey(tab, true));
            } else if ((tabDid == Tab::down) != tabDown) {
                tabDown = tabDid == Tab::down;
                ASSERT_NO_FATAL_FAILURE(setKey(tab, tabDown));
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
    runToggleSteps({{Tab::up, true},
                    {Tab::down, false},
                    {Tab::down, false},
                    {Tab::down, false},
                    {Tab::up, false},
                    {Tab::up, false},
                    {Tab::up, false},
                    {Tab::down, true},
                    {Tab::down, true},
                    {Tab::up, true},
                    {Tab::down, false}});
}

// At a low frame rate a quick tap, and the moment between two presses, fall between
// two frames, where Tab's state alone never shows them.
TEST_F(FrameInput, TabTappedBetweenTwoFramesTogglesOnceAtTheNextFrame) {
    runToggleSteps({{Tab::up, true},
                    {Tab::tapped, false},
                    {Tab::up, false},
                    {Tab::tapped, true},
                    {Tab::up, true},
                    {Tab::tapped, false},
                    {Tab::tapped, true},
                    {Tab::tapped, false}});
}

TEST_F(FrameInput, TabPressedAgainBetweenTwoFramesTogglesAgain) {
    runToggleSteps({{Tab::up, true},
                    {Tab::down, false},
                    {Tab::pressedAgain, true},
                    {Tab::down, true},
                    {Tab::pressedAgain, false},
                    {Tab::up, false}});
}

TEST_F(FrameInput, TabHeldFromTheFirstFrameTogglesOnlyAfterARelease) {
    runToggleSteps(
        {{Tab::down, true}, {Tab::down, true}, {Tab::down, true}, {Tab::up, true}, {Tab::down, false}});
}

TEST_F(FrameInput, RecapturedCursorStartsAfreshInsteadOfJumping) {
    runFrame();
    onCursorMove(window, 600.0, 425.0);
    onCursorMove(window, 650.0, 425.0);
    ASSERT_FLOAT_EQ(camera.yaw, -85.0f);

    ASSERT_NO_FATAL_FAILURE(runToggleSteps({{Tab::down, false}, {Tab::up, false}}));
    // Free: the cursor wanders off over the panel; none of it is recorded.
    onCursorMove(window, 80.0, 90.0);
    onCursorMove(window, 1150.0, 20.0);
    ASSERT_NO_FATAL_FAILURE(runToggleSteps({{Tab::down, true}, {Tab::up, true}}));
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
    ASSERT_NO_FATAL_FAILURE(runToggleSteps({{Tab::down, false}, {Tab::up, false}}));
    EXPECT_FALSE(glfwWindowShouldClose(window));
    ASSERT_NO_FATAL_FAILURE(setKey(escape, true));
    runFrame();
    EXPECT_TRUE(glfwWindowShouldClose(window));
}

TEST_F(FrameInput, EscapeTappedBetweenTwoFramesClosesTheWindowAtTheNextFrame) {
    runFrame();
    ASSERT_NO_FATAL_FAILURE(tap(escape));
    EXPECT_FALSE(glfwWindowShouldClose(window)) << "closed before a frame polled the keys";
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

TEST_F(FrameInput, AMovementKeyTappedBetweenTwoFramesFliesOneFrameAtTheNext) {
    const std::vector<MoveCase> cases = {
        {"W", {keyW}, {0, 0, -1}},
        {"S", {keyS}, {0, 0, 1}},
        {"A", {keyA}, {-1, 0, 0}},
        {"D", {keyD}, {1, 0, 0}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        tvtest::resetInputGlobals();
        deltaTime = 0.4f;
        const glm::vec3 start = camera.position;
        ASSERT_NO_FATAL_FAILURE(tap(c.keys.front()));
        runFrame();
        const glm::vec3 once = camera.position - start;
        EXPECT_NEAR(once.x, c.displacement.x, 1e-5f);
        EXPECT_NEAR(once.y, c.displacement.y, 1e-5f);
        EXPECT_NEAR(once.z, c.displacement.z, 1e-5f);
        runFrame();
        EXPECT_EQ(camera.position - start, once) << "a tap flew for more than one frame";
    }
}

} // namespace
