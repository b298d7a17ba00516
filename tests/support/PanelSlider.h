// The panel's slider "Variable Name" in its first-use place (top left) of a
// screenshot of the whole window.
#pragma once

#include "Ppm.h"

#include <glm/common.hpp>

#include <algorithm>

namespace tvtest {

// A point on the slider's left end, and a band over its frame that its grab and
// value text fill.
constexpr int sliderLeftX = 72;
constexpr int sliderY = 97;
struct Box {
    int left, top, right, bottom;
};
constexpr Box sliderBand{65, 88, 155, 108};

// Pixels of the box whose colour differs clearly between the two pictures.
inline int changedPixels(const Image& a, const Image& b, const Box& box) {
    int changed = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const glm::vec3 d = glm::abs(a.at(x, y) - b.at(x, y));
            changed += std::max({d.r, d.g, d.b}) > 0.08f ? 1 : 0;
        }
    }
    return changed;
}

// Two pictures of the same slider: what a wait for the panel to settle compares.
inline bool sameSlider(const Image& a, const Image& b) {
    return changedPixels(a, b, sliderBand) == 0;
}

} // namespace tvtest
