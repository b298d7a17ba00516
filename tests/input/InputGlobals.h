// Puts every input global back to its start value, so that each case begins as the
// program does.
#pragma once

#include "Input.h"

namespace tvtest {

inline void resetInputGlobals() {
    camera = FlyCamera(glm::vec3(0.0f, 0.0f, 3.0f), glm::vec3(0.0f, 1.0f, 0.0f), -90.0f, 0.0f);
    deltaTime = 0.0f;
    lastFrame = 0.0f;
    firstMouse = true;
    lastX = 600.0f;
    lastY = 425.0f;
    cursorCaptured = true;
    toggleKeyHeld = true;
}

} // namespace tvtest
