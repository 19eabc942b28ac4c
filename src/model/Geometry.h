#pragma once
// Points, sizes and rectangles of the document, in page units. JSON: a point is [x, y], a
// size [width, height] and a rectangle [[x, y], [width, height]].

#include "model/Json.h"

namespace pelmora {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;
    bool operator==(const Rect&) const = default;

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return size.width; }
    double height() const { return size.height; }
};

void to_json(Json& j, const Point& v);
void from_json(const Json& j, Point& v);
void to_json(Json& j, const Size& v);
void from_json(const Json& j, Size& v);
void to_json(Json& j, const Rect& v);
void from_json(const Json& j, Rect& v);

PELMORA_HASH(Point, x, y)
PELMORA_HASH(Size, width, height)
PELMORA_HASH(Rect, origin, size)

}  // namespace pelmora
