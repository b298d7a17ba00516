#version 460 core
// One pass of a separable blur along x ("horizontal" = 1) or y (0), repeated to
// make a Gaussian glow.
//
// One pass reads four texels of its row or column, at 1 and 2 on either side, and
// not its own: its weights are two-peaked, highest 2 texels out, nothing like a
// Gaussian by themselves. They have a nine-tap Gaussian's variance (2.854 texels
// squared), so the 13 horizontal and 12 vertical passes add up to a glow as wide
// as nine-tap passes give, within a few per cent of its shape, at four reads
// instead of nine. Whole texels are fetched, so a pass reaches exactly 2 texels
// along its axis and none across it; the edge texels repeat beyond the border.
//
// The glow keeps its share of the picture. On a picture larger than the glow's
// targets the first pass reads the bright target with linear filtering at the
// glow texel's place, its taps a glow texel apart. On one smaller than the
// reference the taps lie closer, each shared between the whole texels beside it:
// "tapWeights" holds the weights 0, 1 and 2 texels out, the first 0 at and above
// the reference.
layout(location = 0) out vec4 blurred;

uniform sampler2D image;
uniform int horizontal;
uniform vec2 glowSize;
uniform vec3 tapWeights;

const float nearWeight = 0.190992;
const float farWeight = 0.309008;

void main() {
    ivec2 axis = horizontal == 1 ? ivec2(1, 0) : ivec2(0, 1);
    if (textureSize(image, 0) != ivec2(glowSize)) {
        vec2 place = gl_FragCoord.xy / glowSize;
        vec2 step = vec2(axis) / glowSize;
        vec3 sum = texture(image, place - 2.0 * step).rgb * farWeight;
        sum += texture(image, place - step).rgb * nearWeight;
        sum += texture(image, place + step).rgb * nearWeight;
        sum += texture(image, place + 2.0 * step).rgb * farWeight;
        blurred = vec4(sum, 1.0);
        return;
    }
    ivec2 last = textureSize(image, 0) - 1;
    ivec2 here = ivec2(gl_FragCoord.xy);
    if (tapWeights.x > 0.0) {
        vec3 sum = texelFetch(image, here, 0).rgb * tapWeights.x;
        sum += (texelFetch(image, clamp(here - axis, ivec2(0), last), 0).rgb +
                texelFetch(image, clamp(here + axis, ivec2(0), last), 0).rgb) * tapWeights.y;
        if (tapWeights.z > 0.0) {
            sum += (texelFetch(image, clamp(here - 2 * axis, ivec2(0), last), 0).rgb +
                    texelFetch(image, clamp(here + 2 * axis, ivec2(0), last), 0).rgb) * tapWeights.z;
        }
        blurred = vec4(sum, 1.0);
        return;
    }
    vec3 sum = texelFetch(image, clamp(here - 2 * axis, ivec2(0), last), 0).rgb * farWeight;
    sum += texelFetch(image, clamp(here - axis, ivec2(0), last), 0).rgb * nearWeight;
    sum += texelFetch(image, clamp(here + axis, ivec2(0), last), 0).rgb * nearWeight;
    sum += texelFetch(image, clamp(here + 2 * axis, ivec2(0), last), 0).rgb * farWeight;
    blurred = vec4(sum, 1.0);
}
