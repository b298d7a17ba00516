// Drives a SphereMesh through arbitrary constructions, reconfigurations and setter
// sequences, and checks after every call that the mesh is whole: its parameters in
// range, its arrays the sizes its parameters give, every index inside the vertex
// array and every vertex on the sphere. A refused size must leave the mesh untouched.
#include "SphereMesh.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// Reads the fuzzer's bytes as a sequence of small values; zeros once they run out.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return position_ >= size_; }

    std::uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }

    // Mostly counts small enough to build quickly, sometimes the int extremes and sizes
    // that no 32-bit array can hold, which must be refused before anything is allocated.
    int count() {
        static constexpr int extremes[] = {INT_MIN, INT_MIN + 1, -1,          0,      1,
                                           1 << 27, 1 << 30,     INT_MAX - 1, INT_MAX};
        const std::uint8_t pick = byte();
        if (pick >= 240) {
            return extremes[pick % (sizeof extremes / sizeof extremes[0])];
        }
        return static_cast<int>(byte() % 96) - 4;
    }

    int axis() { return static_cast<int>(static_cast<std::int8_t>(byte())) % 6; }

    float radius() {
        static constexpr float specials[] = {0.0f,  -0.0f, -1.0f, 1e-30f, 1e-6f,
                                             0.01f, 1.0f,  2.5f,  1e6f,   1e30f};
        const std::uint8_t pick = byte();
        if (pick < 64) {
            return specials[pick % (sizeof specials / sizeof specials[0])];
        }
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            bits = bits << 8 | byte();
        }
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::uint64_t expectedVertices(const SphereMesh& mesh) {
    const std::uint64_t sectors = static_cast<std::uint64_t>(mesh.sectorCount);
    const std::uint64_t stacks = static_cast<std::uint64_t>(mesh.stackCount);
    return mesh.smoothShading ? (sectors + 1) * (stacks + 1) : sectors * (4 * stacks - 2);
}

void checkWhole(const SphereMesh& mesh) {
    const float radius = mesh.radius();
    require(radius > 0.0f);
    require(mesh.sectorCount >= SphereMesh::minSectorCount);
    require(mesh.stackCount >= SphereMesh::minStackCount);
    require(mesh.upAxis >= 1 && mesh.upAxis <= 3);

    const std::uint64_t vertices = expectedVertices(mesh);
    require(mesh.vertexCount() == vertices);
    require(mesh.positions.size() == 3 * vertices);
    require(mesh.normals.size() == 3 * vertices);
    require(mesh.texCoords.size() == 2 * vertices);
    require(mesh.interleaved.size() == 8 * vertices);
    require(mesh.interleavedByteSize() == 32 * vertices);
    require(mesh.triangleIndices.size() % 3 == 0);
    require(mesh.indexCount() == 3 * 2 * static_cast<std::uint64_t>(mesh.sectorCount) *
                                     (static_cast<std::uint64_t>(mesh.stackCount) - 1));
    for (const std::uint32_t index : mesh.triangleIndices) {
        require(index < vertices);
    }
    for (const std::uint32_t index : mesh.wireframeIndices) {
        require(index < vertices);
    }

    for (std::size_t k = 0; k < vertices; ++k) {
        const float* p = &mesh.positions[3 * k];
        const float* n = &mesh.normals[3 * k];
        const float* v = &mesh.interleaved[8 * k];
        require(std::memcmp(v, p, 3 * sizeof(float)) == 0);
        require(std::memcmp(v + 3, n, 3 * sizeof(float)) == 0);
        require(std::memcmp(v + 6, &mesh.texCoords[2 * k], 2 * sizeof(float)) == 0);
        // Radii near the ends of the float range (or infinite) cannot give exact
        // geometry; the arrays above must still hold for them.
        if (radius > 1e-15f && radius < 1e15f) {
            const double length = std::sqrt(double{p[0]} * p[0] + double{p[1]} * p[1] + double{p[2]} * p[2]);
            require(std::fabs(length - radius) <= 1e-4 * radius);
            const double normalLength =
                std::sqrt(double{n[0]} * n[0] + double{n[1]} * n[1] + double{n[2]} * n[2]);
            // Flat faces of a tiny sphere are degenerate and get a zero normal.
            require(std::fabs(normalLength - 1.0) <= 1e-4 || (!mesh.smoothShading && normalLength == 0.0));
        }
    }
}

// What a refused call must leave unchanged.
struct State {
    float radius;
    int sectors, stacks, axis;
    bool smooth;
    std::vector<float> interleaved;
    std::vector<std::uint32_t> indices;

    explicit State(const SphereMesh& mesh)
        : radius(mesh.radius()), sectors(mesh.sectorCount), stacks(mesh.stackCount), axis(mesh.upAxis),
          smooth(mesh.smoothShading), interleaved(mesh.interleaved), indices(mesh.triangleIndices) {}

    bool operator==(const State& other) const {
        return std::memcmp(&radius, &other.radius, sizeof radius) == 0 && sectors == other.sectors &&
               stacks == other.stacks && axis == other.axis && smooth == other.smooth &&
               interleaved.size() == other.interleaved.size() &&
               std::memcmp(interleaved.data(), other.interleaved.data(),
                           interleaved.size() * sizeof(float)) == 0 &&
               indices == other.indices;
    }
};

// Runs one call; a refusal must be a length_error that changed nothing.
template <typename Call> void apply(SphereMesh& mesh, Call call) {
    const State before(mesh);
    try {
        call();
    } catch (const std::length_error&) {
        require(State(mesh) == before);
    }
    checkWhole(mesh);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    std::optional<SphereMesh> mesh;
    try {
        mesh.emplace(in.radius(), in.count(), in.count(), in.byte() & 1, in.axis());
    } catch (const std::length_error&) {
        return 0;
    }
    checkWhole(*mesh);

    for (int step = 0; step < 16 && !in.empty(); ++step) {
        switch (in.byte() % 7) {
        case 0: {
            const float radius = in.radius();
            const int sectors = in.count();
            const int stacks = in.count();
            const bool smooth = in.byte() & 1;
            const int axis = in.axis();
            apply(*mesh, [&] { mesh->configure(radius, sectors, stacks, smooth, axis); });
            break;
        }
        case 1: {
            const float radius = in.radius();
            apply(*mesh, [&] { mesh->setRadius(radius); });
            break;
        }
        case 2: {
            const int sectors = in.count();
            apply(*mesh, [&] { mesh->setSectorCount(sectors); });
            break;
        }
        case 3: {
            const int stacks = in.count();
            apply(*mesh, [&] { mesh->setStackCount(stacks); });
            break;
        }
        case 4: {
            const bool smooth = in.byte() & 1;
            apply(*mesh, [&] { mesh->setSmoothShading(smooth); });
            break;
        }
        case 5: {
            const int axis = in.axis();
            apply(*mesh, [&] { mesh->setUpAxis(axis); });
            break;
        }
        default:
            apply(*mesh, [&] { mesh->flipNormals(); });
            break;
        }
    }
    return 0;
}
