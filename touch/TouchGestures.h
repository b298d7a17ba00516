// Touches on the picture look and zoom; a touch that starts on the panel works the
// panel alone, as the mouse does, and one that starts on the picture never reaches
// it. Platform-free: the host hands each touch over, with whether it starts on the
// panel, and applies what comes back.
#pragma once

#include "FlyCamera.h"

#include <array>
#include <optional>

// A touch point in CSS pixels of the picture, named by the id the browser gives it.
struct TouchPoint {
    long id = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// The panel's pointer, moved by the finger that works the panel.
struct PanelPointer {
    enum class Kind { Press, Move, Release };
    Kind kind = Kind::Move;
    float x = 0.0f;
    float y = 0.0f;
};

// What one touch asks of the camera and the panel.
struct TouchResponse {
    // Degrees to turn: right turns right, up looks up.
    float yawDegrees = 0.0f;
    float pitchDegrees = 0.0f;
    // The field of view a pinch asks for, which the camera keeps within its limits.
    std::optional<float> zoom;
    std::optional<PanelPointer> panel;
};

class TouchGestures {
public:
    // One finger dragged across the picture turns the view by a quarter of a degree
    // a CSS pixel at the widest field of view: a thumb's 2 cm (some 125 CSS pixels
    // on a phone) turn 30°, a drag across a phone held upright (390) about 100°. CSS
    // pixels are about the same size on any phone or tablet whatever its density.
    // The turn shrinks with the zoom, so that zoomed in the picture moves under the
    // finger as much as at the start.
    static constexpr float lookDegreesPerCssPixel = 0.25f;

    // `zoom` is the camera's field of view as it stands.
    TouchResponse start(TouchPoint touch, bool onPanel, float zoom);
    TouchResponse move(TouchPoint touch, float zoom);
    // A touch lifted or cancelled.
    TouchResponse end(TouchPoint touch);

private:
    float fingerDistance() const;
    TouchPoint* pictureFinger(long id);

    std::optional<long> panelFinger;
    std::array<TouchPoint, 2> picture{}; // one finger looks, two pinch
    int onPicture = 0;
    float pinchStartDistance = 1.0f;
    float pinchStartZoom = FlyCamera::maxZoom;
};

// Turns and zooms the camera as a response asks, within the camera's limits (the
// pitch's and the wheel's).
void turnAndZoom(FlyCamera& camera, const TouchResponse& response);
