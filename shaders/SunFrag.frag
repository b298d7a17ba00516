#version 460 core
// The sun: an emissive surface of hot cells and cooler lanes from the noise
// texture, slowly boiling with time. Its colours go above 1 so that the bright
// target carries a glow.
layout(location = 0) out vec4 sceneColor;
layout(location = 1) out vec4 brightColor;

in vec3 worldPos;
in vec3 worldNormal;
in vec2 texCoord;
in vec3 objectDir;

uniform sampler2D map0;
uniform vec3 noiseScale;
uniform bool textureUsed;
uniform float time;
uniform float prevTime;
uniform vec3 viewPos;
uniform float materialShininess;

// The texture stores dark cells scaled down and light cells lifted by a warm tint;
// this turns a texel back into a 0..1 "heat". It has one level and is read
// magnified: asking for level 0 spares the level-of-detail work of every read.
float heat(vec2 uv) {
    vec3 t = textureLod(map0, uv, 0.0).rgb;
    return clamp(dot(t, vec3(0.45, 0.35, 0.20)) / 1.1, 0.0, 1.0);
}

// Neighbouring texels are nearly independent, so the texture is read magnified:
// bilinear filtering between them gives smooth cells. Projected along the three
// axes and blended, so the sphere has no seam and no pinched poles.
float cells(vec3 p, vec3 weights) {
    return weights.x * heat(p.yz) + weights.y * heat(p.zx) + weights.z * heat(p.xy);
}

vec3 blackbody(float h) {
    vec3 cool = vec3(0.9, 0.18, 0.02);
    vec3 warm = vec3(1.0, 0.55, 0.12);
    vec3 hot = vec3(1.0, 0.88, 0.55);
    return h < 0.5 ? mix(cool, warm, h * 2.0) : mix(warm, hot, h * 2.0 - 1.0);
}

void main() {
    vec3 dir = normalize(objectDir);
    float h = 0.55;
    if (textureUsed) {
        vec3 squared = dir * dir;
        vec3 weights = squared * squared;
        weights /= weights.x + weights.y + weights.z;
        float t = 0.5 * (time + prevTime);
        vec3 p = dir * noiseScale * 0.00015;
        // Octaves drift at different speeds, so the surface churns instead of sliding.
        float sum = 0.0;
        float amplitude = 0.5;
        for (int octave = 0; octave < 4; ++octave) {
            vec3 drift = vec3(0.0007, 0.0004, -0.0005) * t * float(octave + 1);
            sum += amplitude * cells(p + drift, weights);
            p *= 2.07;
            amplitude *= 0.5;
        }
        h = clamp((sum / 0.9375 - 0.2) / 0.6, 0.0, 1.0);
    }

    // Limb darkening: the disc's edge is seen through more of the cooler outer layer.
    vec3 n = normalize(worldNormal);
    vec3 v = normalize(viewPos - worldPos);
    float mu = clamp(dot(n, v), 0.0, 1.0);
    float limb = 0.5 + 0.5 * sqrt(mu);
    // A faint corona where the view grazes the surface.
    float rim = pow(1.0 - mu, max(materialShininess, 1.0) / 8.0) * 0.4;

    vec3 color = blackbody(h) * (0.9 + 2.2 * h * h) * limb + vec3(1.0, 0.45, 0.12) * rim;
    sceneColor = vec4(color, 1.0);

    // Only what is brighter than white spills into the glow.
    float luminance = dot(color, vec3(0.2126, 0.7152, 0.0722));
    brightColor = vec4(color * smoothstep(0.55, 1.2, luminance), 1.0);
}
