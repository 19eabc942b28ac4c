/*
 * Turns BGRA rows into separate Y, U and V planes, with U and V at half the width and height. Both
 * public entry points end in convertBand, which takes each chroma row in turn: it writes the one
 * or two luma rows beneath it, adds four source rows column by column into per-thread sums, then
 * folds neighbouring columns of those sums into U and V. At every stage a vector kernel handles a
 * leading part and returns how far it got, and the scalar form finishes from there. Bands write
 * separate output rows and only read the source, so they can run in any order.
 */
#include "platform/imaging/YuvConversion.h"

#include <algorithm>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/imaging/kernels/YuvKernels.h"

namespace pelmora {

namespace {

using W = kernels::YuvWeights;

std::uint8_t clampByte(std::int32_t value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Chroma rows per band: bands small enough to share out, large enough to be worth a task.
constexpr int kBandChromaRows = 16;

// Sums of one chroma row, kept per thread so that converting allocates nothing once warm.
struct SumRows {
    std::vector<std::int32_t> blue, green, red;
    // Only blue's size is tested because the three vectors grow together. They never shrink, so a
    // narrower picture reuses the space and leaves old values past its width, which are not read.
    void fit(std::size_t n) {
        if (blue.size() < n) {
            blue.resize(n);
            green.resize(n);
            red.resize(n);
        }
    }
};

// `bgra` holds the picture's rows [firstRow, endRow), `stride` bytes apart.
void convertBand(const std::uint8_t* bgra, std::ptrdiff_t stride, int firstRow, int endRow,
                 int width, int height, const YuvPlanes& planes, int firstChromaRow,
                 int endChromaRow) {
    thread_local SumRows sums;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t pairs = w / 2;
    sums.fit(w);
    // The inner clamp repeats the picture's edge rows, the outer one keeps the pointer within the
    // rows at hand. With height 5, chroma row 2 asks for rows 3, 4, 5 and 6 and gets 3, 4, 4 and
    // 4.
    auto row = [&](int y) {
        return bgra + (std::clamp(std::clamp(y, 0, height - 1), firstRow, endRow - 1) - firstRow) *
                          stride;
    };
    for (int cy = firstChromaRow; cy < endChromaRow; ++cy) {
        // An odd height leaves the last chroma row with a single luma row; the bound stops a write
        // past the Y plane.
        for (int y = 2 * cy; y < std::min(2 * cy + 2, height); ++y) {
            const std::uint8_t* in = row(y);
            std::uint8_t* out = planes.y + y * planes.yStride;
            const std::size_t done = kernels::lumaRow(in, out, w);
            scalar::lumaRow(in + 4 * done, out + done, w - done);
        }
        const std::uint8_t *a = row(2 * cy - 1), *b = row(2 * cy), *c = row(2 * cy + 1),
                           *d = row(2 * cy + 2);
        std::size_t done =
            kernels::chromaSums(a, b, c, d, sums.blue.data(), sums.green.data(), sums.red.data(), w);
        scalar::chromaSums(a + 4 * done, b + 4 * done, c + 4 * done, d + 4 * done,
                           sums.blue.data() + done, sums.green.data() + done,
                           sums.red.data() + done, w - done);
        std::uint8_t* u = planes.u + cy * planes.uStride;
        std::uint8_t* v = planes.v + cy * planes.vStride;
        // From here `done` counts pairs, not pixels, hence the factor 2 on the sums but not on u
        // and v.
        done = kernels::chromaPairs(sums.blue.data(), sums.green.data(), sums.red.data(), u, v,
                                    pairs);
        scalar::chromaPairs(sums.blue.data() + 2 * done, sums.green.data() + 2 * done,
                            sums.red.data() + 2 * done, u + done, v + done, pairs - done);
        // At width 5 the two pairs cover columns 0 to 3; column 4 is doubled and gives sample 2 of
        // the row.
        if (w % 2) {
            // The last column stands for its missing neighbour.
            const std::size_t last = w - 1;
            const std::int32_t blue[2] = {sums.blue[last], sums.blue[last]};
            const std::int32_t green[2] = {sums.green[last], sums.green[last]};
            const std::int32_t red[2] = {sums.red[last], sums.red[last]};
            scalar::chromaPairs(blue, green, red, u + pairs, v + pairs, 1);
        }
    }
}

}  // namespace

void bgraBandToYuv420(const std::uint8_t* rows, std::ptrdiff_t stride, int firstRow, int endRow,
                      int width, int height, const YuvPlanes& planes, int firstChromaRow,
                      int endChromaRow) {
    // An empty row range must stop here, since the row clamp needs its lower bound not to exceed
    // its upper one.
    if (width <= 0 || height <= 0 || endRow <= firstRow) return;
    convertBand(rows, stride, firstRow, endRow, width, height, planes, firstChromaRow,
                std::min(endChromaRow, (height + 1) / 2));
}

namespace scalar {

void lumaRow(const std::uint8_t* bgra, std::uint8_t* y, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, bgra += 4) {
        const std::int32_t sum = W::yr * bgra[2] + W::yg * bgra[1] + W::yb * bgra[0] + W::kLumaBias;
        y[i] = clampByte(sum >> W::kShift);
    }
}

// The weights add up to 8, so a sum reaches at most 8 × 255 = 2040. Rows of 10, 20, 30 and 40 give
// 50 + 3 × 50 = 200, eight times their mean of 25. Nothing is divided here, so no precision is
// lost before the colour weights apply.
void chromaSums(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                const std::uint8_t* d, std::int32_t* blue, std::int32_t* green,
                std::int32_t* red, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = 4 * i;
        blue[i] = a[k] + d[k] + 3 * (b[k] + c[k]);
        green[i] = a[k + 1] + d[k + 1] + 3 * (b[k + 1] + c[k + 1]);
        red[i] = a[k + 2] + d[k + 2] + 3 * (b[k + 2] + c[k + 2]);
    }
}

// Two neighbouring sums together carry a weight of 16, at most 4080 per colour; the single shift
// at the end scales that and the colour weights down at once.
void chromaPairs(const std::int32_t* blue, const std::int32_t* green, const std::int32_t* red,
                 std::uint8_t* u, std::uint8_t* v, std::size_t pairs) {
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::int32_t sb = blue[2 * i] + blue[2 * i + 1];
        const std::int32_t sg = green[2 * i] + green[2 * i + 1];
        const std::int32_t sr = red[2 * i] + red[2 * i + 1];
        u[i] = clampByte((W::ur * sr + W::ug * sg + W::ub * sb + W::kChromaBias) >>
                         W::kChromaShift);
        v[i] = clampByte((W::vr * sr + W::vg * sg + W::vb * sb + W::kChromaBias) >>
                         W::kChromaShift);
    }
}

}  // namespace scalar

void bgraToYuv420(const std::uint8_t* bgra, std::ptrdiff_t stride, int width, int height,
                  const YuvPlanes& planes, bool parallel) {
    if (width <= 0 || height <= 0) return;
    const int chromaRows = (height + 1) / 2;
    // Rounded up so that a short last band is kept: height 1080 has 540 chroma rows, hence 34
    // bands, the last with 12 rows.
    const int bands = (chromaRows + kBandChromaRows - 1) / kBandChromaRows;
    auto run = [&](const cv::Range& range) {
        for (int band = range.start; band < range.end; ++band) {
            const int first = band * kBandChromaRows;
            convertBand(bgra, stride, 0, height, width, height, planes, first,
                        std::min(first + kBandChromaRows, chromaRows));
        }
    };
    // The parallel loop returns only once all its bands are done, so the planes are complete on
    // return either way.
    if (parallel && bands > 1) {
        cv::parallel_for_(cv::Range(0, bands), run);
    } else {
        run(cv::Range(0, bands));
    }
}

}  // namespace pelmora
