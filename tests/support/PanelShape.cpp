#include "PanelShape.h"

#include <glm/vec3.hpp>

#include <vector>

namespace tvtest {

std::ostream& operator<<(std::ostream& out, const Band& band) {
    return out << band.width() << " x " << band.height() << " at (" << band.left << ", " << band.top << ")";
}

namespace {

bool panelBlue(const glm::vec3& c) {
    return c.b > c.r + 0.12f;
}

// The widest run of the panel's blue on row y, left of `limit`.
Band widestRun(const Image& image, int y, int limit) {
    Band best;
    int start = -1;
    for (int x = 0; x <= limit; ++x) {
        const bool inside = x < limit && panelBlue(image.at(x, y));
        if (inside && start < 0) {
            start = x;
        } else if (!inside && start >= 0) {
            if (x - start > best.width()) {
                best.left = start;
                best.right = x - 1;
            }
            start = -1;
        }
    }
    best.top = best.bottom = y;
    return best;
}

} // namespace

std::optional<PanelShape> findPanel(const Image& image, int right) {
    // Rows count when a run is wider than the resize grip's corner at any scale
    // tested and than what the value's text leaves of the slider's frame.
    constexpr int shortestRun = 60;
    const int limit = right < 0 ? image.width / 2 : right;
    std::vector<Band> bands;
    bool inBand = false;
    for (int y = 0; y < image.height / 3; ++y) {
        const bool wide = widestRun(image, y, limit).width() >= shortestRun;
        if (wide && !inBand) {
            bands.push_back(Band{0, -1, y, y});
        } else if (wide) {
            bands.back().bottom = y;
        }
        inBand = wide;
    }
    if (bands.size() < 2) {
        return std::nullopt;
    }
    PanelShape panel{bands.front(), bands.back()};
    for (Band* band : {&panel.title, &panel.slider}) {
        const Band run = widestRun(image, band->top + 1, limit);
        band->left = run.left;
        band->right = run.right;
    }
    return panel;
}

bool samePanel(const Image& a, const Image& b, int right) {
    const std::optional<PanelShape> before = findPanel(a, right);
    const std::optional<PanelShape> after = findPanel(b, right);
    return before && after && before->title == after->title && before->slider == after->slider;
}

} // namespace tvtest
