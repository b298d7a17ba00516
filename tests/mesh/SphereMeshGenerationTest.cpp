// Sphere generation: sizes, poles and seam, up axes, parameter corrections, setters,
// the size limit and the geometric invariants of both modes.
#include "MeshArrays.h"
#include "SphereMesh.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>

using meshtest::MeshSnapshot;
using meshtest::normalOf;
using meshtest::positionOf;
using meshtest::texCoordOf;

namespace {

// The fields follow the order of SphereMesh's constructor arguments, so a case can be written as
// one braced list. They hold raw input, which the mesh may correct.
struct MeshParams {
    float radius;
    int sectors;
    int stacks;
    bool smooth;
    int upAxis;
};

SphereMesh makeMesh(const MeshParams& p) {
    return SphereMesh(p.radius, p.sectors, p.stacks, p.smooth, p.upAxis);
}

// Case names double as the value printed into each test's name.
void PrintTo(const MeshParams& p, std::ostream* os) {
    *os << "r" << p.radius << "_" << p.sectors << "x" << p.stacks << (p.smooth ? "_smooth" : "_flat") << "_up"
        << p.upAxis;
}

// Each component has its own non-fatal check, so a failure shows which axis is off. The tolerance
// is absolute: the default suits coordinates around 1, and larger spheres need a wider one.
void expectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

const MeshParams appSmooth{1.0f, 72, 36, true, 3};
const MeshParams appFlat{1.0f, 72, 36, false, 3};

// --- Sizes -----------------------------------------------------------------------------

struct SizeCase {
    const char* name;
    MeshParams params;
    // One count serves positions, normals and texture coordinates alike, since each vertex carries
    // one of each.
    std::uint32_t vertices;
    std::uint32_t indices;
    std::size_t wireframeIndices;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class MeshSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(MeshSizes, ArraysAndAccessorsAgreeWithTheGrid) {
    const SizeCase& c = GetParam();
    const SphereMesh mesh = makeMesh(c.params);

    EXPECT_EQ(mesh.vertexCount(), c.vertices);
    EXPECT_EQ(mesh.normalCount(), c.vertices);
    EXPECT_EQ(mesh.texCoordCount(), c.vertices);
    EXPECT_EQ(mesh.positions.size(), 3u * c.vertices);
    EXPECT_EQ(mesh.normals.size(), 3u * c.vertices);
    EXPECT_EQ(mesh.texCoords.size(), 2u * c.vertices);
    // A vertex takes 3 position, 3 normal and 2 texture floats, 8 in all. At 4 bytes each that
    // makes the stride of 32 expected below.
    EXPECT_EQ(mesh.interleaved.size(), 8u * c.vertices);
    EXPECT_EQ(mesh.interleavedByteSize(), 32u * c.vertices);
    EXPECT_EQ(mesh.interleavedStride(), 32);
    // The accessor hands out the vector's own storage, not a copy. A pointer kept by a caller can
    // therefore dangle once the mesh is regenerated.
    EXPECT_EQ(mesh.interleavedData(), mesh.interleaved.data());

    EXPECT_EQ(mesh.indexCount(), c.indices);
    EXPECT_EQ(mesh.indexByteSize(), 4u * c.indices);
    EXPECT_EQ(mesh.triangleCount(), c.indices / 3);
    EXPECT_EQ(mesh.indexData(), mesh.triangleIndices.data());
    EXPECT_EQ(mesh.wireframeIndices.size(), c.wireframeIndices);
}

// Per sector, 36 stacks give 2 triangles each except one at either pole: 2 * 36 - 2 = 70, hence 3
// * 72 * 70 indices. Smooth lines per sector are 36 along the meridian and 35 around, 71 in all,
// with 2 indices each. With two stacks both are pole stacks, so flat mode has 3 + 3 = 6 vertices
// per sector.
INSTANTIATE_TEST_SUITE_P(
    mesh, MeshSizes,
    ::testing::Values(
        // The application's mesh: 37 circles of 73 vertices, no triangles collapsing onto a pole.
        SizeCase{"app_smooth", appSmooth, 37 * 73, 3 * 72 * 70, 2 * 72 * 71},
        // Flat mode: 3 vertices per pole face, 4 per quadrilateral, same triangles.
        SizeCase{"app_flat", appFlat, 72 * (3 + 3 + 4 * 34), 3 * 72 * 70, 72 * (3 + 3 + 4 * 34)},
        SizeCase{"two_stacks_flat", {1.0f, 5, 2, false, 3}, 6 * 5, 3 * 2 * 5, 6 * 5},
        SizeCase{"two_stacks_smooth", {1.0f, 5, 2, true, 3}, 3 * 6, 3 * 2 * 5, 2 * 5 * 3},
        SizeCase{"smallest_smooth", {1.0f, 2, 2, true, 1}, 9, 12, 12},
        SizeCase{"smallest_flat", {1.0f, 2, 2, false, 2}, 12, 12, 12}));

// --- Poles and seam ----------------------------------------------------------------------

TEST(meshGrid, PolesAreRingsOfCoincidentVerticesAndTheSeamHasItsOwnColumn) {
    const SphereMesh mesh = makeMesh(appSmooth);
    // 72 sectors need 73 vertices in a ring: the last repeats the position of the first but has s
    // = 1 instead of 0, so that the texture does not run backwards across the final sector.
    const std::size_t ring = 73;
    const std::size_t last = mesh.vertexCount() - 1;

    expectNear(positionOf(mesh, 0), {0, 0, 1});
    expectNear(normalOf(mesh, 0), {0, 0, 1});
    EXPECT_EQ(texCoordOf(mesh, 0), glm::vec2(0, 0));
    expectNear(positionOf(mesh, last), {0, 0, -1});
    expectNear(normalOf(mesh, last), {0, 0, -1});
    EXPECT_EQ(texCoordOf(mesh, last), glm::vec2(1, 1));

    // All 73 vertices of a pole ring share one position but keep an s of their own. Counting down
    // from last walks the southern ring from its end.
    for (std::size_t j = 0; j < ring; ++j) {
        SCOPED_TRACE(j);
        expectNear(positionOf(mesh, j), {0, 0, 1});
        expectNear(positionOf(mesh, last - j), {0, 0, -1});
        EXPECT_FLOAT_EQ(texCoordOf(mesh, j).x, static_cast<float>(j) / 72.0f);
        EXPECT_EQ(texCoordOf(mesh, j).y, 0.0f);
    }
    for (std::size_t i = 0; i < 37; ++i) {
        SCOPED_TRACE(i);
        const std::size_t first = i * ring;
        const std::size_t seam = first + 72;
        // The position gets a tolerance because the sine of 2 pi in floating point is not exactly
        // 0. The texture coordinates have no such excuse and are compared exactly.
        expectNear(positionOf(mesh, seam), positionOf(mesh, first));
        EXPECT_EQ(texCoordOf(mesh, first).x, 0.0f);
        EXPECT_EQ(texCoordOf(mesh, seam).x, 1.0f);
        EXPECT_EQ(texCoordOf(mesh, seam).y, texCoordOf(mesh, first).y);
    }
}

// --- Up axes -----------------------------------------------------------------------------

struct UpAxisCase {
    int upAxis;
    bool smooth;
    // A unit direction; the test scales it by the radius 1.5 and expects vertex 0 there.
    glm::vec3 northPole;
    glm::vec3 (*fromZUp)(glm::vec3); // where a vertex of the Z-up mesh lands
};

void PrintTo(const UpAxisCase& c, std::ostream* os) {
    *os << "up" << c.upAxis << (c.smooth ? "_smooth" : "_flat");
}

class UpAxes : public ::testing::TestWithParam<UpAxisCase> {};

TEST_P(UpAxes, MeshIsTheZUpMeshTurnedAQuarterOntoTheAxis) {
    const UpAxisCase& c = GetParam();
    const SphereMesh zUp(1.5f, 12, 7, c.smooth, 3);
    const SphereMesh mesh(1.5f, 12, 7, c.smooth, c.upAxis);

    EXPECT_EQ(mesh.upAxis, c.upAxis);
    expectNear(positionOf(mesh, 0), 1.5f * c.northPole);
    ASSERT_EQ(mesh.vertexCount(), zUp.vertexCount());
    for (std::size_t k = 0; k < mesh.vertexCount(); ++k) {
        SCOPED_TRACE(k);
        // Zero tolerance is possible because a quarter turn only swaps and negates coordinates, so
        // no rounding enters. Unlike a comparison of bits it still lets 0 match the -0 that
        // negating produces.
        expectNear(positionOf(mesh, k), c.fromZUp(positionOf(zUp, k)), 0.0f);
        expectNear(normalOf(mesh, k), c.fromZUp(normalOf(zUp, k)), 0.0f);
    }
    // The axis affects positions and normals only, so the texture coordinates and both index lists
    // have to come out identical.
    EXPECT_EQ(mesh.texCoords, zUp.texCoords);
    EXPECT_EQ(mesh.triangleIndices, zUp.triangleIndices);
    EXPECT_EQ(mesh.wireframeIndices, zUp.wireframeIndices);
}

// Both mappings send the Z-up pole (0, 0, 1) to the new axis: (z, y, -x) gives (1, 0, 0) and (x,
// z, -y) gives (0, 1, 0). They are pure rotations with determinant 1, so the triangles keep their
// winding although the indices stay the same.
INSTANTIATE_TEST_SUITE_P(
    mesh, UpAxes,
    ::testing::Values(UpAxisCase{1, true, {1, 0, 0}, [](glm::vec3 p) { return glm::vec3(p.z, p.y, -p.x); }},
                      UpAxisCase{1, false, {1, 0, 0}, [](glm::vec3 p) { return glm::vec3(p.z, p.y, -p.x); }},
                      UpAxisCase{2, true, {0, 1, 0}, [](glm::vec3 p) { return glm::vec3(p.x, p.z, -p.y); }},
                      UpAxisCase{2, false, {0, 1, 0}, [](glm::vec3 p) { return glm::vec3(p.x, p.z, -p.y); }},
                      UpAxisCase{3, true, {0, 0, 1}, [](glm::vec3 p) { return p; }},
                      UpAxisCase{3, false, {0, 0, 1}, [](glm::vec3 p) { return p; }}));

// Changing X to Y turns the mesh directly, not back through Z, so it ends a quarter turn
// about Y away from a mesh generated for Y.
TEST(meshUpAxis, SwitchingFromXToYDiffersFromGeneratingForYByAQuarterTurn) {
    SphereMesh switched(1.0f, 12, 6, true, 1);
    switched.setUpAxis(2);
    const SphereMesh generated(1.0f, 12, 6, true, 2);

    EXPECT_EQ(switched.upAxis, 2);
    expectNear(positionOf(switched, 0), {0, 1, 0});
    float largestGap = 0.0f;
    for (std::size_t k = 0; k < generated.vertexCount(); ++k) {
        SCOPED_TRACE(k);
        const glm::vec3 g = positionOf(generated, k);
        // A point at (1, 0, 0) in the mesh generated for Y is at (0, 0, -1) in the switched one.
        // The poles coincide, and only the turn about Y differs.
        expectNear(positionOf(switched, k), {g.z, g.y, -g.x});
        const glm::vec3 n = normalOf(generated, k);
        expectNear(normalOf(switched, k), {n.z, n.y, -n.x});
        largestGap = std::max(largestGap, glm::length(positionOf(switched, k) - g));
    }
    // Points on the equator move by the square root of 2, about 1.41, so this bound confirms that
    // the two meshes really differ.
    EXPECT_GT(largestGap, 1.0f);
    // The interleaved array holds copies, so a change of axis has to rewrite it too. In each group
    // of eight, element 0 is the position's x and element 5 the normal's z.
    for (std::size_t k = 0; k < switched.vertexCount(); ++k) {
        ASSERT_EQ(switched.interleaved[8 * k], switched.positions[3 * k]) << k;
        ASSERT_EQ(switched.interleaved[8 * k + 5], switched.normals[3 * k + 2]) << k;
    }
}

// --- Corrections ---------------------------------------------------------------------------

struct CorrectionCase {
    const char* name;
    // What configure() is given; the fields after it are the values the mesh has to report once
    // corrected.
    MeshParams given;
    float radius;
    int sectors;
    int stacks;
    int upAxis;
};

void PrintTo(const CorrectionCase& c, std::ostream* os) {
    *os << c.name;
}

// Starts from radius 2.5 so that an ignored radius shows.
class Corrections : public ::testing::TestWithParam<CorrectionCase> {};

TEST_P(Corrections, OutOfRangeParametersAreCorrectedAndTheMeshRegenerated) {
    const CorrectionCase& c = GetParam();
    SphereMesh mesh(2.5f, 8, 4, true, 3);
    mesh.configure(c.given.radius, c.given.sectors, c.given.stacks, c.given.smooth, c.given.upAxis);

    EXPECT_EQ(mesh.radius(), c.radius);
    EXPECT_EQ(mesh.sectorCount, c.sectors);
    EXPECT_EQ(mesh.stackCount, c.stacks);
    EXPECT_EQ(mesh.upAxis, c.upAxis);
    // This count holds for smooth mode only, which every case here uses. A flat case would need
    // the per-face count from MeshSizes instead.
    EXPECT_EQ(mesh.vertexCount(), static_cast<std::uint32_t>((c.sectors + 1) * (c.stacks + 1)));
    // Measuring a vertex shows that the arrays were built with the corrected radius, not just that
    // the accessor reports it.
    EXPECT_NEAR(glm::length(positionOf(mesh, 0)), c.radius, 1e-5f);
}

// Counts below 2 become 2, an axis outside 1 to 3 becomes 3, and a radius that is not positive
// leaves the previous 2.5 in place. NaN has its own case because it fails every ordered
// comparison: a test for radius <= 0 alone would let it through.
INSTANTIATE_TEST_SUITE_P(
    mesh, Corrections,
    ::testing::Values(CorrectionCase{"valid", {1.0f, 6, 3, true, 1}, 1.0f, 6, 3, 1},
                      CorrectionCase{"negative_radius_kept_previous", {-1.0f, 6, 3, true, 3}, 2.5f, 6, 3, 3},
                      CorrectionCase{"zero_radius_kept_previous", {0.0f, 6, 3, true, 3}, 2.5f, 6, 3, 3},
                      CorrectionCase{"nan_radius_kept_previous",
                                     {std::numeric_limits<float>::quiet_NaN(), 6, 3, true, 3},
                                     2.5f,
                                     6,
                                     3,
                                     3},
                      CorrectionCase{"one_sector_one_stack", {1.0f, 1, 1, true, 3}, 1.0f, 2, 2, 3},
                      CorrectionCase{"zero_counts", {1.0f, 0, 0, true, 3}, 1.0f, 2, 2, 3},
                      CorrectionCase{"negative_counts", {1.0f, -5, INT_MIN, true, 3}, 1.0f, 2, 2, 3},
                      CorrectionCase{"up_axis_zero", {1.0f, 6, 3, true, 0}, 1.0f, 6, 3, 3},
                      CorrectionCase{"up_axis_four", {1.0f, 6, 3, true, 4}, 1.0f, 6, 3, 3},
                      CorrectionCase{"up_axis_int_min", {1.0f, 6, 3, true, INT_MIN}, 1.0f, 6, 3, 3}));

class ConstructorRadius : public ::testing::TestWithParam<float> {};

// The constructor has no previous radius to keep; it starts from 1 instead of reading an
// unset value.
TEST_P(ConstructorRadius, NonPositiveRadiusStartsFromOne) {
    const SphereMesh mesh(GetParam(), 8, 4, true, 3);
    EXPECT_EQ(mesh.radius(), 1.0f);
    for (std::size_t k = 0; k < mesh.vertexCount(); ++k) {
        ASSERT_NEAR(glm::length(positionOf(mesh, k)), 1.0f, 1e-6f) << k;
    }
}

// -0.0f compares equal to 0 rather than below it, so a check for negative values alone would miss
// it.
INSTANTIATE_TEST_SUITE_P(mesh, ConstructorRadius,
                         ::testing::Values(0.0f, -0.0f, -1.0f, -std::numeric_limits<float>::infinity(),
                                           std::numeric_limits<float>::quiet_NaN()));

// --- Flat face normals ----------------------------------------------------------------------

// The threshold applies to the unnormalised cross product, which grows with the square of
// the radius: at 72 x 36 every face of a sphere of radius 0.01 falls below it, and none of
// one of radius 0.1.
TEST(meshFlatNormals, ThresholdZeroesEveryFaceOfATinySphereButNoneOfASmallOne) {
    // The largest cross products, near the equator, are about 0.0076 * r², or 7.6e-7 at radius
    // 0.01. The smallest, at the poles, are about 0.00066 * r², or 6.6e-6 at radius 0.1. The
    // threshold has to lie between those two, and moving it outside them breaks one half of this
    // test.
    const SphereMesh tiny(0.01f, 72, 36, false, 3);
    const SphereMesh small(0.1f, 72, 36, false, 3);

    for (std::size_t k = 0; k < tiny.normalCount(); ++k) {
        // A face below the threshold gets an exact zero vector, so code that normalises or lights
        // with these normals has to expect length 0.
        ASSERT_EQ(normalOf(tiny, k), glm::vec3(0.0f)) << k;
    }
    for (std::size_t k = 0; k < small.normalCount(); ++k) {
        ASSERT_NEAR(glm::length(normalOf(small, k)), 1.0f, 1e-5f) << k;
    }
}

// --- Setters ---------------------------------------------------------------------------------

enum class Outcome { Unchanged, Regenerated, Rotated };

struct SetterCase {
    const char* name;
    std::function<void(SphereMesh&)> apply;
    Outcome outcome;
    // The expected parameters after the call, with corrections applied. For Regenerated they also
    // build the reference mesh, so they have to be complete.
    MeshParams after;
};

void PrintTo(const SetterCase& c, std::ostream* os) {
    *os << c.name;
}

// The mesh is flipped first: regeneration makes its normals point outward again, a rotation
// keeps them inward, and a setter that does nothing leaves every bit as it was.
class Setters : public ::testing::TestWithParam<SetterCase> {
protected:
    SphereMesh mesh{1.5f, 8, 4, true, 3};
};

TEST_P(Setters, RegenerateOnlyOnADifferentValue) {
    const SetterCase& c = GetParam();
    mesh.flipNormals();
    // Taken after the flip, so an unchanged mesh has to keep its inward normals as well.
    const MeshSnapshot before(mesh);

    c.apply(mesh);

    EXPECT_EQ(mesh.radius(), c.after.radius);
    EXPECT_EQ(mesh.sectorCount, c.after.sectors);
    EXPECT_EQ(mesh.stackCount, c.after.stacks);
    EXPECT_EQ(mesh.smoothShading, c.after.smooth);
    EXPECT_EQ(mesh.upAxis, c.after.upAxis);
    switch (c.outcome) {
    case Outcome::Unchanged:
        EXPECT_EQ(MeshSnapshot(mesh), before);
        break;
    case Outcome::Regenerated:
        // A freshly built mesh has outward normals. Equality down to the bits therefore shows that
        // the arrays were rebuilt and the flip is gone, even where the parameters end up the same
        // as before.
        EXPECT_EQ(MeshSnapshot(mesh), MeshSnapshot(makeMesh(c.after)));
        break;
    case Outcome::Rotated:
        EXPECT_EQ(mesh.texCoords, before.texCoords);
        EXPECT_EQ(mesh.triangleIndices, before.triangleIndices);
        EXPECT_EQ(mesh.wireframeIndices, before.wireframeIndices);
        // Vertex 0 is the north pole, so turning from Z to X takes it from (0, 0, 1.5) to (1.5, 0,
        // 0).
        expectNear(positionOf(mesh, 0), 1.5f * glm::vec3(1, 0, 0));
        expectNear(normalOf(mesh, 0), glm::vec3(-1, 0, 0)); // still flipped
        break;
    }
}

// radius_negative differs from the current 1.5 and so triggers a rebuild, in which the correction
// keeps 1.5: same parameters, but the flip is lost. sectors_one rebuilds with 2 sectors. An
// invalid axis behaves differently: up_zero and up_four leave the mesh, flipped normals included,
// untouched.
INSTANTIATE_TEST_SUITE_P(
    mesh, Setters,
    ::testing::Values(
        SetterCase{"radius_same",
                   [](SphereMesh& m) { m.setRadius(1.5f); },
                   Outcome::Unchanged,
                   {1.5f, 8, 4, true, 3}},
        SetterCase{"radius_new",
                   [](SphereMesh& m) { m.setRadius(2.0f); },
                   Outcome::Regenerated,
                   {2.0f, 8, 4, true, 3}},
        SetterCase{"radius_negative",
                   [](SphereMesh& m) { m.setRadius(-2.0f); },
                   Outcome::Regenerated,
                   {1.5f, 8, 4, true, 3}},
        SetterCase{"sectors_same",
                   [](SphereMesh& m) { m.setSectorCount(8); },
                   Outcome::Unchanged,
                   {1.5f, 8, 4, true, 3}},
        SetterCase{"sectors_new",
                   [](SphereMesh& m) { m.setSectorCount(10); },
                   Outcome::Regenerated,
                   {1.5f, 10, 4, true, 3}},
        SetterCase{"sectors_one",
                   [](SphereMesh& m) { m.setSectorCount(1); },
                   Outcome::Regenerated,
                   {1.5f, 2, 4, true, 3}},
        SetterCase{"stacks_same",
                   [](SphereMesh& m) { m.setStackCount(4); },
                   Outcome::Unchanged,
                   {1.5f, 8, 4, true, 3}},
        SetterCase{"stacks_new",
                   [](SphereMesh& m) { m.setStackCount(6); },
                   Outcome::Regenerated,
                   {1.5f, 8, 6, true, 3}},
        SetterCase{"smooth_same",
                   [](SphereMesh& m) { m.setSmoothShading(true); },
                   Outcome::Unchanged,
                   {1.5f, 8, 4, true, 3}},
        SetterCase{"smooth_off",
                   [](SphereMesh& m) { m.setSmoothShading(false); },
                   Outcome::Regenerated,
                   {1.5f, 8, 4, false, 3}},
        SetterCase{
            "up_same", [](SphereMesh& m) { m.setUpAxis(3); }, Outcome::Unchanged, {1.5f, 8, 4, true, 3}},
        SetterCase{
            "up_zero", [](SphereMesh& m) { m.setUpAxis(0); }, Outcome::Unchanged, {1.5f, 8, 4, true, 3}},
        SetterCase{
            "up_four", [](SphereMesh& m) { m.setUpAxis(4); }, Outcome::Unchanged, {1.5f, 8, 4, true, 3}},
        SetterCase{"up_x", [](SphereMesh& m) { m.setUpAxis(1); }, Outcome::Rotated, {1.5f, 8, 4, true, 1}}));

// Regenerating in the other mode keeps the up axis.
TEST(meshSetters, SwitchingModeRegeneratesForTheCurrentUpAxis) {
    SphereMesh mesh(1.0f, 8, 4, false, 2);
    mesh.setSmoothShading(true);
    // The snapshot covers the arrays as well as upAxis, so a mesh rebuilt around Z would fail even
    // if its upAxis still said 2.
    EXPECT_EQ(MeshSnapshot(mesh), MeshSnapshot(SphereMesh(1.0f, 8, 4, true, 2)));
    mesh.setSmoothShading(false);
    EXPECT_EQ(MeshSnapshot(mesh), MeshSnapshot(SphereMesh(1.0f, 8, 4, false, 2)));
}

// --- Size limit --------------------------------------------------------------------------------

struct OversizeCase {
    const char* name;
    int sectors;
    int stacks;
    bool smooth;
};

void PrintTo(const OversizeCase& c, std::ostream* os) {
    *os << c.name;
}

// Every case is refused before anything is allocated, so these stay cheap.
class Oversize : public ::testing::TestWithParam<OversizeCase> {
protected:
    SphereMesh mesh{2.0f, 8, 4, true, 2};
};

TEST_P(Oversize, ConfigureRefusesAndKeepsTheMesh) {
    const OversizeCase& c = GetParam();
    const MeshSnapshot before(mesh);
    try {
        // Radius and axis differ from the fixture's 2.0 and 2, so a refusal that had already
        // stored some of the arguments would show up in the snapshot.
        mesh.configure(1.0f, c.sectors, c.stacks, c.smooth, 3);
        // FAIL() returns from the test instead of throwing, so the handler below does not see it.
        // An exception of another type passes the handler and is reported by GoogleTest as a
        // failure.
        FAIL() << "expected std::length_error";
    } catch (const std::length_error& e) {
        // 4294967295 is 2^32 - 1, the largest 32-bit unsigned value; the message has to name the
        // limit.
        EXPECT_THAT(e.what(), ::testing::HasSubstr("4294967295"));
    }
    // The size has to be checked before any member is assigned, or the old arrays would be left
    // with new parameters.
    EXPECT_EQ(MeshSnapshot(mesh), before);
}

TEST_P(Oversize, ConstructorRefuses) {
    const OversizeCase& c = GetParam();
    EXPECT_THROW(SphereMesh(1.0f, c.sectors, c.stacks, c.smooth, 3), std::length_error);
}

// In first_over_the_limit the vertices number 16384 * 8192, and 32 bytes each put the array one
// byte above the limit. For fits_smooth_not_flat, smooth mode would need 8193 * 8193 * 32 bytes,
// about 2.1e9 and allowed, while flat mode needs 8192 * 32766 * 32, about 8.6e9.
INSTANTIATE_TEST_SUITE_P(
    mesh, Oversize,
    ::testing::Values(OversizeCase{"int_max_both", INT_MAX, INT_MAX, true},
                      OversizeCase{"int_max_both_flat", INT_MAX, INT_MAX, false},
                      OversizeCase{"int_max_sectors", INT_MAX, 2, true},
                      OversizeCase{"int_max_stacks_flat", 2, INT_MAX, false},
                      // In 32-bit arithmetic 6 * 65536 * 65536 indices wrap round to none at all.
                      OversizeCase{"wraps_to_zero_in_32_bits", 65536, 65537, true},
                      // 2^27 vertices make the interleaved array exactly 2^32 bytes.
                      OversizeCase{"first_over_the_limit", 16383, 8191, true},
                      // Flat mode needs about four times the vertices of smooth mode.
                      OversizeCase{"fits_smooth_not_flat", 8192, 8192, false}));

TEST(meshSizeLimit, CountSettersRefuseAndKeepTheMesh) {
    SphereMesh mesh(2.0f, 8, 4, false, 1);
    const MeshSnapshot before(mesh);
    EXPECT_THROW(mesh.setSectorCount(INT_MAX), std::length_error);
    EXPECT_EQ(MeshSnapshot(mesh), before);
    // Runs on the mesh that has just refused a sector count. Had that count been kept, the
    // comparison after this call would fail as well.
    EXPECT_THROW(mesh.setStackCount(INT_MAX), std::length_error);
    EXPECT_EQ(MeshSnapshot(mesh), before);
}

// --- Geometric invariants ----------------------------------------------------------------------

class Invariants : public ::testing::TestWithParam<MeshParams> {};

TEST_P(Invariants, VerticesOnTheSphereNormalsOutwardTrianglesCounterClockwise) {
    const MeshParams& p = GetParam();
    const SphereMesh mesh = makeMesh(p);
    const std::size_t vertexCount = mesh.vertexCount();

    for (std::size_t k = 0; k < vertexCount; ++k) {
        SCOPED_TRACE(k);
        const glm::vec3 position = positionOf(mesh, k);
        const glm::vec3 normal = normalOf(mesh, k);
        // The tolerance grows with the radius because float rounding does: a sphere of radius 40
        // is allowed 4e-4.
        ASSERT_NEAR(glm::length(position), p.radius, 1e-5f * p.radius);
        ASSERT_NEAR(glm::length(normal), 1.0f, 1e-5f);
        if (p.smooth) {
            // On a sphere around the origin the outward unit normal is the position divided by the
            // radius. Flat normals belong to the face, so this does not hold for them.
            expectNear(normal, position / p.radius, 1e-5f);
        }
        const glm::vec2 st = texCoordOf(mesh, k);
        ASSERT_TRUE(st.x >= 0 && st.x <= 1 && st.y >= 0 && st.y <= 1);
        const float* v = &mesh.interleaved[8 * k];
        // Compared exactly, since the interleaved values are copies of the separate arrays and not
        // computed again.
        ASSERT_EQ(glm::vec3(v[0], v[1], v[2]), position);
        ASSERT_EQ(glm::vec3(v[3], v[4], v[5]), normal);
        ASSERT_EQ(glm::vec2(v[6], v[7]), st);
    }

    for (std::size_t i = 0; i < mesh.triangleIndices.size(); i += 3) {
        SCOPED_TRACE(i / 3);
        const std::uint32_t a = mesh.triangleIndices[i], b = mesh.triangleIndices[i + 1],
                            c = mesh.triangleIndices[i + 2];
        ASSERT_LT(a, vertexCount);
        ASSERT_LT(b, vertexCount);
        ASSERT_LT(c, vertexCount);
        // Doubles keep the differences between close vertices from adding rounding of their own to
        // the cross product.
        const glm::dvec3 pa = positionOf(mesh, a), pb = positionOf(mesh, b), pc = positionOf(mesh, c);
        // Two identical corners make the cross product zero and normalising it yields NaN. The
        // comparison below is then false, so a collapsed triangle fails as well.
        const glm::dvec3 faceDirection = glm::normalize(glm::cross(pb - pa, pc - pa));
        // Seen from outside the triangle turns counter-clockwise: its normal leaves the centre.
        ASSERT_GT(glm::dot(faceDirection, glm::normalize(pa + pb + pc)), 0.0);
        if (!p.smooth) {
            // The corners of a flat face have to carry the very same normal, or shading would vary
            // across it. The bound 0.999 on the cosine lets that normal deviate from the computed
            // direction by about 2.6 degrees.
            ASSERT_EQ(normalOf(mesh, a), normalOf(mesh, b));
            ASSERT_EQ(normalOf(mesh, a), normalOf(mesh, c));
            ASSERT_GT(glm::dot(faceDirection, glm::dvec3(normalOf(mesh, a))), 0.999);
        }
    }
    // The line indices refer to the same vertices as the triangles, so the same upper bound
    // applies; drawing with a larger index would read past the arrays.
    for (std::uint32_t index : mesh.wireframeIndices) {
        ASSERT_LT(index, vertexCount);
    }
}

// Two sectors make a flat disc, which has no outside; three is the smallest real solid.
INSTANTIATE_TEST_SUITE_P(mesh, Invariants,
                         ::testing::Values(MeshParams{1.0f, 72, 36, true, 3},
                                           MeshParams{1.0f, 72, 36, false, 3},
                                           MeshParams{0.5f, 3, 2, true, 1}, MeshParams{0.5f, 3, 2, false, 1},
                                           MeshParams{2.5f, 7, 5, true, 2}, MeshParams{2.5f, 7, 5, false, 2},
                                           MeshParams{40.0f, 16, 9, true, 1},
                                           MeshParams{40.0f, 16, 9, false, 3},
                                           MeshParams{0.1f, 100, 3, false, 2}));

} // namespace
