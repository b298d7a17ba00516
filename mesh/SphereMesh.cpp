// Sphere generation, queries and the report.
#include "SphereMesh.h"

#include <cmath>
#include <cstddef>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

constexpr std::uint64_t overLimit = std::uint64_t{SphereMesh::maxArrayBytes} + 1;

// Saturates just above the limit so that no int input can wrap a size round to a small number.
std::uint64_t boundedProduct(std::uint64_t a, std::uint64_t b) {
    if (b != 0 && a > SphereMesh::maxArrayBytes / b) {
        return overLimit;
    }
    return a * b;
}

// Smooth mode has one vertex per grid point; flat mode gives each pole face three and
// every other face four. Saturates above the size limit like boundedProduct.
std::uint64_t vertexCountFor(int sectors, int stacks, bool smooth) {
    const std::uint64_t s = static_cast<std::uint64_t>(sectors);
    const std::uint64_t t = static_cast<std::uint64_t>(stacks);
    return smooth ? boundedProduct(s + 1, t + 1) : boundedProduct(s, 4 * t - 2);
}

// The interleaved array is the largest in either mode (32 bytes a vertex against at most
// 24 bytes of triangle indices a vertex), so bounding it keeps every other array, every
// count and every vertex number within 32 bits as well.
void checkArraySizes(int sectors, int stacks, bool smooth) {
    const std::uint64_t vertices = vertexCountFor(sectors, stacks, smooth);
    const std::uint64_t vertexBytes = boundedProduct(vertices, SphereMesh::floatsPerVertex * sizeof(float));
    if (vertexBytes > SphereMesh::maxArrayBytes) {
        throw std::length_error("sphere mesh of " + std::to_string(sectors) + " sectors and " +
                                std::to_string(stacks) + " stacks is too large: its arrays are limited to " +
                                std::to_string(SphereMesh::maxArrayBytes) +
                                " bytes by 32-bit sizes and vertex numbers");
    }
}

// The latitude/longitude grid, always with its poles on Z; other up axes are reached by
// rotating the finished arrays.
struct Grid {
    float radius;
    int sectors;
    int stacks;
    float sectorStep;
    float stackStep;
    float halfPi;

    Grid(float radius, int sectors, int stacks) : radius(radius), sectors(sectors), stacks(stacks) {
        const float pi = std::acos(-1.0f);
        sectorStep = 2.0f * pi / static_cast<float>(sectors);
        stackStep = pi / static_cast<float>(stacks);
        halfPi = pi / 2.0f;
    }

    // Circle i from the north pole, meridian j.
    SphereMesh::GridVertex point(int i, int j) const {
        const float stackAngle = halfPi - static_cast<float>(i) * stackStep;
        const float xy = radius * std::cos(stackAngle);
        const float z = radius * std::sin(stackAngle);
        const float sectorAngle = static_cast<float>(j) * sectorStep;
        return {xy * std::cos(sectorAngle), xy * std::sin(sectorAngle), z,
                static_cast<float>(j) / static_cast<float>(sectors),
                static_cast<float>(i) / static_cast<float>(stacks)};
    }
};

} // namespace

SphereMesh::SphereMesh(float radius, int sectors, int stacks, bool smooth, int up) {
    configure(radius, sectors, stacks, smooth, up);
}

void SphereMesh::configure(float radius, int sectors, int stacks, bool smooth, int up) {
    if (sectors < minSectorCount) {
        sectors = minSectorCount;
    }
    if (stacks < minStackCount) {
        stacks = minStackCount;
    }
    // Refuse before storing anything, so a too-large request leaves the mesh as it was.
    checkArraySizes(sectors, stacks, smooth);

    if (radius > 0.0f) {
        sphereRadius = radius;
    }
    sectorCount = sectors;
    stackCount = stacks;
    smoothShading = smooth;
    upAxis = (up < 1 || up > 3) ? defaultUpAxis : up;

    if (smoothShading) {
        generateSmooth();
    } else {
        generateFlat();
    }
}

void SphereMesh::setRadius(float radius) {
    if (radius != sphereRadius) {
        configure(radius, sectorCount, stackCount, smoothShading, upAxis);
    }
}

