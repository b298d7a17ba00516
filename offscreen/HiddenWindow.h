// Throw-away GL contexts in hidden windows, for programs that draw without being
// seen: the benchmarks and the GL tests.
#pragma once

struct GLFWwindow;

enum class GlProfile {
    core,         // the core profile of the version asked for, with the GL 4.6 entry points loaded
    compatibility // the driver's compatibility profile, entry points left to the caller
};

// Creates a hidden window whose context is current. Returns nullptr on failure.
GLFWwindow* createHiddenWindow(int major, int minor, GlProfile profile, int width = 64, int height = 64);
