/*
 * Expands planar YUV 4:2:0 into opaque BGRA using 16-bit fixed-point weights. yuvToBgraWeights
 * prepares the weights once for a matrix and range; yuv420ToBgra then splits the rows into bands,
 * and for each row the vector kernel converts a leading part and the scalar form the rest. Both
 * must use the same truncating arithmetic, or a seam would show where one hands over to the other.
 */
#include "platform/imaging/YuvToBgra.h"

#include <algorithm>
#include <cstdint>

#include <opencv2/core.hpp>

namespace pelmora {
namespace {

// A fixed-point weight of 16 fractional bits in Q13, rounded as libswscale rounds it.
std::int16_t yuvWeightQ13(std::int64_t value) {
    // Divides by 8, to nearest: the limited-range luma weight 76309 becomes 9539.
    const std::int64_t rounded = (value * (1 << 13) + (1 << 15)) >> 16;
    return std::int16_t(std::clamp<std::int64_t>(rounded, INT16_MIN, INT16_MAX));
}

std::uint8_t yuvToBgraByte(int value) {
    return std::uint8_t(std::clamp(value, 0, 255));
}

// Rows per band: a few bands per thread for a full-size picture.
constexpr int kYuvToBgraBandRows = 32;

}  // namespace

// The two green entries are negated here, so the row code only ever adds. Limited range stretches
// luma by 255/219 and keeps the chroma weights; full range keeps luma and shrinks chroma by
// 224/255.
YuvToBgraWeights yuvToBgraWeights(const int inverseTable[4], bool fullRange) {
    std::int64_t crv = inverseTable[0];
    std::int64_t cbu = inverseTable[1];
    std::int64_t cgu = -inverseTable[2];
    std::int64_t cgv = -inverseTable[3];
    std::int64_t cy = 1 << 16;
    std::int64_t oy = 0;
    if (!fullRange) {
        cy = cy * 255 / 219;
        oy = std::int64_t(16) << 16;
    } else {
        crv = crv * 224 / 255;
        cbu = cbu * 224 / 255;
        cgu = cgu * 224 / 255;
        cgv = cgv * 224 / 255;
    }
    YuvToBgraWeights w;
    w.y = yuvWeightQ13(cy);
    w.vr = yuvWeightQ13(crv);
    w.ub = yuvWeightQ13(cbu);
    w.ug = yuvWeightQ13(cgu);
    w.vg = yuvWeightQ13(cgv);
    // Sixteen in 16.16 becomes 128, which is 16 << 3, the same scale the row code gives its luma
    // samples.
    w.yOffset = std::int16_t(std::clamp<std::int64_t>((oy * 8 + (1 << 15)) >> 16, INT16_MIN,
                                                      INT16_MAX));
    return w;
}

namespace scalar {

void yuvRowToBgra(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                  std::uint8_t* bgra, std::size_t n, const YuvToBgraWeights& w) {
    // The high half of a 16-bit product, as the vector lanes take it.
    auto high = [](int a, int b) { return (a * b) >> 16; };
    for (std::size_t i = 0; i < n; ++i, bgra += 4) {
        // Three bits from the shift and 13 from the weight make 16, so the high half is a whole
        // level. In limited range, luma 235 gives (1880 - 128) × 9539 >> 16 = 255, and 16 gives 0.
        const int luma = high((int(y[i]) << 3) - w.yOffset, w.y);
        const int cu = (int(u[i / 2]) << 3) - (128 << 3);
        const int cv = (int(v[i / 2]) << 3) - (128 << 3);
        bgra[0] = yuvToBgraByte(luma + high(cu, w.ub));
        // Each product is cut down separately before adding; summing first and shifting once could
        // change the byte.
        bgra[1] = yuvToBgraByte(luma + high(cu, w.ug) + high(cv, w.vg));
        bgra[2] = yuvToBgraByte(luma + high(cv, w.vr));
        bgra[3] = 255;
    }
}

}  // namespace scalar

void yuv420ToBgra(const YuvPlanesIn& p, int width, int height, std::uint8_t* bgra,
                  std::ptrdiff_t stride, const YuvToBgraWeights& weights) {
    if (width <= 0 || height <= 0) return;
    const std::size_t n = std::size_t(width);
    const std::size_t chroma = (n + 1) / 2;
    const int bands = (height + kYuvToBgraBandRows - 1) / kYuvToBgraBandRows;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int band = range.start; band < range.end; ++band) {
            const int end = std::min(height, (band + 1) * kYuvToBgraBandRows);
            for (int row = band * kYuvToBgraBandRows; row < end; ++row) {
                const std::uint8_t* y = p.y + std::ptrdiff_t(row) * p.yStride;
                // Rows 6 and 7 both read chroma row 3.
                const std::uint8_t* u = p.u + std::ptrdiff_t(row / 2) * p.uStride;
                const std::uint8_t* v = p.v + std::ptrdiff_t(row / 2) * p.vStride;
                std::uint8_t* out = bgra + std::ptrdiff_t(row) * stride;
                const std::size_t done = kernels::yuvRowToBgra(y, u, v, out, n, chroma, weights);
                // The scalar form counts its pixels from 0 again, so `done` has to be even for
                // pixels and chroma samples to stay paired.
                scalar::yuvRowToBgra(y + done, u + done / 2, v + done / 2, out + 4 * done,
                                     n - done, weights);
            }
        }
    });
}

}  // namespace pelmora
