#pragma once
// The motion contact sheet: one picture with one labelled row per clip, each row a strip of
// still frames across the clip's entrance (early frames close together, the last at rest), to
// judge motion without playing it.

#include <optional>
#include <set>
#include <vector>

#include <QImage>

#include "model/Clip.h"
#include "model/Project.h"
#include "model/Uuid.h"

namespace pelmora::MotionDirector {

// The clips a sheet shows, at most `limit`: every clip of the visible overlay and text tracks,
// the earliest caption of the first visible caption track and the first two clips of the main
// track when visible; with `only`, those of its ids; sorted by start.
std::vector<Clip> collectClips(const Project& project, int limit,
                               const std::optional<std::set<Uuid>>& only);

// Longest side a sheet may have; a larger one cannot be made.
inline constexpr double kLargestSheetSide = 16384;

// The offset into a clip of cell j of n: across max(entrance length, 0.3 s), the last cell at
// 1.15 times that span, never later than 0.01 s before the clip's end.
double getSheetFrameOffset(const Clip& clip, int j, int n);
// "<name> · in: <preset> <length with two decimals> s".
std::string makeSheetLabel(const Clip& clip);

// The sheet as an 8-bit RGBA picture (Format_RGBA8888_Premultiplied): cells of h pixels high,
// as wide as the canvas's aspect gives, n to a row under a 26-pixel label band per clip. None
// when there are no clips, n or h is below 1, or a side would be 0 or over kLargestSheetSide
// (checked before anything is allocated). Reads only `project`; any thread.
std::optional<QImage> renderContactSheet(const Project& project, const std::vector<Clip>& clips,
                                         int n, int h);

}  // namespace pelmora::MotionDirector
