/*
 * Puts together the GLSL sources of the 3D view's programs and holds the light settings for each
 * lighting choice. A source is the common text, then the stage's inputs, then its body. That order
 * is needed: #version has to come first and GLSL wants names declared before use. The light rig's
 * values correspond by name to members of the shaders' Frame block, where the main fragment stage
 * reads them.
 */
#include "render/Shading3D.h"

#include <cmath>

namespace pelmora {
namespace {

// The shaders use these directions in dot products without normalising them, so they must have
// length 1 here: (0, 0.6, -1) has length 1.166 and becomes (0, 0.514, -0.857). A zero vector would
// divide by zero. They point towards the light, since a surface is lit where dot(N, L) is
// positive.
ShadingVector unitDirection(float x, float y, float z) {
    const float l = std::sqrt(x * x + y * y + z * z);
    return {x / l, y / l, z / l, 0};
}

// Values above 1 are allowed: they are light strengths in linear light, which the main fragment
// stage compresses before converting to sRGB. The shaders read only the first three components.
ShadingVector linearColour(float r, float g, float b) {
    return {r, g, b, 0};
}

// The blocks, inputs and shared functions of every stage. The Parts' projection puts depth 0
// at the near plane; GL clips z to -w...w, hence 2z - w.
constexpr const char* kShadingCommon = R"GLSL(#version 330 core
layout(std140) uniform Frame {
    mat4 viewProj;
    vec4 camPos;
    vec4 keyDir;
    vec4 keyColor;
    vec4 fillDir;
    vec4 fillColor;
    vec4 rimDir;
    vec4 rimColor;
    vec4 sky;
    vec4 ground;
    vec4 box1;
    vec4 box1Color;
    vec4 box2;
    vec4 box2Color;
    vec4 viewport;
} frame;

layout(std140) uniform Object {
    mat4 model;
    mat4 normal;
    vec4 color;
    vec4 surface;
    vec4 flags;
    vec4 outlineColor;
} obj;

const float PI = 3.1415925;

float saturate(float x) { return clamp(x, 0.0, 1.0); }
vec3 saturate(vec3 x) { return clamp(x, 0.0, 1.0); }
vec4 toGLDepth(vec4 clip) { return vec4(clip.xy, 2.0 * clip.z - clip.w, clip.w); }
)GLSL";

// The locations fix the vertex layout: position at 0, normal at 1, texture coordinates at 2. The
// outputs are linked to kFragmentInputs by name, so a change of name or type has to be made in
// both, and in kShadowVertex, which declares its own.
constexpr const char* kVertexInputs = R"GLSL(
layout(location = 0) in vec3 p;
layout(location = 1) in vec3 n;
layout(location = 2) in vec2 uv;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
)GLSL";

constexpr const char* kFragmentInputs = R"GLSL(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
out vec4 outColor;
)GLSL";

// The normal is transformed with w = 0, so a translation in obj.normal has no effect on it.
// Lighting uses the world position, while toGLDepth changes only the clip depth: with w = 5, a
// depth of 0 becomes -5 and a depth of 5 stays 5.
constexpr const char* kMainVertex = R"GLSL(
void vMain() {
    vec4 w = obj.model * vec4(p, 1.0);
    vWorld = w.xyz;
    vNormal = normalize((obj.normal * vec4(n, 0.0)).xyz);
    vUV = uv;
    gl_Position = toGLDepth(frame.viewProj * w);
}
void main() { vMain(); }
)GLSL";

// flags.x above 0.5 selects banded toon light, where NdL 0.3 falls in the 0.55 band. flags.y above
// 0.5 uses the texture, and above 1.5 also replaces the summed light with a simple lambert and
// sheen. flags.z is the alpha below which a texel is dropped. Texels are divided by their alpha
// and used without toLinear, so they are taken as premultiplied and linear. The lower limits on
// rough and NdV keep the highlight terms from dividing by almost nothing. Bright light is
// compressed by c / (1 + 0.22c), which takes 1 to 0.82.
constexpr const char* kMainFragment = R"GLSL(
uniform sampler2D tex;

