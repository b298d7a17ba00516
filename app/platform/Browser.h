// What the browser's host asks of the browser's platform file.
#pragma once

// The per-frame error report's read, at the start of a frame before it queues any
// work: one pending GL error, if any, once the last frame's drawing is done on the
// GPU, or after a number of frames in which it never was.
void reportSettledGlError();