void SphereMesh::setSectorCount(int sectors) {
    if (sectors != sectorCount) {
        configure(sphereRadius, sectors, stackCount, smoothShading, upAxis);
    }
}

void SphereMesh::setStackCount(int stacks) {
    if (stacks != stackCount) {
        configure(sphereRadius, sectorCount, stacks, smoothShading, upAxis);
    }
}

void SphereMesh::setSmoothShading(bool smooth) {
    if (smooth == smoothShading) {
        return;
    }
    // Flat mode has more vertices than smooth mode for the same counts.
    checkArraySizes(sectorCount, stackCount, smooth);
    smoothShading = smooth;
    if (smoothShading) {
        generateSmooth();
    } else {
        generateFlat();
    }
}

void SphereMesh::setUpAxis(int up) {
    if (up != upAxis && up >= 1 && up <= 3) {
        convertUpAxis(upAxis, up);
        upAxis = up;
    }
}

void SphereMesh::appendPosition(float x, float y, float z) {
    positions.push_back(x);
    positions.push_back(y);
    positions.push_back(z);
}

void SphereMesh::appendNormal(float x, float y, float z) {
    normals.push_back(x);
    normals.push_back(y);
    normals.push_back(z);
}

void SphereMesh::appendTexCoord(float s, float t) {
    texCoords.push_back(s);
    texCoords.push_back(t);
}

void SphereMesh::appendTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    triangleIndices.push_back(a);
    triangleIndices.push_back(b);
    triangleIndices.push_back(c);
}

void SphereMesh::releaseArrays() {
    std::vector<float>().swap(positions);
    std::vector<float>().swap(normals);
    std::vector<float>().swap(texCoords);
    std::vector<std::uint32_t>().swap(triangleIndices);
    std::vector<std::uint32_t>().swap(wireframeIndices);
}

// Sizes known before generation: growing the arrays step by step would copy them
// over and over on large meshes.
void SphereMesh::reserveArrays() {
    const std::size_t vertices = vertexCountFor(sectorCount, stackCount, smoothShading);
    const std::size_t sectors = static_cast<std::size_t>(sectorCount);
    const std::size_t stacks = static_cast<std::size_t>(stackCount);
    positions.reserve(3 * vertices);
    normals.reserve(3 * vertices);
    texCoords.reserve(2 * vertices);
    triangleIndices.reserve(6 * sectors * (stacks - 1));
    wireframeIndices.reserve(sectors * (4 * stacks - 2));
}

void SphereMesh::generateSmooth() {
    releaseArrays();
    reserveArrays();

    const Grid grid(sphereRadius, sectorCount, stackCount);
    const float lengthInv = 1.0f / sphereRadius;
    for (int i = 0; i <= stackCount; ++i) {
        for (int j = 0; j <= sectorCount; ++j) {
            const GridVertex v = grid.point(i, j);
            appendPosition(v.x, v.y, v.z);
            appendNormal(v.x * lengthInv, v.y * lengthInv, v.z * lengthInv);
            appendTexCoord(v.s, v.t);
        }
    }

    // Vertex numbers are unsigned: the size check keeps them in range, int might not.
    const std::uint32_t ringSize = static_cast<std::uint32_t>(sectorCount) + 1;
    for (int i = 0; i < stackCount; ++i) {
        std::uint32_t k1 = static_cast<std::uint32_t>(i) * ringSize;
        std::uint32_t k2 = k1 + ringSize;
        for (int j = 0; j < sectorCount; ++j, ++k1, ++k2) {
            // The pole stacks skip the triangle that would collapse onto their pole.
            if (i != 0) {
                appendTriangle(k1, k2, k1 + 1);
            }
            if (i != stackCount - 1) {
                appendTriangle(k1 + 1, k2, k2 + 1);
            }
            wireframeIndices.push_back(k1);
            wireframeIndices.push_back(k2);
            if (i != 0) {
                wireframeIndices.push_back(k1);
                wireframeIndices.push_back(k1 + 1);
            }
        }
    }

    rebuildInterleaved();
    if (upAxis != 3) {
        convertUpAxis(3, upAxis);
    }
}

