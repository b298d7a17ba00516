// Touch gestures as sequences of touches, each case's camera and panel pointer at
// the end: one finger looks, two pinch, a finger that starts on the panel works the
// panel, a third finger does nothing, and the finger left after a pinch looks on
// without a jump.
#include "TouchGestures.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Each case replays a row of touches through its own TouchGestures and FlyCamera. A touch goes to
// start, move or end, turnAndZoom applies the response to the camera at once, and a panel event in
// the response is kept in order of arrival. The camera's zoom is handed to the next start or move,
// so a later touch depends on what earlier ones did to the camera. Only the final camera and the
// list of panel events are compared, not the states between.
enum class Phase { Start, StartOnPanel, Move, End };

// The id ties a finger's touches together, and y grows downwards: a move from y 100 to y 60 looks
// up. An End has a place too, which a finger on the panel passes on: {End, 7, 70, 25} is expected
// as a release at 70, 25.
struct Touch {
    Phase phase;
    long id;
    float x;
    float y;
};

struct Pointer {
    PanelPointer::Kind kind;
    float x;
    float y;
};

// Rows fill these fields by position, and yaw, pitch and zoom are all floats in a row: two swapped
// values still compile and only show as a failing case.
struct GestureCase {
    std::string name;
    // Set on the camera before the first touch. It scales turning as well as pinching: 40 pixels
    // turn 10° at 45 but 5° at 22.5.
    float startZoom;
    std::vector<Touch> touches;
    float yaw;   // degrees turned
    float pitch; // degrees looked up
    // The zoom at the end, not its change. A pinch gives the zoom times the old distance over the
    // new, held between 1 and 45: 40 * 100 / 200 is 20, 30 * 200 / 100 is 60 and ends at 45, 10 *
    // 10 / 1000 is 0.1 and ends at 1.
    float zoom;
    // An empty list is a check as well: the case fails if the panel gets any event.
    std::vector<Pointer> panel;
};

// GoogleTest prints a failing parameter through this operator, so a failure shows the case's name
// instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const GestureCase& c) {
    return out << c.name;
}

// The camera is built with this yaw and the check subtracts it again, so the table can hold plain
// turns: an end at -80 counts as 10.
constexpr float startYaw = -90.0f;
constexpr auto press = PanelPointer::Kind::Press;
constexpr auto drag = PanelPointer::Kind::Move;
constexpr auto release = PanelPointer::Kind::Release;

