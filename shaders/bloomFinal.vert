#version 460 core
// Full-screen rectangle, already in normalised device coordinates.
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aTexCoord;

out vec2 texCoord;

void main() {
    texCoord = aTexCoord;
    gl_Position = vec4(aPos, 1.0);
}
