#version 460 core
// The planet sphere: world position for lighting, and the unit object-space
// direction for a surface pattern that turns with the planet.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aTexCoord;

uniform mat4 projection;
uniform mat4 view;
uniform mat4 model;
uniform float baseRadius;

out vec3 worldPos;
out vec3 objectDir;

void main() {
    vec4 world = model * vec4(aPos, 1.0);
    worldPos = world.xyz;
    objectDir = aPos / baseRadius;
    gl_Position = projection * view * world;
}
