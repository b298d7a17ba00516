// Fixed-function sphere drawing, rendered in a compatibility context under the test X
// server and read back.
#include "SphereMesh.h"
#include "TestDisplay.h"

#include <GL/gl.h>

#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int imageSize = 64;
constexpr float sphereRadius = 0.75f; // of the half-width of the view
// The view spans -1 to 1 over 64 pixels, so one unit is 32 pixels and the disc's radius is 0.75 *
// 64 / 2 = 24.
constexpr float pixelRadius = sphereRadius * imageSize / 2.0f;

struct Rgba {
    int r, g, b, a;
};

// Each test gets a window and context of its own, so lighting, textures or matrices changed by one
// test cannot reach the next.
class FixedFunctionDraw : public ::testing::Test {
protected:
    GLFWwindow* window = nullptr;

    void SetUp() override {
        window = tvtest::createHiddenContext(2, 1, GlProfile::compatibility, imageSize, imageSize);
        // A failure here ends SetUp and skips the test body, but TearDown still runs, which is why
        // it checks window for null.
        ASSERT_NE(window, nullptr) << "no compatibility context on display '" << tvtest::useTestDisplay()
                                   << "'";

        glViewport(0, 0, imageSize, imageSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -2, 2); // looking down -Z
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST); // the far half of the sphere is drawn too
        glDepthFunc(GL_LESS);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
    }

    void TearDown() override {
        if (window) {
            glfwDestroyWindow(window);
        }
        glfwTerminate();
    }

    // Needed between two drawings in one test. The depth buffer has to go too: under GL_LESS a
    // second drawing at the same depth would be rejected.
    static void clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

    // Rows bottom to top.
    static std::vector<std::uint8_t> readImage() {
        glFinish();
        std::vector<std::uint8_t> pixels(imageSize * imageSize * 4);
        // Alignment 1 stores the rows without padding, which the offset computed in at() relies
        // on.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, imageSize, imageSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Pixel (1, 2) starts at byte 4 * (2 * 64 + 1) = 516. Both coordinates must lie in 0 to 63;
    // they are not checked.
    static Rgba at(const std::vector<std::uint8_t>& image, int x, int y) {
        const std::uint8_t* p = &image[4 * (y * imageSize + x)];
        return {p[0], p[1], p[2], p[3]};
    }

    // Distance of a pixel centre from the centre of the image, in pixels.
    static float distanceFromCentre(int x, int y) {
        // Adding a half moves from the pixel's corner to its centre. The image centre lies between
        // pixels, so even pixel (32, 32) is about 0.71 away from it.
        return std::hypot(x + 0.5f - imageSize / 2.0f, y + 0.5f - imageSize / 2.0f);
    }

    static int countPixels(const std::vector<std::uint8_t>& image, const std::function<bool(Rgba)>& match) {
        int count = 0;
        for (int y = 0; y < imageSize; ++y) {
            for (int x = 0; x < imageSize; ++x) {
                count += match(at(image, x, y)) ? 1 : 0;
            }
        }
        return count;
    }
};

bool isBlack(Rgba c) {
    return c.r == 0 && c.g == 0 && c.b == 0;
}

bool isWhite(Rgba c) {
    return c.r == 255 && c.g == 255 && c.b == 255;
}

// One step of tolerance per channel absorbs the rounding of colours to 8 bits. Alpha is ignored,
// as in the two predicates above.
bool near(Rgba c, int r, int g, int b) {
    return std::abs(c.r - r) <= 1 && std::abs(c.g - g) <= 1 && std::abs(c.b - b) <= 1;
}

struct DrawCase {
    bool smooth;
    int upAxis;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// DrawCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const DrawCase& c, std::ostream* os) {
    *os << (c.smooth ? "smooth" : "flat") << "_up" << c.upAxis;
}

enum class Shading { Smooth, Flat };

void PrintTo(Shading shading, std::ostream* os) {
    *os << (shading == Shading::Smooth ? "smooth" : "flat");
}

// TestWithParam derives from Test itself and would give this class a second Test base;
// WithParamInterface adds the parameter alone.
class DrawCoverage : public FixedFunctionDraw, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawCoverage, FillsTheSphereOutlineAndNothingElse) {
    const SphereMesh mesh(sphereRadius, 72, 36, GetParam().smooth, GetParam().upAxis);
    mesh.draw();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<std::uint8_t> image = readImage();

