// The sun as the desktop's tests read it off a screenshot, on the drawn pictures the
// browser's tests read too (tests/fixtures/sun-pictures.txt): the same numbers for the
// same picture.
#include "SunSpan.h"
#include "Ppm.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Lines of the picture file become images, and the measured width and centre of each are checked
// against the numbers on its line. pictures() drives the reading: it splits a line at the bars,
// has drawn() paint the ellipses and patches that quads() parses, and hands the results to the
// test. A line with the wrong number of fields fails the test but does not stop the lines after it
// from being measured.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    // Both ends are inclusive, hence the + 1: " ab " has first 1 and last 2, so two characters are
    // kept.
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// An empty part between separators is kept, but not one after the last: "a||b" gives three parts,
// "a|" only one.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) {
        parts.push_back(trimmed(part));
    }
    return parts;
}

// "a b c d, e f g h" as groups of four numbers; none when empty.
std::vector<std::array<double, 4>> quads(const std::string& text) {
    std::vector<std::array<double, 4>> groups;
    for (const std::string& group : split(text, ',')) {
        if (group.empty()) {
            continue;
        }
        std::istringstream in(group);
        // Starts zeroed, so a group short of four numbers has zeros in the places not read.
        std::array<double, 4> values{};
        for (double& value : values) {
            in >> value;
        }
        groups.push_back(values);
    }
    return groups;
}

struct Picture {
    std::string name;
    tvtest::Image image;
    float width = 0.0f;
    float centreX = 0.0f;
};

tvtest::Image drawn(int width, int height, const std::string& ellipses, const std::string& patches) {
    tvtest::Image image;
    image.width = width;
    image.height = height;
    image.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    const auto lit = quads(ellipses);
    const auto cut = quads(patches);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool on = false;
            for (const auto& [ex, ey, rx, ry] : lit) {
                on = on || ((x - ex) / rx) * ((x - ex) / rx) + ((y - ey) / ry) * ((y - ey) / ry) <= 1.0;
            }
            // Patches come after all the ellipses, so a cut wins over any overlap. Right and
            // bottom are exclusive: left 4 and right 6 darken columns 4 and 5.
            for (const auto& [left, top, right, bottom] : cut) {
                on = on && !(x >= left && x < right && y >= top && y < bottom);
            }
            const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
            image.rgb[at] = image.rgb[at + 1] = image.rgb[at + 2] = on ? 255 : 0;
        }
    }
    return image;
}

std::vector<Picture> pictures() {
    // A file that cannot be opened yields no lines and so an empty list.
    std::ifstream file(TELLUVANE_SUN_PICTURES);
    std::vector<Picture> all;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::vector<std::string> fields = split(line, '|');
        if (fields.size() != 5) {
            ADD_FAILURE() << "not five fields: " << line;
            continue;
        }
        Picture picture;
        picture.name = fields[0];
        int width = 0;
        int height = 0;
        std::istringstream(fields[1]) >> width >> height;
        picture.image = drawn(width, height, fields[2], fields[3]);
        std::istringstream(fields[4]) >> picture.width >> picture.centreX;
        all.push_back(picture);
    }
    return all;
}

TEST(SunSpan, EachDrawnPictureMeasuresAsTheBrowsersTestsMeasureIt) {
    const std::vector<Picture> all = pictures();
    // Without this minimum an empty list would skip the loop and pass.
    ASSERT_GE(all.size(), 5u) << "no pictures read from " << TELLUVANE_SUN_PICTURES;
    for (const Picture& picture : all) {
        SCOPED_TRACE(picture.name);
        const tvtest::SunSpan sun = tvtest::measureSun(picture.image);
        // The file gives three decimals.
        EXPECT_NEAR(sun.width, picture.width, 0.002) << sun;
        EXPECT_NEAR(sun.centreX, picture.centreX, 0.002) << sun;
    }
}

} // namespace
