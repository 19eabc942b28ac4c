#pragma once
// Contact sheets of every entrance, exit, loop and transition: one labelled row per
// animation, each a strip of stills of a one-clip project at chosen moments.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "model/Clip.h"

namespace pelmora::Shots {

struct SheetTile {
    std::string label;
    Clip clip;
};

// 140 + 260·m wide, 130 per row. Times are seconds when `absolute`, else fractions of the
// clip's entrance; `timesFor`, when given, names each clip's own times. None for no tiles or
// no times.
std::optional<QImage> drawClipSheet(
    const std::vector<SheetTile>& tiles, const std::vector<double>& times, bool absolute = false,
    const std::function<std::vector<double>(const Clip&)>& timesFor = {});

// The exit sheet's six moments of a clip: 0.06 … 0.97 of its exit, ending at the clip's end.
std::vector<double> exitSampleTimes(const Clip& clip);

// Text entrances and loops (28 rows), the other entrances (27), exits (10) and the
// seventeen transitions.
std::optional<QImage> drawTextPresetSheet();
std::optional<QImage> drawMotionPresetSheet();
std::optional<QImage> drawExitPresetSheet();
std::optional<QImage> drawTransitionSheet();

}  // namespace pelmora::Shots