void SphereMesh::generateFlat() {
    const Grid grid(sphereRadius, sectorCount, stackCount);
    std::vector<GridVertex> tmpVertices;
    tmpVertices.reserve(vertexCountFor(sectorCount, stackCount, true));
    for (int i = 0; i <= stackCount; ++i) {
        for (int j = 0; j <= sectorCount; ++j) {
            const GridVertex vertex = grid.point(i, j);
            tmpVertices.push_back(vertex);
        }
    }

    releaseArrays();
    reserveArrays();

    // Corners are taken in the same order as in smooth mode, (v1, v2, v3) and (v3, v2, v4),
    // so both modes wind counter-clockwise seen from outside.
    const auto appendCorner = [this](const GridVertex& v) { appendPosition(v.x, v.y, v.z); };
    const auto appendCornerTexCoord = [this](const GridVertex& v) { appendTexCoord(v.s, v.t); };
    const std::uint32_t ringSize = static_cast<std::uint32_t>(sectorCount) + 1;
    std::uint32_t index = 0;
    for (int i = 0; i < stackCount; ++i) {
        std::uint32_t vi1 = static_cast<std::uint32_t>(i) * ringSize;
        std::uint32_t vi2 = vi1 + ringSize;
        for (int j = 0; j < sectorCount; ++j, ++vi1, ++vi2) {
            const GridVertex& v1 = tmpVertices[vi1];
            const GridVertex& v2 = tmpVertices[vi2];
            const GridVertex& v3 = tmpVertices[vi1 + 1];
            const GridVertex& v4 = tmpVertices[vi2 + 1];

            if (i == 0) {
                // v1 and v3 are both the north pole, so the face is v1, v2, v4.
                appendCorner(v1);
                appendCorner(v2);
                appendCorner(v4);
                appendCornerTexCoord(v1);
                appendCornerTexCoord(v2);
                appendCornerTexCoord(v4);
                const std::array<float, 3> n = faceNormal(v1, v2, v4);
                for (int k = 0; k < 3; ++k) {
                    appendNormal(n[0], n[1], n[2]);
                }
                appendTriangle(index, index + 1, index + 2);
                wireframeIndices.push_back(index);
                wireframeIndices.push_back(index + 1);
                index += 3;
            } else if (i == stackCount - 1) {
                appendCorner(v1);
                appendCorner(v2);
                appendCorner(v3);
                appendCornerTexCoord(v1);
                appendCornerTexCoord(v2);
                appendCornerTexCoord(v3);
                const std::array<float, 3> n = faceNormal(v1, v2, v3);
                for (int k = 0; k < 3; ++k) {
                    appendNormal(n[0], n[1], n[2]);
                }
                appendTriangle(index, index + 1, index + 2);
                wireframeIndices.push_back(index);
                wireframeIndices.push_back(index + 1);
                wireframeIndices.push_back(index);
                wireframeIndices.push_back(index + 2);
                index += 3;
            } else {
                appendCorner(v1);
                appendCorner(v2);
                appendCorner(v3);
                appendCorner(v4);
                appendCornerTexCoord(v1);
                appendCornerTexCoord(v2);
                appendCornerTexCoord(v3);
                appendCornerTexCoord(v4);
                const std::array<float, 3> n = faceNormal(v1, v2, v3);
                for (int k = 0; k < 4; ++k) {
                    appendNormal(n[0], n[1], n[2]);
                }
                appendTriangle(index, index + 1, index + 2);
                appendTriangle(index + 2, index + 1, index + 3);
                wireframeIndices.push_back(index);
                wireframeIndices.push_back(index + 1);
                wireframeIndices.push_back(index);
                wireframeIndices.push_back(index + 2);
                index += 4;
            }
        }
    }

    rebuildInterleaved();
    if (upAxis != 3) {
        convertUpAxis(3, upAxis);
    }
}

