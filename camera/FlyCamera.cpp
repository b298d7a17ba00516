/*
 * Keeps yaw and pitch as the source of the camera's orientation and derives the three basis
 * vectors from them. Construction and turning refresh the basis, while moving and the view matrix
 * only read it. Code that writes the public angles directly must call updateBasis itself.
 */
#include "FlyCamera.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>

FlyCamera::FlyCamera(glm::vec3 position, glm::vec3 worldUp, float yaw, float pitch)
    : position(position), worldUp(worldUp), yaw(yaw), pitch(pitch), speed(2.5f), sensitivity(0.1f),
      zoom(45.0f) {
    updateBasis();
}

void FlyCamera::updateBasis() {
    const float yawRadians = glm::radians(yaw);
    const float pitchRadians = glm::radians(pitch);
    const glm::vec3 front(std::cos(yawRadians) * std::cos(pitchRadians), std::sin(pitchRadians),
                          std::sin(yawRadians) * std::cos(pitchRadians));
    // Each step needs the result of the one before it.
    forward = glm::normalize(front);
    // With worldUp on +y, yaw -90 and pitch 0 give forward (0, 0, -1), right (1, 0, 0) and up (0,
    // 1, 0). A forward parallel to worldUp would make this cross product zero, with no direction
    // to normalise.
    right = glm::normalize(glm::cross(forward, worldUp));
    up = glm::normalize(glm::cross(right, forward));
}

glm::mat4 FlyCamera::buildViewMatrix() const {
    const glm::vec3 Dir = glm::normalize(position - (position + forward));
    glm::mat4 cam(1.0f);
    cam[3][0] = -position.x;
    cam[3][1] = -position.y;
    cam[3][2] = -position.z;
    glm::mat4 base(1.0f);
    // glm indexes by column first, so the basis vectors land in the rows: the transpose, which for
    // an orthonormal basis is the inverse rotation.
    for (int c = 0; c < 3; ++c) {
        base[c][0] = right[c];
        base[c][1] = up[c];
        base[c][2] = Dir[c];
    }
    // Translate the eye to the origin first, then rotate into the camera's basis.
    return base * cam;
}

void FlyCamera::move(CameraMovement direction, float timeStep) {
    const float velocity = speed * timeStep;
    if (direction == CameraMovement::Forward) {
        position += forward * velocity;
    }
    if (direction == CameraMovement::Backward) {
        position -= forward * velocity;
    }
    if (direction == CameraMovement::Left) {
        position -= right * velocity;
    }
    if (direction == CameraMovement::Right) {
        position += right * velocity;
    }
}

void FlyCamera::turn(float xOffset, float yOffset, bool limitPitch) {
    xOffset *= sensitivity;
    yOffset *= sensitivity;
    yaw += xOffset;
    pitch += yOffset;
    // At the default sensitivity an offset of 100 turns 10 degrees, so a pitch of 85 would reach
    // 95 and is held at 89, short of the vertical.
    if (limitPitch) {
        if (pitch > pitchLimit) {
            pitch = pitchLimit;
        }
        if (pitch < -pitchLimit) {
            pitch = -pitchLimit;
        }
    }
    updateBasis();
}

void FlyCamera::changeZoom(float wheelOffset) {
    zoom -= wheelOffset;
    if (zoom < minZoom) {
        zoom = minZoom;
    }
    if (zoom > maxZoom) {
        zoom = maxZoom;
    }
}
