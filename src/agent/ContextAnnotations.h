#pragma once
// The outlines and marks drawn over the pointing picture: each box outlined in blue over a dark
// halo (numbered when there are several), each mark's stroke in red over a white halo with its
// number on a red disc. Sizes follow the picture: u = longer side / 400.

#include <cstddef>
#include <optional>
#include <vector>

#include <QImage>

#include "model/Geometry.h"

namespace pelmora {

struct NumberedMark {
    std::vector<Point> points;  // frame fractions
    std::size_t number = 0;     // its place among all marks, from 1
};

// A copy of the picture (8-bit premultiplied) with the boxes (frame fractions) and marks drawn;
// none when the canvas can't be made.
std::optional<QImage> drawContextAnnotations(const QImage& picture, const std::vector<Rect>& boxes,
                                             const std::vector<NumberedMark>& marks);

}  // namespace pelmora
