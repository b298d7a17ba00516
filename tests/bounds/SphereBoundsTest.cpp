// The sun's screen rectangle: the closed form against the projections of many
// points of the sphere, the cases where it is empty or the whole framebuffer, and
// the growth of a rectangle within the framebuffer.
#include "SphereBounds.h"
#include "ScenePass.h"

#include "FlyCamera.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

void PrintTo(const PixelRect& r, std::ostream* out) {
    *out << "{x " << r.x << ", y " << r.y << ", " << r.width << " x " << r.height << "}";
}

namespace {

enum class Kind { Tight, Empty, Whole };

struct ViewCase {
    const char* name;
    glm::vec3 eye;
    float yaw;
    float pitch;
    float zoom;
    int width;
    int height;
    Kind kind;
};

void PrintTo(const ViewCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr float sunRadius = 1.0f;

glm::mat4 projectionOf(const ViewCase& c) {
    return glm::perspective(glm::radians(c.zoom), static_cast<float>(c.width) / static_cast<float>(c.height),
                            nearPlane, farPlane);
}

glm::mat4 viewOf(const ViewCase& c) {
    return FlyCamera(c.eye, glm::vec3(0.0f, 1.0f, 0.0f), c.yaw, c.pitch).viewMatrix();
}

// The pixel rectangle of the window positions of many points spread over the
// sphere, in double precision: inside the true bounds, and within a hair of them.
PixelRect sampledRect(const ViewCase& c) {
    const glm::dmat4 toClip = glm::dmat4(projectionOf(c)) * glm::dmat4(viewOf(c));
    double minX = std::numeric_limits<double>::max(), maxX = -minX, minY = minX, maxY = -minX;
    constexpr int steps = 720;
    for (int i = 0; i <= steps / 2; ++i) {
        const double polar = glm::pi<double>() * i / (steps / 2);
        for (int j = 0; j < steps; ++j) {
            const double azimuth = glm::two_pi<double>() * j / steps;
            const glm::dvec3 p = static_cast<double>(sunRadius) *
                                 glm::dvec3(std::sin(polar) * std::cos(azimuth), std::cos(polar),
                                            std::sin(polar) * std::sin(azimuth));
            const glm::dvec4 clip = toClip * glm::dvec4(p, 1.0);
            const double x = (clip.x / clip.w + 1.0) * 0.5 * c.width;
            const double y = (clip.y / clip.w + 1.0) * 0.5 * c.height;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    auto clampTo = [](double v, int size) { return std::clamp(v, 0.0, static_cast<double>(size)); };
    const int x0 = static_cast<int>(std::floor(clampTo(minX, c.width)));
    const int x1 = static_cast<int>(std::ceil(clampTo(maxX, c.width)));
    const int y0 = static_cast<int>(std::floor(clampTo(minY, c.height)));
    const int y1 = static_cast<int>(std::ceil(clampTo(maxY, c.height)));
    return {x0, y0, x1 - x0, y1 - y0};
}

// Yaw -90 looks down -z at the sun from the eye on +z. The horizontal half-angle
// of a 45-degree view at 1200 x 850 is 30.3 degrees; from 3 units away the sun's
// outline lies 19.5 degrees off its centre.
const ViewCase viewCases[] = {
    {"start", {0.0f, 0.0f, 3.0f}, -90.0f, 0.0f, 45.0f, 1200, 850, Kind::Tight},
    {"flown back", {0.0f, 0.0f, 7.0f}, -90.0f, 0.0f, 45.0f, 1200, 850, Kind::Tight},
    {"partly off the left edge", {0.0f, 0.0f, 3.0f}, -60.0f, 0.0f, 45.0f, 1200, 850, Kind::Tight},
    {"partly off the right edge", {0.0f, 0.0f, 3.0f}, -120.0f, 0.0f, 45.0f, 1200, 850, Kind::Tight},
    {"partly off the top edge", {0.0f, 0.0f, 3.0f}, -90.0f, -22.0f, 45.0f, 1200, 850, Kind::Tight},
    {"partly off the bottom edge", {0.0f, 0.0f, 3.0f}, -90.0f, 22.0f, 45.0f, 1200, 850, Kind::Tight},
    // Far off the axis of view the outline is an ellipse, stretched towards the corner.
    {"near a corner, flown back", {0.0f, 0.0f, 8.0f}, -65.0f, -16.0f, 45.0f, 1200, 850, Kind::Tight},
    {"zoom 1 degree, at the limb", {0.0f, 0.0f, 3.0f}, -70.5f, 0.0f, 1.0f, 1200, 850, Kind::Tight},
    {"zoom 1 degree, filling the view", {0.0f, 0.0f, 3.0f}, -90.0f, 0.0f, 1.0f, 1200, 850, Kind::Tight},
    {"zoom 45 degrees at 1600 x 1000", {0.0f, 0.0f, 3.0f}, -90.0f, 0.0f, 45.0f, 1600, 1000, Kind::Tight},
    {"1 x 1 framebuffer", {0.0f, 0.0f, 3.0f}, -90.0f, 0.0f, 45.0f, 1, 1, Kind::Tight},
    {"just beyond the near plane", {0.0f, 0.0f, 1.2f}, -80.0f, 5.0f, 45.0f, 1200, 850, Kind::Tight},
    {"off to the side", {0.0f, 0.0f, 3.0f}, -30.0f, 0.0f, 45.0f, 1200, 850, Kind::Empty},
    {"above the view", {0.0f, 0.0f, 3.0f}, -90.0f, -45.0f, 45.0f, 1200, 850, Kind::Empty},
    {"behind the camera", {0.0f, 0.0f, 3.0f}, 90.0f, 0.0f, 45.0f, 1200, 850, Kind::Empty},
    {"beyond the far plane", {0.0f, 0.0f, 101.5f}, -90.0f, 0.0f, 45.0f, 1200, 850, Kind::Empty},
    {"eye inside the sun", {0.0f, 0.0f, 0.5f}, -90.0f, 0.0f, 45.0f, 1200, 850, Kind::Whole},
    {"eye inside, looking away", {0.3f, 0.2f, 0.1f}, 90.0f, 30.0f, 10.0f, 1200, 850, Kind::Whole},
    {"crossing the near plane", {0.0f, 0.0f, 1.05f}, -90.0f, 0.0f, 45.0f, 1200, 850, Kind::Whole},
    {"crossing the near plane off to the side",
     {0.0f, 0.0f, 3.0f},
     0.0f,
     0.0f,
     45.0f,
     1200,
     850,
     Kind::Whole},
};

class SunRectangle : public ::testing::TestWithParam<ViewCase> {};

TEST_P(SunRectangle, BoundsEveryPixelTheSphereCanCoverAndLittleMore) {
    const ViewCase& c = GetParam();
    const PixelRect rect =
        sphereScreenRect(glm::vec3(0.0f), sunRadius, viewOf(c), projectionOf(c), c.width, c.height);
    switch (c.kind) {
    case Kind::Empty:
        EXPECT_TRUE(rect.empty()) << ::testing::PrintToString(rect);
        EXPECT_EQ(rect, PixelRect{});
        break;
    case Kind::Whole:
        EXPECT_EQ(rect, wholeFramebuffer(c.width, c.height));
        break;
    case Kind::Tight: {
        const PixelRect sampled = sampledRect(c);
        ASSERT_FALSE(sampled.empty()) << "the case does not show the sun";
        // Conservative: it holds the pixel of every sampled point.
        EXPECT_LE(rect.x, sampled.x);
        EXPECT_LE(rect.y, sampled.y);
        EXPECT_GE(rect.x + rect.width, sampled.x + sampled.width);
        EXPECT_GE(rect.y + rect.height, sampled.y + sampled.height);
        // Tight: one pixel more at most on any side.
        EXPECT_GE(rect.x, sampled.x - 1);
        EXPECT_GE(rect.y, sampled.y - 1);
        EXPECT_LE(rect.x + rect.width, sampled.x + sampled.width + 1);
        EXPECT_LE(rect.y + rect.height, sampled.y + sampled.height + 1);
        // Always within the framebuffer.
        EXPECT_GE(rect.x, 0);
        EXPECT_GE(rect.y, 0);
        EXPECT_LE(rect.x + rect.width, c.width);
        EXPECT_LE(rect.y + rect.height, c.height);
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Views, SunRectangle, ::testing::ValuesIn(viewCases),
                         [](const ::testing::TestParamInfo<ViewCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// Only a sphere wholly beyond the near plane hides its far side: from inside it, or
// through the hole the near plane cuts, the far side is what the eye sees.
TEST(SphereBeyondNearPlane, OnlyThenIsItsFarSideHidden) {
    const struct {
        const char* name;
        glm::vec3 eye;
        float yaw;
        bool beyond;
    } cases[] = {
        {"start", {0.0f, 0.0f, 3.0f}, -90.0f, true},
        {"just beyond the near plane", {0.0f, 0.0f, 1.15f}, -90.0f, true},
        {"touching the near plane", {0.0f, 0.0f, 1.05f}, -90.0f, false},
        {"eye inside", {0.0f, 0.0f, 0.5f}, -90.0f, false},
        {"eye at the centre", {0.0f, 0.0f, 0.0f}, -90.0f, false},
        {"behind the camera", {0.0f, 0.0f, 3.0f}, 90.0f, false},
        {"off to the side, beyond the near plane", {0.0f, 0.0f, 3.0f}, -30.0f, true},
    };
    const glm::mat4 projection = glm::perspective(glm::radians(45.0f), 1200.0f / 850.0f, nearPlane, farPlane);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::mat4 view = FlyCamera(c.eye, glm::vec3(0.0f, 1.0f, 0.0f), c.yaw, 0.0f).viewMatrix();
        EXPECT_EQ(sphereWhollyBeyondNearPlane(glm::vec3(0.0f), sunRadius, view, projection), c.beyond);
    }
}

// The start view worked by hand: from 3 units the outline is 19.47 degrees off the
// centre, tan 0.35355 against tan 22.5 = 0.41421 at the top and bottom, so the disc
// spans 0.85355 of the half-height (362.8 px) and as many pixels across.
TEST(SunRectangleByHand, StartViewIsASquareOf726PixelsAboutTheCentre) {
    const ViewCase& start = viewCases[0];
    const PixelRect rect =
        sphereScreenRect(glm::vec3(0.0f), sunRadius, viewOf(start), projectionOf(start), 1200, 850);
    EXPECT_EQ(rect, (PixelRect{237, 62, 726, 726}));
}

// A sphere elsewhere than the origin, of another radius, in a projection with
// other near and far planes: the bounds follow the centre, the radius and the
// planes read from the matrix.
TEST(SunRectangleByHand, FollowsCentreRadiusAndTheProjectionsPlanes) {
    const glm::mat4 view =
        glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 projection = glm::perspective(glm::radians(90.0f), 1.0f, 2.0f, 10.0f);
    // tan 45 = 1: a sphere of radius 0.6 at 3 units subtends asin 0.2, tan 0.20412.
    EXPECT_EQ(sphereScreenRect(glm::vec3(0.0f, 0.0f, -3.0f), 0.6f, view, projection, 1000, 1000),
              (PixelRect{397, 397, 206, 206}));
    EXPECT_EQ(sphereScreenRect(glm::vec3(0.0f, 0.0f, -2.4f), 0.6f, view, projection, 1000, 1000),
              wholeFramebuffer(1000, 1000))
        << "reaches the near plane at 2";
    EXPECT_EQ(sphereScreenRect(glm::vec3(0.0f, 0.0f, -1.3f), 0.6f, view, projection, 1000, 1000), PixelRect{})
        << "wholly nearer than the near plane";
    EXPECT_EQ(sphereScreenRect(glm::vec3(0.0f, 0.0f, -10.7f), 0.6f, view, projection, 1000, 1000),
              PixelRect{})
        << "wholly beyond the far plane at 10";
    EXPECT_EQ(sphereScreenRect(glm::vec3(0.0f, 0.0f, -3.0f), 0.6f, view, projection, 0, 0), PixelRect{})
        << "no framebuffer";
}

TEST(Enclosing, HoldsBothRectanglesAndIgnoresAnEmptyOne) {
    struct Case {
        const char* name;
        PixelRect a, b, expected;
    };
    const Case cases[] = {
        {"apart", {10, 20, 30, 40}, {100, 5, 10, 10}, {10, 5, 100, 55}},
        {"one inside the other", {0, 0, 1200, 850}, {100, 5, 10, 10}, {0, 0, 1200, 850}},
        {"first empty", {}, {100, 5, 10, 10}, {100, 5, 10, 10}},
        {"second empty, with a position", {10, 20, 30, 40}, {500, 500, 0, 7}, {10, 20, 30, 40}},
        {"both empty", {3, 4, 0, 0}, {500, 500, 0, 7}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(enclosing(c.a, c.b), c.expected);
        EXPECT_EQ(enclosing(c.b, c.a), c.expected);
    }
}

TEST(GrownWithin, GrowsEachAxisByItsOwnReachAndStopsAtTheFramebuffer) {
    struct Case {
        const char* name;
        PixelRect rect;
        int dx, dy;
        PixelRect expected;
    };
    const Case cases[] = {
        {"inside", {100, 200, 50, 40}, 4, 2, {96, 198, 58, 44}},
        {"no growth", {100, 200, 50, 40}, 0, 0, {100, 200, 50, 40}},
        {"at the left and bottom", {1, 0, 50, 40}, 4, 2, {0, 0, 55, 42}},
        {"at the right and top", {1150, 800, 50, 50}, 4, 2, {1146, 798, 54, 52}},
        {"the whole framebuffer", {0, 0, 1200, 850}, 26, 24, {0, 0, 1200, 850}},
        {"empty stays empty", {}, 26, 24, {}},
        {"empty with a position stays empty", {500, 400, 0, 10}, 26, 24, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grownWithin(c.rect, c.dx, c.dy, 1200, 850), c.expected);
    }
}

} // namespace