    for (int y = 0; y < imageSize; ++y) {
        for (int x = 0; x < imageSize; ++x) {
            const float d = distanceFromCentre(x, y);
            // Pixels within 1 of the outline are not judged, as their coverage depends on
            // rasterisation. The polygonal shape itself costs little: steps of 5 degrees pull an
            // edge in by 24 * (1 - cos 2.5°), about 0.02 pixels.
            if (d < pixelRadius - 1.0f) {
                ASSERT_TRUE(isWhite(at(image, x, y))) << x << "," << y;
            } else if (d > pixelRadius + 1.0f) {
                ASSERT_TRUE(isBlack(at(image, x, y))) << x << "," << y;
            }
        }
    }
    // A client array left enabled would be read by the next draw call of unrelated code, through a
    // pointer that may no longer be valid.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}

INSTANTIATE_TEST_SUITE_P(mesh, DrawCoverage,
                         ::testing::Values(DrawCase{true, 3}, DrawCase{false, 3}, DrawCase{true, 1},
                                           DrawCase{false, 2}));

class Draw : public FixedFunctionDraw, public ::testing::WithParamInterface<Shading> {
protected:
    bool smooth() const { return GetParam() == Shading::Smooth; }
};

INSTANTIATE_TEST_SUITE_P(mesh, Draw, ::testing::Values(Shading::Smooth, Shading::Flat));

// A light from the viewer makes the middle of the disc bright and its rim dark, as long as
// the normals reach the pipeline; turned inside out the sphere faces away and stays dark.
TEST_P(Draw, FeedsNormalsToTheLighting) {
    // With w = 0 the light is directional. Its position is transformed by the modelview matrix
    // current at the glLightfv call, here still the identity from SetUp.
    const std::array<float, 4> towardsViewer{0, 0, 1, 0};
    const std::array<float, 4> white{1, 1, 1, 1};
    const std::array<float, 4> none{0, 0, 0, 1};
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // With the ambient terms of the scene, the light and the material all zero, brightness is the
    // diffuse term alone: the cosine between normal and view axis.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none.data());
    glLightfv(GL_LIGHT0, GL_POSITION, towardsViewer.data());
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white.data());
    glLightfv(GL_LIGHT0, GL_AMBIENT, none.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, none.data());

    SphereMesh mesh(sphereRadius, 72, 36, smooth(), 3);
    const int centre = imageSize / 2;
    // 24 * 0.95 is cut to 22, so this is pixel 54, whose centre lies 22.5 pixels out. In smooth
    // mode the cosine there is about 0.35, giving a red value near 89, under the limit of 120.
    const int rim = centre + static_cast<int>(pixelRadius * 0.95f);

    mesh.draw();
    std::vector<std::uint8_t> image = readImage();
    EXPECT_GT(at(image, centre, centre).r, 240);
    EXPECT_LT(at(image, rim, centre).r, 120);

