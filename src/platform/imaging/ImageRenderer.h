#pragma once
// Turns lazy images into pixels on the CPU.
//
// A render follows the region asked for: only the pixels of that region, and of each input
// only what those pixels need, are computed. Regions are cut into bands of rows: small bands
// that stay in the processor's cache and are computed side by side on OpenCV's thread pool,
// or, for graphs that need far-away pixels (large blurs), taller bands of at most a few
// million pixels computed one after another with their rows in parallel. No render ever holds
// a whole float frame of a large picture; a node that several consumers share is computed
// once per band. Working buffers come from a
// pool and are reused, so rendering the same graph again allocates nothing.
//
// Every function reports running out of memory, and regions with a side that is not positive,
// as failure (false or a null picture), never by crashing.

#include <cstddef>
#include <cstdint>
#include <optional>

#include <QImage>

#include "platform/imaging/ByteRows.h"
#include "platform/imaging/Image.h"

namespace cv {
class Mat;
}

namespace pelmora {

// The premultiplied float pixels of `rect` (CV_32FC4, top row first) into `out`, which is
// (re)allocated only when its size or type differs. False on failure.
bool renderPixels(const Image& image, const PixelRect& rect, cv::Mat& out);

// The image's 8-bit premultiplied rows over `rect` where they lie in memory: a bitmap, or a crop
// or whole-pixel move of one, covering `rect` with rows of one stride (row 0 the top); nothing
// otherwise. The rows live as long as the image.
std::optional<ByteRows> bytesInPlace(const Image& image, const PixelRect& rect);

enum class ByteOrder : std::uint8_t {
    rgba,  // R, G, B, A in memory (QImage::Format_RGBA8888_Premultiplied)
    bgra,  // B, G, R, A in memory (QImage::Format_ARGB32_Premultiplied on little-endian)
};

// The pixels of `rect` clamped to 8-bit premultiplied colour (0...alpha) into a caller's
// buffer of rect.height rows of bytesPerRow bytes. False on failure.
bool renderBytes(const Image& image, const PixelRect& rect, std::uint8_t* data,
                 std::size_t bytesPerRow, ByteOrder order);

// The pixels of `rect` as a new QImage::Format_RGBA8888_Premultiplied picture; null on failure
// (no memory, or a side beyond what a QImage holds).
QImage renderImage(const Image& image, const PixelRect& rect);

// Drops the pooled working buffers and blur grids (the memory watch calls this under pressure).
void clearRenderCaches();
// Bytes the pool holds now, in use or idle.
std::size_t renderCacheBytes();

// How many pixels one band of a render holds at most.
constexpr std::int64_t kRenderBandPixels = std::int64_t{1} << 21;
// The band size of graphs that reach little beyond their output (point operations, small
// blurs): such bands are computed side by side on the thread pool.
constexpr std::int64_t kSmallBandPixels = std::int64_t{1} << 15;
// Bands up to this size run side by side (one per thread, rows inside one after another);
// larger ones run one after another with their rows side by side.
constexpr std::int64_t kParallelBandPixels = std::int64_t{1} << 19;

}  // namespace pelmora
