// What Linux and Windows share: OpenGL 4.6 through the generated loader, and the
// window system's own keys and pointer.
#include "GlCapabilities.h"
#include "Input.h"
#include "Viewer.h"

const bool pageOwnsPointer = false;
const bool keysFromPage = false;

GLenum colourTargetFormat() {
    return GL_RGBA16F;
}

GLenum noiseTextureFormat() {
    return GL_RGBA32F;
}

GLint noiseMinFilter() {
    return GL_LINEAR_MIPMAP_LINEAR;
}

// The per-frame error report: the error flag is read at once.
void reportGlError() {
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        writeGlError(error);
    }
}
