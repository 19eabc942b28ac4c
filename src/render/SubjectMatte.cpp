/*
 * Finds the subject of a picture and delivers it as a matte, a cut-out or a mask PNG. For mattes,
 * makeCachedMatte renders the rectangle at a reduced size, hashes those pixels, runs the segmenter
 * on a miss and stores the compressed mask, then stretches it back over the rectangle. The QImage
 * functions further down go to the segmenter directly and bypass the cache. A missing answer is
 * kept apart from a picture without a subject: the first throws Failed, the second is an empty
 * optional that is cached too. The computation counter and the last unpacked mask are shared
 * between threads, each behind its own mutex.
 */
#include "render/SubjectMatte.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <zstd.h>

#include "platform/core/CachePurges.h"
#include "platform/core/CostCache.h"
#include "platform/imaging/ImageFiles.h"
#include "platform/vision/SubjectSegmenter.h"
#include "render/BitmapRender.h"
#include "render/GrayMask.h"
#include "render/ImageEncoders.h"
#include "render/RenderSeams.h"
#include "render/SelectionMasks.h"

namespace pelmora {
namespace {

constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kPrime = 0x100000001b3ULL;
// Measured in compressed bytes, as makeCachedMatte charges them: 96 x 1024 x 1024.
constexpr std::size_t kMatteCacheCost = 100663296;
constexpr double kAnalysisSide = 1024;
// Mixed into the keys of frames' mattes.
constexpr std::uint64_t kFrameKey = 0x9e3779b97f4a7c15ULL;
// Pictures of this many pixels or more on a side are never rendered.
constexpr double kLargestSide = 20000;

// One kept answer: the compressed mask (none: no subject), its size, and the hash of every
// byte that was analysed, so that another picture sharing the key is a miss.
struct Kept {
    std::shared_ptr<const std::string> packed;
    int width = 0, height = 0;
    std::uint64_t content = 0;
};

using MatteCache = CostCache<std::uint64_t, Kept>;

// Created on first use and never deleted, because the purge handler keeps a raw pointer to it. A
// purge at the warning level leaves the mattes alone; other levels drop them all.
MatteCache& matteCache() {
    static MatteCache* cache = [] {
        auto* made = new MatteCache(MatteCache::Limits{kMatteCacheCost, 0});
        CachePurges::shared().addExtra([made](PurgeLevel level) {
            if (level != PurgeLevel::warning) made->removeAll();
        });
        followLimitShare(*made);
        return made;
    }();
    return *cache;
}

std::mutex& countLock() {
    static std::mutex lock;
    return lock;
}
// Guarded by countLock. It goes up before the segmenter runs, so attempts that end in Failed are
// counted as well.
std::int64_t computedCount = 0;

std::optional<std::string> compress(const std::vector<std::uint8_t>& bytes) {
    // The buffer starts at the largest size zstd may need for this input and is cut to the bytes
    // really written.
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    const std::size_t written = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3);
    if (ZSTD_isError(written)) return std::nullopt;
    out.resize(written);
    return out;
}

std::optional<std::vector<std::uint8_t>> decompress(const std::string& packed, std::size_t length) {
    std::vector<std::uint8_t> out(length);
    const std::size_t read = ZSTD_decompress(out.data(), out.size(), packed.data(), packed.size());
    // A result shorter than expected counts as a failure too, since the mask would lack its last
    // rows.
    if (ZSTD_isError(read) || read != length) return std::nullopt;
    return out;
}

// The rectangle of the picture rendered at (w, h) into a 32-bit buffer.
std::optional<QImage> renderBuffer(const Image& picture, const ImageRect& rect, int w, int h) {
    // The corner is moved to the origin before scaling; the other way round the offset would be
    // left unscaled. For x = 100 and a width of 2000 rendered at 1024, the right edge 2100 goes to
    // 2000 and then to 1024.
    const Image placed =
        picture.cropped(rect)
            .transformed(Affine::translation(-rect.x, -rect.y))
            .transformed(Affine::scale(double(w) / rect.width, double(h) / rect.height));
    // 32-bit premultiplied pixels as rendered (R, G, B, A): the key reads them as they come.
    std::optional<QImage> rendered = renderCGImage(placed, ImageRect::make(0, 0, w, h));
    if (!rendered || rendered->width() != w || rendered->height() != h) return std::nullopt;
    return rendered;
}

// Accepts one-channel 8-bit masks only. Rows are copied one at a time because a matrix may have
// padding between them, while Mask holds its bytes without gaps.
std::optional<SubjectMatte::Mask> packMask(const cv::Mat& mask) {
    if (mask.empty() || mask.type() != CV_8U || mask.cols <= 0 || mask.rows <= 0)
        return std::nullopt;
    SubjectMatte::Mask out;
    out.width = mask.cols;
    out.height = mask.rows;
    out.bytes.resize(std::size_t(mask.cols) * std::size_t(mask.rows));
    for (int y = 0; y < mask.rows; ++y)
        std::memcpy(out.bytes.data() + std::size_t(y) * std::size_t(mask.cols), mask.ptr<uchar>(y),
                    std::size_t(mask.cols));
    return out;
}

// A grey picture over the mask bytes, as an image with its top row at the top.
Image maskImage(const std::vector<std::uint8_t>& bytes, int width, int height) {
    return Image::fromBitmap(grayMaskFromBytes(bytes.data(), width, height));
}

// Both bounds are exclusive: a side of 19999 passes, 0 and 20000 don't.
bool withinLimits(double width, double height) {
    return width > 0 && height > 0 && width < kLargestSide && height < kLargestSide;
}

}  // namespace

