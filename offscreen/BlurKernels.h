// Blur kernels to measure the viewer's blur against (a plain nine-tap Gaussian loop
// and a plain texel copy, the floor for one full-screen pass), and the glow's shape:
// what the 25 passes make of one bright texel. For the benchmarks and the GL tests.
#pragma once

#include "BloomChain.h"
#include "ShaderProgram.h"

#include <string>
#include <vector>

// Builds a program from the blur vertex shader in the working directory and the
// given fragment source.
ShaderProgram buildBlurVariant(const std::string& fragmentSource);

extern const char* const referenceBlurSource;
extern const char* const copyBlurSource;

// A glow's standard deviation each way, in texels, and its light: the sum of its texels.
struct Spread {
    double sigmaX = 0.0;
    double sigmaY = 0.0;
    double light = 0.0;
};

// What the whole blur chain makes of one white texel in the middle of the bright
// target, with the viewer's blur and with the reference's.
struct GlowShape {
    Spread ours;
    Spread reference;
    double largestDifferenceOfPeak = 0.0; // the largest texel difference over the reference's peak
};
GlowShape measureGlowShape(const BloomTargets& targets, const ScreenRect& rect, const ShaderProgram& ours,
                           const ShaderProgram& reference);