vec3 toLinear(vec3 c) {
    vec3 low = c / 12.92;
    vec3 high = pow(max((c + 0.055) / 1.055, vec3(0.0)), vec3(2.4));
    return mix(high, low, vec3(lessThanEqual(c, vec3(0.04045))));
}

vec3 toSRGB(vec3 c) {
    c = max(c, vec3(0.0));
    vec3 low = 12.92 * c;
    vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;
    return mix(high, low, vec3(lessThanEqual(c, vec3(0.0031308))));
}

float ggx(float NdH, float a) {
    float a2 = a * a;
    float d = NdH * NdH * (a2 - 1.0) + 1.0;
    return a2 / (PI * d * d + 0.00001);
}

float smith(float NdV, float NdL, float a) {
    float k = (a + 1.0) * (a + 1.0) / 8.0;
    return NdV / (NdV * (1.0 - k) + k) * NdL / (NdL * (1.0 - k) + k);
}

vec3 studio(vec3 r, float rough) {
    vec3 base = mix(frame.ground.rgb, frame.sky.rgb, smoothstep(-0.25, 0.55, r.y));
    float e1 = mix(260.0, 6.0, rough);
    float e2 = mix(90.0, 4.0, rough);
    float k = mix(1.0, 0.12, rough);
    base += frame.box1Color.rgb * pow(saturate(dot(r, frame.box1.xyz)), e1) * k;
    base += frame.box2Color.rgb * pow(saturate(dot(r, frame.box2.xyz)), e2) * k;
    base += vec3(1.4 * exp(-abs(r.y + 0.05) * mix(60.0, 6.0, rough)) * k * 0.35);
    return base;
}

vec3 frontCard(vec3 r, vec3 v, float rough) {
    return vec3(1.2 * pow(saturate(dot(r, v) * 0.5 + 0.5), mix(14.0, 2.0, rough)) * mix(1.0, 0.4, rough));
}

vec3 shadeLight(vec3 L, vec3 C, float toonWeight, vec3 N, vec3 V, float NdV, vec3 F0,
                vec3 diffuse, float rough, float a) {
    float NdL = saturate(dot(N, L));
    vec3 H = normalize(L + V);
    float NdH = saturate(dot(N, H));
    float VdH = saturate(dot(V, H));
    vec3 F = F0 + (1.0 - F0) * pow(1.0 - VdH, 5.0);
    if (obj.flags.x > 0.5) {
        float band = NdL > 0.55 ? 1.0 : (NdL > 0.12 ? 0.55 : 0.18);
        float spec = (NdH >= 0.94 ? 1.0 : 0.0) * (1.0 - rough);
        return (diffuse * band + spec * 0.9) * C * toonWeight;
    }
    vec3 spec = ggx(NdH, a) * smith(NdV, NdL, a) * F / (4.0 * NdV * max(NdL, 0.001) + 0.0001);
    return (diffuse * (1.0 - F) / PI * 2.2 + spec) * C * NdL;
}

