/*
 * Turns finger events into requests for the camera and the panel. A finger is either the panel's
 * or one of at most two on the picture, and move and end ignore one that is neither. The response
 * tells the caller what to apply: turnAndZoom handles its turn and zoom, while the panel part is
 * left to the caller.
 */
#include "TouchGestures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

float TouchGestures::fingerDistance() const {
    // Fingers on the same spot would give zero, which move divides by.
    return std::max(1.0f, std::hypot(picture[0].x - picture[1].x, picture[0].y - picture[1].y));
}

TouchPoint* TouchGestures::pictureFinger(long id) {
    for (int i = 0; i < onPicture; ++i) {
        if (picture[static_cast<std::size_t>(i)].id == id) {
            return &picture[static_cast<std::size_t>(i)];
        }
    }
    return nullptr;
}

TouchResponse TouchGestures::start(TouchPoint touch, bool onPanel, float zoom) {
    TouchResponse response;
    if (!panelFinger && onPicture == 0 && onPanel) {
        panelFinger = touch.id;
        response.panel = PanelPointer{PanelPointer::Kind::Press, touch.x, touch.y};
        return response;
    }
    if (onPicture == 2) {
        return response; // a third finger does nothing
    }
    picture[static_cast<std::size_t>(onPicture++)] = touch;
    if (onPicture == 2) {
        // Fixed for the whole pinch, so rounding doesn't build up from move to move: 100 pixels
        // apart at zoom 40, then 200 apart, asks for 40 * 100 / 200 = 20.
        pinchStartDistance = fingerDistance();
        pinchStartZoom = zoom;
    }
    return response;
}

TouchResponse TouchGestures::move(TouchPoint touch, float zoom) {
    TouchResponse response;
    if (panelFinger == touch.id) {
        response.panel = PanelPointer{PanelPointer::Kind::Move, touch.x, touch.y};
        return response;
    }
    TouchPoint* finger = pictureFinger(touch.id);
    if (finger == nullptr) {
        return response;
    }
    // Taken before the stored point is overwritten, or the drag would always be zero.
    const float dx = touch.x - finger->x;
    const float dy = touch.y - finger->y;
    *finger = touch;
    if (onPicture == 1) {
        const float degrees = lookDegreesPerCssPixel * zoom / FlyCamera::maxZoom;
        response.yawDegrees = dx * degrees;
        // Screen y grows downwards, while positive pitch looks up.
        response.pitchDegrees = -dy * degrees;
    } else {
        // Fingers apart narrow the field of view, in proportion: what was between
        // them stays between them.
        response.zoom = pinchStartZoom * pinchStartDistance / fingerDistance();
    }
    return response;
}

TouchResponse TouchGestures::end(TouchPoint touch) {
    TouchResponse response;
    if (panelFinger == touch.id) {
        response.panel = PanelPointer{PanelPointer::Kind::Release, touch.x, touch.y};
        panelFinger.reset();
        return response;
    }
    TouchPoint* finger = pictureFinger(touch.id);
    if (finger == nullptr) {
        return response;
    }
    // The finger left on the picture looks on from where it is: nothing jumps.
    if (finger == &picture[0]) {
        // pictureFinger searches only the first onPicture entries, so the remaining finger must
        // sit in slot 0.
        picture[0] = picture[1];
    }
    --onPicture;
    return response;
}

void turnAndZoom(FlyCamera& camera, const TouchResponse& response) {
    if (response.yawDegrees != 0.0f || response.pitchDegrees != 0.0f) {
        camera.turn(response.yawDegrees / camera.sensitivity, response.pitchDegrees / camera.sensitivity,
                    true);
    }
    if (response.zoom) {
        // changeZoom gets a difference, current minus wanted: at 40 with 30 asked, 10.
        camera.changeZoom(camera.zoom - *response.zoom);
    }
}