// Folds Failed into an empty optional, so the caller can't tell a failure from a picture without a
// subject. Code that needs the difference calls requireMatte.
std::optional<Image> SubjectMatte::makeMatte(const Image& picture, const ImageRect& rect, PictureKind kind) {
    try {
        return requireMatte(picture, rect, kind);
    } catch (const Failed&) {
        return std::nullopt;
    }
}

std::optional<Image> SubjectMatte::requireMatte(const Image& picture, const ImageRect& rect, PictureKind kind) {
    std::optional<Image> matte = RenderSeams::current()->subjectMatte(picture, rect, kind);
    // An empty image is reported like a missing subject, so callers never receive a matte with
    // nothing in it.
    if (matte && matte->isEmpty()) return std::nullopt;
    return matte;
}

std::optional<SubjectMatte::PixelSize> SubjectMatte::analysisSize(const ImageRect& rect) {
    if (rect.kind != ImageRect::Kind::finite || !std::isfinite(rect.width) ||
        !std::isfinite(rect.height) || !(rect.width > 1) || !(rect.height > 1))
        return std::nullopt;
    // The longer side is brought down to 1024 and smaller pictures are never enlarged: 4000 x 3000
    // gives k = 0.256 and 1024 x 768, while 800 x 600 stays. The floor of 2 is for thin strips:
    // 5000 x 3 would round to a height of 1.
    const double k = std::min(kAnalysisSide / std::max(rect.width, rect.height), 1.0);
    const auto side = [k](double v) { return std::max(2, int(std::round(v * k))); };
    return PixelSize{side(rect.width), side(rect.height)};
}

// The quick cache key. It reads about a quarter of the picture: every second row, and in it every
// second 8-byte word, which is two pixels. Pictures that differ only in skipped pixels share a
// key, which is why makeCachedMatte also compares hashAllPixels. The size goes into the start
// value, and a buffer that isn't 32-bit is hashed by size alone.
std::uint64_t SubjectMatte::hashPixels(const QImage& buffer) {
    const std::uint64_t width = std::uint64_t(std::max(buffer.width(), 0));
    const std::uint64_t height = std::uint64_t(std::max(buffer.height(), 0));
    std::uint64_t h = (height | (width << 32)) ^ kOffsetBasis;
    if (buffer.isNull() || buffer.depth() != 32) return h;
    const std::size_t words = std::size_t(width / 2);
    for (std::size_t i = 0; i < height; i += 2) {
        const uchar* row = buffer.constScanLine(int(i));
        // Sampled rows start alternately at word 0 and word 1, so the samples form a checkerboard
        // and no column of words is skipped throughout.
        for (std::size_t j = (i / 2) % 2; j < words; j += 2) {
            std::uint64_t word;
            std::memcpy(&word, row + j * 8, 8);
            h = (h ^ word) * kPrime;
            // A multiplication carries changes only towards higher bits; the shift brings them
            // back down to the low ones.
            h ^= h >> 29;
        }
    }
    return h;
}

