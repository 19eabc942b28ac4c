#pragma once
// A ready-made block as drawing: a few ordinary layers ("parts") laid out in the scene's own
// space (points, origin top left, y down), each with entrance tweens on the block's clock,
// exit leaves on the exit clock, and an optional reveal and clipping window. The block maker
// builds scenes from a block's settings; the renderer evaluates them per frame.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "model/Curve.h"
#include "model/Geometry.h"
#include "model/Layer.h"

namespace pelmora::Blocks {

// x and y are offsets in scene units (y down, rest 0); the scales are factors (rest 1);
// opacity and reveal (the visible fraction) are 0...1 (rest 1).
enum class Property : std::uint8_t { x, y, scale, scaleX, scaleY, opacity, reveal };
inline constexpr std::size_t kPropertyCount = 7;

enum class Edge : std::uint8_t { left, right, top, bottom };

struct Tween {
    Property property = Property::opacity;
    double from = 0;
    double to = 1;
    double at = 0;      // start, seconds
    double length = 0;  // seconds
    Curve curve = Curve::linear();
};

// A tween without a start value: it starts from wherever the property is when it begins.
struct Leave {
    Property property = Property::opacity;
    double to = 0;
    double at = 0;
    double length = 0;
    Curve curve = Curve::linear();
};

struct Part {
    Layer layer;                      // its frame in scene coordinates
    Point origin{0.5, 0.5};           // anchor of scaling, unit coordinates of the frame
    Edge revealFrom = Edge::left;     // where the reveal uncovers from
    std::optional<Rect> revealRect;   // what the reveal uncovers; absent: the frame
    std::optional<Rect> window;       // clip after moving and scaling
    std::vector<Tween> enter;
    std::vector<Leave> leave;
    // When set, the part's layer is made anew for each local time (its frame in scene space).
    std::function<Layer(double)> live;
};

struct Scene {
    Size size;
    std::vector<Part> parts;
    double reach = 0;  // how far parts travel outside `size`, scene units
    double built = 0;  // local time at which the block counts as built
    double exit = 0;   // the length the exit wants at the end of a clip
};

// The current value of each property; absent until a tween or leave sets it.
struct PropertyValues {
    std::array<std::optional<double>, kPropertyCount> values{};

    std::optional<double> get(Property p) const { return values[std::size_t(p)]; }
    void set(Property p, double v) { values[std::size_t(p)] = v; }
    // The value, or the property's rest value.
    double valueOr(Property p) const;
};

// The rest value of a property: 0 for the offsets, 1 for the others.
double restValue(Property p);

}  // namespace pelmora::Blocks
