#pragma once
// What the layer family's runs share besides the public readers (arguments are read by name
// through agent/ArgumentReaders.h): lists of ids and colours, the answers' identifiers, and the
// bounds that keep a number from the model from turning into geometry or work nobody asked for.

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "agent/ArgumentReaders.h"
#include "agent/ToolArguments.h"
#include "model/Fill.h"
#include "model/Geometry.h"
#include "model/Json.h"
#include "model/RGBA.h"
#include "model/Uuid.h"

namespace pelmora::PhotoshopTools {

// The UUIDs of an array of strings, each once; strings that hold none are skipped. Any other
// value, or an array holding something but strings, gives none.
std::set<Uuid> uuidListArgument(const Json& arguments, std::string_view key);

// The hex colours of an array of strings, the invalid ones dropped; none for any other value,
// or an array holding something but strings.
std::optional<std::vector<RGBA>> readColors(const Json& arguments, std::string_view key);
// One stop per colour, evenly from 0 to 1; none for fewer than two colours.
std::optional<std::vector<GradientStop>> evenStops(const std::vector<RGBA>& colors);

// The grey subject mask of a picture, at its size (white on the subject), from the subject
// matte; none when no subject is found there. Any thread.
std::optional<QImage> makeSubjectMask(const QImage& picture);

// The first id of a selection as an answer, "" when it is empty.
std::string firstID(const std::set<Uuid>& ids);

// The page's larger side, at least 1: the unit the bounds below are measured in.
inline double pageUnit(const Size& page) {
    return std::max({page.width, page.height, 1.0});
}
// Positions on the page: within a thousand page sizes either way, as the core tools bound theirs.
inline double boundPosition(double value, const Size& page) {
    const double limit = 1000 * pageUnit(page);
    return std::clamp(value, -limit, limit);
}
// A layer's side: at least 1, at most ten page sizes.
inline double boundSide(double value, const Size& page) {
    return std::clamp(value, 1.0, 10 * pageUnit(page));
}
// Offsets of effects on the page: within one page size either way; further shows nothing new.
inline double boundOffset(double value, const Size& page) {
    const double limit = pageUnit(page);
    return std::clamp(value, -limit, limit);
}
// Sizes of layer styles (blurs, glows, strokes, bevels): within 250 px, a layer-style dialog's
// own limit, and within one page size; the work of drawing them grows with their square.
inline double boundStyleSize(double value, const Size& page) {
    const double limit = std::min(250.0, pageUnit(page));
    return std::clamp(value, -limit, limit);
}
// A smart filter's amount or radius whose slider reaches `sliderLimit` either way: within ten
// slider ranges and one page size, never below the slider's own reach.
inline double boundFilterSetting(double value, double sliderLimit, const Size& page) {
    const double limit = std::max(sliderLimit, std::min(10 * sliderLimit, pageUnit(page)));
    return std::clamp(value, -limit, limit);
}
// Angles: within a thousand turns either way.
inline double boundDegrees(double value) {
    return std::clamp(value, -360000.0, 360000.0);
}

}  // namespace pelmora::PhotoshopTools