// At the widest zoom a CSS pixel turns a quarter of a degree: 40 pixels are 10°; at
// 20° of zoom it takes 90.
const GestureCase cases[] = {
    {"OneFingerRightTurnsRight",
     45.0f,
     {{Phase::Start, 1, 100, 100}, {Phase::Move, 1, 140, 100}},
     10.0f,
     0.0f,
     45.0f,
     {}},
    {"OneFingerUpLooksUp",
     45.0f,
     {{Phase::Start, 1, 100, 100}, {Phase::Move, 1, 100, 60}},
     0.0f,
     10.0f,
     45.0f,
     {}},
    {"StepsAddUp",
     45.0f,
     {{Phase::Start, 1, 0, 0}, {Phase::Move, 1, 20, 0}, {Phase::Move, 1, 40, 0}, {Phase::Move, 1, 20, 0}},
     5.0f,
     0.0f,
     45.0f,
     {}},
    {"ZoomedInTurnsLess",
     22.5f,
     {{Phase::Start, 1, 100, 100}, {Phase::Move, 1, 140, 100}},
     5.0f,
     0.0f,
     22.5f,
     {}},
    {"PitchStopsAtItsLimit",
     45.0f,
     {{Phase::Start, 1, 0, 800}, {Phase::Move, 1, 0, 0}},
     0.0f,
     89.0f,
     45.0f,
     {}},
    {"FingersApartNarrowInProportion",
     40.0f,
     {{Phase::Start, 1, 100, 100}, {Phase::Start, 2, 200, 100}, {Phase::Move, 2, 300, 100}},
     0.0f,
     0.0f,
     20.0f,
     {}},
    {"FingersTogetherWidenToTheLimit",
     30.0f,
     {{Phase::Start, 1, 0, 0}, {Phase::Start, 2, 0, 200}, {Phase::Move, 2, 0, 100}},
     0.0f,
     0.0f,
     45.0f,
     {}},
    {"FarApartStopsAtTheNarrowest",
     10.0f,
     {{Phase::Start, 1, 0, 0}, {Phase::Start, 2, 10, 0}, {Phase::Move, 2, 1000, 0}},
     0.0f,
     0.0f,
     1.0f,
     {}},
    // Both fingers moving: the zoom follows their distance, and neither turns the view.
    {"BothFingersMovingOnlyZoom",
     40.0f,
     {{Phase::Start, 1, 100, 0},
      {Phase::Start, 2, 200, 0},
      {Phase::Move, 1, 50, 0},
      {Phase::Move, 2, 250, 0}},
     0.0f,
     0.0f,
     20.0f,
     {}},
    // Fingers on one point measure one pixel apart, not zero.
    {"PinchFromOnePoint",
     45.0f,
     {{Phase::Start, 1, 50, 50}, {Phase::Start, 2, 50, 50}, {Phase::Move, 2, 50, 52}},
     0.0f,
     0.0f,
     22.5f,
     {}},
    {"FirstFingerLeftAfterPinchLooksOnWithoutJump",
     40.0f,
     {{Phase::Start, 1, 0, 0},
      {Phase::Start, 2, 100, 0},
      {Phase::Move, 2, 200, 0},
      {Phase::End, 1, 0, 0},
      {Phase::Move, 2, 290, 0}},
     10.0f,
     0.0f,
     20.0f,
     {}},
    {"SecondFingerLeftAfterPinchLooksOnWithoutJump",
     40.0f,
     {{Phase::Start, 1, 0, 0},
      {Phase::Start, 2, 100, 0},
      {Phase::Move, 2, 200, 0},
      {Phase::End, 2, 200, 0},
      {Phase::Move, 1, 90, 0}},
     10.0f,
     0.0f,
     20.0f,
     {}},
    {"ThirdFingerDoesNothing",
     40.0f,
     {{Phase::Start, 1, 0, 0},
      {Phase::Start, 2, 100, 0},
      {Phase::Start, 3, 500, 500},
      {Phase::Move, 3, 900, 100},
      {Phase::End, 3, 900, 100},
      {Phase::Move, 2, 200, 0}},
     0.0f,
     0.0f,
     20.0f,
     {}},
    // The third finger, still down when one of the pinch lifts, stays out.
    {"ThirdFingerStaysOutAfterPinchEnds",
     45.0f,
     {{Phase::Start, 1, 0, 0},
      {Phase::Start, 2, 100, 0},
      {Phase::Start, 3, 500, 500},
      {Phase::End, 1, 0, 0},
      {Phase::Move, 3, 900, 500},
      {Phase::Move, 2, 140, 0}},
     10.0f,
     0.0f,
     45.0f,
     {}},
    {"NewPinchStartsFromTheZoomAsItStands",
     40.0f,
     {{Phase::Start, 1, 0, 0},
      {Phase::Start, 2, 100, 0},
      {Phase::Move, 2, 200, 0},
      {Phase::End, 2, 200, 0},
      {Phase::Start, 3, 50, 0},
      {Phase::Move, 3, 100, 0}},
     0.0f,
     0.0f,
     10.0f,
     {}},
    {"FingerOnPanelWorksThePanelAlone",
     45.0f,
     {{Phase::StartOnPanel, 7, 10, 20}, {Phase::Move, 7, 60, 20}, {Phase::End, 7, 70, 25}},
     0.0f,
     0.0f,
     45.0f,
     {{press, 10, 20}, {drag, 60, 20}, {release, 70, 25}}},
    {"PictureFingerBesideThePanelFingerLooks",
     45.0f,
     {{Phase::StartOnPanel, 1, 10, 10},
      {Phase::Start, 2, 300, 300},
      {Phase::Move, 2, 340, 300},
      {Phase::Move, 1, 20, 10},
      {Phase::End, 1, 20, 10}},
     10.0f,
     0.0f,
     45.0f,
     {{press, 10, 10}, {drag, 20, 10}, {release, 20, 10}}},
    // A second finger on the panel while one is there, or while one is on the
    // picture, belongs to the picture.
    {"SecondFingerOnPanelWhileOneIsThereLooks",
     45.0f,
     {{Phase::StartOnPanel, 1, 10, 10}, {Phase::StartOnPanel, 2, 20, 20}, {Phase::Move, 2, 60, 20}},
     10.0f,
     0.0f,
     45.0f,
     {{press, 10, 10}}},
    {"FingerOnPanelAfterOneOnPicturePinches",
     40.0f,
     {{Phase::Start, 1, 200, 0}, {Phase::StartOnPanel, 2, 100, 0}, {Phase::Move, 2, 0, 0}},
     0.0f,
     0.0f,
     20.0f,
     {}},
    {"PanelFreeAgainOnceItsFingerLifts",
     45.0f,
     {{Phase::StartOnPanel, 1, 10, 10}, {Phase::End, 1, 10, 10}, {Phase::StartOnPanel, 2, 30, 30}},
     0.0f,
     0.0f,
     45.0f,
     {{press, 10, 10}, {release, 10, 10}, {press, 30, 30}}},
    {"UnknownFingersChangeNothing",
     45.0f,
     {{Phase::Move, 4, 100, 100}, {Phase::End, 4, 100, 100}, {Phase::Start, 1, 0, 0}, {Phase::Move, 1, 0, 0}},
     0.0f,
     0.0f,
     45.0f,
     {}},
};