std::array<float, 3> SphereMesh::faceNormal(const GridVertex& p1, const GridVertex& p2,
                                            const GridVertex& p3) {
    std::array<float, 3> normal{0.0f, 0.0f, 0.0f};

    const float e1x = p2.x - p1.x, e1y = p2.y - p1.y, e1z = p2.z - p1.z;
    const float e2x = p3.x - p1.x, e2y = p3.y - p1.y, e2z = p3.z - p1.z;
    const float cx = e1y * e2z - e1z * e2y;
    const float cy = e1z * e2x - e1x * e2z;
    const float cz = e1x * e2y - e1y * e2x;

    // The cross product is not normalised yet, so the threshold scales with the face's area:
    // tiny spheres get zero normals everywhere.
    const float length = std::sqrt(cx * cx + cy * cy + cz * cz);
    if (length > faceNormalEpsilon) {
        const float lengthInv = 1.0f / length;
        normal = {cx * lengthInv, cy * lengthInv, cz * lengthInv};
    }
    return normal;
}

void SphereMesh::rebuildInterleaved() {
    std::vector<float>().swap(interleaved);
    interleaved.reserve(positions.size() / 3 * floatsPerVertex);
    for (std::size_t k = 0; 3 * k < positions.size(); ++k) {
        interleaved.push_back(positions[3 * k]);
        interleaved.push_back(positions[3 * k + 1]);
        interleaved.push_back(positions[3 * k + 2]);
        interleaved.push_back(normals[3 * k]);
        interleaved.push_back(normals[3 * k + 1]);
        interleaved.push_back(normals[3 * k + 2]);
        interleaved.push_back(texCoords[2 * k]);
        interleaved.push_back(texCoords[2 * k + 1]);
    }
}

// A quarter turn taking the old up axis onto the new one: the old axis maps to the new
// one, the new one to the negated old one, and the third axis stays.
void SphereMesh::convertUpAxis(int from, int to) {
    float axes[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    axes[from - 1][from - 1] = 0.0f;
    axes[from - 1][to - 1] = 1.0f;
    axes[to - 1][to - 1] = 0.0f;
    axes[to - 1][from - 1] = -1.0f;
    const float* tx = axes[0];
    const float* ty = axes[1];
    const float* tz = axes[2];

    for (std::size_t k = 0; 3 * k < positions.size(); ++k) {
        float* p = &positions[3 * k];
        float* n = &normals[3 * k];
        const float px = p[0], py = p[1], pz = p[2];
        const float nx = n[0], ny = n[1], nz = n[2];
        for (int c = 0; c < 3; ++c) {
            p[c] = px * tx[c] + py * ty[c] + pz * tz[c];
            n[c] = nx * tx[c] + ny * ty[c] + nz * tz[c];
        }
        float* v = &interleaved[8 * k];
        v[0] = p[0];
        v[1] = p[1];
        v[2] = p[2];
        v[3] = n[0];
        v[4] = n[1];
        v[5] = n[2];
    }
}

void SphereMesh::printReport() const {
    const char* upAxisName = upAxis == 1 ? "X" : upAxis == 2 ? "Y" : "Z";
    std::cout << "===== Sphere =====\n"
              << "        Radius: " << sphereRadius << "\n"
              << "  Sector Count: " << sectorCount << "\n"
              << "   Stack Count: " << stackCount << "\n"
              << "Smooth Shading: " << (smoothShading ? "true" : "false") << "\n"
              << "       Up Axis: " << upAxisName << "\n"
              << "Triangle Count: " << triangleCount() << "\n"
              << "   Index Count: " << indexCount() << "\n"
              << "  Vertex Count: " << vertexCount() << "\n"
              << "  Normal Count: " << normalCount() << "\n"
              << "TexCoord Count: " << texCoordCount() << std::endl;
}

void SphereMesh::flipNormals() {
    for (std::size_t k = 0; 3 * k < normals.size(); ++k) {
        for (std::size_t c = 0; c < 3; ++c) {
            normals[3 * k + c] *= -1.0f;
            interleaved[8 * k + 3 + c] = normals[3 * k + c];
        }
    }
    for (std::size_t i = 0; i + 2 < triangleIndices.size(); i += 3) {
        std::swap(triangleIndices[i], triangleIndices[i + 2]);
    }
}
