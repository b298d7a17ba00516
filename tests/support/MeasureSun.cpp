// Prints where the sun is in a PPM screenshot of the whole window, "width centre" in
// whole pixels, for checks written in shell (the Windows leg under Wine).
#include "SunSpan.h"

#include <cmath>
#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: measure-sun SCREENSHOT.ppm\n";
        return 2;
    }
    try {
        const tvtest::Image image = tvtest::readPpm(argv[1]);
        if (image.empty()) {
            std::cerr << "measure-sun: no picture in " << argv[1] << "\n";
            return 1;
        }
        const tvtest::SunSpan sun = tvtest::measureSun(image);
        std::cout << std::lround(sun.width) << ' ' << std::lround(sun.centreX) << '\n';
    } catch (const std::exception& e) {
        std::cerr << "measure-sun: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
