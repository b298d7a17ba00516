// The per-frame error report on the desktop: the error flag is read at once.
#include "Viewer.h"

void reportGlError() {
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        writeGlError(error);
    }
}
