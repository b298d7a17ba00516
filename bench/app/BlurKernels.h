// Blur kernels to measure the project's blur against: a plain nine-tap Gaussian
// loop and a plain texel copy, the floor for one full-screen pass.
#pragma once

#include "ShaderProgram.h"

#include <string>

// Builds a program from the blur vertex shader in the working directory and the
// given fragment source.
ShaderProgram buildBlurVariant(const std::string& fragmentSource);

extern const char* const referenceBlurSource;
extern const char* const copyBlurSource;
