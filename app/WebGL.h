// What the browser build asks of the page's WebGL 2 context beyond the core.
#pragma once

// Whether 32-bit float textures may be filtered linearly: WebGL 2 allows it only with
// OES_texture_float_linear, which some browsers lack. Enables the extension where it is.
bool fullFloatsFilter();

// Whether the browser draws WebGL in software (Chromium without a GPU on SwiftShader,
// Firefox on Mesa's llvmpipe), as the renderer's unmasked name says; false where the
// browser does not say.
bool drawsInSoftware();

// The per-frame error report's read (ErrorReportBrowser.cpp), at the start of a frame
// before it queues any work: one pending GL error, if any, once the last frame's
// drawing is done on the GPU, or after a number of frames in which it never was.
void reportSettledGlError();