void fMain() {
    vec3 albedo = toLinear(obj.color.rgb);
    if (obj.flags.y > 0.5) {
        vec4 t = texture(tex, vUV);
        if (obj.flags.z > 0.0 && t.a < obj.flags.z) discard;
        vec3 rgb = t.a > 0.001 ? t.rgb / t.a : t.rgb;
        albedo = rgb * albedo;
    }
    float metallic = obj.surface.x;
    float rough = clamp(obj.surface.y, 0.03, 1.0);
    float emission = obj.surface.z;
    float opacity = obj.surface.w;
    vec3 N = normalize(vNormal);
    if (!gl_FrontFacing) N = -N;
    vec3 V = normalize(frame.camPos.xyz - vWorld);
    float NdV = max(dot(N, V), 0.001);
    vec3 F0 = mix(vec3(0.04), albedo, metallic);
    vec3 diffuse = albedo * (1.0 - metallic);
    float a = rough * rough;
    vec3 colour = vec3(0.0);
    colour += shadeLight(frame.keyDir.xyz, frame.keyColor.rgb, 0.55, N, V, NdV, F0, diffuse, rough, a);
    colour += shadeLight(frame.fillDir.xyz, frame.fillColor.rgb, 0.25, N, V, NdV, F0, diffuse, rough, a);
    colour += shadeLight(frame.rimDir.xyz, frame.rimColor.rgb, 0.25, N, V, NdV, F0, diffuse, rough, a);
    vec3 irradiance = mix(frame.ground.rgb, frame.sky.rgb, N.y * 0.5 + 0.5);
    vec3 Fr = F0 + (max(vec3(1.0 - rough), F0) - F0) * pow(1.0 - NdV, 5.0);
    vec3 R = reflect(-V, N);
    if (obj.flags.x > 0.5) {
        colour += diffuse * irradiance * 0.55;
        if (1.0 - NdV >= 0.72) colour += frame.rimColor.rgb * 0.18;
    } else {
        colour += diffuse * irradiance * 0.9;
        colour += (studio(R, rough) + frontCard(R, V, rough)) * Fr;
    }
    colour += albedo * emission;
    if (obj.flags.y > 1.5) {
        float lambert = 0.62 + saturate(dot(N, frame.keyDir.xyz)) * 0.32 +
                        saturate(dot(N, frame.fillDir.xyz)) * 0.12 - (1.0 - N.y) * 0.04;
        vec3 Hk = normalize(frame.keyDir.xyz + V);
        float sheen = pow(saturate(dot(N, Hk)), 48.0) * 0.18 + pow(1.0 - NdV, 4.0) * 0.12;
        colour = albedo * lambert + sheen + albedo * emission;
    } else {
        colour = colour / (1.0 + colour * 0.22);
    }
    float alpha = opacity;
    if (opacity < 0.999)
        alpha = saturate(opacity + (1.0 - opacity) * pow(1.0 - NdV, 3.0) * 0.8 +
                         dot(Fr, vec3(0.33)) * 0.4);
    // Held at 1 before the alpha so the written picture stays a valid premultiplied one.
    outColor = vec4(min(toSRGB(colour), vec3(1.0)) * alpha, alpha);
}
void main() { fMain(); }
)GLSL";

// Pushes each vertex outwards on screen by flags.w pixels. The direction comes from projecting the
// vertex and a point 0.01 along its normal and taking the difference; where the normal points
// straight at the viewer this is almost 0 and the vertex stays put. Clip space spans 2 units, so 3
// pixels in a 600 pixel viewport are 3 × 2 / 600 = 0.01. Multiplying by clip.w cancels the later
// perspective divide and keeps the width equal at any distance.
constexpr const char* kOutlineVertex = R"GLSL(
void vOutline() {
    vec4 w = obj.model * vec4(p, 1.0);
    vec4 clip = frame.viewProj * w;
    vec3 nw = normalize((obj.normal * vec4(n, 0.0)).xyz);
    vec4 clipN = frame.viewProj * vec4(w.xyz + nw * 0.01, 1.0);
    vec2 dir = clipN.xy / clipN.w - clip.xy / clip.w;
    float len = length(dir);
    dir = len > 0.000001 ? dir / len : vec2(0.0);
    clip.xy += dir * obj.flags.w * 2.0 / frame.viewport.xy * clip.w;
    vWorld = w.xyz;
    vNormal = nw;
    vUV = uv;
    gl_Position = toGLDepth(clip);
}
void main() { vOutline(); }
)GLSL";

