// Prints the control panel's size and place in a PPM screenshot of the whole window,
// "titleWidth titleHeight sliderWidth sliderHeight left top" in pixels, for checks
// written in shell (the Windows leg under Wine, at two scales).
#include "PanelShape.h"

#include <exception>
#include <iostream>
#include <optional>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: measure-panel SCREENSHOT.ppm\n";
        return 2;
    }
    try {
        const std::optional<tvtest::PanelShape> panel = tvtest::findPanel(tvtest::readPpm(argv[1]));
        if (!panel) {
            std::cerr << "measure-panel: no panel at the top left of " << argv[1] << "\n";
            return 1;
        }
        std::cout << panel->title.width() << ' ' << panel->title.height() << ' ' << panel->slider.width()
                  << ' ' << panel->slider.height() << ' ' << panel->title.left << ' ' << panel->title.top
                  << '\n';
    } catch (const std::exception& e) {
        std::cerr << "measure-panel: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
