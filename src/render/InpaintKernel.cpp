/*
 * Fills the masked pixels of a 4-byte picture by copying single pixels from its intact, opaque
 * parts. The fill works inwards from the hole's border through a first-in, first-out queue. For
 * each pixel it compares the known surroundings with those of candidate sources, taken from the
 * neighbours' own origins, from random picks and from a shrinking search around the best so far.
 * Each filled pixel then counts as known, so it guides the ones after it and the order of filling
 * shapes the result.
 */
#include "render/InpaintKernel.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "render/KernelSupport.h"

namespace pelmora {

namespace {

// Stands for a distance that cannot be measured. Nothing compares as smaller than it except a real
// distance, so a measured candidate beats an unmeasured one.
constexpr double kNoMatch = std::numeric_limits<double>::max();

// Patch distance without argument checks; the candidate's window may still leave the picture.
double distance(const std::uint8_t* pixels, std::int64_t rowBytes, const std::uint8_t* known,
                std::int64_t w, std::int64_t h, std::int64_t target, std::int64_t candidate,
                int r) {
    // Indexes count pixels without row padding, so they split by w; rowBytes matters only when
    // pixels are addressed.
    const std::int64_t tx = target % w, ty = target / w;
    const std::int64_t cx = candidate % w, cy = candidate / w;
    // Offsets that keep both pixels inside the picture.
    const std::int64_t dx0 = std::max<std::int64_t>({-r, -tx, -cx});
    // With w = 10, r = 2, tx = 9 and cx = 4 this is min(2, 0, 5) = 0, so only the offsets -2 to 0
    // are compared.
    const std::int64_t dx1 = std::min<std::int64_t>({r, w - 1 - tx, w - 1 - cx});
    const std::int64_t dy0 = std::max<std::int64_t>({-r, -ty, -cy});
    const std::int64_t dy1 = std::min<std::int64_t>({r, h - 1 - ty, h - 1 - cy});
    std::int64_t sum = 0;
    std::int64_t count = 0;
    for (std::int64_t dy = dy0; dy <= dy1; ++dy) {
        const std::uint8_t* knownRow = known + (ty + dy) * w;
        const std::uint8_t* targetRow = pixels + (ty + dy) * rowBytes;
        const std::uint8_t* candidateRow = pixels + (cy + dy) * rowBytes;
        for (std::int64_t dx = dx0; dx <= dx1; ++dx) {
            // Only the target side decides what counts; the candidate's pixel is compared whether
            // it is known or not.
            if (!knownRow[tx + dx]) continue;
            const std::uint8_t* a = targetRow + (tx + dx) * 4;
            const std::uint8_t* b = candidateRow + (cx + dx) * 4;
            for (int c = 0; c < 4; ++c) {
                const int d = int(a[c]) - int(b[c]);
                sum += d * d;
            }
            ++count;
        }
    }
    // A mean rather than a sum, so that windows with few known pixels compare on the same scale as
    // full ones.
    return count == 0 ? kNoMatch : double(sum) / double(count);
}

// The target side of the patch distance, gathered once per filled pixel: its window's bytes, each
// weighted 1 where the target pixel is inside and known and 0 elsewhere. Against a candidate whose
// whole window lies inside the picture (every source) it gives exactly `distance`, in a form the
// compiler can run on vectors.
template <int R>
struct TargetPatch {
    static constexpr int kSide = 2 * R + 1;
    static constexpr int kLine = kSide * 4;
    int count = 0;
    std::int64_t rowBytes = 0;
    std::uint8_t bytes[kSide][kLine];
    std::uint8_t weights[kSide][kLine];