// One flat colour without lighting; the alpha is 1 whatever outlineColor.a holds.
constexpr const char* kOutlineFragment = R"GLSL(
void fOutline() { outColor = vec4(obj.outlineColor.rgb, 1.0); }
void main() { fOutline(); }
)GLSL";

// No vertex buffer: the corners come from the vertex index of a 4-vertex strip.
constexpr const char* kShadowVertex = R"GLSL(
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
void vShadow() {
    vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
    vec2 c = corners[gl_VertexID];
    vec4 w = obj.model * vec4(c.x, 0.0, c.y, 1.0);
    vWorld = w.xyz;
    vNormal = vec3(0.0, 1.0, 0.0);
    vUV = c;
    gl_Position = toGLDepth(frame.viewProj * w);
}
void main() { vShadow(); }
)GLSL";

// vUV runs from -1 to 1 with 0 in the middle, so r is the distance from the centre and the square
// shows a round, soft spot. Halfway out the strength is 0.5^1.6 = 0.33 of obj.color.a. In the
// corners r reaches 1.41; saturate makes that 0, as pow is undefined for a negative base.
constexpr const char* kShadowFragment = R"GLSL(
void fShadow() {
    float r = length(vUV);
    float a = obj.color.a * pow(saturate(1.0 - r), 1.6);
    outColor = vec4(0.0, 0.0, 0.0, a);
}
void main() { fShadow(); }
)GLSL";

}  // namespace

std::string makeVertexSource(ShadingProgram program) {
    std::string source = kShadingCommon;
    switch (program) {
    case ShadingProgram::main: return source + kVertexInputs + kMainVertex;
    case ShadingProgram::outline: return source + kVertexInputs + kOutlineVertex;
    // kVertexInputs is left out because kShadowVertex declares the same outputs itself, and
    // declaring them twice would not compile.
    case ShadingProgram::shadow: return source + kShadowVertex;
    }
    // Reached only for a value outside the enumerators; the text then has no main().
    return source;
}

std::string makeFragmentSource(ShadingProgram program) {
    // The first part is made a std::string because two character pointers cannot be added.
    std::string source = std::string(kShadingCommon) + kFragmentInputs;
    switch (program) {
    case ShadingProgram::main: return source + kMainFragment;
    case ShadingProgram::outline: return source + kOutlineFragment;
    case ShadingProgram::shadow: return source + kShadowFragment;
    }
    return source;
}