std::uint64_t SubjectMatte::hashAllPixels(const QImage& buffer) {
    const std::uint64_t seed = kOffsetBasis ^ (std::uint64_t(std::max(buffer.width(), 0)) << 32 |
                                               std::uint64_t(std::max(buffer.height(), 0)));
    if (buffer.isNull()) return seed;
    // Four independent lanes, so the multiplications of neighbouring words overlap.
    std::uint64_t lanes[4] = {seed, seed ^ 0x9e3779b97f4a7c15ULL, seed ^ 0xbf58476d1ce4e5b9ULL,
                              seed ^ 0x94d049bb133111ebULL};
    const auto mix = [](std::uint64_t& lane, std::uint64_t word) {
        lane = (lane ^ word) * kPrime;
        lane ^= lane >> 31;
    };
    // Only the pixel bytes of a row count. Padding at its end may hold anything and would give
    // equal pictures different hashes.
    const std::size_t used = std::size_t(buffer.width()) * std::size_t(buffer.depth() / 8);
    for (int y = 0; y < buffer.height(); ++y) {
        const uchar* row = buffer.constScanLine(y);
        std::size_t x = 0;
        // Whole blocks of 32 bytes go to the four lanes, then whole words to lane 0, then single
        // bytes to lane 1. A 32-bit row 5 pixels wide has 20 bytes: no block, two words and four
        // bytes.
        for (; x + 32 <= used; x += 32) {
            std::uint64_t words[4];
            std::memcpy(words, row + x, 32);
            for (int i = 0; i < 4; ++i) mix(lanes[i], words[i]);
        }
        for (; x + 8 <= used; x += 8) {
            std::uint64_t word;
            std::memcpy(&word, row + x, 8);
            mix(lanes[0], word);
        }
        for (; x < used; ++x) mix(lanes[1], row[x]);
        mix(lanes[2], std::uint64_t(y));
    }
    std::uint64_t h = lanes[0];
    // The lanes are folded in a fixed order, and as mixing depends on order, swapped lanes give
    // another hash.
    for (int i = 1; i < 4; ++i) mix(h, lanes[i]);
    return h;
}

// A steep ramp that darkens low values and brightens high ones: 89 gives 0, 90 gives 3, 128 stays
// 128, and from 167 on the result is 255. The early return is needed because the formula is
// negative for 88 (-3) and would wrap to a bright value in the cast.
std::uint8_t SubjectMatte::remapPersonValue(std::uint8_t v) {
    if (v <= 88) return 0;
    return std::uint8_t(std::min((33 * int(v) - 2937) / 10, 255));
}

// Drops instances much smaller than the largest one. Areas are estimated from every second pixel
// of every second row, which is enough for comparing them. With counts of 1000, 250 and 150 the
// limit is 200 and the third goes. Fewer than two instances, or labels of an unexpected type, come
// back unchanged.
std::vector<int> SubjectMatte::selectInstances(const cv::Mat& labels,
                                               const std::vector<int>& instances) {
    if (instances.size() < 2 || labels.empty() || labels.type() != CV_8U) return instances;
    std::array<std::int64_t, 256> counts{};
    for (int y = 0; y < labels.rows; y += 2) {
        const uchar* row = labels.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; x += 2) ++counts[row[x]];
    }
    const auto countOf = [&counts](int label) {
        return label >= 0 && label <= 255 ? counts[std::size_t(label)] : std::int64_t{0};
    };
    std::int64_t largest = 0;
    for (const int label : instances) largest = std::max(largest, countOf(label));
    const double least = 0.2 * double(largest);
    std::vector<int> kept;
    for (const int label : instances) {
        if (label >= 0 && label <= 255 && double(countOf(label)) >= least) kept.push_back(label);
    }
    // Labels outside 0 to 255 are never kept; if that leaves nothing, the caller gets its own list
    // back instead of an empty one.
    return kept.empty() ? instances : kept;
}

// The first field tells whether there is an answer at all. Without one makeCachedMatte throws and
// stores nothing; an answer without a mask means no subject and is worth remembering.
SubjectMatte::Analysis SubjectMatte::computeMask(const QImage& buffer, PictureKind kind) {
    const std::optional<cv::Mat> subject = SubjectSegmenter::subjectMask(buffer, kind);
    if (!subject) return {false, std::nullopt};
    if (subject->empty()) return {true, std::nullopt};
    std::optional<Mask> packed = packMask(*subject);
    if (!packed) return {false, std::nullopt};
    // A mask with fewer than one pixel in ten thousand fully on is no subject.
    std::size_t full = 0;
    for (const std::uint8_t v : packed->bytes) full += v == 255;
    // For 1024 x 768, 786432 pixels, 78 full pixels are too few and 79 are enough.
    if (full * 10000 < packed->bytes.size()) return {true, std::nullopt};
    return {true, std::move(packed)};
}

