#pragma once
// What a transition tile previews: a small two-page montage (page A, then page B entering with
// the tile's kind at its default length, cut at 1.4 s), built once per kind and kept for the
// process; and the time of the tile's picture, still or looping while it is hovered.

#include "model/Project.h"
#include "model/TransitionKind.h"

namespace pelmora::TransitionSamples {

inline constexpr double cutTime = 1.4;
inline constexpr double previewSide = 320;

// The sample project of a kind (main thread).
const Project& sample(TransitionKind kind);
// Built afresh, as `sample` keeps it.
Project makeSample(TransitionKind kind);

// 1.4 − 0.5 d, where the preview's window opens 0.35 s before.
double baseTime(TransitionKind kind);
// The still: base + 0.32 d.
double stillTime(TransitionKind kind);
// While hovered: (now mod (d + 0.9)) + base − 0.35, `now` in seconds.
double hoverTime(TransitionKind kind, double now);

}  // namespace pelmora::TransitionSamples
