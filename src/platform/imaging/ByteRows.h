#pragma once

#include <cstddef>
#include <cstdint>

namespace pelmora {

// 8-bit premultiplied rows (a bitmap's) read as float pixels, each value as bytesToFloats reads
// it: `top` is row 0, each next row `stride` bytes on.
struct ByteRows {
    const std::uint8_t* top = nullptr;
    std::ptrdiff_t stride = 0;
    int cols = 0, rows = 0;
    bool bgra = false;  // blue first: read as red, green, blue, alpha
};

}  // namespace pelmora