std::optional<Image> SubjectMatte::makeCachedMatte(const Image& picture, const ImageRect& rect, PictureKind kind) {
    const std::optional<PixelSize> size = analysisSize(rect);
    if (!size) return std::nullopt;
    const std::optional<QImage> buffer = renderBuffer(picture, rect, size->width, size->height);
    if (!buffer) return std::nullopt;
    // The same pixels as a still and as a frame are cut differently: the kind joins the key.
    const std::uint64_t kindBits = kind == PictureKind::frame ? kFrameKey : 0;
    const std::uint64_t key = hashPixels(*buffer) ^ kindBits;
    const std::uint64_t content = hashAllPixels(*buffer) ^ kindBits;
    std::optional<Kept> entry = matteCache().get(key);
    // A key hit with a different content hash is another picture; it is computed afresh and takes
    // over the entry.
    if (!entry || entry->content != content) {
        {
            // The lock covers the counter only, not the slow segmentation. Two threads that miss
            // on the same picture at once may therefore both compute it.
            std::lock_guard lock(countLock());
            ++computedCount;
        }
        Analysis analysis = computeMask(*buffer, kind);
        // Thrown before anything is put in the cache, so a failure isn't remembered and the next
        // request tries again.
        if (!analysis.answered) throw Failed();
        Kept kept;
        kept.content = content;
        if (analysis.mask) {
            kept.width = analysis.mask->width;
            kept.height = analysis.mask->height;
            if (std::optional<std::string> packed = compress(analysis.mask->bytes))
                kept.packed = std::make_shared<const std::string>(std::move(*packed));
        }
        // The floor gives entries without a mask a cost too; at zero they could pile up without
        // counting towards the limit.
        const std::size_t cost = std::max<std::size_t>(kept.packed ? kept.packed->size() : 0, 64);
        matteCache().put(key, kept, cost);
        entry = kept;
    }
    if (!entry->packed || entry->width <= 0 || entry->height <= 0) return std::nullopt;
    Image mask;
    {
        // A paused or scrubbed preview asks for the same matte again and again: the last one
        // unpacked is kept.
        static std::mutex lastLock;
        static std::pair<std::uint64_t, Image> last;
        // Held while unpacking as well, so a second thread wanting the same matte waits and then
        // finds it ready. The content hash identifies the mask here, not the shorter key.
        std::lock_guard lock(lastLock);
        if (last.first == content && !last.second.isEmpty()) mask = last.second;
        if (mask.isEmpty()) {
            const std::optional<std::vector<std::uint8_t>> bytes = decompress(
                *entry->packed, std::size_t(entry->width) * std::size_t(entry->height));
            if (!bytes) return std::nullopt;
            mask = maskImage(*bytes, entry->width, entry->height);
            last = {content, mask};
        }
    }
    // Continuing the edge pixels outward before scaling keeps the border from blending with
    // transparency; the final crop removes the surplus. The factors come from the mask's own size,
    // so it need not equal the analysis size. A mask 1024 wide over a rectangle of 4000 is scaled
    // by 3.90625.
    return mask
        .clampedToExtent()
        .transformed(Affine::scale(rect.width / entry->width, rect.height / entry->height))
        .transformed(Affine::translation(rect.x, rect.y))
        .cropped(rect);
}

Image SubjectMatte::maskWithMatte(const Image& picture, const Image& matte, const ImageRect& rect) {
    const Image clear = Image::constant({0, 0, 0, 0}).cropped(rect);
    // The matte is grey, so its red channel carries the whole value: white keeps the picture,
    // black gives the clear colour.
    return picture.cropped(rect).blendedWithMask(clear, matte, MaskChannel::red).cropped(rect);
}

std::int64_t SubjectMatte::getComputedCount() {
    std::lock_guard lock(countLock());
    return computedCount;
}

namespace {

// The subject mask of the picture at the analysis's own size.
std::optional<SubjectMatte::Mask> subjectMask(const QImage& picture) {
    if (picture.isNull()) return std::nullopt;
    const QImage analysed = fitWithin(picture, int(kAnalysisSide));
    const std::optional<cv::Mat> mask = SubjectSegmenter::subjectMask(analysed);
    if (!mask || mask->empty()) return std::nullopt;
    return packMask(*mask);
}

}  // namespace