    // Must run again for each filled pixel, because earlier fills change both the bytes and the
    // known flags. Positions outside the picture are not read; they get byte 0 and weight 0.
    void gather(const std::uint8_t* pixels, std::int64_t pixelRowBytes, const std::uint8_t* known,
                std::int64_t w, std::int64_t h, std::int64_t tx, std::int64_t ty) {
        rowBytes = pixelRowBytes;
        count = 0;
        for (int row = 0; row < kSide; ++row) {
            const std::int64_t y = ty + row - R;
            for (int col = 0; col < kSide; ++col) {
                const std::int64_t x = tx + col - R;
                const bool counts = y >= 0 && y < h && x >= 0 && x < w && known[y * w + x];
                for (int c = 0; c < 4; ++c) {
                    bytes[row][col * 4 + c] = counts ? pixels[y * rowBytes + x * 4 + c] : 0;
                    weights[row][col * 4 + c] = counts;
                }
                count += counts;
            }
        }
    }

    // `centre` points at the candidate pixel itself. No bounds are checked here, so its whole
    // window must lie inside the picture, which holds for the entries of the source list.
    double distanceTo(const std::uint8_t* centre) const {
        if (count == 0) return kNoMatch;
        std::int32_t sum = 0;  // at most 25 × 4 × 255²
        for (int row = 0; row < kSide; ++row) {
            const std::uint8_t* q = centre + (row - R) * rowBytes - R * 4;
            for (int j = 0; j < kLine; ++j) {
                const std::int32_t d = std::int32_t(bytes[row][j]) - q[j];
                // The weight replaces a branch: an uncounted byte adds 0 whatever the candidate
                // holds there.
                sum += weights[row][j] * d * d;
            }
        }
        return double(sum) / double(count);
    }
};

// Frees the working arrays on every way out.
struct WorkingArrays {
    // Blocks 0 to 3 hold the byte flags, 4 to 6 the index lists. Entries stay null until
    // allocated, so an early return can go through all seven.
    void* blocks[7] = {};
    ~WorkingArrays() {
        for (void* block : blocks) kernel::release(block);
    }
};

// Index must be signed and hold n - 1, as -1 marks a pixel without an origin. Every return other
// than kInpaintFilled happens before the first pixel is written, so the picture is then unchanged.
template <class Index, int R>
int fill(std::uint8_t* pixels, std::int64_t rowBytes, const std::uint8_t* mask,
         std::int64_t maskRowBytes, std::int64_t w, std::int64_t h) {
    const std::int64_t n = w * h;
    std::size_t flagBytes = 0, indexBytes = 0;
    if (!kernel::multiply(std::size_t(n), 1, flagBytes) ||
        !kernel::multiply(std::size_t(n), sizeof(Index), indexBytes)) {
        return kInpaintFailed;
    }
    WorkingArrays arrays;
    for (int i = 0; i < 4; ++i) {
        arrays.blocks[i] = kernel::allocateZeroed(flagBytes);
        if (!arrays.blocks[i]) return kInpaintFailed;
    }
    // These need no zeroing: the source list and the queue are written before they are read, and
    // origin is set to -1 throughout below.
    for (int i = 4; i < 7; ++i) {
        arrays.blocks[i] = kernel::allocate(indexBytes);
        if (!arrays.blocks[i]) return kInpaintFailed;
    }
    auto* known = static_cast<std::uint8_t*>(arrays.blocks[0]);
    auto* hole = static_cast<std::uint8_t*>(arrays.blocks[1]);
    auto* source = static_cast<std::uint8_t*>(arrays.blocks[2]);
    auto* queued = static_cast<std::uint8_t*>(arrays.blocks[3]);
    auto* sourceList = static_cast<Index*>(arrays.blocks[4]);
    auto* queue = static_cast<Index*>(arrays.blocks[5]);
    auto* origin = static_cast<Index*>(arrays.blocks[6]);
    std::fill(origin, origin + n, Index(-1));

    const int r = R;

    std::int64_t holeCount = 0;
    for (std::int64_t y = 0; y < h; ++y) {
        const std::uint8_t* maskRow = mask + y * maskRowBytes;
        const std::uint8_t* row = pixels + y * rowBytes;
        for (std::int64_t x = 0; x < w; ++x) {
            const std::int64_t i = y * w + x;
            if (maskRow[x] != 0) {
                hole[i] = 1;
                ++holeCount;
            } else if (row[x * 4 + 3] == 255) {
                // An unmasked pixel that is not fully opaque is neither known nor hole: it is
                // never copied from, never compared against and never changed.
                known[i] = 1;
            }
        }
    }
    // Tested before the sources, so an empty mask succeeds even in a picture that has no usable
    // source.
    if (holeCount == 0) return kInpaintFilled;

    // Sources: known pixels whose whole window is inside and known. Rows first (the queued flags
    // serve as scratch), then columns.
    std::uint8_t* rowWhole = queued;
    for (std::int64_t y = 0; y < h; ++y) {
        const std::uint8_t* knownRow = known + y * w;
        std::int64_t run = 0;  // known pixels ending at x
        for (std::int64_t x = 0; x < w; ++x) {
            run = knownRow[x] ? run + 1 : 0;
            // The window [x - 2r, x] complete means the pixel x - r has a whole row window.
            if (run >= 2 * r + 1) rowWhole[y * w + x - r] = 1;
        }
    }
    std::int64_t sourceCount = 0;
    // Starting r in from each edge keeps every source's window inside the picture, which the
    // unchecked reads in distanceTo rely on.
    for (std::int64_t y = r; y < h - r; ++y) {
        for (std::int64_t x = r; x < w - r; ++x) {
            bool whole = true;
            for (std::int64_t dy = -r; dy <= r && whole; ++dy) whole = rowWhole[(y + dy) * w + x];
            if (whole) source[y * w + x] = 1;
        }
    }
    // The flags held the row results until now; left in place, they would keep hole pixels from
    // being queued.
    std::memset(queued, 0, flagBytes);
    // The list is in raster order and final. Filled pixels never join it, so every copy comes from
    // an original pixel and not from an earlier fill.
    for (std::int64_t i = 0; i < n; ++i) {
        if (source[i]) sourceList[sourceCount++] = Index(i);
    }
    if (sourceCount == 0) return kInpaintNoSource;

    std::int64_t tail = 0;
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            const std::int64_t i = y * w + x;
            if (!hole[i]) continue;
            // Only the four side neighbours count, not the diagonals. These border pixels form the
            // first layer, and the queue then takes the hole layer by layer.
            if ((x > 0 && known[i - 1]) || (x + 1 < w && known[i + 1]) || (y > 0 && known[i - w]) ||
                (y + 1 < h && known[i + w])) {
                queue[tail++] = Index(i);
                queued[i] = 1;
            }
        }
    }

