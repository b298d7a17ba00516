// What the renderer asks of the GL it draws with, where the desktop's OpenGL 4.6
// and the browser's WebGL2 differ: one answer per platform, in the platform's file
// (app/platform/Desktop.cpp, app/platform/Browser.cpp), which the build picks.
#pragma once

#include "GlApi.h"

// The float format of the scene's and the glow's colour targets.
GLenum colourTargetFormat();

// The sun's noise texture: its format, and its filter when drawn smaller.
GLenum noiseTextureFormat();
GLint noiseMinFilter();
