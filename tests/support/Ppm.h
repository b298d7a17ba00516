// Reads screenshots saved as binary PPM (P6), the simplest format ImageMagick writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace tvtest {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // rows top to bottom

    glm::vec3 at(int x, int y) const; // 0..1 per channel
    float luminance(int x, int y) const;
    bool empty() const { return width == 0 || height == 0; }
};

Image readPpm(const std::string& path);

} // namespace tvtest
