/*
 * Writes points, sizes and rectangles as JSON arrays and reads them back, throwing on a wrong
 * shape. Points and sizes share the pair helpers, and a rectangle nests one of each.
 */
#include "model/Geometry.h"

#include "model/Json.h"

namespace pelmora {

namespace {

Json pair(double a, double b) {
    return Json::array({json::encodeNumber(a), json::encodeNumber(b)});
}

void readPair(const Json& j, double& a, double& b) {
    if (!j.is_array()) json::throwTypeMismatch("Array", j);
    if (j.size() != 2)
        throw JsonDecodeError("Expected an array of two numbers but found " +
                              std::to_string(j.size()) + " elements.");
    a = json::decodeDouble(j[0]);
    b = json::decodeDouble(j[1]);
}

}  // namespace

void to_json(Json& j, const Point& v) {
    j = pair(v.x, v.y);
}
void from_json(const Json& j, Point& v) {
    readPair(j, v.x, v.y);
}
void to_json(Json& j, const Size& v) {
    j = pair(v.width, v.height);
}
void from_json(const Json& j, Size& v) {
    readPair(j, v.width, v.height);
}

void to_json(Json& j, const Rect& v) {
    // Written as held, not standardized, so two rectangles that compare equal can give different
    // JSON.
    j = Json::array({Json(v.origin), Json(v.size)});
}

void from_json(const Json& j, Rect& v) {
    if (!j.is_array()) json::throwTypeMismatch("Array", j);
    if (j.size() != 2)
        throw JsonDecodeError("Expected an array of a point and a size but found " +
                              std::to_string(j.size()) + " elements.");
    // The origin is overwritten before the size is checked: [[1, 2], [3]] throws with the new
    // origin already in v.
    from_json(j[0], v.origin);
    from_json(j[1], v.size);
}

PELMORA_DEFINE_HASH(Point, x, y)
PELMORA_DEFINE_HASH(Size, width, height)

}  // namespace pelmora
