/*
 * Makes grey selection masks, reshapes them and applies them to pictures. An incoming mask is
 * brought to one grey byte a pixel before it is worked on as raw rows, as an OpenCV matrix over
 * the same memory, or by a kernel. Growing and shrinking share morphology, feathering and
 * smoothing share blurred, and fill, erase and extract differ only in the goal and direction they
 * hand to blendThroughMask. In-place work leans on Qt's copy on write: input and output may share
 * bytes until the output is first written, so inputs are read through const access. A null image
 * inside a step ends as an empty optional.
 */
#include "render/SelectionMasks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <QPainter>
#include <QSysInfo>
#include <opencv2/imgproc.hpp>

#include "platform/core/ParallelWork.h"
#include "render/BitmapRender.h"
#include "render/GrayMask.h"
#include "render/InpaintKernel.h"
#include "render/MagicWandKernel.h"
#include "render/OutlineTracer.h"
#include "render/SelectionMode.h"

namespace pelmora {
namespace {

// Exclusive limit: 19999 is the longest side that renderable accepts. discKernel and blurred also
// cap their reach with it, so that a huge radius still fits an int.
constexpr int kLargestSide = 20000;

bool renderable(int width, int height) {
    return width > 0 && height > 0 && width < kLargestSide && height < kLargestSide;
}

// A renderable grey copy of the mask to write into, or null.
QImage grayCopy(const QImage& mask) {
    if (mask.isNull() || !renderable(mask.width(), mask.height())) return {};
    // Shared with the caller's mask until written: Qt copies it then.
    return toGrayMask(mask);
}

// The grey mask as an OpenCV matrix over the same memory.
cv::Mat matOf(QImage& gray) {
    // bits() detaches the image first, so writes through the matrix cannot reach another QImage
    // that shared the bytes. The matrix owns nothing and must not outlive the image. The row step
    // is passed because Qt pads rows to a multiple of 4 bytes: a width of 5 has a step of 8.
    return cv::Mat(gray.height(), gray.width(), CV_8UC1, gray.bits(),
                   static_cast<std::size_t>(gray.bytesPerLine()));
}
// Reading only: constBits() does not detach, so these bytes may still belong to the caller's mask.
// The const_cast is there because cv::Mat takes a non-const pointer, not to allow writes.
cv::Mat matOf(const QImage& gray) {
    return cv::Mat(gray.height(), gray.width(), CV_8UC1, const_cast<uchar*>(gray.constBits()),
                   static_cast<std::size_t>(gray.bytesPerLine()));
}

// Written as !(r > 0) because each comparison with NaN is false, so NaN counts as no amount too;
// infinity is caught by the second test.
bool noAmount(double r) {
    return !(r > 0) || !std::isfinite(r);
}

// Offsets (dx, dy) with dx² + dy² ≤ r².
cv::Mat discKernel(double r) {
    // For r = 2.5 the reach is 2 and the kernel 5 × 5. Its half-widths are floor(√6.25) = 2 at dy
    // 0, floor(√5.25) = 2 at dy ±1 and floor(√2.25) = 1 at dy ±2, so the rows hold 3, 5, 5, 5 and
    // 3 ones.
    const int reach = static_cast<int>(std::floor(std::min(r, double(kLargestSide))));
    cv::Mat kernel(2 * reach + 1, 2 * reach + 1, CV_8UC1, cv::Scalar(0));
    for (int dy = -reach; dy <= reach; ++dy) {
        const int half = static_cast<int>(std::floor(std::sqrt(std::max(0.0, r * r - dy * dy))));
        for (int dx = -std::min(half, reach); dx <= std::min(half, reach); ++dx)
            kernel.at<std::uint8_t>(dy + reach, dx + reach) = 1;
    }
    return kernel;
}

// Working memory the chord method may take before handing over to OpenCV.
constexpr std::size_t kChordCacheBytes = std::size_t{256} << 20;

// Maximum (grow) or minimum over the disc dx² + dy² ≤ r² by chords: the disc is a stack of
// horizontal runs, and the runs of every half-width 0...R of each source row are built once,
// each from the one below it (two shifted bytes), then every output row takes the extreme over
// its 2R + 1 runs. Beyond the picture the edge repeats (grow) or is 0 (shrink). False when the
// run cache would be too large.
template <bool Grow>
bool chordMorphology(const QImage& source, QImage& out, double r) {
    const int width = source.width(), height = source.height();
    const int reach = static_cast<int>(std::floor(r));
    const auto pick = [](std::uint8_t a, std::uint8_t b) {
        return Grow ? std::max(a, b) : std::min(a, b);
    };
    // Below 1 the disc holds only its centre, so the extreme over it is the pixel itself.
    if (reach < 1) {
        out = source.copy();
        return !out.isNull();
    }
    // Half-width of the disc's chord at distance dy from its centre row, the same numbers as in
    // discKernel: {2, 2, 1} for r = 2.5. half[reach] need not be 0.
    std::vector<int> half(std::size_t(reach) + 1);
    for (int dy = 0; dy <= reach; ++dy) {
        half[dy] = std::min(
            reach, static_cast<int>(std::floor(std::sqrt(std::max(0.0, r * r - double(dy) * dy)))));
    }
    // levels counts the half-widths 0...R. A ring of 2R + 1 rows is just enough for one output
    // row, which needs the source rows y - R to y + R.
    const std::size_t levels = std::size_t(reach) + 1, ringRows = 2 * std::size_t(reach) + 1;
    const std::size_t rowBytes = std::size_t(width);
    // Dividing the limit instead of multiplying by rowBytes keeps the product from growing
    // further. With a width of 4000 the limit is 67108 runs, so R = 182 (183 × 365 = 66795) still
    // fits and R = 183 (184 × 367 = 67528) does not.
    if (levels * ringRows > kChordCacheBytes / rowBytes) return false;
    std::vector<std::uint8_t> cache(levels * ringRows * rowBytes);
    const std::size_t padded = rowBytes + 2 * std::size_t(reach);
    std::vector<std::uint8_t> first(padded), second(padded);
    // Which source row each slot holds. The start value lies far below -R, the lowest row asked
    // for, so an unused slot never passes for a filled one.
    std::vector<long> slotRow(ringRows, std::numeric_limits<long>::min());

    // Gives the runs of source row s, level w starting w × rowBytes in, and builds them only if
    // the slot holds another row. The pointer is good until a row 2R + 1 further on takes the
    // slot.
    const auto runsOf = [&](long s) -> const std::uint8_t* {
        // The remainder of a negative number is negative in C++, hence the second step: row -3 in
        // a ring of 5 gives -3, then 2.
        const std::size_t slot = std::size_t(((s % long(ringRows)) + long(ringRows)) % long(ringRows));
        std::uint8_t* runs = cache.data() + slot * levels * rowBytes;
        if (slotRow[slot] == s) return runs;
        slotRow[slot] = s;
        // For shrinking, a row above or below the picture is 0 at every half-width. Growing skips
        // this and reads the nearest real row through the clamp below.
        if (!Grow && (s < 0 || s >= height)) {
            std::memset(runs, 0, levels * rowBytes);
            return runs;
        }
        const std::uint8_t* row = source.constScanLine(int(std::clamp(s, 0L, long(height - 1))));
        std::uint8_t* a = first.data();
        std::uint8_t* b = second.data();
        // The padding of R bytes on each side lets the passes below run without edge cases. It
        // carries the rule beyond the picture: the end pixel repeated for growing, 0 for
        // shrinking.
        std::memset(a, Grow ? row[0] : 0, std::size_t(reach));
        std::memcpy(a + reach, row, rowBytes);
        std::memset(a + reach + width, Grow ? row[width - 1] : 0, std::size_t(reach));
        std::memcpy(runs, row, rowBytes);
        const std::size_t len = padded;
        // Half-width 1 from three bytes; then w from w - 1 at both neighbours, whose spans
        // overlap from w = 2 on.
        for (std::size_t i = 1; i + 1 < len; ++i) b[i] = pick(pick(a[i - 1], a[i]), a[i + 1]);
        std::memcpy(runs + rowBytes, b + reach, rowBytes);
        std::swap(a, b);
        for (int w = 2; w <= reach; ++w) {
            const std::uint8_t* __restrict cur = a;
            std::uint8_t* __restrict next = b;
            // For w = 3 the two neighbours cover i - 3...i + 1 and i - 1...i + 3, together i -
            // 3...i + 3.
            for (std::size_t i = 1; i + 1 < len; ++i) next[i] = pick(cur[i - 1], cur[i + 1]);
            std::memcpy(runs + std::size_t(w) * rowBytes, b + reach, rowBytes);
            std::swap(a, b);
        }
        return runs;
    };

    for (int y = 0; y < height; ++y) {
        std::uint8_t* __restrict o = out.scanLine(y);
        // The disc's top row overwrites o, so what out held before does not enter the result. The
        // remaining 2R rows are then merged in. From the second output row on, only source row y +
        // R is new to the ring.
        std::memcpy(o, runsOf(long(y) - reach) + std::size_t(half[reach]) * rowBytes, rowBytes);
        for (int dy = -reach + 1; dy <= reach; ++dy) {
            const std::uint8_t* __restrict run =
                runsOf(long(y) + dy) + std::size_t(half[std::abs(dy)]) * rowBytes;
            for (int x = 0; x < width; ++x) o[x] = pick(o[x], run[x]);
        }
    }
    return true;
}

// Without an amount the mask comes back as it is, in its own format. Otherwise source keeps the
// original bytes while out is detached on its first write, which matters because each output pixel
// reads neighbours that may already have been rewritten.
std::optional<QImage> morphology(const QImage& mask, double r, bool grow) {
    if (noAmount(r)) return mask;
    const QImage source = toGrayMask(mask);
    QImage out = grayCopy(mask);
    if (source.isNull() || out.isNull()) return std::nullopt;
    if (grow ? chordMorphology<true>(source, out, r) : chordMorphology<false>(source, out, r))
        return out;
    // The fallback for a cache that would be too large: the same disc offsets and the same rules
    // beyond the edge, with no run cache.
    const cv::Mat kernel = discKernel(r);
    if (grow) {
        cv::dilate(matOf(source), matOf(out), kernel, {-1, -1}, 1, cv::BORDER_REPLICATE);
    } else {
        // The border value 0 has to be given: OpenCV's default for erosion treats the outside as
        // the highest value, and a selection touching the border would then not pull away from it.
        cv::erode(matOf(source), matOf(out), kernel, {-1, -1}, 1, cv::BORDER_CONSTANT,
                  cv::Scalar(0));
    }
    return out;
}

// Expects r to have passed noAmount, so sigma is above 0. The kernel reaches three sigmas and has
// an odd side, as OpenCV demands: r = 4 gives sigma 2, reach 6 and a 13 × 13 kernel.
std::optional<QImage> blurred(const QImage& mask, double r, int border) {
    const QImage source = toGrayMask(mask);
    QImage out = grayCopy(mask);
    if (source.isNull() || out.isNull()) return std::nullopt;
    const double sigma = r * 0.5;
    const int reach = static_cast<int>(std::ceil(std::min(3 * sigma, double(kLargestSide))));
    cv::GaussianBlur(matOf(source), matOf(out), cv::Size(2 * reach + 1, 2 * reach + 1), sigma,
                     sigma, border);
    return out;
}

// The picture as premultiplied R, G, B, A bytes to write into, or null.
QImage rgbaCopy(const QImage& picture) {
    if (picture.isNull() || !renderable(picture.width(), picture.height())) return {};
    // Shared with the caller's picture until written: Qt copies it then.
    return picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

// The picture's premultiplied pixels for the fill to rebuild in place: its own bytes when alpha
// is already their fourth (the fill weighs the four bytes alike, whatever their order), so that
// the common B, G, R, A picture is copied rather than converted; else R, G, B, A.
QImage fillableCopy(const QImage& picture) {
    const bool alphaLast = picture.format() == QImage::Format_RGBA8888_Premultiplied ||
                           (picture.format() == QImage::Format_ARGB32_Premultiplied &&
                            QSysInfo::ByteOrder == QSysInfo::LittleEndian);
    if (!alphaLast) return rgbaCopy(picture);
    if (picture.isNull() || !renderable(picture.width(), picture.height())) return {};
    return picture;  // shared until written: Qt copies it then
}

// The mask as grey of exactly the picture's size, unselected beyond its own.
QImage maskFor(const QImage& mask, int width, int height) {
    // The two are aligned at the top left corner: a larger mask is cropped, a smaller one leaves
    // zeros to the right and below. A null grey mask has size 0 × 0 and so ends as all zeros,
    // nothing selected.
    const QImage gray = toGrayMask(mask);
    if (gray.size() == QSize(width, height)) return gray;
    QImage fitted(width, height, QImage::Format_Grayscale8);
    if (fitted.isNull()) return {};
    fitted.fill(0);
    const int w = std::min(width, gray.width()), h = std::min(height, gray.height());
    for (int y = 0; y < h; ++y) std::memcpy(fitted.scanLine(y), gray.constScanLine(y), w);
    return fitted;
}

// Each premultiplied pixel p becomes p + (target(p) - p) × weight, weight = mask / 255 or its
// inverse.
template <class Target>
std::optional<QImage> blendThroughMask(const QImage& picture, const QImage& mask, bool inverted,
                                       Target target) {
    // target(c, value) gives the premultiplied goal, 0...255, for channel c in the order R, G, B,
    // A. All four bytes, alpha included, move by the same weight, which keeps the pixel
    // premultiplied. A byte of 200 with goal 0 and weight 128 becomes 200 - 200 × 128 / 255 =
    // 99.6, stored as 100.
    QImage out = rgbaCopy(picture);
    if (out.isNull()) return std::nullopt;
    const QImage weights = maskFor(mask, out.width(), out.height());
    if (weights.isNull()) return std::nullopt;
    for (int y = 0; y < out.height(); ++y) {
        std::uint8_t* p = out.scanLine(y);
        const std::uint8_t* m = weights.constScanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 4) {
            const int weight = inverted ? 255 - m[x] : m[x];
            if (weight == 0) continue;
            for (int c = 0; c < 4; ++c) {
                const float goal = target(c, p[c]);
                const float v = p[c] + (goal - p[c]) * (float(weight) / 255.0f);
                p[c] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
    return out;
}

}  // namespace

std::optional<QImage> renderMask(const Image& image, int width, int height) {
    if (!renderable(width, height)) return std::nullopt;
    const ImageRect rect = ImageRect::make(0, 0, width, height);
    // Laid over opaque black, transparent parts turn dark instead of keeping a hidden colour, so
    // they count as unselected.
    const Image flat = image.over(Image::constant({0, 0, 0, 1})).cropped(rect);
    const std::optional<QImage> colour = renderCGImage(flat, rect);
    if (!colour || colour->size() != QSize(width, height)) return std::nullopt;
    QImage gray = toGrayMask(*colour);
    if (gray.isNull()) return std::nullopt;
    return gray;
}

std::optional<QImage> makeFullMask(int width, int height) {
    if (!renderable(width, height)) return std::nullopt;
    QImage mask(width, height, QImage::Format_Grayscale8);
    if (mask.isNull()) return std::nullopt;
    mask.fill(255);
    return mask;
}

std::optional<QImage> invertMask(const QImage& mask) {
    QImage out = grayCopy(mask);
    if (out.isNull()) return std::nullopt;
    for (int y = 0; y < out.height(); ++y) {
        std::uint8_t* row = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) row[x] = std::uint8_t(255 - row[x]);
    }
    return out;
}

std::optional<QImage> fitMaskToSize(const QImage& mask, QSize size) {
    if (mask.isNull() || size.isEmpty() || !renderable(size.width(), size.height()))
        return std::nullopt;
    QImage source = toGrayMask(mask);
    if (source.isNull()) return std::nullopt;
    if (source.size() == size) return source;
    QImage out(size, QImage::Format_Grayscale8);
    if (out.isNull()) return std::nullopt;
    // The matrix already has the size and type that cv::resize wants, so OpenCV writes into out's
    // memory instead of allocating its own. as_const picks the reading overload and spares source
    // a detach.
    cv::Mat to = matOf(out);
    cv::resize(matOf(std::as_const(source)), to, to.size(), 0, 0, cv::INTER_LINEAR);
    return out;
}

std::optional<QImage> maskFromAlpha(const QImage& picture) {
    if (picture.isNull() || !renderable(picture.width(), picture.height())) return std::nullopt;
    QImage alpha = picture.convertToFormat(QImage::Format_Alpha8);
    if (alpha.isNull()) return std::nullopt;
    // The deep copy gives the result its own buffer even when the picture is already Alpha8 and
    // the conversion only shares it. Both formats hold one byte a pixel, so relabelling keeps the
    // bytes: alpha 255 reads as selected. Converting to grey instead would work from colour.
    alpha = alpha.copy();
    if (!alpha.reinterpretAsFormat(QImage::Format_Grayscale8)) return std::nullopt;
    return alpha;
}

std::optional<QImage> expandMask(const QImage& mask, double r) {
    return morphology(mask, r, true);
}

std::optional<QImage> contractMask(const QImage& mask, double r) {
    return morphology(mask, r, false);
}

// Since zeros are blurred in from outside, a selection touching the border fades there too: a full
// mask drops to about one half along its sides.
std::optional<QImage> featherMask(const QImage& mask, double r) {
    if (noAmount(r)) return mask;
    return blurred(mask, r, cv::BORDER_CONSTANT);
}

std::optional<QImage> smoothMask(const QImage& mask, double r) {
    if (noAmount(r)) return mask;
    std::optional<QImage> out = blurred(mask, r, cv::BORDER_REPLICATE);
    if (!out) return std::nullopt;
    cv::Mat m = matOf(*out);
    // In place, so the result lands in out's own bytes. 127 becomes 0 and 128 becomes 255, the
    // same cut that findMaskBounds uses.
    cv::threshold(m, m, 127, 255, cv::THRESH_BINARY);
    return out;
}

std::optional<QImage> borderMask(const QImage& mask, double r) {
    if (noAmount(r)) return mask;
    // For r = 6 the selection is grown by 3 and shrunk by 3. Subtracting leaves what only the
    // grown mask covers, 3 pixels to either side of the edge.
    const std::optional<QImage> outer = expandMask(mask, r * 0.5);
    const std::optional<QImage> inner = contractMask(mask, r * 0.5);
    if (!outer || !inner) return std::nullopt;
    return combine(SelectionMode::subtract, outer, *inner);
}

std::optional<QRect> findMaskBounds(const QImage& mask) {
    const QImage gray = toGrayMask(mask);
    if (gray.isNull()) return std::nullopt;
    // The box starts inside out, so the first row with a selected pixel sets all four sides, and
    // x1 still at -1 afterwards means that none was found.
    int x0 = gray.width(), y0 = gray.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < gray.height(); ++y) {
        const std::uint8_t* row = gray.constScanLine(y);
        int first = -1, last = -1;
        for (int x = 0; x < gray.width(); ++x) {
            if (row[x] >= 128) {
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first < 0) continue;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    if (x1 < 0) return std::nullopt;
    // Both ends are inclusive, hence the + 1: columns 3 to 7 give a width of 5.
    return QRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

std::optional<QImage> makePolygonMask(const std::vector<QPointF>& points, int width, int height) {
    if (points.size() < 3 || !renderable(width, height)) return std::nullopt;
    std::optional<GrayMaskContext> context = makeGrayMaskContext(width, height);
    if (!context) return std::nullopt;
    QPainterPath path;
    // With the winding rule, a region the outline circles twice in the same direction stays
    // filled; Qt's default odd-even rule would leave a hole there.
    path.setFillRule(Qt::WindingFill);
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    path.closeSubpath();
    {
        QPainter painter(&context->image());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, Qt::white);
    }
    return context->makeImage();
}

std::optional<QImage> makeMagicWandMask(const QImage& picture, int tolerance, bool contiguous,
                                        double x, double y) {
    const QImage rgba = rgbaCopy(picture);
    if (rgba.isNull()) return std::nullopt;
    std::optional<GrayMaskContext> out = makeGrayMaskContext(rgba.width(), rgba.height());
    if (!out) return std::nullopt;
    // NaN is tested first because clamp would pass it on and its conversion to an integer is
    // undefined. In a width of 100, -3.2 becomes 0 and 250.7 becomes 99.
    const auto clampSeed = [](double v, int size) {
        if (std::isnan(v)) return std::int64_t{0};
        return std::int64_t(std::clamp(std::trunc(v), 0.0, double(size - 1)));
    };
    const std::int64_t count =
        magicWandKernel(rgba.constBits(), rgba.width(), rgba.height(), rgba.bytesPerLine(),
                        clampSeed(x, rgba.width()), clampSeed(y, rgba.height()), 1, tolerance,
                        contiguous, out->bits());
    if (count <= 0) return std::nullopt;
    return out->makeImage();
}

QPainterPath traceMaskOutline(const QImage& mask) {
    QPainterPath path;
    if (mask.isNull()) return path;
    const PackedGray packed = packGrayMask(mask);
    if (packed.bytes == nullptr) return path;
    OutlineLists lists;
    if (traceOutlineKernel(packed.bytes, packed.width, packed.height, lists) != kTraceDone) {
        path.addRect(QRectF(0, 0, mask.width(), mask.height()));
        return path;
    }
    // The points of all contours lie in one array, one contour after another, and at is where the
    // current one starts. With lengths 4 and 6 the second begins at point 4.
    std::int64_t at = 0;
    for (std::int64_t c = 0; c < lists.contourCount; ++c) {
        const std::int32_t length = lists.contourLengths[c];
        if (length <= 0) continue;
        const OutlinePoint* p = lists.points.get() + at;
        path.moveTo(p[0].x, p[0].y);
        for (std::int32_t i = 1; i < length; ++i) path.lineTo(p[i].x, p[i].y);
        path.closeSubpath();
        at += length;
    }
    return path;
}

std::optional<QImage> fillSelection(const QImage& picture, const QImage& mask, double red,
                                    double green, double blue, double alpha) {
    // Checked before clamping, which would let NaN through.
    for (double c : {red, green, blue, alpha})
        if (!std::isfinite(c)) return std::nullopt;
    const double a = std::clamp(alpha, 0.0, 1.0);
    // Premultiplied to match the picture's bytes. The colour replaces rather than covers: red 1
    // with alpha 0.5 has the goal 127.5 in R and A, so a fully selected pixel ends at 128 in both,
    // whatever it held.
    const float colour[4] = {float(std::clamp(red, 0.0, 1.0) * a * 255),
                             float(std::clamp(green, 0.0, 1.0) * a * 255),
                             float(std::clamp(blue, 0.0, 1.0) * a * 255), float(a * 255)};
    return blendThroughMask(picture, mask, false,
                            [&colour](int c, std::uint8_t) { return colour[c]; });
}

std::optional<QImage> eraseSelection(const QImage& picture, const QImage& mask) {
    return blendThroughMask(picture, mask, false, [](int, std::uint8_t) { return 0.0f; });
}

std::optional<QImage> extractSelection(const QImage& picture, const QImage& mask) {
    // The inverted weight clears what is not selected: mask 255 has weight 0 and keeps its pixel,
    // mask 0 has weight 255 and becomes transparent.
    return blendThroughMask(picture, mask, true, [](int, std::uint8_t) { return 0.0f; });
}

std::optional<QImage> inpaintSelection(const QImage& picture, const QImage& mask) {
    return inpaintSelection(picture, mask, {});
}

std::optional<QImage> inpaintSelection(const QImage& picture, const QImage& mask,
                                       const InpaintAlongside& alongside) {
    QImage filled = fillableCopy(picture);
    if (filled.isNull()) return std::nullopt;
    const PackedGray packed = packGrayMask(maskFor(mask, filled.width(), filled.height()));
    if (packed.bytes == nullptr) return std::nullopt;
    // Detaching here, before a second thread starts, keeps this pointer and the picture handed to
    // alongside on the same bytes.
    std::uint8_t* pixels = filled.bits();  // detached before anyone else reads it
    if (!pixels) return std::nullopt;
    int result = kInpaintFailed;
    const auto fill = [&] {
        result = inpaintKernel(pixels, filled.bytesPerLine(), packed.bytes, packed.width,
                               filled.width(), filled.height());
    };
    if (!alongside) {
        fill();
    } else {
        // The kernel changes hole pixels only: every other row is final from the start.
        std::vector<bool> changing(std::size_t(filled.height()));
        for (int y = 0; y < filled.height(); ++y) {
            const std::uint8_t* row = packed.bytes + std::size_t(y) * std::size_t(packed.width);
            changing[std::size_t(y)] =
                std::any_of(row, row + filled.width(), [](std::uint8_t m) { return m != 0; });
        }
        // Through a const reference the other thread can only use access that does not detach, so
        // it sees the buffer being filled.
        const QImage& filling = filled;
        forEachInParallel(2, 2, [&](std::size_t piece) {
            if (piece == 0)
                fill();
            else
                alongside(filling, changing);
        });
    }
    // Read after both pieces are done. alongside runs whether or not the fill succeeds, so its
    // work may belong to a picture that is not returned.
    if (result != kInpaintFilled) return std::nullopt;
    return filled;
}

}  // namespace pelmora
