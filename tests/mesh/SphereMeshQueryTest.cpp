// Sphere report text and turning the mesh inside out.
#include "CapturedCout.h"
#include "MeshArrays.h"
#include "SphereMesh.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using meshtest::MeshSnapshot;
using meshtest::normalOf;
using meshtest::positionOf;

namespace {

// One row of the report table: the five values handed to the SphereMesh constructor, in its
// argument order, and the complete text that printReport must then write. The name serves only to
// label the row in test output.
struct ReportCase {
    const char* name;
    float radius;
    int sectors;
    int stacks;
    bool smooth;
    int upAxis;
    const char* expected;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the same namespace
// as ReportCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class Report : public ::testing::TestWithParam<ReportCase> {};

// The whole text is compared in one go, so label order, the padding that lines up the colons and
// the final newline all count. A change to any label or number format in printReport needs every
// expected string updated.
TEST_P(Report, PrintsElevenAlignedLines) {
    const ReportCase& c = GetParam();
    const SphereMesh mesh(c.radius, c.sectors, c.stacks, c.smooth, c.upAxis);
    // Declared after the mesh, so the capture covers the printReport call and not the mesh's
    // construction.
    const tvtest::CapturedCout capture;
    mesh.printReport();
    EXPECT_EQ(capture.text(), c.expected);
}

// The expected counts follow from sectors and stacks. Triangles are 2 * sectors * (stacks - 1),
// since each pole stack has one triangle per sector: 2 * 72 * 35 = 5040, and three indices each
// make 15120. Smooth vertices are (sectors + 1) * (stacks + 1) = 73 * 37 = 2701. Flat shading
// shares none between faces: 72 * 34 quads of 4 plus 144 pole triangles of 3 give 10224. The radii
// 1e-5 and 1e6 pin the stream's switch to exponent notation. Cases are numbered by position, so
// inserting one renumbers those after it.
INSTANTIATE_TEST_SUITE_P(mesh, Report,
                         ::testing::Values(ReportCase{"app_smooth", 1.0f, 72, 36, true, 3,
                                                      "===== Sphere =====\n"
                                                      "        Radius: 1\n"
                                                      "  Sector Count: 72\n"
                                                      "   Stack Count: 36\n"
                                                      "Smooth Shading: true\n"
                                                      "       Up Axis: Z\n"
                                                      "Triangle Count: 5040\n"
                                                      "   Index Count: 15120\n"
                                                      "  Vertex Count: 2701\n"
                                                      "  Normal Count: 2701\n"
                                                      "TexCoord Count: 2701\n"},
                                           ReportCase{"app_flat", 1.0f, 72, 36, false, 3,
                                                      "===== Sphere =====\n"
                                                      "        Radius: 1\n"
                                                      "  Sector Count: 72\n"
                                                      "   Stack Count: 36\n"
                                                      "Smooth Shading: false\n"
                                                      "       Up Axis: Z\n"
                                                      "Triangle Count: 5040\n"
                                                      "   Index Count: 15120\n"
                                                      "  Vertex Count: 10224\n"
                                                      "  Normal Count: 10224\n"
                                                      "TexCoord Count: 10224\n"},
                                           ReportCase{"x_up_fractional_radius", 2.5f, 4, 3, true, 1,
                                                      "===== Sphere =====\n"
                                                      "        Radius: 2.5\n"
                                                      "  Sector Count: 4\n"
                                                      "   Stack Count: 3\n"
                                                      "Smooth Shading: true\n"
                                                      "       Up Axis: X\n"
                                                      "Triangle Count: 16\n"
                                                      "   Index Count: 48\n"
                                                      "  Vertex Count: 20\n"
                                                      "  Normal Count: 20\n"
                                                      "TexCoord Count: 20\n"},
                                           ReportCase{"y_up_tiny_radius", 1e-5f, 3, 2, false, 2,
                                                      "===== Sphere =====\n"
                                                      "        Radius: 1e-05\n"
                                                      "  Sector Count: 3\n"
                                                      "   Stack Count: 2\n"
                                                      "Smooth Shading: false\n"
                                                      "       Up Axis: Y\n"
                                                      "Triangle Count: 6\n"
                                                      "   Index Count: 18\n"
                                                      "  Vertex Count: 18\n"
                                                      "  Normal Count: 18\n"
                                                      "TexCoord Count: 18\n"},
                                           // Corrected parameters are what is reported.
                                           ReportCase{"corrected_huge_radius", 1e6f, 1, -3, true, 7,
                                                      "===== Sphere =====\n"
                                                      "        Radius: 1e+06\n"
                                                      "  Sector Count: 2\n"
                                                      "   Stack Count: 2\n"
                                                      "Smooth Shading: true\n"
                                                      "       Up Axis: Z\n"
                                                      "Triangle Count: 4\n"
                                                      "   Index Count: 12\n"
                                                      "  Vertex Count: 9\n"
                                                      "  Normal Count: 9\n"
                                                      "TexCoord Count: 9\n"}));

// --- Turning inside out ------------------------------------------------------------------

enum class Shading { Smooth, Flat };

// Needed because a scoped enum has no stream output of its own; failures then name the shading
// rather than a number.
void PrintTo(Shading shading, std::ostream* os) {
    *os << (shading == Shading::Smooth ? "smooth" : "flat");
}

class FlipNormals : public ::testing::TestWithParam<Shading> {
protected:
    // GetParam() may be used in this initialiser because GoogleTest sets the parameter before it
    // constructs the fixture. Each test gets a new mesh, so a flip in one cannot reach another.
    SphereMesh mesh{1.0f, 72, 36, GetParam() == Shading::Smooth, 3};
};

TEST_P(FlipNormals, NegatesNormalsAndReversesWindingOnly) {
    // Must be taken before the flip, which changes the mesh in place.
    const MeshSnapshot before(mesh);
    mesh.flipNormals();

    EXPECT_EQ(mesh.positions, before.positions);
    EXPECT_EQ(mesh.texCoords, before.texCoords);
    EXPECT_EQ(mesh.wireframeIndices, before.wireframeIndices);
    // The sizes are asserted, not merely expected, because the loop below indexes both arrays and
    // a mismatch could read past the end of one.
    ASSERT_EQ(mesh.normals.size(), before.normals.size());
    for (std::size_t i = 0; i < mesh.normals.size(); ++i) {
        ASSERT_EQ(mesh.normals[i], -before.normals[i]) << i;
    }
    ASSERT_EQ(mesh.interleaved.size(), before.interleaved.size());
    // The interleaved array holds eight floats per vertex, position in the first three and normal
    // in the next three. For vertex 2 the normal is at 19 to 21 and must equal normals 6 to 8, so
    // a flip that updated only the separate array would fail here.
    for (std::size_t k = 0; k < mesh.vertexCount(); ++k) {
        for (std::size_t c = 0; c < 3; ++c) {
            ASSERT_EQ(mesh.interleaved[8 * k + c], mesh.positions[3 * k + c]) << k;
            ASSERT_EQ(mesh.interleaved[8 * k + 3 + c], mesh.normals[3 * k + c]) << k;
        }
    }
    ASSERT_EQ(mesh.triangleIndices.size(), before.triangleIndices.size());
    for (std::size_t i = 0; i < mesh.triangleIndices.size(); i += 3) {
        // Swapping the outer two indices reverses the winding while the middle one stays: (a, b,
        // c) becomes (c, b, a).
        ASSERT_EQ(mesh.triangleIndices[i], before.triangleIndices[i + 2]) << i;
        ASSERT_EQ(mesh.triangleIndices[i + 1], before.triangleIndices[i + 1]) << i;
        ASSERT_EQ(mesh.triangleIndices[i + 2], before.triangleIndices[i]) << i;
    }
    EXPECT_EQ(mesh.vertexCount(), before.positions.size() / 3);
    EXPECT_EQ(mesh.indexCount(), before.triangleIndices.size());

    // Now the normals point at the centre.
    for (std::size_t k = 0; k < mesh.vertexCount(); ++k) {
        // The sphere is centred on the origin, so a position is also the outward direction. At
        // radius 1 an outward unit normal gives a dot product near 1, an inward one near -1.
        ASSERT_LT(glm::dot(normalOf(mesh, k), positionOf(mesh, k)), 0.0f) << k;
    }
}

// Negation and the index swap each undo themselves exactly, with no rounding, so equality is
// required rather than closeness.
TEST_P(FlipNormals, TwiceGivesTheArraysBackBitForBit) {
    const MeshSnapshot before(mesh);
    mesh.flipNormals();
    mesh.flipNormals();
    EXPECT_EQ(MeshSnapshot(mesh), before);
}

INSTANTIATE_TEST_SUITE_P(mesh, FlipNormals, ::testing::Values(Shading::Smooth, Shading::Flat));

TEST(meshFlip, FirstTriangleOfTheApplicationMeshReadsBackwards) {
    SphereMesh mesh(1.0f, 72, 36, true, 3);
    // Pins the starting order, so the check after the flip rests on known indices. A row has 73
    // vertices, so 1 lies in the pole row while 73 and 74 open the next. The extra parentheses
    // keep the macro from splitting the braced list at its commas.
    ASSERT_EQ(std::vector<std::uint32_t>(mesh.triangleIndices.begin(), mesh.triangleIndices.begin() + 3),
              (std::vector<std::uint32_t>{1, 73, 74}));
    mesh.flipNormals();
    EXPECT_EQ(std::vector<std::uint32_t>(mesh.triangleIndices.begin(), mesh.triangleIndices.begin() + 3),
              (std::vector<std::uint32_t>{74, 73, 1}));
}

// Rotating to another up axis keeps the mesh inside out; regenerating turns it back.
TEST(meshFlip, SurvivesAnUpAxisChangeButNotARegeneration) {
    SphereMesh mesh(1.0f, 12, 6, true, 3);
    mesh.flipNormals();
    mesh.setUpAxis(2);
    // Vertex 0 exists at any stack count, so the same index can be checked before and after the
    // rebuild.
    EXPECT_LT(glm::dot(normalOf(mesh, 0), positionOf(mesh, 0)), 0.0f);
    // The mesh was built with 6 stacks, so 7 is a real change.
    mesh.setStackCount(7);
    EXPECT_GT(glm::dot(normalOf(mesh, 0), positionOf(mesh, 0)), 0.0f);
}

} // namespace