    // The generator starts from the same value on each call, so the same input gives the same
    // fill. Adding, dropping or reordering a call to advance changes the result.
    std::uint32_t s = 0x6D2B79F5u;
    auto advance = [&s] {
        s = s * 1664525u + 1013904223u;
        return s;
    };

    std::int64_t head = 0;
    std::int64_t scan = 0;
    for (;;) {
        // A pixel enters the queue at most once, guarded by `queued`, so n entries are enough and
        // `tail` cannot run past the end.
        while (head < tail) {
            const std::int64_t p = queue[head++];
            const std::int64_t x = p % w, y = p / w;
            std::int64_t neighbours[4];
            int neighbourCount = 0;
            if (x > 0) neighbours[neighbourCount++] = p - 1;
            if (x + 1 < w) neighbours[neighbourCount++] = p + 1;
            if (y > 0) neighbours[neighbourCount++] = p - w;
            if (y + 1 < h) neighbours[neighbourCount++] = p + w;

            TargetPatch<R> patch;
            // Pixel p is not yet known, so it has no weight in its own patch. With R = 0 the patch
            // is p alone, its count is 0, and every candidate scores kNoMatch.
            patch.gather(pixels, rowBytes, known, w, h, x, y);
            auto at = [&](std::int64_t index) {
                return pixels + (index / w) * rowBytes + (index % w) * 4;
            };

            // The random picks first, so that their scattered reads overlap; they are weighed
            // after the propagated candidates all the same.
            const std::uint8_t* picks[24];
            std::int64_t pickIndex[24];
            for (int k = 0; k < 24; ++k) {
                const std::uint32_t s32 = advance();
                const std::int64_t slot = sourceCount <= 0xFFFFFFFF
                                              ? std::int64_t(s32 % std::uint32_t(sourceCount))
                                              : std::int64_t(s32);
                pickIndex[k] = sourceList[slot];
            }
            for (int k = 0; k < 24; ++k) {
                picks[k] = at(pickIndex[k]);
                for (int dy = -r; dy <= r; ++dy)
                    __builtin_prefetch(picks[k] + dy * rowBytes - r * 4);
            }

            bool found = false;
            std::int64_t best = 0;
            double bestDistance = kNoMatch;
            auto weigh = [&](std::int64_t candidate, const std::uint8_t* centre) {
                const double d = patch.distanceTo(centre);
                // The first candidate is taken even at kNoMatch, so a pixel with nothing known
                // around it still gets a source. Ties keep the earlier one, which favours
                // propagated candidates over random picks.
                if (!found || d < bestDistance) {
                    found = true;
                    best = candidate;
                    bestDistance = d;
                }
            };
            for (int k = 0; k < neighbourCount; ++k) {
                const std::int64_t q = neighbours[k];
                const std::int64_t o = origin[q];
                // A neighbour without an origin proposes p itself, never a source.
                const std::int64_t candidate = o >= 0 ? o + (p - q) : p;
                // Continues the neighbour's copy by the same step: if the left neighbour came from
                // index 100, p tries 101. The range test must come before the flag is read, since
                // the step can leave the picture at its top or bottom.
                if (candidate >= 0 && candidate < n && source[candidate]) {
                    weigh(candidate, at(candidate));
                }
            }
            // Picks come from the source list: always sources.
            for (int k = 0; k < 24; ++k) weigh(pickIndex[k], picks[k]);
            if (!found) {
                best = sourceList[0];
                bestDistance = patch.distanceTo(at(best));
            }
            // Searches a square around the best match, halving from 64 to 1 in seven rounds. The
            // centre is taken anew each round, so it follows an improvement. At radius 64 the span
            // is 129, giving offsets from -64 to 64.
            for (std::int64_t radius = 64; radius >= 1; radius /= 2) {
                const std::int64_t bx = best % w, by = best / w;
                const std::uint32_t span = std::uint32_t(2 * radius + 1);
                const std::int64_t sx = bx - radius + std::int64_t(advance() % span);
                const std::int64_t sy = by - radius + std::int64_t(advance() % span);
                // Both random numbers are drawn before this test, so a rejected position uses up
                // as much of the sequence as an accepted one.
                if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
                const std::int64_t candidate = sy * w + sx;
                if (!source[candidate]) continue;
                const double d = patch.distanceTo(pixels + sy * rowBytes + sx * 4);
                if (d < bestDistance) {
                    best = candidate;
                    bestDistance = d;
                }
            }

            // Sources are opaque and lie outside the hole, so the two pixels never overlap and the
            // filled one ends up with alpha 255.
            std::memcpy(pixels + y * rowBytes + x * 4,
                        pixels + (best / w) * rowBytes + (best % w) * 4, 4);
            // From here on p counts in the patches of later pixels, and its origin lets its
            // neighbours propose the adjoining source. Both must be set before the next pixel
            // leaves the queue.
            known[p] = 1;
            origin[p] = Index(best);
            for (int k = 0; k < neighbourCount; ++k) {
                const std::int64_t q = neighbours[k];
                if (hole[q] && !known[q] && !queued[q]) {
                    queue[tail++] = Index(q);
                    queued[q] = 1;
                }
            }
        }
        // Hole pixels cut off from every opaque pixel: start again from the next one.
        while (scan < n && !(hole[scan] && !known[scan])) ++scan;
        // `scan` never needs to go back, as a filled pixel stays known.
        if (scan == n) break;
        // The queue is empty here, so this pixel was never queued and has no filled side
        // neighbour. If its whole window is unknown, the first random pick stands, and the fill
        // spreads on from it.
        queue[tail++] = Index(scan);
        queued[scan] = 1;
    }
    return kInpaintFilled;
}

