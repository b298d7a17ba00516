#version 460 core
// The sun sphere: world position, normal and surface coordinate for the fragment stage.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aTexCoord;

uniform mat4 projection;
uniform mat4 view;
uniform mat4 model;

out vec3 worldPos;
out vec3 worldNormal;
out vec2 texCoord;
out vec3 objectDir;

void main() {
    vec4 world = model * vec4(aPos, 1.0);
    worldPos = world.xyz;
    worldNormal = mat3(transpose(inverse(model))) * aNormal;
    texCoord = aTexCoord;
    objectDir = normalize(aPos);
    gl_Position = projection * view * world;
}
