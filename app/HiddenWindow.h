// Throw-away GL contexts in hidden windows, for programs that draw without being
// seen: the frame benchmark and the GL tests.
#pragma once

struct GLFWwindow;

// Creates a hidden window whose context is current. core=true asks for a core
// profile of the given version and loads the GL 4.6 entry points; core=false
// gives the driver's compatibility profile. Returns nullptr on failure.
GLFWwindow* createHiddenWindow(int major, int minor, bool core, int width = 64, int height = 64);