// The mask has the size of the analysed picture, at most 1024 on a side, so callers must scale it
// themselves. No subject and no answer both come back as an empty optional.
std::optional<Image> generateSubjectMask(const QImage& picture) {
    const std::optional<SubjectMatte::Mask> packed = subjectMask(picture);
    if (!packed) return std::nullopt;
    return maskImage(packed->bytes, packed->width, packed->height);
}

namespace {

// The subject mask scaled to the picture's size; none without a subject or beyond the limits.
std::optional<Image> scaledMask(const QImage& picture) {
    // Checked ahead of the segmentation, so that no work goes into a picture that would be
    // refused.
    if (picture.isNull() || !withinLimits(picture.width(), picture.height())) return std::nullopt;
    const std::optional<Image> mask = generateSubjectMask(picture);
    if (!mask) return std::nullopt;
    const ImageRect extent = mask->extent();
    return mask->transformed(
        Affine::scale(picture.width() / extent.width, picture.height() / extent.height));
}

}  // namespace

std::optional<QImage> cutOutSubject(const QImage& picture) {
    const std::optional<Image> mask = scaledMask(picture);
    if (!mask) return std::nullopt;
    const Image source = Image::fromBitmap(picture);
    const Image clear = Image::constant({0, 0, 0, 0});
    const ImageRect bounds = source.extent();
    // The clear background has no bounds of its own; the crop brings the result back to the
    // picture's rectangle.
    return renderCGImage(source.blendedWithMask(clear, *mask, MaskChannel::luminance).cropped(bounds),
                         bounds);
}

std::optional<std::string> makeSubjectMaskPNG(const QImage& picture, bool invert) {
    if (picture.isNull() || !withinLimits(picture.width(), picture.height())) return std::nullopt;
    const std::optional<SubjectMatte::Mask> mask = subjectMask(picture);
    if (!mask) return std::nullopt;
    // Bytes scaled on bytes: a mask is one channel, no colour work is needed.
    const cv::Mat small(mask->height, mask->width, CV_8U,
                        const_cast<std::uint8_t*>(mask->bytes.data()));
    QImage grey(picture.width(), picture.height(), QImage::Format_Grayscale8);
    if (grey.isNull()) return std::nullopt;
    // A view of the QImage's own pixels with its row stride. As size and type already match,
    // resize writes straight into them and allocates nothing, so the PNG below sees the result.
    cv::Mat big(grey.height(), grey.width(), CV_8U, grey.bits(), std::size_t(grey.bytesPerLine()));
    cv::resize(small, big, big.size(), 0, 0, cv::INTER_LINEAR);
    // Done in place after scaling; the subject becomes black and the surroundings white.
    if (invert) cv::bitwise_not(big, big);
    return encodePNG(grey);
}

std::optional<QImage> decodeCGImage(std::string_view data) {
    if (data.empty()) return std::nullopt;
    {
        // The bytes are borrowed, not copied, so reader and buffer are confined to this block,
        // within the lifetime of `data`.
        QByteArray bytes = QByteArray::fromRawData(data.data(), qsizetype(data.size()));
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        QImageReader reader(&device);
        const QSize stored = reader.size();
        // The size is read from the header, so an oversized picture is turned away before memory
        // is spent on its pixels. Formats that don't announce a size pass here and are checked
        // after decoding.
        if (stored.isValid() && !withinLimits(stored.width(), stored.height())) return std::nullopt;
    }
    QImage decoded = decodeImageData(data);
    if (decoded.isNull() || !withinLimits(decoded.width(), decoded.height())) return std::nullopt;
    return decoded;
}

std::optional<std::string> cutOutSubjectPNGNow(std::string_view data) {
    const std::optional<QImage> picture = decodeCGImage(data);
    if (!picture) return std::nullopt;
    const std::optional<QImage> cut = cutOutSubject(*picture);
    if (!cut) return std::nullopt;
    return encodePNG(*cut);
}

Task<std::optional<std::string>> cutOutSubjectPNG(std::string data) {
    // The bytes are owned jointly with the worker's lambda, which keeps them alive for as long as
    // it runs, whatever becomes of this coroutine's frame.
    auto shared = std::make_shared<const std::string>(std::move(data));
    auto cutting = onWorker([shared] { return cutOutSubjectPNGNow(*shared); });
    std::optional<std::string> png = co_await cutting;
    co_return png;
}

}  // namespace pelmora
