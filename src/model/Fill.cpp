/*
 * Converts the payload of each fill case to and from JSON, and derives from a fill either one
 * colour or a paint description. The payload functions handle a case's own members, not which case
 * it is. Both derivations take whatever is neither colour nor linear as radial, so a fourth case
 * needs a branch in each.
 */
#include "model/Fill.h"
#include "model/Json.h"

#include <cmath>
#include <numbers>

namespace pelmora {

// Unlabelled payloads are written under "_0".
void to_json(Json& j, const Fill::Color& v) {
    j = Json{{"_0", Json(v.color)}};
}
void from_json(const Json& j, Fill::Color& v) {
    json::readMember(j, "_0", v.color);
}

void to_json(Json& j, const Fill::Linear& v) {
    j = Json::object();
    json::writeMember(j, "_0", v.stops);
    json::writeMember(j, "angle", v.angle);
}
void from_json(const Json& j, Fill::Linear& v) {
    json::readMember(j, "_0", v.stops);
    json::readMember(j, "angle", v.angle);
}

void to_json(Json& j, const Fill::Radial& v) {
    j = Json::object();
    json::writeMember(j, "_0", v.stops);
}
void from_json(const Json& j, Fill::Radial& v) {
    json::readMember(j, "_0", v.stops);
}

RGBA Fill::getSolidColor() const {
    constexpr RGBA white{1, 1, 1, 1};
    if (auto c = std::get_if<Color>(&value)) return c->color;
    // Both branches are lvalues of one type, so this refers to the fill's own vector without a
    // copy.
    const auto& stops = std::holds_alternative<Linear>(value) ? std::get<Linear>(value).stops
                                                              : std::get<Radial>(value).stops;
    // First in list order, not by location: red at 1 followed by blue at 0 gives red.
    return stops.empty() ? white : stops.front().color;
}

FillPaint Fill::makeShapeStyle() const {
    FillPaint p;
    if (auto c = std::get_if<Color>(&value)) {
        p.kind = FillPaint::Kind::color;
        p.color = c->color;
    } else if (auto l = std::get_if<Linear>(&value)) {
        double theta = l->angle * std::numbers::pi / 180;
        p.kind = FillPaint::Kind::linear;
        p.stops = l->stops;
        // The ends lie opposite each other on a circle of radius 0.5 about the centre. Angle 0
        // runs (0, 0.5) to (1, 0.5), and 45 runs about (0.15, 0.15) to (0.85, 0.85), short of the
        // corners.
        p.start = {0.5 - std::cos(theta) * 0.5, 0.5 - std::sin(theta) * 0.5};
        p.end = {0.5 + std::cos(theta) * 0.5, 0.5 + std::sin(theta) * 0.5};
    } else {
        p.kind = FillPaint::Kind::radial;
        p.stops = std::get<Radial>(value).stops;
        p.center = {0.5, 0.5};
        p.endRadius = 400;
    }
    return p;
}

PELMORA_DEFINE_RECORD(GradientStop, color, location)
PELMORA_DEFINE_HASH(Fill::Color, color)
PELMORA_DEFINE_HASH(Fill::Linear, stops, angle)
PELMORA_DEFINE_HASH(Fill::Radial, stops)
PELMORA_DEFINE_KEYED_ENUM(Fill)

}  // namespace pelmora
