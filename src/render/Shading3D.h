#pragma once
// The look of every 3D picture: the GPU programs (GLSL 330 core) that transform, shade, outline
// and shadow objects, the two std140 uniform records the frame renderer fills, and the six
// light rigs.

#include <array>
#include <cstddef>
#include <string>

#include "model/Scene3D.h"

namespace pelmora {

using ShadingVector = std::array<float, 4>;

// Directions towards the lights (unit, w 0) and linear colours (w 0) of a rig.
struct LightRig {
    ShadingVector keyDir, keyColor;
    ShadingVector fillDir, fillColor;
    ShadingVector rimDir, rimColor;
    ShadingVector sky, ground;
    ShadingVector box1, box1Color;
    ShadingVector box2, box2Color;
};

// The `Frame` block, binding point 1: 288 bytes.
struct FrameUniforms {
    std::array<float, 16> viewProj{};  // column-major
    ShadingVector camPos{};
    LightRig rig{};
    ShadingVector viewport{};  // width, height in pixels
};
static_assert(sizeof(FrameUniforms) == 288);
static_assert(offsetof(FrameUniforms, rig) == 80);

// The `Object` block, binding point 2: 192 bytes.
struct ObjectUniforms {
    std::array<float, 16> model{};
    std::array<float, 16> normal{};
    ShadingVector color{};         // sRGB-encoded; a read only by the shadow
    ShadingVector surface{};       // metallic, roughness, emission, opacity
    ShadingVector flags{};         // toon, texture mode (0, 1 part, 2 picture), alpha cutoff, outline px
    ShadingVector outlineColor{};  // r, g, b, 1
};
static_assert(sizeof(ObjectUniforms) == 192);

LightRig makeLightRig(Lighting3D lighting);

// One program of the three: its vertex and fragment stage (entry points vMain/fMain,
// vOutline/fOutline, vShadow/fShadow called from main()).
enum class ShadingProgram { main, outline, shadow };
std::string makeVertexSource(ShadingProgram program);
std::string makeFragmentSource(ShadingProgram program);

}  // namespace pelmora
