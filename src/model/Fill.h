#pragma once
// The paint of page backgrounds, texts and shapes: a flat colour or a gradient.

#include <variant>
#include <vector>

#include "model/Geometry.h"
#include "model/RGBA.h"

namespace pelmora {

struct GradientStop {
    RGBA color;
    double location = 0;  // 0 at the gradient's start, 1 at its end; never sorted
    bool operator==(const GradientStop&) const = default;
};
PELMORA_RECORD(GradientStop)

// How a fill is painted, in unit coordinates of the painted bounds ((0, 0) top left,
// y downward). The interface toolkit turns it into its own brush.
struct FillPaint {
    enum class Kind { color, linear, radial };
    Kind kind = Kind::color;
    RGBA color;
    std::vector<GradientStop> stops;
    Point start;           // linear
    Point end;             // linear
    Point center;          // radial
    double endRadius = 0;  // radial, in points
};

struct Fill {
    struct Color {
        static constexpr std::string_view caseName = "color";
        RGBA color;
        bool operator==(const Color&) const = default;
    };
    struct Linear {
        static constexpr std::string_view caseName = "linear";
        std::vector<GradientStop> stops;
        double angle = 0;  // degrees: 0 left to right, 90 top to bottom
        bool operator==(const Linear&) const = default;
    };
    struct Radial {
        static constexpr std::string_view caseName = "radial";
        std::vector<GradientStop> stops;
        bool operator==(const Radial&) const = default;
    };

    std::variant<Color, Linear, Radial> value;

    static Fill color(RGBA c) { return Fill{Color{c}}; }
    static Fill linear(std::vector<GradientStop> stops, double angle) {
        return Fill{Linear{std::move(stops), angle}};
    }
    static Fill radial(std::vector<GradientStop> stops) { return Fill{Radial{std::move(stops)}}; }

    // The one colour that stands for the fill: a gradient's first stop, white without stops.
    RGBA getSolidColor() const;
    FillPaint makeShapeStyle() const;

    bool operator==(const Fill&) const = default;
};

void to_json(Json& j, const Fill::Color& v);
void from_json(const Json& j, Fill::Color& v);
void to_json(Json& j, const Fill::Linear& v);
void from_json(const Json& j, Fill::Linear& v);
void to_json(Json& j, const Fill::Radial& v);
void from_json(const Json& j, Fill::Radial& v);
PELMORA_HASH(Fill::Color)
PELMORA_HASH(Fill::Linear)
PELMORA_HASH(Fill::Radial)
PELMORA_KEYED_ENUM(Fill)

}  // namespace pelmora
