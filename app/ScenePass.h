// The scene: one sphere mesh drawn twice per frame, as the spinning sun at the
// origin and as the small planet that orbits it.
#pragma once

#include "SphereBounds.h"

#include "GlApi.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class FlyCamera;
class ShaderProgram;
class SphereMesh;
struct Viewer;

struct SphereBuffers {
    GLuint SunVAO = 0;
    GLuint SunVBO = 0;
    GLuint SunIndex = 0;
};

// Light and material colours of the planet, fixed for the run.
struct SceneLighting {
    glm::vec4 lightAmbient{0.1f, 0.1f, 0.1f, 1.0f};
    glm::vec4 lightDiffuse{0.3f, 0.3f, 0.3f, 1.0f};
    glm::vec4 lightSpecular{0.1f, 0.1f, 0.1f, 1.0f};
    glm::vec4 materialAmbien{0.2f, 0.2f, 0.2f, 1.0f};
    glm::vec4 materialDiffuse{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 materialSpecular{0.8f, 0.8f, 0.8f, 1.0f};
};

constexpr float orbitRadius = 2.0f;
constexpr float orbitSpeed = 0.01f;
constexpr float sunSpinSpeed = 0.01f;    // radians per second
constexpr float planetSpinSpeed = 0.05f; // radians per second
constexpr float planetScale = 0.18f;
constexpr float sunShininess = 32.0f;
constexpr float planetShininess = 4.0f;
constexpr float nearPlane = 0.1f;
constexpr float farPlane = 100.0f;
inline const glm::vec3 planetStartPos(2.7f, -0.8f, 1.0f);

// What changes while the program runs.
struct SceneState {
    float noiseScale = 3.0f;
    glm::vec4 sunlightPos{0.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 planetPos = planetStartPos;
    glm::mat4 projection{1.0f};
};

// What one frame's scene preparation fixes before the keyboard is polled.
struct FrameView {
    glm::mat4 view;
    glm::mat4 model;
    float sunAngle;
};

SphereBuffers createSphereBuffers(const SphereMesh& sun);

// The perspective of the camera's zoom over the given framebuffer size. The zoom is
// the field of view across the narrower side: the height of a landscape or square
// picture, as the desktop has always had it, and the width of a portrait one, which
// so sees at least what a square picture sees (a phone held upright shows the whole
// sun, not a crop of its middle).
glm::mat4 buildProjection(float zoomDegrees, int width, int height);

void setPlanetStartupUniforms(const ShaderProgram& PlanetShader, const SceneLighting& lighting,
                              const SceneState& state, float baseRadius);

// Takes the view from the camera, starts the sun's spin and binds the sun program
// and the noise texture.
FrameView prepareScene(const FlyCamera& camera, const ShaderProgram& SunShader, GLuint noiseTex);

// The pixels the scene pass may have drawn, from the view and projection it drew
// with: the sun, the only thing that glows, and the planet. Black elsewhere.
struct SceneExtent {
    PixelRect sun;
    PixelRect planet;
};

// Draws the sun and the planet into the scene targets and advances the orbit.
// Sets the culling and scissor it needs and leaves both off.
SceneExtent drawScene(Viewer& viewer, const FrameView& frame, const FlyCamera& camera);