// 5 × 5 patches, or single pixels when a side is 4 or less.
template <class Index>
int fillWithPatches(std::uint8_t* pixels, std::int64_t rowBytes, const std::uint8_t* mask,
                    std::int64_t maskRowBytes, std::int64_t w, std::int64_t h) {
    // A 5 × 5 window cannot fit in a picture with a side below 5, which would leave no source at
    // all. With R = 0 every known pixel is a source.
    if (w > 4 && h > 4) return fill<Index, 2>(pixels, rowBytes, mask, maskRowBytes, w, h);
    return fill<Index, 0>(pixels, rowBytes, mask, maskRowBytes, w, h);
}

bool validFillArguments(const std::uint8_t* pixels, std::int64_t rowBytes, const std::uint8_t* mask,
                        std::int64_t maskRowBytes, std::int32_t w, std::int32_t h) {
    return pixels && mask && kernel::validGeometry(w, h, rowBytes, 4) &&
           kernel::validGeometry(w, h, maskRowBytes, 1);
}

}  // namespace

int inpaintKernel(std::uint8_t* pixels, std::int64_t rowBytes, const std::uint8_t* mask,
                  std::int64_t maskRowBytes, std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0) return kInpaintFailed;
    // An empty picture succeeds before the pointers are looked at, so they may be null then.
    if (width == 0 || height == 0) return kInpaintFilled;
    if (!validFillArguments(pixels, rowBytes, mask, maskRowBytes, width, height)) {
        return kInpaintFailed;
    }
    const std::int64_t n = std::int64_t(width) * height;
    // The index type changes memory use, not the result: 32-bit entries halve the three index
    // lists. A 46340 × 46340 picture still fits, 46341 × 46341 does not.
    if (n <= std::numeric_limits<std::int32_t>::max()) {
        return fillWithPatches<std::int32_t>(pixels, rowBytes, mask, maskRowBytes, width, height);
    }
    return fillWithPatches<std::int64_t>(pixels, rowBytes, mask, maskRowBytes, width, height);
}

