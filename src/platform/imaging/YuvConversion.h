#pragma once
// BGRA pictures (premultiplied over opaque: alpha is not read) to YUV 4:2:0 planes, BT.709 in
// limited range, as movie encoders take them. Luma per pixel; each colour-difference sample
// from its 2 × 2 pixels and the rows above and below them, weighted 1, 3, 3, 1 down and 1, 1
// across (rows and columns past the edge repeat the edge). The rows are converted in bands side
// by side on OpenCV's thread pool; after the first picture of a size nothing is allocated.

#include <cstddef>
#include <cstdint>

namespace pelmora {

struct YuvPlanes {
    std::uint8_t* y;
    std::uint8_t* u;
    std::uint8_t* v;
    std::ptrdiff_t yStride;
    std::ptrdiff_t uStride;
    std::ptrdiff_t vStride;
};

// The width × height picture with rows `stride` bytes apart into planes of width × height and
// ⌈width / 2⌉ × ⌈height / 2⌉ samples. `parallel` false converts on the calling thread alone.
void bgraToYuv420(const std::uint8_t* bgra, std::ptrdiff_t stride, int width, int height,
                  const YuvPlanes& planes, bool parallel = true);

// Chroma rows [firstChromaRow, endChromaRow) and their luma rows of a picture of which only the
// rows [firstRow, endRow) are at hand (`rows` is row firstRow): they must cover the rows each
// chroma row reads, 2 firstChromaRow - 1 to 2 endChromaRow (as far as the picture goes). The
// planes come out as bgraToYuv420 makes them for the whole picture.
void bgraBandToYuv420(const std::uint8_t* rows, std::ptrdiff_t stride, int firstRow, int endRow,
                      int width, int height, const YuvPlanes& planes, int firstChromaRow,
                      int endChromaRow);

namespace scalar {
// The per-pixel forms that finish what the vector kernels leave, and the result every vector
// width is held to (kernels/YuvKernels.h).
void lumaRow(const std::uint8_t* bgra, std::uint8_t* y, std::size_t n);
void chromaSums(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                const std::uint8_t* d, std::int32_t* blue, std::int32_t* green,
                std::int32_t* red, std::size_t n);
void chromaPairs(const std::int32_t* blue, const std::int32_t* green, const std::int32_t* red,
                 std::uint8_t* u, std::uint8_t* v, std::size_t pairs);
}  // namespace scalar

}  // namespace pelmora
