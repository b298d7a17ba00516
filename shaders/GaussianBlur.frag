#version 460 core
// One pass of a separable Gaussian blur along x ("horizontal" = 1) or y (0).
//
// Three fetches per pass: the centre texel and one bilinear fetch on each side,
// placed between texels 1 and 2 so that it reads both at once. Offset and weights
// give each pass the variance of a nine-tap Gaussian (2.854 texels squared), so
// the repeated passes converge to the same glow at a third of the fetches.
layout(location = 0) out vec4 blurred;

in vec2 texCoord;

uniform sampler2D image;
uniform int horizontal;

const float centreWeight = 0.1218;
const float sideWeight = 0.4391;
const float sideOffset = 1.75;

void main() {
    vec2 texel = 1.0 / vec2(textureSize(image, 0));
    vec2 step = horizontal == 1 ? vec2(texel.x * sideOffset, 0.0) : vec2(0.0, texel.y * sideOffset);
    vec3 sum = texture(image, texCoord).rgb * centreWeight;
    sum += texture(image, texCoord + step).rgb * sideWeight;
    sum += texture(image, texCoord - step).rgb * sideWeight;
    blurred = vec4(sum, 1.0);
}
