// The fly camera without a window: start pose, basis per angle, turning and its pitch
// limit, zoom limits, movement, and the hand-built view matrix against glm::lookAt.
#include "FlyCamera.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec4.hpp>

#include <cmath>
#include <ostream>
#include <random>
#include <string>

namespace {

// Where every start-pose camera stands. Several tests compare against this constant with exact
// equality, so an untouched position must come back bit for bit.
const glm::vec3 startPosition(0.0f, 0.0f, 3.0f);
const glm::vec3 yUp(0.0f, 1.0f, 0.0f);

// Yaw -90 makes forward (cos -90, 0, sin -90) = (0, 0, -1), so from z = 3 the camera faces the
// origin. Expected yaws further down are offsets from this -90.
FlyCamera startCamera() {
    return FlyCamera(startPosition, yUp, -90.0f, 0.0f);
}

// The tolerance is absolute and applies to each component, not to the distance. Failures are
// reported from these lines and don't stop the test, so one call can report up to three.
void expectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The w of 1 lets the translation column take part. The resulting w is dropped without a division,
// which is right only for a matrix whose bottom row is 0, 0, 0, 1.
glm::vec3 transformPoint(const glm::mat4& m, glm::vec3 p) {
    return glm::vec3(m * glm::vec4(p, 1.0f));
}

// Unit length, pairwise perpendicular, right-handed (right × up is the negated viewing
// direction), and right perpendicular to the world's up.
::testing::AssertionResult basisIsOrthonormal(const FlyCamera& c, float tolerance = 1e-5f) {
    // Each entry is zero for a perfect basis. In the last, right (1, 0, 0) × up (0, 1, 0) = (0, 0,
    // 1) cancels forward (0, 0, -1), whereas a left-handed basis would give a length of 2.
    const float checks[] = {
        glm::length(c.forward) - 1.0f, glm::length(c.right) - 1.0f,
        glm::length(c.up) - 1.0f,      glm::dot(c.forward, c.right),
        glm::dot(c.forward, c.up),     glm::dot(c.right, c.up),
        glm::dot(c.right, c.worldUp),  glm::length(glm::cross(c.right, c.up) + c.forward)};
    for (float value : checks) {
        // Written as a negated <= so that a NaN fails: every comparison with NaN is false, and a
        // plain > would let it through.
        if (!(std::fabs(value) <= tolerance)) {
            return ::testing::AssertionFailure() << "basis not orthonormal at yaw " << c.yaw << ", pitch "
                                                 << c.pitch << ": off by " << value;
        }
    }
    return ::testing::AssertionSuccess();
}

// Both sides lose the low bits of forward when they form position + forward and take
// position back off, and near the world's up axis that loss is magnified in the right
// vector; the translation column then scales it by the eye's distance from the origin.
::testing::AssertionResult matchesLookAt(const FlyCamera& c) {
    const glm::mat4 expected = glm::lookAt(c.position, c.position + c.forward, c.worldUp);
    const glm::mat4 actual = c.viewMatrix();
    const float reach = 1.0f + glm::length(c.position);
    // The cross product's length is the sine of the angle between forward and worldUp, given that
    // both are unit vectors. At pitch 0 from the start pose the tolerance is 3e-7 * 4 = 1.2e-6; at
    // pitch 89 the sine is 0.01745 and it grows about 57 times. Callers must keep forward off the
    // worldUp axis, where the divisor vanishes.
    const float rotationTolerance = 3e-7f * reach / glm::length(glm::cross(c.forward, c.worldUp));
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            // glm indexes the column first, so column 3 holds the translation and gets the second
            // factor of reach.
            const float tolerance = col == 3 ? rotationTolerance * reach : rotationTolerance;
            if (!(std::fabs(actual[col][row] - expected[col][row]) <= tolerance)) {
                return ::testing::AssertionFailure()
                       << "view[" << col << "][" << row << "] = " << actual[col][row] << ", lookAt gives "
                       << expected[col][row] << " (yaw " << c.yaw << ", pitch " << c.pitch << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// --- Start pose ------------------------------------------------------------------------

TEST(FlyCameraStart, LooksDownMinusZFromThreeUnitsOutAndSeesTheOriginThreeUnitsAhead) {
    const FlyCamera c = startCamera();

    // Later expectations build on these defaults: 0.4 s at 2.5 units per second is 1 unit, an
    // offset of 100 at 0.1 is 10 degrees, and zoom counts down from 45.
    EXPECT_EQ(c.speed, 2.5f);
    EXPECT_EQ(c.sensitivity, 0.1f);
    EXPECT_EQ(c.zoom, 45.0f);
    // Not compared exactly, because -90 degrees has no exact radian value in float: its cosine
    // comes out near -4e-8 instead of 0.
    expectNear(c.forward, glm::vec3(0.0f, 0.0f, -1.0f), 1e-7f);
    expectNear(c.right, glm::vec3(1.0f, 0.0f, 0.0f), 1e-7f);
    expectNear(c.up, glm::vec3(0.0f, 1.0f, 0.0f), 1e-7f);

    const glm::mat4 view = c.viewMatrix();
    expectNear(transformPoint(view, glm::vec3(0.0f)), glm::vec3(0.0f, 0.0f, -3.0f));
    expectNear(transformPoint(view, startPosition), glm::vec3(0.0f));
    // +x in the world is to the right on screen, +y is up.
    expectNear(transformPoint(view, glm::vec3(1.0f, 2.0f, 0.0f)), glm::vec3(1.0f, 2.0f, -3.0f));
    // Exact, since an affine view has these as plain constants; transformPoint relies on them when
    // it drops w.
    EXPECT_EQ(view[0][3], 0.0f);
    EXPECT_EQ(view[1][3], 0.0f);
    EXPECT_EQ(view[2][3], 0.0f);
    EXPECT_EQ(view[3][3], 1.0f);
}

// --- Basis per angle -------------------------------------------------------------------

struct BasisCase {
    // Becomes part of the generated test name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* name;
    float yaw;
    float pitch;
    glm::vec3 forward;
    glm::vec3 right;
    glm::vec3 up;
};

// Found by GoogleTest through argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const BasisCase& c, std::ostream* os) {
    *os << c.name;
}

class FlyCameraBasis : public ::testing::TestWithParam<BasisCase> {};

// No turn or move comes first, so the constructor alone has to leave a complete basis behind.
TEST_P(FlyCameraBasis, FollowsYawAndPitch) {
    const BasisCase& b = GetParam();
    const FlyCamera c(glm::vec3(0.0f), yUp, b.yaw, b.pitch);
    expectNear(c.forward, b.forward);
    expectNear(c.right, b.right);
    expectNear(c.up, b.up);
    EXPECT_TRUE(basisIsOrthonormal(c));
}

// The sine and cosine of 45 degrees, 0.7071. At pitch 45, up is right × forward = (1, 0, 0) × (0,
// h, -h) = (0, h, h).
const float h = std::sqrt(0.5f);
// Yaw grows to the right: from −90 (looking down −z), −80 leans towards +x.
const float cos80 = std::cos(glm::radians(80.0f));
const float sin80 = std::sin(glm::radians(80.0f));

// With y up, right is the normalised forward × up, which turns a level forward (x, 0, z) into (-z,
// 0, x). For yaw -80, (cos80, 0, -sin80) therefore gives (sin80, 0, cos80).
INSTANTIATE_TEST_SUITE_P(
    Angles, FlyCameraBasis,
    ::testing::Values(
        BasisCase{"yawMinus90", -90.0f, 0.0f, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
        BasisCase{"yaw0", 0.0f, 0.0f, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        BasisCase{"yaw90", 90.0f, 0.0f, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        BasisCase{"yaw180", 180.0f, 0.0f, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        BasisCase{"yawMinus80TurnsRight", -80.0f, 0.0f, {cos80, 0, -sin80}, {sin80, 0, cos80}, {0, 1, 0}},
        BasisCase{"pitch45LooksUp", -90.0f, 45.0f, {0, h, -h}, {1, 0, 0}, {0, h, h}},
        BasisCase{"pitchMinus45LooksDown", -90.0f, -45.0f, {0, -h, -h}, {1, 0, 0}, {0, h, -h}}),
    [](const ::testing::TestParamInfo<BasisCase>& info) { return std::string(info.param.name); });

// --- Turning ---------------------------------------------------------------------------

struct TurnCase {
    const char* name;
    float startPitch;
    // Offsets are in the caller's cursor units, not degrees; turn multiplies them by the
    // sensitivity.
    float xOffset;
    float yOffset;
    bool limitPitch;
    float yaw;   // expected
    float pitch; // expected
    bool exact;  // the limit is stored as the literal value, not approximately
};

void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << c.name;
}

class FlyCameraTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(FlyCameraTurn, ScalesOffsetsLimitsPitchAndRebuildsTheBasis) {
    const TurnCase& t = GetParam();
    FlyCamera c(startPosition, yUp, -90.0f, t.startPitch);
    // Sensitivity is left at its default, so the expected angles are the start angles plus a tenth
    // of the offsets.
    c.turn(t.xOffset, t.yOffset, t.limitPitch);

    EXPECT_FLOAT_EQ(c.yaw, t.yaw);
    if (t.exact) {
        EXPECT_EQ(c.pitch, t.pitch);
    } else {
        EXPECT_NEAR(c.pitch, t.pitch, 1e-4f);
    }
    // Forward is worked out from the expected angles, not from the camera's own, so a turn that
    // updated yaw and pitch but left the basis stale would fail. At pitch 120 the cosine is -0.5,
    // so forward tips over the top and points to +z.
    const float yaw = glm::radians(t.yaw);
    const float pitch = glm::radians(t.pitch);
    expectNear(c.forward,
               glm::vec3(std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch)),
               1e-5f);
    EXPECT_TRUE(basisIsOrthonormal(c));
    EXPECT_EQ(c.position, startPosition);
}

// Worked rows: 37 and -12 give -90 + 3.7 = -86.3 and -1.2. An offset of 880 reaches 88 and passes
// unchanged, while 900 reaches 90 and is held at 89. From 88.5, a step of 1 would give 89.5 and is
// held too.
INSTANTIATE_TEST_SUITE_P(
    Offsets, FlyCameraTurn,
    ::testing::Values(TurnCase{"right100", 0.0f, 100.0f, 0.0f, true, -80.0f, 0.0f, false},
                      TurnCase{"left100", 0.0f, -100.0f, 0.0f, true, -100.0f, 0.0f, false},
                      TurnCase{"up100", 0.0f, 0.0f, 100.0f, true, -90.0f, 10.0f, false},
                      TurnCase{"diagonal", 0.0f, 37.0f, -12.0f, true, -86.3f, -1.2f, false},
                      TurnCase{"justBelowTheLimit", 0.0f, 0.0f, 880.0f, true, -90.0f, 88.0f, false},
                      TurnCase{"upPastTheLimit", 0.0f, 0.0f, 900.0f, true, -90.0f, 89.0f, true},
                      TurnCase{"downPastTheLimit", 0.0f, 0.0f, -900.0f, true, -90.0f, -89.0f, true},
                      TurnCase{"smallStepOverTheLimit", 88.5f, 0.0f, 10.0f, true, -90.0f, 89.0f, true},
                      TurnCase{"overTheTopUnlimited", 0.0f, 0.0f, 1200.0f, false, -90.0f, 120.0f, false},
                      TurnCase{"underTheBottomUnlimited", 0.0f, 0.0f, -1200.0f, false, -90.0f, -120.0f,
                               false}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

TEST(FlyCameraTurnYaw, GrowsWithoutWrapping) {
    FlyCamera c = startCamera();
    for (int i = 0; i < 10; ++i) {
        // Each call adds 3600 * 0.1 = 360 degrees, so ten calls end at a yaw of 3510.
        c.turn(3600.0f, 0.0f, true);
    }
    EXPECT_FLOAT_EQ(c.yaw, -90.0f + 3600.0f);
    // Whole turns bring the view back round, within the precision of large angles.
    expectNear(c.forward, glm::vec3(0.0f, 0.0f, -1.0f), 1e-3f);
}

// --- Zoom ------------------------------------------------------------------------------

struct ZoomCase {
    // Positive offsets narrow the view: the offset is subtracted from the zoom.
    float wheelOffset;
    float zoom;
};

class FlyCameraZoom : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(FlyCameraZoom, StaysBetweenOneAndFortyFiveDegrees) {
    FlyCamera c = startCamera();
    c.changeZoom(GetParam().wheelOffset);
    EXPECT_EQ(c.zoom, GetParam().zoom);
}

// From 45, an offset of -1 would give 46 and is held at 45; 100 would give -55 and is held at 1;
// 44 lands on the lower limit itself. These values are exact in float, which allows the equality
// check.
INSTANTIATE_TEST_SUITE_P(FromFortyFive, FlyCameraZoom,
                         ::testing::Values(ZoomCase{1.0f, 44.0f}, ZoomCase{-1.0f, 45.0f},
                                           ZoomCase{100.0f, 1.0f}, ZoomCase{44.0f, 1.0f},
                                           ZoomCase{0.5f, 44.5f}, ZoomCase{-100.0f, 45.0f}));

TEST(FlyCameraZoomSteps, FiftyStepsInReachOneAndOneStepOutLeavesIt) {
    FlyCamera c = startCamera();
    const glm::mat4 view = c.viewMatrix();
    // The limit is reached at step 44 and the last six steps must be lost. If the overshoot were
    // remembered as 45 - 50 = -5, the single step back out would not show as 2.
    for (int i = 0; i < 50; ++i) {
        c.changeZoom(1.0f);
    }
    EXPECT_EQ(c.zoom, 1.0f);
    c.changeZoom(-1.0f);
    EXPECT_EQ(c.zoom, 2.0f);
    // Zoom is the projection's business: the view stays as it was.
    EXPECT_EQ(c.viewMatrix(), view);
}

// --- Movement --------------------------------------------------------------------------

struct MoveCase {
    const char* name;
    CameraMovement direction;
    glm::vec3 displacement; // after 0.4 s at 2.5 units per second, from the start pose
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class FlyCameraMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(FlyCameraMove, FliesAlongTheBasisAndLeavesItAlone) {
    const MoveCase& m = GetParam();
    FlyCamera c = startCamera();
    const FlyCamera before = c;

    // The zero step runs first, while the position is still exactly the start and can be compared
    // without a tolerance.
    c.move(m.direction, 0.0f);
    EXPECT_EQ(c.position, startPosition) << "a zero time step moved the camera";

    c.move(m.direction, 0.4f);
    expectNear(c.position - startPosition, m.displacement);
    // Exact equality, because a move should not recompute the basis or the angles at all.
    EXPECT_EQ(c.forward, before.forward);
    EXPECT_EQ(c.right, before.right);
    EXPECT_EQ(c.up, before.up);
    EXPECT_EQ(c.yaw, before.yaw);
    EXPECT_EQ(c.pitch, before.pitch);
}

// The last two rows cast 4 and -1 to a direction and expect no displacement, so an unknown value
// must be ignored instead of falling into one of the four moves.
INSTANTIATE_TEST_SUITE_P(Directions, FlyCameraMove,
                         ::testing::Values(MoveCase{"forward", CameraMovement::Forward, {0, 0, -1}},
                                           MoveCase{"backward", CameraMovement::Backward, {0, 0, 1}},
                                           MoveCase{"left", CameraMovement::Left, {-1, 0, 0}},
                                           MoveCase{"right", CameraMovement::Right, {1, 0, 0}},
                                           MoveCase{"four", static_cast<CameraMovement>(4), {0, 0, 0}},
                                           MoveCase{"minusOne", static_cast<CameraMovement>(-1), {0, 0, 0}}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FlyCameraMovePitched, ForwardClimbsWhenLookingUpAndBackwardSinks) {
    FlyCamera c(startPosition, yUp, -90.0f, 30.0f);
    // Movement follows the pitched forward vector, not its projection on the ground: sin 30 = 0.5,
    // so 2.5 units of flight climb 1.25. The 5 units back then end at 1.25 - 2.5 = -1.25.
    c.move(CameraMovement::Forward, 1.0f);
    EXPECT_NEAR(c.position.y, 2.5f * 0.5f, 1e-5f);
    EXPECT_NEAR(c.position.z, 3.0f - 2.5f * std::cos(glm::radians(30.0f)), 1e-5f);
    c.move(CameraMovement::Backward, 2.0f);
    EXPECT_NEAR(c.position.y, -2.5f * 0.5f, 1e-5f);
}

TEST(FlyCameraMoveRoundTrip, ForwardThenBackwardReturnsToTheStart) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    std::uniform_real_distribution<float> step(0.0f, 0.5f);
    for (int i = 0; i < 100; ++i) {
        // The compiler chooses the order in which these arguments draw numbers, so one seed can
        // give different cameras on different compilers. The check must therefore hold for any
        // pose, here up to 18 units out on each axis.
        FlyCamera c(glm::vec3(angle(random), angle(random), angle(random)) * 0.1f, yUp, angle(random),
                    angle(random) / 2.0f);
        const glm::vec3 start = c.position;
        // Drawn once and reused, since opposite moves cancel only over equal time steps.
        const float timeStep = step(random);
        c.move(CameraMovement::Forward, timeStep);
        c.move(CameraMovement::Backward, timeStep);
        expectNear(c.position, start, 1e-5f);
        c.move(CameraMovement::Left, timeStep);
        c.move(CameraMovement::Right, timeStep);
        expectNear(c.position, start, 1e-5f);
    }
}

// --- View matrix -----------------------------------------------------------------------

TEST(FlyCameraView, MatchesLookAtAndKeepsAnOrthonormalBasisThroughoutARandomFlight) {
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> cursor(-400.0f, 400.0f);
    std::uniform_real_distribution<float> time(0.0f, 0.3f);
    std::uniform_int_distribution<int> direction(0, 3);
    FlyCamera c = startCamera();
    for (int i = 0; i < 2000; ++i) {
        // Offsets up to 400 turn the camera by up to 40 degrees a step, so the pitch limit is hit
        // often. Turning first makes the move use the freshly rebuilt basis.
        c.turn(cursor(random), cursor(random), true);
        c.move(static_cast<CameraMovement>(direction(random)), time(random));
        // ASSERT ends the flight at the first bad step, because the camera carries its state, and
        // any error, into the next one.
        ASSERT_TRUE(basisIsOrthonormal(c)) << "after step " << i;
        ASSERT_TRUE(matchesLookAt(c)) << "after step " << i;
        ASSERT_LE(std::fabs(c.pitch), 89.0f);
        // The eye is the view-space origin and the viewing direction is −z.
        const glm::mat4 view = c.viewMatrix();
        // The allowance grows with the distance from the origin, as the rotated eye and the
        // translation must cancel and their rounding errors scale with their size.
        ASSERT_LT(glm::length(transformPoint(view, c.position)), 1e-5f * (1.0f + glm::length(c.position)));
        ASSERT_LT(glm::length(transformPoint(view, c.position + c.forward) - glm::vec3(0, 0, -1)),
                  1e-5f * (1.0f + glm::length(c.position)));
    }
}

TEST(FlyCameraView, MatchesLookAtForAnyWorldUp) {
    std::mt19937 random(99);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> yaw(-720.0f, 720.0f);
    std::uniform_real_distribution<float> pitch(-89.0f, 89.0f);
    int tried = 0;
    while (tried < 500) {
        // Normalised because matchesLookAt reads the length of forward × worldUp as a sine.
        const glm::vec3 worldUp = glm::normalize(glm::vec3(unit(random), unit(random), unit(random)));
        const FlyCamera c(glm::vec3(unit(random), unit(random), unit(random)) * 20.0f, worldUp, yaw(random),
                          pitch(random));
        // Looking almost along the world's up leaves no well-defined right vector.
        if (std::fabs(glm::dot(c.forward, worldUp)) > 0.95f) {
            // A dot product of 0.95 is an angle of about 18 degrees, so the sine stays above 0.31
            // and the tolerance in matchesLookAt grows at most about 3.2 times.
            continue;
        }
        // Counted only after the skip, so 500 cameras are really checked however many draws are
        // rejected.
        ++tried;
        ASSERT_TRUE(basisIsOrthonormal(c));
        ASSERT_TRUE(matchesLookAt(c));
    }
}

} // namespace
