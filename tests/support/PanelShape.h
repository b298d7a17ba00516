// Where the control panel shows in a screenshot and how large it is, found by its
// blue: the title bar, blue while the panel has the focus (a new window takes it),
// and below it the slider's frame. For comparing the panel across scales.
#pragma once

#include "Ppm.h"

#include <optional>
#include <ostream>

namespace tvtest {

// A band of rows of the panel's blue: left and right from its second row, above
// any text, top and bottom inclusive.
struct Band {
    int left = 0;
    int right = -1;
    int top = 0;
    int bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool operator==(const Band& other) const {
        return left == other.left && right == other.right && top == other.top && bottom == other.bottom;
    }
};

std::ostream& operator<<(std::ostream& out, const Band& band);

struct PanelShape {
    Band title;
    Band slider;
};

// In the picture's top third, left of `right` (by default its middle, which neither
// the sun's orange disc and glow nor the planet reach at the start).
std::optional<PanelShape> findPanel(const Image& image, int right = -1);

// Both pictures show the panel at the same place and size, as findPanel finds it.
bool samePanel(const Image& a, const Image& b, int right = -1);

} // namespace tvtest
