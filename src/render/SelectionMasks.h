#pragma once
// Making, changing, measuring and applying the grey masks of pixel selections.
//
// Masks are QImage::Format_Grayscale8 pictures in pixel units of the edited picture, rows top to
// bottom: 255 selected, 0 not, values between partly selected. Pictures made here are 8-bit
// premultiplied sRGB (Format_RGBA8888_Premultiplied). A mask passed with a picture has the
// picture's size; where it is smaller, the pixels beyond it count as unselected. Every function
// reports failure by giving nothing; none throws. Any thread.

#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>

#include "platform/imaging/Image.h"

namespace pelmora {

// The image over black, cropped to (0, 0, width, height) and rendered as a grey mask (its
// luminance). Nothing when a side is not above 0 or is 20000 pixels or more.
std::optional<QImage> renderMask(const Image& image, int width, int height);

// All 255.
std::optional<QImage> makeFullMask(int width, int height);
// 255 - value.
std::optional<QImage> invertMask(const QImage& mask);
// The picture's alpha as grey (an opaque picture gives a full mask).
std::optional<QImage> maskFromAlpha(const QImage& picture);

// Amounts r are in mask pixels; r of 0 or less (or not a number) gives the mask unchanged.
// Grows the selection by a disc of radius r; the picture's edge pixels repeat outwards, so a
// selection touching the border stays flush with it.
std::optional<QImage> expandMask(const QImage& mask, double r);
// Shrinks it by a disc of radius r; beyond the picture counts as unselected, so a full mask pulls
// away from the border by r.
std::optional<QImage> contractMask(const QImage& mask, double r);
// A Gaussian blur of sigma r / 2 with unselected pixels beyond the picture.
std::optional<QImage> featherMask(const QImage& mask, double r);
// A Gaussian blur of sigma r / 2 (edges repeated), then every pixel 255 where the blur is above
// one half, else 0.
std::optional<QImage> smoothMask(const QImage& mask, double r);
// A band of width r centred on the selection's edge: expanded by r / 2 minus contracted by r / 2.
std::optional<QImage> borderMask(const QImage& mask, double r);

// The mask stretched over a picture of the given size (bilinear), so a selection made on a
// picture that has since changed size still covers the same part of it. The mask itself when the
// sizes agree; nothing for an empty size or a null mask.
std::optional<QImage> fitMaskToSize(const QImage& mask, QSize size);

// Box of the pixels of 128 or more, in pixels with y downwards; nothing when there are none.
std::optional<QRect> findMaskBounds(const QImage& mask);

// Filled by the winding rule through the points in pixel positions (y downwards), antialiased;
// nothing for fewer than 3 points.
std::optional<QImage> makePolygonMask(const std::vector<QPointF>& points, int width, int height);

// The pixels whose four bytes lie within `tolerance` of the 3 × 3 mean around the seed (clamped
// into the picture), over the whole picture or only the region connected to the seed. Nothing
// when nothing is selected or the bitmaps cannot be made.
std::optional<QImage> makeMagicWandMask(const QImage& picture, int tolerance, bool contiguous,
                                        double x, double y);

// Closed contours along the pixel boundaries of the non-zero pixels, vertices at pixel corners
// (y downwards). An empty mask gives an empty path; when tracing fails (too large, too many
// edges, no memory) the path is the whole mask's rectangle.
QPainterPath traceMaskOutline(const QImage& mask);

// The selected pixels painted in the straight sRGB colour (components 0...1), partly selected
// ones partly. Nothing when a side is 0 or 20000 or more, or a component is not a number.
std::optional<QImage> fillSelection(const QImage& picture, const QImage& mask, double red,
                                    double green, double blue, double alpha);
// The selected pixels made transparent (partly selected ones partly).
std::optional<QImage> eraseSelection(const QImage& picture, const QImage& mask);
// Only the selected pixels, over transparency.
std::optional<QImage> extractSelection(const QImage& picture, const QImage& mask);
// The selected pixels (any non-zero mask byte) rebuilt from the rest of the picture; nothing when
// there is no whole patch to copy from (a mask over the whole picture) or memory runs out. In
// the picture's own format when that is ARGB32_Premultiplied, else RGBA8888_Premultiplied.
std::optional<QImage> inpaintSelection(const QImage& picture, const QImage& mask);
// Work done beside a fill, on another thread while it runs (after it when the pool has no thread
// free): it gets the picture being filled and a flag a row, true for a row with a selected
// pixel. Only those rows change, so it may read every other row and must read none of those.
using InpaintAlongside =
    std::function<void(const QImage& filling, const std::vector<bool>& changing)>;
std::optional<QImage> inpaintSelection(const QImage& picture, const QImage& mask,
                                       const InpaintAlongside& alongside);

// What the photo-tool overlay shows when inpaintSelection gives nothing.
inline constexpr const char* kInpaintFailedMessage =
    "Not enough picture around the selection to fill it.";

}  // namespace pelmora
