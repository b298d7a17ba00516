// What the page's WebGL 2 context offers beyond the core, for the browser build.
#pragma once

// Whether 32-bit float textures may be filtered linearly: WebGL 2 allows it only with
// OES_texture_float_linear, which some browsers lack. Enables the extension where it is.
bool fullFloatsFilter();

// Whether the browser draws WebGL in software (Chromium without a GPU on SwiftShader,
// Firefox on Mesa's llvmpipe), as the renderer's unmasked name says; false where the
// browser does not say.
bool drawsInSoftware();
