#pragma once
// Points, sizes and rectangles of the document, in page units. JSON: a point is [x, y], a
// size [width, height] and a rectangle [[x, y], [width, height]].

#include "model/JsonRecord.h"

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

    // The same box with a non-negative width and height (a width of -5 at x 10 is 5 at x 5).
    Rect standardized() const {
        Rect r = *this;
        if (r.size.width < 0) {
            r.origin.x += r.size.width;
            r.size.width = -r.size.width;
        }
        if (r.size.height < 0) {
            r.origin.y += r.size.height;
            r.size.height = -r.size.height;
        }
        return r;
    }
    // Rectangles are equal when they cover the same box once standardized.
    bool operator==(const Rect& o) const {
        Rect a = standardized(), b = o.standardized();
        return a.origin == b.origin && a.size == b.size;
    }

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

PELMORA_HASH(Point)
PELMORA_HASH(Size)
inline void hashInto(Hasher& h, const Rect& v) {
    Rect s = v.standardized();
    hashMember(h, s.origin);
    hashMember(h, s.size);
}

}  // namespace pelmora
