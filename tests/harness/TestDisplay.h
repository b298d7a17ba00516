// Test-side access to the shared Xvfb server and to throw-away GL contexts.
#pragma once

#include "HiddenWindow.h"

#include <string>

namespace tvtest {

// Points DISPLAY at the run's Xvfb server when the CTest fixture started one.
// Returns the display name in use (empty when there is none).
std::string useTestDisplay();

// The display of the run's own Xvfb, which must be up. Throws otherwise: tests
// that send keys and pointer motion must never type into a real desktop.
std::string suiteDisplay();

// The display of the Xvfb a CTest fixture started in `dir` (xvfb.sh, xvfb-dpi.sh),
// which must be up. Throws otherwise, as suiteDisplay does.
std::string fixtureDisplay(const std::string& dir);

// Runs xdotool with the arguments on the run's own Xvfb, or on `display`, and
// returns what it printed. Throws with its output when it fails.
std::string xdotool(const std::string& arguments);
std::string xdotool(const std::string& arguments, const std::string& display);

// createHiddenWindow on the run's Xvfb, with every library loaded so far kept
// loaded until exit.
GLFWwindow* createHiddenContext(int major, int minor, GlProfile profile, int width = 64, int height = 64);

} // namespace tvtest