    clear();
    // Inward normals make the diffuse dot product negative on the visible side, and GL clamps that
    // to zero.
    mesh.flipNormals();
    mesh.draw();
    image = readImage();
    EXPECT_LT(at(image, centre, centre).r, 10);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// With the poles on Y the visible half runs from s = 0.5 on the left to s = 1 on the right,
// so a texture of four columns shows its third column left and its fourth right.
TEST_P(Draw, FeedsTextureCoordinates) {
    // The texels are red, green, blue and yellow. Each covers a quarter of s, so blue spans 0.5 to
    // 0.75 and yellow 0.75 to 1.
    const std::array<std::uint8_t, 16> columns{255, 0, 0,   255, 0,   255, 0, 255,
                                               0,   0, 255, 255, 255, 255, 0, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minification filter needs mipmaps. Only level 0 is uploaded, so without this the
    // texture would be incomplete and have no effect.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, columns.data());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);

    const SphereMesh mesh(sphereRadius, 72, 36, smooth(), 2);
    mesh.draw();
    const std::vector<std::uint8_t> image = readImage();
    const int centre = imageSize / 2;
    // Twelve pixels to either side the samples fall at s of about 0.67 and 0.84, well inside the
    // blue and yellow columns.
    const int offset = static_cast<int>(pixelRadius / 2);
    EXPECT_TRUE(near(at(image, centre - offset, centre), 0, 0, 255));
    EXPECT_TRUE(near(at(image, centre + offset, centre), 255, 255, 0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &texture);
}

struct WireframeCase {
    const char* name;
    bool lightingBefore;
    bool texturingBefore;
};

void PrintTo(const WireframeCase& c, std::ostream* os) {
    *os << c.name;
}

class Wireframe : public FixedFunctionDraw, public ::testing::WithParamInterface<WireframeCase> {};

TEST_P(Wireframe, DrawsUnlitLinesAndSwitchesLightingAndTexturingBackOn) {
    const WireframeCase& c = GetParam();
    c.lightingBefore ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
    c.texturingBefore ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
    const std::array<float, 4> orange{1.0f, 0.5f, 0.0f, 1.0f};

    // Coarse enough to leave gaps between the lines.
    const SphereMesh mesh(sphereRadius, 8, 4, true, 3);
    mesh.drawWireframe(orange.data());
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Lighting and texturing must end up on whatever they were before: the call enables them
    // rather than restoring the earlier state, so both_off expects them on too.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    std::array<float, 4> colour{};
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    EXPECT_EQ(colour, orange);
    std::array<float, 4> diffuse{};
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse.data());
    EXPECT_EQ(diffuse, orange);

    const std::vector<std::uint8_t> image = readImage();
    // Half intensity is 127.5 in 8 bits and may be stored as 127 or 128, so both are accepted.
    const int lines = countPixels(image, [](Rgba p) { return near(p, 255, 128, 0) || near(p, 255, 127, 0); });
    const int other = countPixels(
        image, [](Rgba p) { return !isBlack(p) && !near(p, 255, 128, 0) && !near(p, 255, 127, 0); });
    EXPECT_GT(lines, 100);
    EXPECT_EQ(other, 0);
    const int centre = imageSize / 2;
    const int offset = static_cast<int>(pixelRadius / 2);
    // This pixel lies 13.3 pixels out and about 20 degrees round. Eight sectors put the meridians
    // 45 degrees apart, and the first ring is at 24 * sin 45°, about 17.
    EXPECT_TRUE(isBlack(at(image, centre + offset, centre + offset / 3))); // between two meridians
    for (int y = 0; y < imageSize; ++y) {
        for (int x = 0; x < imageSize; ++x) {
            if (distanceFromCentre(x, y) > pixelRadius + 1.0f) {
                ASSERT_TRUE(isBlack(at(image, x, y))) << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(mesh, Wireframe,
                         ::testing::Values(WireframeCase{"both_off", false, false},
                                           WireframeCase{"lighting_only", true, false},
                                           WireframeCase{"both_on", true, true}));

// Viewed down its axis a sphere's far half projects onto the same lines as its near half,
// so with the surface in the depth buffer every line pixel should still show.
TEST_P(Draw, WithWireframeKeepsTheLinesInFrontOfTheirSurface) {
    const std::array<float, 4> red{1, 0, 0, 1};
    const SphereMesh mesh(sphereRadius, 12, 6, smooth(), 3);
    const auto isRed = [](Rgba p) { return p.r == 255 && p.g == 0 && p.b == 0; };

    mesh.drawWireframe(red.data());
    const int allLines = countPixels(readImage(), isRed);

    clear();
    // drawWireframe leaves lighting and texturing on and red as the current colour; all three are
    // reset so that the surface comes out white.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    mesh.drawWithWireframe(red.data());
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<std::uint8_t> image = readImage();

    // Up to a tenth of the line pixels may be lost to the surface. Multiplying before dividing
    // keeps the integer rounding below one pixel.
    EXPECT_GE(countPixels(image, isRed), allLines * 9 / 10);
    EXPECT_GT(countPixels(image, isWhite), 0);
    // The three colours exclude each other, so counts that add up to all 4096 pixels rule out a
    // blended or shaded one.
    EXPECT_EQ(countPixels(image, isRed) + countPixels(image, isWhite) + countPixels(image, isBlack),
              imageSize * imageSize);

    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    float factor = 0.0f, units = 0.0f;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    // Only the enable flag is switched off again; factor and units stay at 1. Positive values push
    // the filled surface away from the viewer, so lines at the same depth pass GL_LESS.
    EXPECT_EQ(factor, 1.0f);
    EXPECT_EQ(units, 1.0f);
}

} // namespace
