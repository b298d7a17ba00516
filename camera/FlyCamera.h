// First-person fly camera: turns keyboard, cursor and wheel input into an eye
// position, an orthonormal basis and a view matrix.
#pragma once

#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

enum class CameraMovement : std::int32_t { Forward = 0, Backward = 1, Left = 2, Right = 3 };

// Angles are in degrees. Flight is free: moving forward follows the full viewing
// direction, so looking up and moving forward climbs.
class FlyCamera {
public:
    glm::vec3 position;
    glm::vec3 forward;
    glm::vec3 up;
    glm::vec3 right;
    glm::vec3 worldUp;
    float yaw;
    float pitch;
    float speed;
    float sensitivity;
    float zoom;

    FlyCamera(glm::vec3 position, glm::vec3 worldUp, float yaw, float pitch);

    glm::mat4 viewMatrix() const { return buildViewMatrix(); }
    void move(CameraMovement direction, float timeStep);
    void turn(float xOffset, float yOffset, bool limitPitch = true);
    void changeZoom(float wheelOffset);
    void updateBasis();

    static constexpr float minZoom = 1.0f;
    static constexpr float maxZoom = 45.0f;
    static constexpr float pitchLimit = 89.0f;

private:
    glm::mat4 buildViewMatrix() const;
};
