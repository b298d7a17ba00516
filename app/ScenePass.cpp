#include "ScenePass.h"

#include "FlyCamera.h"
#include "ShaderProgram.h"
#include "SphereMesh.h"
#include "Viewer.h"

#include <GLFW/glfw3.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Built once: the name is too long for the string's inline buffer, and a frame
// must not allocate.
const std::string materialShininessName = "materialShininess";

// Timer products are formed in double precision, then narrowed.
float timerTimes(double speed) {
    return static_cast<float>(glfwGetTime() * speed);
}

// The sphere a model matrix places the mesh as: the mesh's radius times the
// matrix's largest scale, about its translation. A spin changes neither.
struct PlacedSphere {
    glm::vec3 centre;
    float radius;
};

PlacedSphere placedSphere(const glm::mat4& model, float meshRadius) {
    const float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                  glm::length(glm::vec3(model[2]))});
    return {glm::vec3(model[3]), meshRadius * scale};
}

// Seen from outside, a sphere's far side lies behind its near side: culling it
// spares shading what would be hidden. From inside, or where the near plane cuts
// the sphere open, the far side is what shows.
void cullFarSideWhenOutside(const PlacedSphere& sphere, const glm::mat4& view, const glm::mat4& projection) {
    if (sphereWhollyBeyondNearPlane(sphere.centre, sphere.radius, view, projection)) {
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

} // namespace

SphereBuffers createSphereBuffers(const SphereMesh& sun) {
    SphereBuffers buffers;
    glGenVertexArrays(1, &buffers.SunVAO);
    glBindVertexArray(buffers.SunVAO);

    glGenBuffers(1, &buffers.SunVBO);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.SunVBO);
    glBufferData(GL_ARRAY_BUFFER, sun.interleavedByteSize(), sun.interleavedData(), GL_STATIC_DRAW);

    glGenBuffers(1, &buffers.SunIndex);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.SunIndex);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sun.indexByteSize(), sun.indexData(), GL_STATIC_DRAW);

    const GLsizei stride = sun.interleavedStride();
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));

    // The vertex array keeps its element buffer; unbind it first so that stays so.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return buffers;
}

glm::mat4 buildProjection(float zoomDegrees, int width, int height) {
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    float fieldOfView = glm::radians(zoomDegrees);
    if (aspect < 1.0f) {
        fieldOfView = 2.0f * std::atan(std::tan(0.5f * fieldOfView) / aspect);
    }
    return glm::perspective(fieldOfView, aspect, nearPlane, farPlane);
}

void setPlanetStartupUniforms(const ShaderProgram& PlanetShader, const SceneLighting& lighting,
                              const SceneState& state, float baseRadius) {
    PlanetShader.activate();
    PlanetShader.setUniformSampler("map0", 0);
    PlanetShader.setUniformVec4("lightAmbient", lighting.lightAmbient);
    PlanetShader.setUniformVec4("lightDiffuse", lighting.lightDiffuse);
    PlanetShader.setUniformVec4("lightSpecular", lighting.lightSpecular);
    PlanetShader.setUniformVec4("materialAmbient", lighting.materialAmbien);
    PlanetShader.setUniformVec4("materialDiffuse", lighting.materialDiffuse);
    PlanetShader.setUniformVec4("materialSpecular", lighting.materialSpecular);
    PlanetShader.setUniformFloat("baseRadius", baseRadius);
    PlanetShader.setUniformFloat("noisescale", state.noiseScale);
}

FrameView prepareScene(const FlyCamera& camera, const ShaderProgram& SunShader, GLuint noiseTex) {
    FrameView frame{camera.viewMatrix(), glm::mat4(1.0f), timerTimes(sunSpinSpeed)};
    SunShader.activate();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, noiseTex);
    return frame;
}

SceneExtent drawScene(Viewer& viewer, const FrameView& frame, const FlyCamera& camera) {
    SceneState& state = viewer.state;
    const SphereMesh& sun = viewer.sun;
    const ShaderProgram& SunShader = viewer.SunShader;
    const ShaderProgram& PlanetShader = viewer.PlanetShader;
    glBindFramebuffer(GL_FRAMEBUFFER, viewer.targets.scene.postProcessingFBO);
    // The whole target is cleared and drawn: no scissor from whatever ran before.
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The mesh's triangles turn counter-clockwise seen from outside.
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);

    // The sun.
    glm::mat4 model = glm::rotate(frame.model, frame.sunAngle, glm::vec3(0.0f, 1.0f, 0.0f));
    SunShader.activate();
    SunShader.setUniformMat4("projection", state.projection);
    SunShader.setUniformMat4("view", frame.view);
    SunShader.setUniformMat4("model", model);
    SunShader.setUniformVec3("viewPos", camera.position);
    SunShader.setUniformFloat(materialShininessName, sunShininess);
    glBindVertexArray(viewer.sphere.SunVAO);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, viewer.sphere.SunIndex);
    const PlacedSphere sunSphere = placedSphere(model, sun.radius());
    cullFarSideWhenOutside(sunSphere, frame.view, state.projection);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sun.indexCount()), GL_UNSIGNED_INT, nullptr);
    // From the view and projection the spheres are drawn with, whatever the camera has done since.
    const int width = viewer.targets.width;
    const int height = viewer.targets.height;
    SceneExtent extent;
    extent.sun =
        sphereScreenRect(sunSphere.centre, sunSphere.radius, frame.view, state.projection, width, height);

    // The planet: scaled, then spun, then moved to where the last orbit update put it.
    model = glm::mat4(1.0f);
    PlanetShader.activate();
    PlanetShader.setUniformFloat("noisescale", state.noiseScale);
    PlanetShader.setUniformFloat(materialShininessName, planetShininess);
    PlanetShader.setUniformMat4("projection", state.projection);
    PlanetShader.setUniformMat4("view", frame.view);
    model = glm::translate(model, state.planetPos);
    model = glm::rotate(model, timerTimes(planetSpinSpeed), glm::vec3(0.0f, 1.0f, 0.0f));
    PlanetShader.setUniformVec4("lightPos", state.sunlightPos);
    model = glm::scale(model, glm::vec3(planetScale));
    PlanetShader.setUniformVec3("center", state.planetPos);
    PlanetShader.setUniformMat4("model", model);
    const PlacedSphere planetSphere = placedSphere(model, sun.radius());
    extent.planet = sphereScreenRect(planetSphere.centre, planetSphere.radius, frame.view, state.projection,
                                     width, height);
    PlanetShader.setUniformVec3("viewPos", camera.position);

    const float t = timerTimes(orbitSpeed);
    state.planetPos.x = orbitRadius * std::cos(t);
    state.planetPos.z = orbitRadius * std::sin(t);
    state.planetPos.y = static_cast<float>(0.5 * std::cos(t));

    cullFarSideWhenOutside(planetSphere, frame.view, state.projection);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sun.indexCount()), GL_UNSIGNED_INT, nullptr);
    // The passes after the scene draw rectangles that culling has no business with.
    glDisable(GL_CULL_FACE);
    return extent;
}
