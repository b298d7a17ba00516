// Latitude/longitude sphere kept as CPU arrays that a vertex buffer can take as they are,
// plus a fixed-function path that draws straight from those arrays.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Stacks are the bands between circles of latitude, counted from the north pole;
// sectors are the slices between meridians. The poles lie on X (1), Y (2) or Z (3).
class SphereMesh {
public:
    // One point of the latitude/longitude grid; flat mode collects them before its faces
    // get vertices of their own.
    struct GridVertex {
        float x, y, z;
        float s, t;
    };

    static constexpr std::int32_t minSectorCount = 2;
    static constexpr std::int32_t minStackCount = 2;
    static constexpr std::int32_t defaultUpAxis = 3;
    static constexpr std::int32_t floatsPerVertex = 8;
    // Below this length the cross product of a flat face is taken as degenerate.
    static constexpr float faceNormalEpsilon = 1e-6f;
    // Byte sizes and vertex numbers are unsigned 32-bit; larger meshes are refused.
    static constexpr std::uint32_t maxArrayBytes = 0xFFFFFFFFu;

    // A radius <= 0 is never stored, so a constructor given one keeps this start value.
    float sphereRadius = 1.0f;
    std::int32_t sectorCount = minSectorCount;
    std::int32_t stackCount = minStackCount;
    bool smoothShading = true;
    std::int32_t upAxis = defaultUpAxis;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> texCoords;
    std::vector<std::uint32_t> triangleIndices;
    std::vector<std::uint32_t> wireframeIndices;
    std::vector<float> interleaved;
    std::int32_t stride = floatsPerVertex * static_cast<std::int32_t>(sizeof(float));

    // Every generation (the constructor, configure, the count setters, setSmoothShading)
    // throws std::length_error and leaves the mesh as it was when its arrays would outgrow
    // 32-bit sizes.
    SphereMesh(float radius, int sectorCount, int stackCount, bool smoothShading, int upAxis);

    void configure(float radius, int sectorCount, int stackCount, bool smoothShading, int upAxis);
    void setRadius(float radius);
    void setSectorCount(int sectorCount);
    void setStackCount(int stackCount);
    void setSmoothShading(bool smoothShading);
    void setUpAxis(int upAxis);

    const float* interleavedData() const { return interleaved.data(); }
    std::uint32_t interleavedByteSize() const {
        return static_cast<std::uint32_t>(interleaved.size()) * static_cast<std::uint32_t>(sizeof(float));
    }
    const std::uint32_t* indexData() const { return triangleIndices.data(); }
    std::uint32_t indexByteSize() const {
        return static_cast<std::uint32_t>(triangleIndices.size()) *
               static_cast<std::uint32_t>(sizeof(std::uint32_t));
    }
    std::uint32_t indexCount() const { return static_cast<std::uint32_t>(triangleIndices.size()); }
    std::int32_t interleavedStride() const { return stride; }
    float radius() const { return sphereRadius; }

    std::uint32_t vertexCount() const { return static_cast<std::uint32_t>(positions.size()) / 3; }
    std::uint32_t normalCount() const { return static_cast<std::uint32_t>(normals.size()) / 3; }
    std::uint32_t texCoordCount() const { return static_cast<std::uint32_t>(texCoords.size()) / 2; }
    std::uint32_t triangleCount() const { return indexCount() / 3; }

    void printReport() const;
    void flipNormals();

    // Fixed-function drawing from the CPU arrays: needs a compatibility context and no
    // buffer bound to the array or element-array targets.
    void draw() const;
    void drawWireframe(const float* lineColor) const;
    void drawWithWireframe(const float* lineColor) const;

    // Unit normal of the triangle p1, p2, p3 (counter-clockwise), or zero when degenerate.
    static std::array<float, 3> faceNormal(const GridVertex& p1, const GridVertex& p2, const GridVertex& p3);

private:
    void appendPosition(float x, float y, float z);
    void appendNormal(float x, float y, float z);
    void appendTexCoord(float s, float t);
    void appendTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    void releaseArrays();
    void reserveArrays();
    void generateSmooth();
    void generateFlat();
    void rebuildInterleaved();
    void convertUpAxis(int from, int to);
};