// Holds no state; the camera, the gestures and the recorded events are locals of the test body, so
// no case can affect another.
class TouchGesturesTest : public ::testing::TestWithParam<GestureCase> {};

TEST_P(TouchGesturesTest, CameraAndPanelEndAsExpected) {
    const GestureCase& c = GetParam();
    FlyCamera camera(glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f), startYaw, 0.0f);
    camera.zoom = c.startZoom;
    TouchGestures gestures;
    std::vector<PanelPointer> panel;
    for (const Touch& t : c.touches) {
        const TouchPoint point{t.id, t.x, t.y};
        TouchResponse response;
        switch (t.phase) {
        case Phase::Start:
        case Phase::StartOnPanel:
            // The flag says only where the finger landed; the gestures decide who gets it. With a
            // finger already on the picture, a start on the panel makes a pinch and no press.
            response = gestures.start(point, t.phase == Phase::StartOnPanel, camera.zoom);
            break;
        case Phase::Move:
            // The zoom must be the camera's present one, not the case's first: after a pinch from
            // 40 to 20, a move of 90 pixels turns 90 * 0.25 * 20 / 45 = 10°.
            response = gestures.move(point, camera.zoom);
            break;
        case Phase::End:
            response = gestures.end(point);
            break;
        }
        // Has to come before the next touch, which reads camera.zoom. In the new-pinch case the
        // first pinch leaves 20, and the second, from 50 to 100 pixels apart, halves that to 10.
        turnAndZoom(camera, response);
        if (response.panel) {
            panel.push_back(*response.panel);
        }
    }
    EXPECT_NEAR(camera.yaw - startYaw, c.yaw, 1e-4f);
    EXPECT_NEAR(camera.pitch, c.pitch, 1e-4f);
    EXPECT_NEAR(camera.zoom, c.zoom, 1e-4f);
    // Stops the test on a different count, since the loop below indexes c.panel with the size of
    // the recorded list.
    ASSERT_EQ(panel.size(), c.panel.size());
    for (std::size_t i = 0; i < panel.size(); ++i) {
        EXPECT_EQ(panel[i].kind, c.panel[i].kind) << "panel event " << i;
        // Compared exactly, unlike the angles: the panel must get the finger's coordinates
        // unchanged, with no arithmetic that could round them.
        EXPECT_EQ(panel[i].x, c.panel[i].x) << "panel event " << i;
        EXPECT_EQ(panel[i].y, c.panel[i].y) << "panel event " << i;
    }
}

// The case's name ends the test's name, so names must be unique and made of letters, digits or
// underscores, or GoogleTest refuses them.
INSTANTIATE_TEST_SUITE_P(Sequences, TouchGesturesTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<GestureCase>& info) { return info.param.name; });

} // namespace
