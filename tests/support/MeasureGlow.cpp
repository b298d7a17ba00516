// Prints how wide the glow round the sun is in a PPM screenshot, "radius half tenth":
// the sun's radius in pixels and the glow's reach to a half and to a tenth of its
// brightness at the limb, over that radius.
#include "GlowWidth.h"

#include <exception>
#include <iostream>
#include <optional>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: measure-glow SCREENSHOT.ppm\n";
        return 2;
    }
    try {
        const std::optional<tvtest::GlowWidth> glow = tvtest::measureGlowWidth(tvtest::readPpm(argv[1]));
        if (!glow) {
            std::cerr << "measure-glow: no sun across the middle of " << argv[1] << "\n";
            return 1;
        }
        std::cout << glow->sunRadius << ' ' << glow->toHalf << ' ' << glow->toTenth << '\n';
    } catch (const std::exception& e) {
        std::cerr << "measure-glow: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
