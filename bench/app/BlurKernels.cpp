/*
 * Supplies fragment shaders as strings and turns them into programs by way of a short-lived file,
 * because ShaderProgram is given paths rather than source text.
 */
#include "BlurKernels.h"

#include <cstdio>
#include <fstream>

// The common nine-tap loop: the direction is chosen once, before it.
const char* const referenceBlurSource = R"(#version 460 core
layout(location = 0) out vec4 blurred;
in vec2 texCoord;
uniform sampler2D image;
uniform int horizontal;
const float weight[5] = float[](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);
void main() {
    vec2 texel = 1.0 / vec2(textureSize(image, 0));
    vec2 d = horizontal == 1 ? vec2(texel.x, 0.0) : vec2(0.0, texel.y);
    vec3 sum = texture(image, texCoord).rgb * weight[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture(image, texCoord + d * i).rgb * weight[i];
        sum += texture(image, texCoord - d * i).rgb * weight[i];
    }
    blurred = vec4(sum, 1.0);
}
)";

// The least a full-screen pass can do: read one texel and write it.
const char* const copyBlurSource = R"(#version 460 core
layout(location = 0) out vec4 blurred;
uniform sampler2D image;
void main() {
    blurred = texelFetch(image, ivec2(gl_FragCoord.xy), 0);
}
)";

ShaderProgram buildBlurVariant(const std::string& fragmentSource) {
    const std::string path = "bench-variant.frag";
    {
        // The inner scope closes the stream, which flushes the source to disk before the
        // constructor below is given its path.
        std::ofstream file(path);
        file << fragmentSource;
    }
    ShaderProgram program("GaussianBlur.vert", path.c_str());
    // The file name is the same for every variant, so calls must not overlap in one working
    // directory; removing it leaves only the shaders there.
    std::remove(path.c_str());
    return program;
}
