// The cursor and wheel handlers called directly, as the window system would call them.
// They never look at their window argument, so no window is needed.
#include "Input.h"
#include "InputGlobals.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

class InputHandlers : public ::testing::Test {
protected:
    void SetUp() override { tvtest::resetInputGlobals(); }
    void TearDown() override { tvtest::resetInputGlobals(); }
};

// Runs before any fixture has touched the globals (CTest runs each case in its own
// process, and the fixture restores the start values when the binary runs whole).
TEST(InputStartValues, CameraStandsThreeUnitsOutWithTheCursorCapturedAndTheToggleHeld) {
    EXPECT_EQ(camera.position, glm::vec3(0.0f, 0.0f, 3.0f));
    EXPECT_EQ(camera.worldUp, glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(camera.yaw, -90.0f);
    EXPECT_EQ(camera.pitch, 0.0f);
    EXPECT_EQ(camera.zoom, 45.0f);
    EXPECT_EQ(deltaTime, 0.0f);
    EXPECT_EQ(lastFrame, 0.0f);
    EXPECT_TRUE(firstMouse);
    EXPECT_EQ(lastX, 600.0f);
    EXPECT_EQ(lastY, 425.0f);
    EXPECT_TRUE(cursorCaptured);
    EXPECT_TRUE(toggleKeyHeld);
}

TEST_F(InputHandlers, FirstCursorEventOnlyRecordsWhereTheCursorIs) {
    const glm::vec3 forward = camera.forward;
    onCursorMove(nullptr, 321.5, 77.25);

    EXPECT_EQ(camera.yaw, -90.0f);
    EXPECT_EQ(camera.pitch, 0.0f);
    EXPECT_EQ(camera.forward, forward);
    EXPECT_FALSE(firstMouse);
    EXPECT_EQ(lastX, 321.5f);
    EXPECT_EQ(lastY, 77.25f);
}

struct CursorCase {
    const char* name;
    std::vector<std::pair<double, double>> positions; // the first one only sets the origin
    float yaw;
    float pitch;
    bool exact; // a pitch limit, stored as the literal value
};

void PrintTo(const CursorCase& c, std::ostream* os) {
    *os << c.name;
}

class CursorMotion : public InputHandlers, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorMotion, TurnsTheCameraByATenthOfADegreePerUnit) {
    const CursorCase& c = GetParam();
    for (const auto& [x, y] : c.positions) {
        onCursorMove(nullptr, x, y);
    }
    EXPECT_NEAR(camera.yaw, c.yaw, 1e-4f);
    if (c.exact) {
        EXPECT_EQ(camera.pitch, c.pitch);
    } else {
        EXPECT_NEAR(camera.pitch, c.pitch, 1e-4f);
    }
    EXPECT_EQ(lastX, static_cast<float>(c.positions.back().first));
    EXPECT_EQ(lastY, static_cast<float>(c.positions.back().second));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CursorMotion,
    ::testing::Values(
        CursorCase{"right100", {{600, 425}, {700, 425}}, -80.0f, 0.0f, false},
        CursorCase{"left100", {{600, 425}, {500, 425}}, -100.0f, 0.0f, false},
        // Screen y grows downward: moving up looks up.
        CursorCase{"up100", {{600, 425}, {600, 325}}, -90.0f, 10.0f, false},
        CursorCase{"down100", {{600, 425}, {600, 525}}, -90.0f, -10.0f, false},
        CursorCase{"diagonal", {{10, 20}, {47, 8}}, -86.3f, 1.2f, false},
        // Each offset is measured from the previous event, not from the first.
        CursorCase{
            "rightInThreeSteps", {{600, 425}, {640, 425}, {670, 425}, {700, 425}}, -80.0f, 0.0f, false},
        CursorCase{"rightThenBack", {{600, 425}, {900, 425}, {600, 425}}, -90.0f, 0.0f, false},
        CursorCase{"farUp", {{600, 425}, {600, -1575}}, -90.0f, 89.0f, true},
        CursorCase{"farDown", {{600, 425}, {600, 2425}}, -90.0f, -89.0f, true},
        // A captured cursor reports unbounded virtual positions.
        CursorCase{"virtualPositions", {{-250000, 90000}, {-249900, 89900}}, -80.0f, 10.0f, false}),
    [](const ::testing::TestParamInfo<CursorCase>& info) { return std::string(info.param.name); });

TEST_F(InputHandlers, FreeCursorNeitherTurnsNorRecordsItsPosition) {
    onCursorMove(nullptr, 600.0, 425.0);
    cursorCaptured = false;
    onCursorMove(nullptr, 1100.0, 25.0);
    onCursorMove(nullptr, 5.0, 800.0);

    EXPECT_EQ(camera.yaw, -90.0f);
    EXPECT_EQ(camera.pitch, 0.0f);
    EXPECT_EQ(lastX, 600.0f);
    EXPECT_EQ(lastY, 425.0f);
    EXPECT_FALSE(firstMouse);
}

TEST_F(InputHandlers, FreeCursorLeavesTheFirstEventStillToCome) {
    cursorCaptured = false;
    onCursorMove(nullptr, 1100.0, 25.0);
    EXPECT_TRUE(firstMouse);
    EXPECT_EQ(lastX, 600.0f);
    EXPECT_EQ(lastY, 425.0f);
}

struct WheelCase {
    const char* name;
    std::vector<std::pair<double, double>> offsets; // (horizontal, vertical)
    float zoom;
};

void PrintTo(const WheelCase& c, std::ostream* os) {
    *os << c.name;
}

class Wheel : public InputHandlers, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(Wheel, ChangesZoomWithinOneToFortyFiveDegrees) {
    const glm::mat4 view = camera.viewMatrix();
    for (const auto& [x, y] : GetParam().offsets) {
        onScroll(nullptr, x, y);
    }
    EXPECT_EQ(camera.zoom, GetParam().zoom);
    EXPECT_EQ(camera.viewMatrix(), view);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Wheel,
    ::testing::Values(WheelCase{"oneUp", {{0, 1}}, 44.0f}, WheelCase{"oneDown", {{0, -1}}, 45.0f},
                      WheelCase{"fiftyUp", std::vector<std::pair<double, double>>(50, {0, 1}), 1.0f},
                      WheelCase{"hundredAtOnce", {{0, 100}}, 1.0f},
                      WheelCase{"upUpDown", {{0, 1}, {0, 1}, {0, -1}}, 44.0f},
                      WheelCase{"halfStep", {{0, 0.5}}, 44.5f},
                      WheelCase{"horizontalOnly", {{5, 0}, {-3, 0}}, 45.0f},
                      WheelCase{"horizontalIgnored", {{-3, 1}}, 44.0f}),
    [](const ::testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.name); });

} // namespace
