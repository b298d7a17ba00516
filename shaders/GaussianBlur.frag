#version 460 core
// One pass of a separable blur along x ("horizontal" = 1) or y (0), repeated to
// make a Gaussian glow.
//
// One pass reads four texels of its row or column, at 1 and 2 on either side, and
// not its own: its weights are two-peaked, highest 2 texels out, nothing like a
// Gaussian by themselves. They have a nine-tap Gaussian's variance (2.854 texels
// squared), so the 13 horizontal and 12 vertical passes add up to a glow as wide
// as nine-tap passes give, within a few per cent of its shape, at four reads
// instead of nine. The reads are whole texels (the sampler is the nearest texel's,
// clamped to the edge), so a pass reaches exactly 2 texels along its axis and none
// across it; the edge texels repeat beyond the border.
//
// The glow keeps its share of the picture. Away from the reference the glow's
// targets are smaller than the picture (the reference's span above it, half the
// picture's below): the first pass reads the bright target through a linear sampler
// at the same place, averaging the picture texels under each tap. Below the
// reference the taps lie nearer, for a glow as much narrower. "tapSteps" holds the
// near and far taps' steps in texture coordinates along x, then along y.
// One road for all, without branches, which a software rasteriser runs both sides of.
layout(location = 0) out vec4 blurred;

in vec2 texCoord;

uniform sampler2D image;
uniform int horizontal;
uniform vec4 tapSteps;
uniform vec2 tapWeights;

vec3 tap(vec2 place) {
    return textureLod(image, place, 0.0).rgb;
}

void main() {
    vec2 near = horizontal == 1 ? vec2(tapSteps.x, 0.0) : vec2(0.0, tapSteps.z);
    vec2 far = horizontal == 1 ? vec2(tapSteps.y, 0.0) : vec2(0.0, tapSteps.w);
    vec3 sum = tap(texCoord - far) * tapWeights.y;
    sum += tap(texCoord - near) * tapWeights.x;
    sum += tap(texCoord + near) * tapWeights.x;
    sum += tap(texCoord + far) * tapWeights.y;
    blurred = vec4(sum, 1.0);
}
