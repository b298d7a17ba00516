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
// The glow keeps its share of the picture. Away from the reference the glow's
// targets are smaller than the picture (the reference's span above it, half the
// picture's below), and the first pass reads the bright target at the picture's
// texel under each tap ("texelsPerTarget", 1 on every other pass). Below it the taps
// ("tapOffsets", "tapWeights") lie nearer, for a glow as much narrower.
// One road for all, without branches, which a software rasteriser runs both sides of.
layout(location = 0) out vec4 blurred;

uniform sampler2D image;
uniform int horizontal;
uniform vec2 texelsPerTarget;
uniform vec2 tapOffsets;
uniform vec2 tapWeights;

vec3 tap(vec2 place, ivec2 last) {
    return texelFetch(image, clamp(ivec2(place * texelsPerTarget), ivec2(0), last), 0).rgb;
}

void main() {
    ivec2 last = textureSize(image, 0) - 1;
    vec2 axis = horizontal == 1 ? vec2(1.0, 0.0) : vec2(0.0, 1.0);
    vec2 here = gl_FragCoord.xy;
    vec3 sum = tap(here - tapOffsets.y * axis, last) * tapWeights.y;
    sum += tap(here - tapOffsets.x * axis, last) * tapWeights.x;
    sum += tap(here + tapOffsets.x * axis, last) * tapWeights.x;
    sum += tap(here + tapOffsets.y * axis, last) * tapWeights.y;
    blurred = vec4(sum, 1.0);
}
