/*
 * Both answers come from the current WebGL context, so one must be current before either call.
 */
#include "WebGL.h"

#include <emscripten.h>
#include <emscripten/html5_webgl.h>

// The enabling belongs to that context alone: a new one needs it again.
bool fullFloatsFilter() {
    return emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(),
                                             "OES_texture_float_linear");
}

// The match ignores case and takes any part of the name.
bool drawsInSoftware() {
    return EM_ASM_INT({
               const info = GLctx.getExtension('WEBGL_debug_renderer_info');
               const renderer = info ? String(GLctx.getParameter(info.UNMASKED_RENDERER_WEBGL)) : String();
               const software = new RegExp('SwiftShader|llvmpipe|softpipe|Basic Render Driver', 'i');
               return software.test(renderer) ? 1 : 0;
           }) != 0;
}
