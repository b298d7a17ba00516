// The panel at the screen's pixel density: its font rasterised at the density, its
// sizes scaled to match, and its saved layout carried from one density to another.
#pragma once

// How dense the screen is, and how the window measures it.
struct UiScale {
    // Pixels per pixel of a plain 96-dpi screen: 2 at Xft.dpi 192, on Windows at
    // 200 % and on a phone or a Mac in the browser.
    float content = 1.0f;
    // Framebuffer pixels per window unit: 2 on a Wayland output at scale 2, 1 where
    // a window is measured in pixels (X11, Windows, the browser's drawing buffer).
    float framebuffer = 1.0f;

    // The panel's sizes in window units, which the UI lays out in.
    float units() const { return content / framebuffer; }
    bool operator==(const UiScale& other) const {
        return content == other.content && framebuffer == other.framebuffer;
    }
    bool operator!=(const UiScale& other) const { return !(*this == other); }
};

// A window's or a framebuffer's size in its own units.
struct PixelSize {
    int width = 0;
    int height = 0;
};

// Framebuffer pixels per window unit, from the window's size read just before and
// just after the framebuffer's. The sizes are separate queries (on X11, separate
// round trips to the server), and a resize between them would read as a new
// density: 1 × 1 against 3000 × 2000. Then, and for an empty window, it stays
// `current`.
float framebufferScaleOf(PixelSize windowBefore, PixelSize framebuffer, PixelSize windowAfter, float current);

// The scale the UI was last set up for; plain until applyUiScale says otherwise.
extern UiScale appliedUiScale;

// The UI's scale from what the window system reports. Nonsense (zero, negative)
// counts as plain.
UiScale uiScaleFor(float contentScale, float framebufferScale);

// Makes the layout file note the scale it was saved at, so that a panel saved at one
// scale opens at another in the same place and size on the screen, wholly on the
// display. Once per UI context, before its first frame.
void recordLayoutScale();

// Rebuilds the UI's font at the scale's density and its dark style at its units, and
// moves and sizes the open windows by the change of units, keeping them on the
// display. Outside a UI frame only; the renderer backend must make its font texture
// again. Becomes appliedUiScale.
void applyUiScale(const UiScale& scale);

// The first-use place and size of a window of `width` × `height` plain pixels at
// (`x`, `y`), for the scale applied, moved wholly onto the display where it fits.
// The panel calls it before it begins.
void setFirstUseWindowRect(float x, float y, float width, float height);

// Moves and, where the display is smaller, narrows each open window so that it lies
// wholly on the display: after a resize or a turn of a phone, and for a layout saved
// on a larger screen. A window that fits stays where it was put. Outside a UI frame.
void keepWindowsOnDisplay();
