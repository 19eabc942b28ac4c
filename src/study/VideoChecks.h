#pragma once
// The montage review's readings of rendered pictures: plain 8-bit pixels of a region of a
// lazy picture, and where the visible ink of one element lies on the frame (also used by the
// agent's pointing context to say where a selected element sits).

#include <cstdint>
#include <optional>
#include <vector>

#include "model/Clip.h"
#include "model/Geometry.h"
#include "platform/imaging/Image.h"
#include "video/RenderPlan.h"

namespace pelmora::VideoChecks {

// 8-bit premultiplied RGBA pixels, rows from the top of the picture. The byte read for pixel
// (row, column) is at (row x width + column) x step + offset.
struct Bitmap {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<std::uint8_t> px;
    std::int64_t step = 4;
    std::int64_t offset = 3;  // 3 reads alpha, 0 red

    std::uint8_t at(std::int64_t row, std::int64_t column) const {
        return px[static_cast<std::size_t>((row * width + column) * step + offset)];
    }
};

// The rectangle (image space, y up; rounded outward to whole pixels) of the picture over
// transparency; none when a side is not positive or is 20000 pixels or more, or the render
// fails.
std::optional<Bitmap> renderBitmap(const Image& picture, int offset, const ImageRect& rect);

// Where an element's ink lies: its box in frame fractions (top-left origin, may leave 0...1)
// and the share of its ink pixels outside the frame.
struct InkBounds {
    Rect box;
    double outside = 0;
    bool operator==(const InkBounds&) const = default;
};

// The clip drawn alone at timeline time `time` with the plan, placed on the frame, its pixels
// of alpha above 100 counted over the frame padded by a quarter on every side. None without a
// source picture, at opacity 0.05 or less, or without ink. Video clips read their frames from
// `provider` (none without one).
std::optional<InkBounds> measureInkBounds(const Clip& clip, const RenderPlan& plan, double time,
                                          const SourceFrameProvider& provider = {});

}  // namespace pelmora::VideoChecks
