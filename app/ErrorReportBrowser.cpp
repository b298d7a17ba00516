// The per-frame error report in the browser. Reading GL's error flag is a round trip
// to the GPU process, which answers only once it has done all the work queued before
// the read: read after the frame's drawing, the page's thread would wait for the whole
// frame. So the frame ends with a fence, and the next frame, before it queues anything,
// reads the flag only if that fence has passed, which WebGL answers without waiting.
// GL keeps an error until it is read, so an error is reported late, never lost.
#include "Viewer.h"
#include "WebGL.h"

namespace {

GLsync lastFrameDone = nullptr;
int framesUnread = 0;

// Where the GPU stays more than a frame behind, the flag is read all the same after
// this many frames, waiting for the GPU once: an error is at most that late.
constexpr int mostFramesUnread = 60;

} // namespace

void reportGlError() {
    if (lastFrameDone != nullptr) {
        glDeleteSync(lastFrameDone);
    }
    lastFrameDone = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void reportSettledGlError() {
    if (lastFrameDone == nullptr) {
        return;
    }
    // A fence of a context that was lost is gone with it, and may not be deleted.
    if (glIsSync(lastFrameDone) == GL_FALSE) {
        lastFrameDone = nullptr;
        return;
    }
    GLint status = GL_UNSIGNALED;
    glGetSynciv(lastFrameDone, GL_SYNC_STATUS, 1, nullptr, &status);
    glDeleteSync(lastFrameDone);
    lastFrameDone = nullptr;
    if (status != GL_SIGNALED && ++framesUnread < mostFramesUnread) {
        return;
    }
    framesUnread = 0;
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        writeGlError(error);
    }
}
