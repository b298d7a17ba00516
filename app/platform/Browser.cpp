// The browser: WebGL2 through the OpenGL ES 3.0 headers, the page's files, and the
// page's keys and pointer.
#include "Browser.h"

#include "Folders.h"
#include "GlCapabilities.h"
#include "Input.h"
#include "Viewer.h"

#include <emscripten.h>
#include <emscripten/html5_webgl.h>

namespace fs = std::filesystem;

// In a browser the page locks and frees the pointer (BrowserHost.cpp): a lock is
// granted only inside a click or key handler, and Escape belongs to the browser.
// The pointer starts free there, and Escape does not quit: there is nothing to quit.
const bool pageOwnsPointer = true;
// GLFW's emulation names keys by the letter the layout gives them, so the page hands
// onKey each key by its place on the keyboard instead (the event's `code`).
const bool keysFromPage = true;

// The page packs the shader files into the root folder, the working directory.
fs::path executableFolder() {
    return {};
}

// A folder the page keeps in the browser's storage where it may (layout-storage.js).
std::optional<fs::path> userConfigFolder() {
    return fs::path("/config");
}

bool isInstalledCopy(const fs::path&) {
    return true;
}

namespace {

// Whether 32-bit float textures may be filtered linearly: WebGL 2 allows it only with
// OES_texture_float_linear, which some browsers lack. Enables the extension where it is.
bool fullFloatsFilter() {
    return emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(),
                                             "OES_texture_float_linear");
}

// Whether the browser draws WebGL in software (Chromium without a GPU on SwiftShader,
// Firefox on Mesa's llvmpipe), as the renderer's unmasked name says; false where the
// browser does not say.
bool drawsInSoftware() {
    return EM_ASM_INT({
               const info = GLctx.getExtension('WEBGL_debug_renderer_info');
               const renderer = info ? String(GLctx.getParameter(info.UNMASKED_RENDERER_WEBGL)) : String();
               const software = new RegExp('SwiftShader|llvmpipe|softpipe|Basic Render Driver', 'i');
               return software.test(renderer) ? 1 : 0;
           }) != 0;
}

} // namespace

// Half floats hold the glow's range, at half a GPU's bandwidth, which a phone's is
// short of. A software renderer instead converts every half float it reads and
// writes, and the 25 passes spent most of the page's frame on that: there, where
// WebGL filters full floats (the recipe's linear filter), the targets hold them.
GLenum colourTargetFormat() {
    static const GLenum format = drawsInSoftware() && fullFloatsFilter() ? GL_RGBA32F : GL_RGBA16F;
    return format;
}

// Half floats WebGL2 always filters, and they hold the noise well. Where full floats
// filter, the desktop's full floats: a software renderer (Chromium without a GPU)
// filters half floats far more slowly.
GLenum noiseTextureFormat() {
    return fullFloatsFilter() ? GL_RGBA32F : GL_RGBA16F;
}

// The one level is all a mipmap filter could read, so plain linear filtering draws
// the same; a software renderer would still blend that level with itself.
GLint noiseMinFilter() {
    return GL_LINEAR;
}

// The per-frame error report. Reading GL's error flag is a round trip
// to the GPU process, which answers only once it has done all the work queued before
// the read: read after the frame's drawing, the page's thread would wait for the whole
// frame. So the frame ends with a fence, and the next frame, before it queues anything,
// reads the flag only if that fence has passed, which WebGL answers without waiting.
// GL keeps an error until it is read, so an error is reported late, never lost.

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
