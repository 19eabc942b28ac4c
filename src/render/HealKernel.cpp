/*
 * Repairs the masked pixels of a four-byte-per-pixel picture in place. healKernel() boxes the
 * mask, adds a margin and labels the cells of that region as hole, ring (the border around the
 * hole) or outside. It then looks for a shifted copy of the region whose ring resembles this one,
 * and records the ring's differences from it. membrane() spreads those differences smoothly across
 * the hole, and the last loop writes source plus difference, weighted by the mask. Without a
 * usable source the ring's own colours are spread and grain is added. Picture pixels change only
 * in that last loop.
 */
#include "render/HealKernel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

#include "render/KernelSupport.h"

namespace pelmora {

namespace {

// Infinity loses every "smaller than" comparison, so an unusable offset can never win the search.
constexpr double kUnusable = std::numeric_limits<double>::infinity();

// Position and size in picture pixels. The state, temp and diff arrays cover just this rectangle,
// with rows of w cells.
struct Region {
    std::int64_t x, y, w, h;
};

// Mean over the ring cells of the squared difference, summed over four channels, between the
// picture and the picture shifted by offset. Lower is a better match, and 0 is an identical ring.
double offsetScore(const std::uint8_t* pixels, std::int64_t rowBytes, const std::uint8_t* state,
                   const Region& region, PixelOffset offset, std::int64_t w, std::int64_t h) {
    if (region.h < 1) return kUnusable;
    // The shifted rectangle must not overlap the region, or hole pixels could serve as their own
    // source. Being clear on one axis is enough: for a 20 x 20 region (21, 0) passes and (19, 5)
    // does not.
    if (std::abs(offset.dx) < region.w && std::abs(offset.dy) < region.h) return kUnusable;
    const std::int64_t mx = region.x + offset.dx, my = region.y + offset.dy;
    if (mx < 0 || my < 0 || mx + region.w > w || my + region.h > h) return kUnusable;
    std::int64_t sum = 0;
    std::int64_t count = 0;
    for (std::int64_t j = 0; j < region.h; ++j) {
        const std::uint8_t* states = state + j * region.w;
        const std::uint8_t* row = pixels + (region.y + j) * rowBytes + region.x * 4;
        const std::uint8_t* moved = pixels + (my + j) * rowBytes + mx * 4;
        // Branch-free, so that the compiler can run it on vectors; 32-bit partial sums over
        // blocks short enough never to overflow.
        for (std::int64_t i0 = 0; i0 < region.w; i0 += 4096) {
            // A pixel adds at most 4 x 255² = 260100, so 4096 of them reach 1065369600, below the
            // 32-bit limit of 2147483647.
            const std::int64_t i1 = std::min(i0 + 4096, region.w);
            std::int32_t blockSum = 0, blockCount = 0;
            for (std::int64_t i = i0; i < i1; ++i) {
                // 1 for a ring cell and 0 otherwise, used as a factor in place of a branch.
                const std::int32_t ring = states[i] == kHealRing;
                std::int32_t squares = 0;
                for (int c = 0; c < 4; ++c) {
                    const std::int32_t d = std::int32_t(row[i * 4 + c]) - moved[i * 4 + c];
                    squares += d * d;
                }
                blockSum += ring * squares;
                blockCount += ring;
            }
            sum += blockSum;
            count += blockCount;
        }
    }
    return count == 0 ? kUnusable : double(sum) / double(count);
}

// One over-relaxation step of hole cell (x, y) towards the mean of its usable neighbours.
inline void relaxCell(float* grid, const std::uint8_t* state, std::int64_t w, std::int64_t h,
                      std::int64_t x, std::int64_t y) {
    const std::int64_t i = y * w + x;
    // Ring cells are the fixed boundary values of the solution and must keep them.
    if (state[i] != kHealHole) return;
    // Neighbours in the order left, right, up, down; the sums keep that order.
    const float* neighbours[4];
    // Neighbours beyond the grid or marked outside are left out and the mean is taken over the
    // rest, so the edge of the picture pulls the fill in no direction.
    int count = 0;
    if (x > 0 && state[i - 1] != kHealOutside) neighbours[count++] = grid + (i - 1) * 4;
    if (x + 1 < w && state[i + 1] != kHealOutside) neighbours[count++] = grid + (i + 1) * 4;
    if (y > 0 && state[i - w] != kHealOutside) neighbours[count++] = grid + (i - w) * 4;
    if (y + 1 < h && state[i + w] != kHealOutside) neighbours[count++] = grid + (i + w) * 4;
    if (count == 0) return;
    float sum[4] = {0, 0, 0, 0};
    for (int k = 0; k < count; ++k)
        for (int c = 0; c < 4; ++c) sum[c] += neighbours[k][c];
    float* v = grid + i * 4;
    // A quarter is exact, so the common case multiplies instead of dividing.
    if (count == 4) {
        // Factor 1.8 overshoots the mean to converge faster: a value of 10 with a mean of 20
        // becomes 28. Over-relaxation of this kind needs a factor below 2 to converge.
        for (int c = 0; c < 4; ++c) v[c] = v[c] + 1.8f * (sum[c] * 0.25f - v[c]);
    } else {
        for (int c = 0; c < 4; ++c) v[c] = v[c] + 1.8f * (sum[c] / float(count) - v[c]);
    }
}

// Gauss-Seidel sweeps in raster order, in place. Each cell waits for its left neighbour, so the
// sweep runs bands of rows as a wavefront, row r of a band one cell behind row r - 1: every cell
// still sees exactly the values the raster order gives it (new left and upper, old right and
// lower), while the rows' dependency chains overlap.
void relax(float* grid, const std::uint8_t* state, std::int64_t w, std::int64_t h, int iterations) {
    constexpr std::int64_t kBand = 8;
    for (int it = 0; it < iterations; ++it) {
        for (std::int64_t y0 = 0; y0 < h; y0 += kBand) {
            const std::int64_t rows = std::min(kBand, h - y0);
            // t numbers the diagonals. At t = 3 row 0 of the band handles x = 3, row 1 x = 2 and
            // row 2 x = 1. The last row reaches x = w - 1 at t = w + rows - 2, hence the bound.
            for (std::int64_t t = 0; t < w + rows - 1; ++t) {
                for (std::int64_t r = 0; r < rows; ++r) {
                    const std::int64_t x = t - r;
                    if (x >= 0 && x < w) relaxCell(grid, state, w, h, x, y0 + r);
                }
            }
        }
    }
}

// Solves the hole cells of grid in place, starting from the values already there. Larger grids are
// first solved at half size by recursion, which carries the border values across a wide hole far
// sooner than fine sweeps would; the fine sweeps then only polish.
void membrane(float* grid, const std::uint8_t* state, std::int64_t w, std::int64_t h, int depth) {
    int iterations = 300;
    // Both sides must be at least 33. A 100 x 60 grid is halved once to 50 x 30, which gets the
    // full 300 sweeps, and then receives 40 itself.
    if (w >= 33 && h >= 33 && depth <= 15) {
        // Rounded up so that an odd last row or column still has a coarse cell: 33 becomes 17.
        const std::int64_t cw = (w + 1) / 2, ch = (h + 1) / 2;
        const std::size_t cells = std::size_t(cw * ch);
        auto* coarse = static_cast<float*>(kernel::allocate(cells * 4 * sizeof(float)));
        auto* coarseState = static_cast<std::uint8_t*>(kernel::allocate(cells));
        // If either allocation fails, the grid is solved at full size with all 300 sweeps: slower,
        // but still a result.
        if (coarse && coarseState) {
            for (std::int64_t j = 0; j < ch; ++j) {
                for (std::int64_t i = 0; i < cw; ++i) {
                    float ringSum[4] = {0, 0, 0, 0}, holeSum[4] = {0, 0, 0, 0};
                    int rings = 0, holes = 0;
                    // The bounds with min() let a block at an odd edge hold two cells or one.
                    for (std::int64_t y = 2 * j; y < std::min(2 * j + 2, h); ++y) {
                        for (std::int64_t x = 2 * i; x < std::min(2 * i + 2, w); ++x) {
                            const std::int64_t f = y * w + x;
                            if (state[f] == kHealRing) {
                                for (int c = 0; c < 4; ++c) ringSum[c] += grid[f * 4 + c];
                                ++rings;
                            } else if (state[f] == kHealHole) {
                                for (int c = 0; c < 4; ++c) holeSum[c] += grid[f * 4 + c];
                                ++holes;
                            }
                        }
                    }
                    const std::int64_t cell = j * cw + i;
                    float* v = coarse + cell * 4;
                    // One ring cell makes the whole block ring, and hole values are left out of
                    // its mean, so known values are not diluted by guesses. A block with one ring
                    // cell of 4 and three hole cells of 8 becomes ring with value 4.
                    if (rings > 0) {
                        coarseState[cell] = kHealRing;
                        for (int c = 0; c < 4; ++c) v[c] = ringSum[c] / float(rings);
                    } else if (holes > 0) {
                        coarseState[cell] = kHealHole;
                        for (int c = 0; c < 4; ++c) v[c] = holeSum[c] / float(holes);
                    } else {
                        coarseState[cell] = kHealOutside;
                        for (int c = 0; c < 4; ++c) v[c] = 0;
                    }
                }
            }
            membrane(coarse, coarseState, cw, ch, depth + 1);
            for (std::int64_t y = 0; y < h; ++y) {
                for (std::int64_t x = 0; x < w; ++x) {
                    const std::int64_t f = y * w + x;
                    const std::int64_t cell = (y / 2) * cw + x / 2;
                    // Fine hole cells whose block counted as ring keep their earlier value as a
                    // starting point; the sweeps below settle them.
                    if (state[f] != kHealHole || coarseState[cell] != kHealHole) continue;
                    for (int c = 0; c < 4; ++c) grid[f * 4 + c] = coarse[cell * 4 + c];
                }
            }
            // Few sweeps are enough once the start is close to the solution.
            iterations = 40;
        }
        kernel::release(coarse);
        kernel::release(coarseState);
    }
    relax(grid, state, w, h, iterations);
}

// Scrambles an index so that neighbouring pixels get unrelated bits. Unsigned arithmetic wraps, so
// equal input gives equal output on every platform.
std::uint32_t mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Standard normal number drawn from a pixel's index and the stroke's seed (Box-Muller).
double grain(std::uint32_t seed, std::uint32_t index) {
    std::uint32_t h = seed ^ mix(index);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    std::uint32_t a = h * 0x9c2d0d6fu;
    a ^= a >> 15;
    a *= 0x846ca68bu;
    // The two shifts leave a 24-bit number, so u1 lies in 0 up to but not including 1.
    const double u1 = double((a >> 8) ^ (a >> 24)) / 16777216.0;
    // The second number continues from h along another path, so that angle and radius are not tied
    // together.
    h *= 0x846ca68bu;
    h ^= h >> 16;
    std::uint32_t b = h ^ 0x68e31da4u;
    b ^= b >> 16;
    b *= 0x7feb352du;
    b ^= b >> 15;
    b *= 0x846ca68bu;
    const double u2 = double((b >> 8) ^ (b >> 24)) / 16777216.0;
    // 1 - u1 is never 0, which keeps the logarithm finite. Its smallest value, 2 to the power -24,
    // limits the result to about 5.77 either way.
    return std::sqrt(-2.0 * std::log(1.0 - u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

// Clamped to [0, limit] and rounded half away from zero.
std::uint8_t toByte(float value, float limit) {
    // std::clamp passes not a number through, and converting that to an integer is undefined.
    if (std::isnan(value)) value = 0;
    return std::uint8_t(std::round(std::clamp(value, 0.0f, limit)));
}

// Releases the working arrays on every way out of healKernel(), including a return after only some
// of them were allocated.
struct HealArrays {
    std::uint8_t* state = nullptr;
    std::uint8_t* temp = nullptr;
    std::int64_t* prefix = nullptr;
    float* diff = nullptr;
    ~HealArrays() {
        kernel::release(state);
        kernel::release(temp);
        kernel::release(prefix);
        kernel::release(diff);
    }
};

}  // namespace

// The box is half open: a mask set in columns 3 to 5 of row 2 alone gives {3, 2, 6, 3}. An empty
// mask or unusable arguments give the default box, which callers recognise by x1 <= x0 or y1 <=
// y0.
MaskBox maskBoundingBox(const std::uint8_t* mask, std::int32_t width, std::int32_t height,
                        std::int64_t maskRowBytes) {
    if (!mask || width <= 0 || height <= 0 ||
        !kernel::validGeometry(width, height, maskRowBytes, 1)) {
        return {};
    }
    // Starts inside out, so the first row with a set pixel defines the box and an empty mask is
    // recognisable at the end.
    std::int32_t x0 = width, y0 = height, x1 = 0, y1 = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = mask + std::int64_t(y) * maskRowBytes;
        std::int32_t first = 0;
        while (first < width && row[first] == 0) ++first;
        if (first == width) continue;
        // The backward scan needs no bounds test, because row[first] is known to be set.
        std::int32_t last = width - 1;
        while (row[last] == 0) --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last + 1);
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1, y1};
}

double healOffsetScore(const std::uint8_t* pixels, std::int64_t rowBytes, const std::uint8_t* state,
                       PixelRegion region, PixelOffset offset, std::int32_t width,
                       std::int32_t height) {
    // The sums are taken in 64 bits, so a large x plus width cannot wrap round and pass the test.
    if (!pixels || !state || region.width < 0 || region.height < 1 || region.x < 0 ||
        region.y < 0 || std::int64_t(region.x) + region.width > width ||
        std::int64_t(region.y) + region.height > height ||
        !kernel::validGeometry(width, height, rowBytes, 4)) {
        return kUnusable;
    }
    // A shift beyond the picture can only leave it; keeping it bounded keeps the sums exact.
    if (offset.dx < -std::int64_t(width) || offset.dx > width ||
        offset.dy < -std::int64_t(height) || offset.dy > height) {
        return kUnusable;
    }
    return offsetScore(pixels, rowBytes, state, {region.x, region.y, region.width, region.height},
                       offset, width, height);
}

void solveMembrane(float* grid, const std::uint8_t* state, std::int32_t width, std::int32_t height,
                   int depth) {
    // cells ends as the grid's byte count and is used no further: a size that multiply() refuses
    // leaves the grid untouched.
    std::size_t cells = 0;
    if (!grid || !state || width <= 0 || height <= 0 ||
        !kernel::multiply(std::size_t(width), std::size_t(height), cells) ||
        !kernel::multiply(cells, 4 * sizeof(float), cells)) {
        return;
    }
    membrane(grid, state, width, height, depth);
}

int healKernel(std::uint8_t* pixels, const std::uint8_t* mask, std::int32_t width,
               std::int32_t height, std::int64_t rowBytes, std::uint32_t seed, float strength) {
    // A negative side is a failure, while an empty picture simply has nothing to heal.
    if (width < 0 || height < 0) return kHealFailed;
    if (width == 0 || height == 0) return kHealDone;
    // Four bytes per pixel or nothing: a one-byte mask bitmap handed in as the picture is refused
    // here rather than overrun.
    if (!pixels || !mask || !kernel::validGeometry(width, height, rowBytes, 4) ||
        !kernel::validGeometry(width, height, width, 1) || !std::isfinite(strength)) {
        return kHealFailed;
    }
    const std::int64_t w = width, h = height;

    const MaskBox box = maskBoundingBox(mask, width, height, width);
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return kHealDone;

    const std::int64_t boxSide = std::max(box.x1 - box.x0, box.y1 - box.y0);
    // The margin is an eighth of the longer side, held to 2...16: a side of 10 gives 2, 40 gives 5
    // and 200 gives 16.
    const std::int64_t m = std::clamp<std::int64_t>(boxSide / 8, 2, 16);
    // The margin is cut at the picture's edges, so a hole touching an edge has no ring on that
    // side.
    const std::int64_t rx0 = std::max<std::int64_t>(box.x0 - m, 0);
    const std::int64_t ry0 = std::max<std::int64_t>(box.y0 - m, 0);
    const std::int64_t rx1 = std::min<std::int64_t>(box.x1 + m, w);
    const std::int64_t ry1 = std::min<std::int64_t>(box.y1 + m, h);
    const Region region{rx0, ry0, rx1 - rx0, ry1 - ry0};
    const std::int64_t rw = region.w, rh = region.h;

    std::size_t cells = 0, diffBytes = 0;
    if (!kernel::multiply(std::size_t(rw), std::size_t(rh), cells) ||
        !kernel::multiply(cells, 4 * sizeof(float), diffBytes)) {
        return kHealFailed;
    }
    HealArrays arrays;
    arrays.state = static_cast<std::uint8_t*>(kernel::allocate(cells));
    if (!arrays.state) return kHealFailed;
    arrays.temp = static_cast<std::uint8_t*>(kernel::allocate(cells));
    if (!arrays.temp) return kHealFailed;
    // One entry more than the longer side, as the same array serves first the rows and then the
    // columns.
    arrays.prefix = static_cast<std::int64_t*>(
        kernel::allocate(std::size_t(std::max(rw, rh) + 1) * sizeof(std::int64_t)));
    if (!arrays.prefix) return kHealFailed;
    arrays.diff = static_cast<float*>(kernel::allocate(diffBytes));
    if (!arrays.diff) return kHealFailed;
    std::uint8_t* state = arrays.state;
    std::uint8_t* temp = arrays.temp;
    std::int64_t* prefix = arrays.prefix;
    float* diff = arrays.diff;

    for (std::int64_t j = 0; j < rh; ++j) {
        const std::uint8_t* maskRow = mask + (ry0 + j) * w + rx0;
        for (std::int64_t i = 0; i < rw; ++i) {
            // A faintly masked pixel is a full hole cell here; its partial weight comes in when
            // the result is written.
            state[j * rw + i] = maskRow[i] != 0 ? kHealHole : kHealOutside;
        }
    }
    // Ring: within Chebyshev distance m of a hole, found separably with prefix sums.
    for (std::int64_t j = 0; j < rh; ++j) {
        const std::uint8_t* states = state + j * rw;
        prefix[0] = 0;
        for (std::int64_t i = 0; i < rw; ++i) prefix[i + 1] = prefix[i] + (states[i] == kHealHole);
        for (std::int64_t i = 0; i < rw; ++i) {
            const std::int64_t lo = std::max<std::int64_t>(i - m, 0);
            const std::int64_t hi = std::min<std::int64_t>(i + m + 1, rw);
            // prefix[i + 1] counts the holes in cells 0 to i, so the difference counts those
            // within m to either side. With m = 2, cell 5 takes prefix[8] - prefix[3], which is
            // cells 3 to 7.
            temp[j * rw + i] = prefix[hi] - prefix[lo] > 0;
        }
    }
    std::int64_t ringCount = 0;
    // The column pass reads temp and not state, so cells just marked as ring cannot spread the
    // ring further.
    for (std::int64_t i = 0; i < rw; ++i) {
        prefix[0] = 0;
        for (std::int64_t j = 0; j < rh; ++j) prefix[j + 1] = prefix[j] + temp[j * rw + i];
        for (std::int64_t j = 0; j < rh; ++j) {
            std::uint8_t& s = state[j * rw + i];
            if (s == kHealHole) continue;
            const std::int64_t lo = std::max<std::int64_t>(j - m, 0);
            const std::int64_t hi = std::min<std::int64_t>(j + m + 1, rh);
            if (prefix[hi] - prefix[lo] > 0) {
                s = kHealRing;
                ++ringCount;
            }
        }
    }
    // No border to borrow from, as when the mask covers the whole picture; the pixels stay as they
    // are.
    if (ringCount == 0) return kHealDone;

    // Offset search on five rings of 24 directions, nearer rings preferred, then a 7 × 7
    // refinement around the winner.
    static constexpr double kFactors[5] = {1.05, 1.35, 1.75, 2.25, 2.8};
    bool hasSource = false;
    PixelOffset best;
    double bestWeighted = kUnusable, bestScore = kUnusable;
    for (int k = 0; k < 5; ++k) {
        const double weight = 1.0 + 0.1 * k;
        for (int i = 0; i < 24; ++i) {
            const double theta = i * std::numbers::pi / 12.0;
            const PixelOffset offset{std::int64_t(std::round(std::cos(theta) * kFactors[k] * rw)),
                                     std::int64_t(std::round(std::sin(theta) * kFactors[k] * rh))};
            const double score = offsetScore(pixels, rowBytes, state, region, offset, w, h);
            // A match from farther away must be clearly better: a score of 100 on the outermost
            // ring weighs 140 and loses to 130 on the nearest.
            if (std::isfinite(score) && weight * score < bestWeighted) {
                hasSource = true;
                best = offset;
                bestWeighted = weight * score;
                bestScore = score;
            }
        }
    }
    if (hasSource) {
        // The centre is held fixed, since best moves during the loop.
        const PixelOffset winner = best;
        for (std::int64_t dy = -3; dy <= 3; ++dy) {
            for (std::int64_t dx = -3; dx <= 3; ++dx) {
                const PixelOffset offset{winner.dx + dx, winner.dy + dy};
                const double score = offsetScore(pixels, rowBytes, state, region, offset, w, h);
                // Plain scores are compared here, because distance hardly differs within three
                // pixels. A tie keeps the earlier offset.
                if (score < bestScore) {
                    best = offset;
                    bestScore = score;
                }
            }
        }
    }
    // Needs hasSource. The score was finite only because the whole shifted region lies inside the
    // picture, so hole cells can be read through it as well as ring cells.
    auto sourceAt = [&](std::int64_t x, std::int64_t y) {
        return pixels + (y + best.dy) * rowBytes + (x + best.dx) * 4;
    };

    double sums[4] = {0, 0, 0, 0};
    for (std::int64_t j = 0; j < rh; ++j) {
        for (std::int64_t i = 0; i < rw; ++i) {
            const std::int64_t cell = j * rw + i;
            float* d = diff + cell * 4;
            if (state[cell] != kHealRing) {
                d[0] = d[1] = d[2] = d[3] = 0;
                continue;
            }
            const std::int64_t x = rx0 + i, y = ry0 + j;
            const std::uint8_t* p = pixels + y * rowBytes + x * 4;
            const std::uint8_t* s = hasSource ? sourceAt(x, y) : nullptr;
            for (int c = 0; c < 4; ++c) {
                // What must be added to the source to match the picture: 120 against 100 gives 20.
                // Without a source it is the picture's own value, so the membrane then
                // interpolates colours.
                d[c] = float(int(p[c]) - (s ? int(s[c]) : 0));
                sums[c] += d[c];
            }
        }
    }
    float meanDiff[4];
    for (int c = 0; c < 4; ++c) meanDiff[c] = float(sums[c] / double(ringCount));
    for (std::size_t cell = 0; cell < cells; ++cell) {
        if (state[cell] != kHealHole) continue;
        // Starting the holes at the ring's mean leaves the solver less to correct than starting at
        // 0.
        for (int c = 0; c < 4; ++c) diff[cell * 4 + c] = meanDiff[c];
    }

    // Grain matched to the border's local deviation, for the heal without a source.
    double sigma[3] = {0, 0, 0};
    if (!hasSource) {
        double squares[3] = {0, 0, 0};
        for (std::int64_t j = 0; j < rh; ++j) {
            for (std::int64_t i = 0; i < rw; ++i) {
                if (state[j * rw + i] != kHealRing) continue;
                const std::int64_t x = rx0 + i, y = ry0 + j;
                const std::uint8_t* p = pixels + y * rowBytes + x * 4;
                for (int c = 0; c < 3; ++c) {
                    double sum = 0;
                    int count = 0;
                    // Only neighbours inside the picture count, so a pixel on an edge is compared
                    // with the mean of fewer.
                    if (x > 0) sum += p[c - 4], ++count;
                    if (x + 1 < w) sum += p[c + 4], ++count;
                    if (y > 0) sum += p[c - rowBytes], ++count;
                    if (y + 1 < h) sum += p[c + rowBytes], ++count;
                    if (count == 0) continue;
                    const double dev = double(p[c]) - sum / count;
                    squares[c] += dev * dev;
                }
            }
        }
        // Root mean square deviation over the ring, per colour channel, scaled by 0.9. Alpha gets
        // no grain.
        for (int c = 0; c < 3; ++c) sigma[c] = std::sqrt(squares[c] / double(ringCount)) * 0.9;
    }

    membrane(diff, state, rw, rh, 0);

    // The source rectangle does not overlap the region, so the pixels written here are never read
    // later as source.
    for (std::int64_t j = 0; j < rh; ++j) {
        for (std::int64_t i = 0; i < rw; ++i) {
            const std::int64_t cell = j * rw + i;
            if (state[cell] != kHealHole) continue;
            const std::int64_t x = rx0 + i, y = ry0 + j;
            std::uint8_t* p = pixels + y * rowBytes + x * 4;
            const std::uint8_t* s = hasSource ? sourceAt(x, y) : nullptr;
            const float a = float(mask[y * w + x]) / 255.0f * strength;
            // The index is the pixel's place in the picture, so the same seed repeats the same
            // grain. One number serves all three colours, scaled by each one's sigma.
            const double g = hasSource ? 0.0 : grain(seed, std::uint32_t(y * w + x));
            float result[4];
            for (int c = 0; c < 4; ++c) {
                float v = (s ? float(s[c]) : 0.0f) + diff[cell * 4 + c];
                if (c < 3 && !hasSource) v += float(g * sigma[c]);
                const float d = p[c];
                // Moves from the old value towards the healed one: source 90 plus difference 20 is
                // 110, and at weight 0.5 an old 200 becomes 155.
                result[c] = d + (v - d) * a;
            }
            // Alpha is settled first because it caps the colours: premultiplied colour must not
            // exceed alpha, so 210 under an alpha of 200 is stored as 200.
            const std::uint8_t alpha = toByte(result[3], 255.0f);
            for (int c = 0; c < 3; ++c) p[c] = toByte(result[c], float(alpha));
            p[3] = alpha;
        }
    }
    return kHealDone;
}

}  // namespace pelmora
