#pragma once
// What the clip-adding study tools share: the defaults of a new layer and a new clip, the
// common motion arguments, the fill rule, and readers that bound the model's numbers before
// anything is made from them (a number that is not finite counts as absent).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Clip.h"
#include "model/Fill.h"
#include "model/Geometry.h"
#include "model/Json.h"
#include "model/Layer.h"
#include "model/RGBA.h"

namespace pelmora {
class ProjectEditor;
}

namespace pelmora::StudyTools {

// A layer with the new-layer defaults (a fresh id, upright, opaque, normal blending, visible,
// unlocked, neutral adjustments, no filter, effects, mask or parent) and these members.
Layer makeNewLayer(std::string name, LayerContent content, Rect frame);
// A clip with the new-clip defaults (a fresh id, no trim, speed and volume 1, no fades,
// transition, motions, keyframes, loop or options) holding the layer over the span.
Clip makeNewClip(Layer layer, double start, double duration);

// The common motion arguments, in order: animation, animation_out, in_duration, out_duration,
// curve (the entrance's options: one of the named curves, exactly as written), loop ("none" or
// an unknown name: no loop). Each absent or unusable value leaves the clip as it is.
void applyMotionArguments(Clip& clip, const Json& arguments);

// A colour argument: a text parsed as a hex colour ("#" optional, blanks trimmed); absent when
// the value is not a text or is malformed.
std::optional<RGBA> readColor(const Json& arguments, std::string_view key);
// The fill rule: `gradient` of at least two texts whose first two are colours, as a linear
// gradient at 90 degrees from the first (0) to the second (1); else `fill`; else white.
Fill readFill(const Json& arguments);

// A time in seconds, within a day either way.
std::optional<double> readSeconds(const Json& arguments, std::string_view key);
// A fraction of the canvas, within a thousand canvases either way.
std::optional<double> readFraction(const Json& arguments, std::string_view key);
// A plain number (no bound).
std::optional<double> readNumber(const Json& arguments, std::string_view key);
std::optional<std::string> readText(const Json& arguments, std::string_view key);
std::optional<bool> readFlag(const Json& arguments, std::string_view key);
// The numbers of a JSON array that holds only numbers, each bounded as a time; numbers that
// are not finite are dropped. Absent for any other value.
std::optional<std::vector<double>> readTimes(const Json& arguments, std::string_view key);

// The time of a place on a beat grid (ascending, at least two beats): between beats by straight
// interpolation, and before the first or after the last at the grid's mean interval. The place
// is taken as it is (callers bound it); no integer is made of it.
double beatTime(const std::vector<double>& grid, double place);

// The project format's size: the canvas in design units.
Size readCanvasSize(const ProjectEditor& editor);

}  // namespace pelmora::StudyTools
