#version 460 core
// Scene plus glow, tone-mapped and gamma-encoded for the window.
layout(location = 0) out vec4 screenColor;

uniform sampler2D scene;
uniform sampler2D bloomBlur;

const float exposure = 1.0;
const float glowStrength = 1.2;
const float gamma = 2.2;

// A filmic curve: highlights roll off towards white instead of clipping.
vec3 toneMap(vec3 x) {
    const float a = 2.51, b = 0.03, c = 2.43, d = 0.59, e = 0.14;
    return clamp((x * (a * x + b)) / (x * (c * x + d) + e), 0.0, 1.0);
}

void main() {
    // The scene is the window's size: one texel per pixel, unfiltered. So is the
    // glow at the reference; on any other picture it is filtered up from its own,
    // smaller size.
    ivec2 texel = ivec2(gl_FragCoord.xy);
    ivec2 pictureSize = textureSize(scene, 0);
    vec3 glow = textureSize(bloomBlur, 0) == pictureSize
                    ? texelFetch(bloomBlur, texel, 0).rgb
                    : texture(bloomBlur, gl_FragCoord.xy / vec2(pictureSize)).rgb;
    vec3 hdr = texelFetch(scene, texel, 0).rgb + glowStrength * glow;
    vec3 mapped = toneMap(hdr * exposure);
    screenColor = vec4(pow(mapped, vec3(1.0 / gamma)), 1.0);
}
