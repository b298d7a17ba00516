// Test-side access to the shared Xvfb server and to throw-away GL contexts.
#pragma once

#include <string>

struct GLFWwindow;

namespace tvtest {

// Points DISPLAY at the run's Xvfb server when the CTest fixture started one.
// Returns the display name in use (empty when there is none).
std::string useTestDisplay();

// Creates a hidden window whose context is current. core=true asks for a core
// profile of the given version and loads the GL 4.6 entry points; core=false
// gives the driver's compatibility profile. Returns nullptr on failure.
GLFWwindow* createHiddenContext(int major, int minor, bool core, int width = 64, int height = 64);

} // namespace tvtest