LightRig makeLightRig(Lighting3D lighting) {
    LightRig rig;
    // The order is a direction, then its colour, for key, fill and rim. Both are ShadingVectors,
    // so swapped arguments would compile without a warning.
    const auto set = [&](ShadingVector key, ShadingVector keyColor, ShadingVector fill,
                         ShadingVector fillColor, ShadingVector rim, ShadingVector rimColor) {
        rig.keyDir = key;
        rig.keyColor = keyColor;
        rig.fillDir = fill;
        rig.fillColor = fillColor;
        rig.rimDir = rim;
        rig.rimColor = rimColor;
    };
    // Sky and ground are both colours; after them each box is a direction followed by its colour.
    // The studio function in the fragment shader turns the boxes into reflected highlights.
    const auto room = [&](ShadingVector sky, ShadingVector ground, ShadingVector box1,
                          ShadingVector box1Color, ShadingVector box2, ShadingVector box2Color) {
        rig.sky = sky;
        rig.ground = ground;
        rig.box1 = box1;
        rig.box1Color = box1Color;
        rig.box2 = box2;
        rig.box2Color = box2Color;
    };
    const auto d = unitDirection;
    const auto c = linearColour;
    // In each setting the key light comes from negative x and the fill from positive x, both with
    // positive z, while the rim light has negative z and so lights edges from the opposite side.
    switch (lighting) {
    case Lighting3D::studio:
        set(d(-0.5f, 0.8f, 0.6f), c(2.6f, 2.5f, 2.4f), d(0.7f, 0.2f, 0.6f), c(0.7f, 0.75f, 0.85f),
            d(0.2f, 0.5f, -1.0f), c(1.6f, 1.6f, 1.8f));
        room(c(1.05f, 1.07f, 1.12f), c(0.42f, 0.4f, 0.4f), d(-0.6f, 0.7f, 0.5f), c(5, 5, 5),
             d(0.9f, 0.15f, 0.2f), c(2.2f, 2.2f, 2.4f));
        break;
    case Lighting3D::sunset:
        set(d(-0.8f, 0.35f, 0.4f), c(3.2f, 1.9f, 1.1f), d(0.6f, 0.4f, 0.6f), c(0.35f, 0.3f, 0.7f),
            d(0.4f, 0.3f, -1.0f), c(2.4f, 1.2f, 0.8f));
        room(c(0.9f, 0.5f, 0.35f), c(0.18f, 0.08f, 0.12f), d(-0.8f, 0.3f, 0.4f),
             c(6.0f, 3.4f, 1.8f), d(0.8f, 0.5f, 0.3f), c(1.2f, 0.9f, 2.4f));
        break;
    case Lighting3D::neon:
        set(d(-0.7f, 0.4f, 0.5f), c(2.4f, 0.6f, 2.6f), d(0.8f, 0.1f, 0.5f), c(0.3f, 1.8f, 2.4f),
            d(0, 0.6f, -1.0f), c(1.5f, 0.6f, 2.5f));
        room(c(0.2f, 0.1f, 0.4f), c(0.03f, 0.02f, 0.08f), d(-0.8f, 0.3f, 0.4f),
             c(5.0f, 1.2f, 5.0f), d(0.9f, 0.2f, 0.3f), c(1.0f, 4.0f, 5.0f));
        break;
    case Lighting3D::comic:
        set(d(-0.5f, 0.8f, 0.7f), c(2.2f, 2.2f, 2.2f), d(0.7f, 0, 0.6f), c(0.9f, 0.9f, 1.0f),
            d(0.3f, 0.4f, -1.0f), c(2.0f, 2.0f, 2.0f));
        room(c(0.8f, 0.8f, 0.85f), c(0.35f, 0.33f, 0.4f), d(-0.5f, 0.8f, 0.6f), c(3, 3, 3),
             d(0.8f, 0.3f, 0.4f), c(1.5f, 1.5f, 1.5f));
        break;
    case Lighting3D::soft:
        set(d(-0.3f, 0.9f, 0.5f), c(1.6f, 1.6f, 1.6f), d(0.6f, 0.3f, 0.7f), c(1.0f, 1.0f, 1.05f),
            d(0, 0.5f, -1.0f), c(0.8f, 0.8f, 0.9f));
        // The first box takes the key light's direction, so its reflection lines up with the key
        // highlight. set has to run before room for this.
        room(c(0.85f, 0.87f, 0.9f), c(0.45f, 0.43f, 0.42f), rig.keyDir, c(2.5f, 2.5f, 2.5f),
             d(0.7f, 0.4f, 0.5f), c(1.4f, 1.4f, 1.4f));
        break;
    // The contrast comes from the ratio of key to fill: 3.4 to 0.08 in red here, against 1.6 to
    // 1.0 in the soft setting.
    case Lighting3D::dramatic:
        set(d(-0.9f, 0.5f, 0.2f), c(3.4f, 3.1f, 2.8f), d(0.8f, 0, 0.5f), c(0.08f, 0.1f, 0.16f),
            d(0.6f, 0.4f, -1.0f), c(3.0f, 3.0f, 3.4f));
        room(c(0.12f, 0.12f, 0.16f), c(0.02f, 0.02f, 0.03f), rig.keyDir, c(7.0f, 6.5f, 6.0f),
             d(0.7f, 0.4f, -0.6f), c(3.0f, 3.0f, 3.5f));
        break;
    }
    return rig;
}

}  // namespace pelmora
