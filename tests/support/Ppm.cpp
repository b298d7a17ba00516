/*
 * Loads a P6 picture into an Image and turns its bytes into 0..1 colours; a file it cannot use
 * gives an empty Image, not an exception.
 */
#include "Ppm.h"

#include <fstream>
#include <limits>

namespace tvtest {

glm::vec3 Image::at(int x, int y) const {
    // Three bytes per pixel, row by row: at width 4, pixel (1, 2) starts at (2 * 4 + 1) * 3 = 27.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return glm::vec3(rgb[i], rgb[i + 1], rgb[i + 2]) / 255.0f;
}

float Image::luminance(int x, int y) const {
    const glm::vec3 c = at(x, y);
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

Image readPpm(const std::string& path) {
    Image image;
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(file >> magic) || magic != "P6") {
        return image;
    }
    auto skipComments = [&file] {
        file >> std::ws;
        while (file.peek() == '#') {
            file.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            file >> std::ws;
        }
    };
    skipComments();
    file >> image.width;
    skipComments();
    file >> image.height;
    skipComments();
    file >> maxValue;
    // Takes just the one whitespace byte that ends the header; std::ws here could also swallow
    // first pixel bytes such as 10 or 32.
    file.get();
    if (!file || maxValue != 255) {
        return Image{};
    }
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    file.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    // A file shorter than its header promises fails the read, so no half-filled picture gets out.
    if (!file) {
        return Image{};
    }
    return image;
}

} // namespace tvtest
