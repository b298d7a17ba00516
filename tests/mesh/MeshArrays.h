// Per-vertex views of a SphereMesh's flat arrays and a snapshot for before/after comparisons.
#pragma once

#include "SphereMesh.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace meshtest {

// Vertex k occupies floats 3k to 3k + 2, so k = 2 reads elements 6, 7 and 8. The range is not
// checked: k has to be below the mesh's vertex count.
inline glm::vec3 positionOf(const SphereMesh& mesh, std::size_t k) {
    return {mesh.positions[3 * k], mesh.positions[3 * k + 1], mesh.positions[3 * k + 2]};
}

inline glm::vec3 normalOf(const SphereMesh& mesh, std::size_t k) {
    return {mesh.normals[3 * k], mesh.normals[3 * k + 1], mesh.normals[3 * k + 2]};
}

// Texture coordinates come in pairs, so the stride is 2: vertex 5 reads elements 10 and 11.
inline glm::vec2 texCoordOf(const SphereMesh& mesh, std::size_t k) {
    return {mesh.texCoords[2 * k], mesh.texCoords[2 * k + 1]};
}

// Everything a mesh holds; floats are compared by their bits, so 0 and -0 differ.
struct MeshSnapshot {
    float radius;
    int sectorCount;
    int stackCount;
    bool smoothShading;
    int upAxis;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> texCoords;
    std::vector<std::uint32_t> triangleIndices;
    std::vector<std::uint32_t> wireframeIndices;
    std::vector<float> interleaved;

    // The arrays are copied by value, so a snapshot keeps the old contents while the mesh is
    // changed. A field added here has to be added to operator== as well, or a difference in it
    // goes unnoticed.
    explicit MeshSnapshot(const SphereMesh& mesh)
        : radius(mesh.radius()), sectorCount(mesh.sectorCount), stackCount(mesh.stackCount),
          smoothShading(mesh.smoothShading), upAxis(mesh.upAxis), positions(mesh.positions),
          normals(mesh.normals), texCoords(mesh.texCoords), triangleIndices(mesh.triangleIndices),
          wireframeIndices(mesh.wireframeIndices), interleaved(mesh.interleaved) {}
};

inline std::vector<std::uint32_t> bitsOf(const std::vector<float>& values) {
    std::vector<std::uint32_t> bits(values.size());
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!values.empty()) {
        std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
    }
    return bits;
}

inline bool operator==(const MeshSnapshot& a, const MeshSnapshot& b) {
    return a.radius == b.radius && a.sectorCount == b.sectorCount && a.stackCount == b.stackCount &&
           a.smoothShading == b.smoothShading && a.upAxis == b.upAxis &&
           bitsOf(a.positions) == bitsOf(b.positions) && bitsOf(a.normals) == bitsOf(b.normals) &&
           bitsOf(a.texCoords) == bitsOf(b.texCoords) && a.triangleIndices == b.triangleIndices &&
           a.wireframeIndices == b.wireframeIndices && bitsOf(a.interleaved) == bitsOf(b.interleaved);
}

// GoogleTest prints snapshots with this when a comparison fails. It is only a summary: two
// snapshots that differ in array contents alone can print the same text.
inline std::ostream& operator<<(std::ostream& os, const MeshSnapshot& s) {
    return os << "{radius " << s.radius << ", " << s.sectorCount << " x " << s.stackCount << ", "
              << (s.smoothShading ? "smooth" : "flat") << ", up " << s.upAxis << ", "
              << s.positions.size() / 3 << " vertices}";
}

} // namespace meshtest
