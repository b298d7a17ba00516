// The canvas's size: its drawing buffer follows the page at the screen's density.
#include "BrowserPage.h"

#include "Input.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

namespace {

// The drawing buffer's density is capped at 2 pixels a CSS pixel. Past 2 a phone at
// arm's length shows no sharper picture to the eye, while each pixel costs the glow's
// 25 passes: at 390 × 844 CSS pixels and density 3 the cap draws 780 × 1688 (1.3
// million pixels) instead of 1170 × 2532 (3.0 million). The page may set another
// (Module.densityCap, from ?density-cap=N), to measure what the cap saves.
constexpr double densityCap = 2.0;

double drawingDensity() {
    const double asked = EM_ASM_DOUBLE({ return Module.densityCap > 0 ? Module.densityCap : 0; });
    return std::min(emscripten_get_device_pixel_ratio(), asked > 0.0 ? asked : densityCap);
}

} // namespace

float bufferPixelsPerCssPixel() {
    double cssWidth = 0.0;
    double cssHeight = 0.0;
    int width = 0;
    int height = 0;
    emscripten_get_element_css_size(canvasSelector, &cssWidth, &cssHeight);
    emscripten_get_canvas_element_size(canvasSelector, &width, &height);
    return cssWidth > 0.0 ? static_cast<float>(width / cssWidth) : 1.0f;
}

// The drawing buffer is the canvas's CSS size times the pixel density (capped), so
// that the picture is sharp on high-density screens. Checked before every frame
// rather than on the window's resize event: a new density (browser zoom, another
// screen) may come without one, and Emscripten 3.1.69's GLFW puts the canvas back
// to its CSS size whenever the density changes.
void fitCanvasToPage() {
    double cssWidth = 0.0;
    double cssHeight = 0.0;
    if (emscripten_get_element_css_size(canvasSelector, &cssWidth, &cssHeight) != EMSCRIPTEN_RESULT_SUCCESS) {
        return;
    }
    const double density = drawingDensity();
    const int width = std::max(1, static_cast<int>(std::lround(cssWidth * density)));
    const int height = std::max(1, static_cast<int>(std::lround(cssHeight * density)));
    // The panel's scale, from the buffer as drawn: pointer positions come in its
    // pixels. In hundredths, so that the rounding of a new width does not make the
    // UI build its font again.
    if (cssWidth > 0.0) {
        onContentScaleChange(nullptr, static_cast<float>(std::round(100.0 * width / cssWidth) / 100.0), 0.0f);
    }
    int canvasWidth = 0;
    int canvasHeight = 0;
    emscripten_get_canvas_element_size(canvasSelector, &canvasWidth, &canvasHeight);
    if (width == canvasWidth && height == canvasHeight) {
        return;
    }
    // GLFW's emulation learns of a new canvas size only from the runtime's own
    // resize, which then calls the framebuffer-size callback as a desktop window
    // would. glfwSetWindowSize would ask for fullscreen whenever the size equals
    // the screen's, as it does in a maximised browser on a plain screen.
    EM_ASM({ Browser.setCanvasSize($0, $1); }, width, height);
}
