#version 460 core
// The planet: a surface of oceans, land and ice from the noise texture, lit by
// the sun at "lightPos". Its night side stays dark and nothing of it glows.
layout(location = 0) out vec4 sceneColor;
layout(location = 1) out vec4 brightColor;

in vec3 worldPos;
in vec3 objectDir;

uniform sampler2D map0;
uniform vec4 lightAmbient;
uniform vec4 lightDiffuse;
uniform vec4 lightSpecular;
uniform vec4 materialAmbient;
uniform vec4 materialDiffuse;
uniform vec4 materialSpecular;
uniform float noisescale;
uniform float materialShininess;
uniform vec4 lightPos;
uniform vec3 center;
uniform vec3 viewPos;

// The sun is far brighter than the light colours alone suggest.
const float sunIntensity = 3.0;

// Height from the texture's tinted cells: light cells are high ground.
float height(vec2 uv) {
    vec3 t = texture(map0, uv).rgb;
    return clamp(dot(t, vec3(0.45, 0.35, 0.20)) / 1.1, 0.0, 1.0);
}

// The texture read magnified, so bilinear filtering makes smooth continents, and
// projected along the three axes so the sphere has no seam.
float terrain(vec3 dir, float scale) {
    vec3 weights = pow(abs(dir), vec3(4.0));
    weights /= weights.x + weights.y + weights.z;
    vec3 p = dir * scale * 0.01;
    float sum = 0.0;
    float amplitude = 0.5;
    for (int octave = 0; octave < 3; ++octave) {
        sum += amplitude * (weights.x * height(p.yz) + weights.y * height(p.zx) + weights.z * height(p.xy));
        p *= 2.11;
        amplitude *= 0.5;
    }
    return clamp((sum / 0.875 - 0.2) / 0.6, 0.0, 1.0);
}

vec3 surfaceColor(float h, float latitude) {
    vec3 deepSea = vec3(0.02, 0.07, 0.22);
    vec3 shallowSea = vec3(0.05, 0.25, 0.45);
    vec3 lowland = vec3(0.16, 0.42, 0.12);
    vec3 highland = vec3(0.45, 0.36, 0.22);
    vec3 ice = vec3(0.92, 0.95, 1.0);
    vec3 c = h < 0.45 ? mix(deepSea, shallowSea, h / 0.45)
                      : h < 0.7 ? mix(lowland, highland, (h - 0.45) / 0.25) : mix(highland, ice, (h - 0.7) / 0.3);
    // Ice caps towards the poles.
    return mix(c, ice, smoothstep(0.82, 0.95, abs(latitude)));
}

void main() {
    // The slider scales the pattern: larger values give smaller continents,
    // negative ones mirror them, zero flattens the planet to one colour.
    vec3 dir = normalize(objectDir);
    float h = terrain(dir, noisescale);
    // Latitude along y: the planet spins about its model's y axis, while the mesh's
    // own poles lie on z.
    vec3 albedo = surfaceColor(h, dir.y);

    // The exact sphere normal, from the planet's centre, rather than the mesh's
    // interpolated one.
    vec3 n = normalize(worldPos - center);
    // A w of 0 still names a point here: the sun's centre.
    vec3 toLight = normalize(lightPos.xyz - worldPos);
    vec3 toEye = normalize(viewPos - worldPos);
    float diffuseTerm = max(dot(n, toLight), 0.0);
    // Oceans are glossy, land is not.
    float gloss = h < 0.45 ? 1.0 : 0.15;
    vec3 reflected = reflect(-toLight, n);
    float specularTerm = diffuseTerm > 0.0 ? pow(max(dot(reflected, toEye), 0.0), max(materialShininess, 1.0) * 8.0) : 0.0;

    vec3 ambient = lightAmbient.rgb * materialAmbient.rgb * albedo;
    vec3 diffuse = sunIntensity * lightDiffuse.rgb * materialDiffuse.rgb * diffuseTerm * albedo;
    vec3 specular = sunIntensity * lightSpecular.rgb * materialSpecular.rgb * specularTerm * gloss;
    // A thin atmosphere brightens the lit limb.
    float limb = pow(1.0 - max(dot(n, toEye), 0.0), 3.0) * diffuseTerm;
    vec3 atmosphere = vec3(0.25, 0.45, 0.9) * limb * 0.6;

    sceneColor = vec4(ambient + diffuse + specular + atmosphere, 1.0);
    brightColor = vec4(0.0, 0.0, 0.0, 1.0);
}