namespace detail {
// Takes the 64-bit path at any size and gives the same pixels as inpaintKernel, so the wide path
// can be run on a small picture.
int inpaintKernelWideIndex(std::uint8_t* pixels, std::int64_t rowBytes, const std::uint8_t* mask,
                           std::int64_t maskRowBytes, std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0) return kInpaintFailed;
    if (width == 0 || height == 0) return kInpaintFilled;
    if (!validFillArguments(pixels, rowBytes, mask, maskRowBytes, width, height)) {
        return kInpaintFailed;
    }
    return fillWithPatches<std::int64_t>(pixels, rowBytes, mask, maskRowBytes, width, height);
}
}  // namespace detail

// The checked form of the patch distance: bad arguments, an index outside the picture or a window
// without known pixels all give the largest double.
double patchDistance(const std::uint8_t* pixels, std::int64_t rowBytes, const std::uint8_t* known,
                     std::int32_t width, std::int32_t height, std::int64_t target,
                     std::int64_t candidate, int radius) {
    if (!pixels || !known || width <= 0 || height <= 0 || radius < 0 ||
        !kernel::validGeometry(width, height, rowBytes, 4)) {
        return kNoMatch;
    }
    const std::int64_t n = std::int64_t(width) * height;
    if (target < 0 || target >= n || candidate < 0 || candidate >= n) return kNoMatch;
    // The cap does not change the result, since no two pixels of the picture are further apart
    // along an axis than its longer side.
    return distance(pixels, rowBytes, known, width, height, target, candidate,
                    std::min(radius, std::max(width, height)));
}

}  // namespace pelmora
