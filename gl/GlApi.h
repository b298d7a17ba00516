// The GL entry points: the generated OpenGL 4.6 core loader on the desktop, the
// browser's WebGL2 through the OpenGL ES 3.0 headers.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <glad/gl.h>
#endif

// The version line of shaders written in this dialect, such as the UI library's.
#ifdef __EMSCRIPTEN__
inline constexpr const char* glslVersionLine = "#version 300 es";
#else
inline constexpr const char* glslVersionLine = "#version 460";
#endif

// Names an object for GL debuggers. WebGL2 has no object labels.
inline void labelGlObject([[maybe_unused]] GLenum kind, [[maybe_unused]] GLuint object,
                          [[maybe_unused]] const char* label) {
#ifndef __EMSCRIPTEN__
    glObjectLabel(kind, object, -1, label);
#endif
}
