/*
 * Measures where a clip's visible pixels fall relative to the montage frame. The clip is
 * composited as the plan places it, drawn into an RGBA buffer wider and taller than the frame, and
 * its alpha is scanned for ink. The margin is what lets ink beyond the edges be counted; ink
 * further out than the margin is not seen.
 */
#include "study/VideoChecks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/imaging/ImageRenderer.h"

namespace pelmora::VideoChecks {

namespace {

// Exclusive limit: a side of 20000 pixels is already refused, which bounds the buffer before it is
// allocated.
constexpr double largestSide = 20000;
constexpr std::uint8_t inkAlpha = 100;
constexpr double faintOpacity = 0.05;
constexpr double paddingShare = 0.25;

}  // namespace

// offset is only recorded for whoever scans the buffer; it does not change the drawing. nullopt
// means an unusable rectangle or a failed render, whereas an empty picture gives a fully
// transparent bitmap.
std::optional<Bitmap> renderBitmap(const Image& picture, int offset, const ImageRect& rect) {
    if (!rect.isFinite()) return std::nullopt;
    const ImageRect whole = rect.roundedOut();
    if (!(whole.width > 0 && whole.height > 0) || whole.width >= largestSide ||
        whole.height >= largestSide) {
        return std::nullopt;
    }
    const PixelRect pixels{static_cast<std::int64_t>(whole.x), static_cast<std::int64_t>(whole.y),
                           static_cast<std::int64_t>(whole.width),
                           static_cast<std::int64_t>(whole.height)};
    Bitmap bitmap;
    bitmap.width = pixels.width;
    bitmap.height = pixels.height;
    bitmap.offset = offset;
    // Four bytes per pixel, zeroed so that an empty picture, which skips the render, reads as
    // transparent.
    bitmap.px.assign(static_cast<std::size_t>(pixels.width * pixels.height * 4), 0);
    // Outside its extent a picture is transparent: nothing to lay it over.
    if (!picture.isEmpty() &&
        !renderBytes(picture.cropped(whole), pixels, bitmap.px.data(),
                     static_cast<std::size_t>(pixels.width * 4), ByteOrder::rgba)) {
        return std::nullopt;
    }
    return bitmap;
}

std::optional<InkBounds> measureInkBounds(const Clip& clip, const RenderPlan& plan, double time,
                                          const SourceFrameProvider& provider) {
    // An empty provider can't supply video frames, so the plan is then asked for a source that
    // needs none.
    const std::optional<ClipSource> source = provider
                                                 ? plan.clipSourceImage(clip, time, provider)
                                                 : plan.clipSourceImageWithoutVideo(clip, time);
    if (!source) return std::nullopt;
    const PlacedLayer placed = plan.compositeLayer(source->image, source->padding, clip, time);
    if (!(placed.opacity > faintOpacity)) return std::nullopt;

    const double w = plan.renderSize.width, h = plan.renderSize.height;
    const double padX = std::round(w * paddingShare), padY = std::round(h * paddingShare);
    // Offset 3 selects alpha in RGBA. A 1920 × 1080 frame gets margins of 480 and 270, so the
    // bitmap is 2880 × 1620 and the frame's corner lies at column 480, row 270.
    const std::optional<Bitmap> bitmap = renderBitmap(
        placed.image, 3, ImageRect::make(-padX, -padY, w + 2 * padX, h + 2 * padY));
    if (!bitmap) return std::nullopt;

    const std::int64_t left = static_cast<std::int64_t>(padX);
    const std::int64_t top = static_cast<std::int64_t>(padY);
    const std::int64_t W = static_cast<std::int64_t>(w), H = static_cast<std::int64_t>(h);
    // A render size below one pixel truncates to 0, and the shares below divide by W and H.
    if (W < 1 || H < 1) return std::nullopt;
    // Starting values that the first inked pixel replaces, whatever its position.
    std::int64_t minColumn = std::numeric_limits<std::int64_t>::max(), maxColumn = -1;
    std::int64_t minRow = std::numeric_limits<std::int64_t>::max(), maxRow = -1;
    std::int64_t inside = 0, outside = 0;
    const std::uint8_t* px = bitmap->px.data() + bitmap->offset;
    for (std::int64_t row = 0; row < bitmap->height; ++row) {
        const std::uint8_t* line = px + row * bitmap->width * bitmap->step;
        const bool rowInside = row >= top && row < top + H;
        for (std::int64_t column = 0; column < bitmap->width; ++column) {
            // Alpha of 100 or less, such as a soft shadow's edge, is not ink.
            if (line[column * bitmap->step] <= inkAlpha) continue;
            minColumn = std::min(minColumn, column);
            maxColumn = std::max(maxColumn, column);
            minRow = std::min(minRow, row);
            maxRow = std::max(maxRow, row);
            if (rowInside && column >= left && column < left + W) {
                ++inside;
            } else {
                ++outside;
            }
        }
    }
    if (inside + outside == 0) return std::nullopt;
    InkBounds ink;
    // Shares of the frame, measured from its corner. The + 1 counts the last column: ink in
    // columns 480 to 1439 gives x = 0 and width 960 / 1920 = 0.5. Ink starting at column 384 gives
    // x = -0.05, so values below 0 or above 1 are normal.
    ink.box = {{double(minColumn - left) / double(W), double(minRow - top) / double(H)},
               {double(maxColumn - minColumn + 1) / double(W), double(maxRow - minRow + 1) / double(H)}};
    // A share of the inked pixels, not of the frame's area; the return above ensures the divisor
    // is not 0.
    ink.outside = double(outside) / double(outside + inside);
    return ink;
}

}  // namespace pelmora::VideoChecks
