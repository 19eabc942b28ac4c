// The native image kernels on picture sizes the photo tools meet: content-aware fill of a
// 1-megapixel picture with a 10 % hole, healing of a 300 × 300 stroke, the magic wand on
// 12 megapixels and outline tracing near the edge budget. The wand and the tracer run beside
// OpenCV's floodFill, inRange and findContours on the same inputs; the "agrees" counter is 1 when
// both give the same answer.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "render/HealKernel.h"
#include "render/InpaintKernel.h"
#include "render/MagicWandKernel.h"
#include "render/OutlineTracer.h"

namespace {

using namespace pelmora;

// A xorshift generator with a fixed start, so pictures and masks are identical from run to run.
// The state must not be zero, because shifts and xors would then yield zero forever.
struct Random {
    std::uint32_t state = 2463534242u;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Returns 0 to n - 1, and n must be positive. The remainder is taken unsigned, so draws above
    // the int range cannot turn negative.
    int below(int n) { return int(next() % std::uint32_t(n)); }
};

// Opaque B, G, R, A picture like a photo: two gradients, slight noise and discs of other colours.
struct Photo {
    int width, height;
    std::vector<std::uint8_t> bytes;
    // Rows are packed without padding, which is what at() relies on as well.
    std::int64_t rowBytes() const { return std::int64_t(width) * 4; }
    // Bounds are not checked. In a picture 4000 wide, (2000, 1500) lies at (1500 * 4000 + 2000) *
    // 4 = 24 008 000 bytes; the offset is computed in size_t.
    std::uint8_t* at(int x, int y) { return bytes.data() + (std::size_t(y) * width + x) * 4; }
};

// The same size and seed always give the same picture, because the draws are made in a fixed
// order. Adding, removing or reordering a draw changes everything after it.
Photo makePhoto(int w, int h, std::uint32_t seed) {
    Photo p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
    Random random;
    random.state += seed;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = p.at(x, y);
            // The division truncates, so the gradient adds at most 99 and the noise at most 6:
            // blue stays within 60 to 165, and green below likewise fits a byte.
            px[0] = std::uint8_t(60 + 100 * x / w + random.below(7));
            px[1] = std::uint8_t(90 + 60 * y / h + random.below(7));
            px[2] = std::uint8_t(140 + random.below(7));
            px[3] = 255;
        }
    }
    const int discs = 40;
    for (int i = 0; i < discs; ++i) {
        const int cx = random.below(w), cy = random.below(h);
        // The lower limit of 8 keeps the range usable for small pictures. At 1000 × 1000 the range
        // is 1000 / 12 = 83, giving radii from 4 to 86.
        const int r = 4 + random.below(std::max(8, std::min(w, h) / 12));
        // Braced initializers are evaluated left to right, so the three draws keep their order
        // with any compiler.
        const std::uint8_t colour[3] = {std::uint8_t(random.below(256)),
                                        std::uint8_t(random.below(256)),
                                        std::uint8_t(random.below(256))};
        // The loops are clamped to the picture because a disc centred near an edge reaches past
        // it.
        for (int y = std::max(0, cy - r); y < std::min(h, cy + r + 1); ++y) {
            for (int x = std::max(0, cx - r); x < std::min(w, cx + r + 1); ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
                std::uint8_t* px = p.at(x, y);
                for (int c = 0; c < 3; ++c) px[c] = std::uint8_t(colour[c] + random.below(5));
            }
        }
    }
    return p;
}

// One byte per pixel without row padding, 255 inside and 0 outside. Pixels exactly at distance r
// belong to the disc, so it is 2r + 1 pixels across.
std::vector<std::uint8_t> discMask(int w, int h, int cx, int cy, int r) {
    std::vector<std::uint8_t> mask(std::size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                mask[std::size_t(y) * w + x] = 255;
    return mask;
}

void BM_InpaintMegapixelTenPercentHole(benchmark::State& state) {
    const Photo original = makePhoto(1000, 1000, 1);
    // The area is about 3.1416 * 178 * 178 = 99 500 pixels, a tenth of the picture; the disc stays
    // well inside, so there is known content all around it.
    const std::vector<std::uint8_t> mask = discMask(1000, 1000, 500, 500, 178);
    Photo work = original;
    for (auto _ : state) {
        state.PauseTiming();
        // The kernel writes into the picture it is given, so each pass needs the original again;
        // otherwise it would start from a filled hole. The copy is kept out of the timing.
        work.bytes = original.bytes;
        state.ResumeTiming();
        const int result =
            inpaintKernel(work.bytes.data(), work.rowBytes(), mask.data(), 1000, 1000, 1000);
        // Marks the benchmark as failed, so a kernel that gives up early is not reported as a fast
        // one.
        if (result != kInpaintFilled) state.SkipWithError("fill failed");
    }
    std::int64_t hole = 0;
    for (std::uint8_t b : mask) hole += b != 0;
    state.counters["holePixels"] = double(hole);
}
BENCHMARK(BM_InpaintMegapixelTenPercentHole)->Unit(benchmark::kMillisecond);

// A 300 × 300 stroke in a larger picture (a clean area is found) and a 300 × 300 picture brushed
// almost whole (membrane and grain only).
void BM_Heal300(benchmark::State& state) {
    // The argument chooses the case: 1 is the disc of radius 150 in a 1200 × 1200 picture, 0 the
    // small picture that is almost all mask.
    const bool withSource = state.range(0) == 1;
    const int size = withSource ? 1200 : 300;
    const Photo original = makePhoto(size, size, 2);
    std::vector<std::uint8_t> mask = withSource
                                         ? discMask(size, size, size / 2, size / 2, 150)
                                         : std::vector<std::uint8_t>(std::size_t(size) * size, 0);
    // Leaves a rim of 4 unmarked pixels on every side: columns 4 to 295 of rows 4 to 295 are set,
    // 292 * 292 = 85 264 of 90 000 pixels.
    if (!withSource)
        for (int y = 4; y < size - 4; ++y)
            std::memset(&mask[std::size_t(y) * size + 4], 255, size - 8);
    Photo work = original;
    for (auto _ : state) {
        state.PauseTiming();
        // Healing also works in place, so the damage is restored before each pass, outside the
        // timing.
        work.bytes = original.bytes;
        state.ResumeTiming();
        if (healKernel(work.bytes.data(), mask.data(), size, size, work.rowBytes(), 42, 1.0f) !=
            kHealDone) {
            state.SkipWithError("heal failed");
        }
    }
}
BENCHMARK(BM_Heal300)->Arg(1)->Arg(0)->ArgNames({"withSource"})->Unit(benchmark::kMillisecond);

// 12 megapixels; the seed's 3 × 3 window is flat so that its mean equals the seed pixel, which is
// OpenCV's fixed-range reference: both definitions then agree.
struct WandInput {
    Photo photo = makePhoto(4000, 3000, 3);
    int seedX = 2000, seedY = 1500;
    int tolerance = 24;
    cv::Mat bgr;
    WandInput() {
        const std::uint8_t* seed = photo.at(seedX, seedY);
        // Copied out first because seed points into the picture being written. At dx = dy = 0 a
        // memcpy from seed would have the same source and destination, which memcpy does not
        // allow.
        const std::uint8_t colour[4] = {seed[0], seed[1], seed[2], seed[3]};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                std::memcpy(photo.at(seedX + dx, seedY + dy), colour, 4);
        // This header only borrows the photo's bytes, while cvtColor gives bgr its own copy. The
        // conversion must follow the flattening, or the two pictures would differ around the seed.
        // floodFill takes one or three channels, hence the version without alpha, which is 255
        // throughout.
        cv::Mat bgra(photo.height, photo.width, CV_8UC4, photo.bytes.data());
        cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    }
    // A view without a copy, valid only as long as photo.bytes is not reallocated.
    cv::Mat bgra() { return cv::Mat(photo.height, photo.width, CV_8UC4, photo.bytes.data()); }
};

// Shared by all wand benchmarks and built on first use, before their timed loops begin. The wand
// calls only read it, so each benchmark sees the same pixels.
WandInput& wandInput() {
    static WandInput input;
    return input;
}

std::int64_t ourWand(WandInput& in, bool contiguous, std::vector<std::uint8_t>& mask) {
    return magicWandKernel(in.photo.bytes.data(), in.photo.width, in.photo.height,
                           in.photo.rowBytes(), in.seedX, in.seedY, 1, in.tolerance, contiguous,
                           mask.data());
}

void openCvFlood(WandInput& in, cv::Mat& mask) {
    // floodFill does not enter pixels that are already set in the mask, so a leftover fill would
    // stop the next one at its seed. The clearing is therefore part of the timed work.
    mask.setTo(0);
    const double t = in.tolerance;
    // Neighbours join through 4 sides. FIXED_RANGE compares with the seed rather than the adjacent
    // pixel, so a seed value of 100 admits 76 to 124. MASK_ONLY leaves bgr unchanged for the next
    // pass, and 255 << 8 sets the value written to the mask, needed for the byte comparison in
    // sameMask.
    cv::floodFill(in.bgr, mask, cv::Point(in.seedX, in.seedY), cv::Scalar(), nullptr,
                  cv::Scalar(t, t, t), cv::Scalar(t, t, t),
                  4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8));
}

void openCvInRange(WandInput& in, cv::Mat& mask) {
    const std::uint8_t* s = in.photo.at(in.seedX, in.seedY);
    // As a double the limits do not wrap like bytes: alpha 255 gives 231 to 279 rather than an
    // upper limit of 23. Both limits are inclusive.
    const double t = in.tolerance;
    cv::inRange(in.bgra(), cv::Scalar(s[0] - t, s[1] - t, s[2] - t, s[3] - t),
                cv::Scalar(s[0] + t, s[1] + t, s[2] + t, s[3] + t), mask);
}

// Compares row by row because a cv::Mat may pad its rows while ours are packed. It assumes equal
// dimensions and the same value, 255, for selected pixels in both.
bool sameMask(const std::vector<std::uint8_t>& ours, const cv::Mat& theirs) {
    for (int y = 0; y < theirs.rows; ++y)
        if (std::memcmp(ours.data() + std::size_t(y) * theirs.cols, theirs.ptr(y), theirs.cols))
            return false;
    return true;
}

void BM_WandTwelveMegapixels(benchmark::State& state) {
    WandInput& in = wandInput();
    const bool contiguous = state.range(0) == 1;
    std::vector<std::uint8_t> mask(std::size_t(in.photo.width) * in.photo.height);
    std::int64_t count = 0;
    for (auto _ : state) count = ourWand(in, contiguous, mask);
    state.counters["selected"] = double(count);
    // floodFill needs a mask one pixel larger on every side. The OpenCV pass runs after the loop
    // and adds nothing to the measured time.
    cv::Mat theirs(in.photo.height + 2, in.photo.width + 2, CV_8UC1);
    cv::Mat inside;
    if (contiguous) {
        openCvFlood(in, theirs);
        // Cuts off that border so that pixel (0, 0) of the picture is (0, 0) of the mask again.
        inside = theirs(cv::Rect(1, 1, in.photo.width, in.photo.height)).clone();
    } else {
        openCvInRange(in, inside);
    }
    state.counters["agrees"] = sameMask(mask, inside) ? 1 : 0;
}
BENCHMARK(BM_WandTwelveMegapixels)
    ->Arg(1)
    ->Arg(0)
    ->ArgNames({"contiguous"})
    ->Unit(benchmark::kMillisecond);

void BM_OpenCvFloodFillTwelveMegapixels(benchmark::State& state) {
    WandInput& in = wandInput();
    cv::Mat mask(in.photo.height + 2, in.photo.width + 2, CV_8UC1);
    for (auto _ : state) openCvFlood(in, mask);
    state.counters["selected"] = double(cv::countNonZero(mask));
}
BENCHMARK(BM_OpenCvFloodFillTwelveMegapixels)->Unit(benchmark::kMillisecond);

void BM_OpenCvInRangeTwelveMegapixels(benchmark::State& state) {
    WandInput& in = wandInput();
    cv::Mat mask;
    for (auto _ : state) openCvInRange(in, mask);
    state.counters["selected"] = double(cv::countNonZero(mask));
}
BENCHMARK(BM_OpenCvInRangeTwelveMegapixels)->Unit(benchmark::kMillisecond);

// Trace inputs whose contours mean the same to both tracers (no pixels touching only at a
// corner): a 3000 × 3000 grid of 2 × 2 squares one pixel apart, 8 000 000 edges, exactly the
// budget; and 4000 × 3000 of discs and rings.
struct TraceInput {
    int width, height;
    std::vector<std::uint8_t> mask;
};

// The pattern repeats every 3 pixels, two set and one clear, which gives 1000 * 1000 squares. Each
// has an outline of 8 pixel edges, hence the 8 000 000.
TraceInput squaresAtBudget() {
    TraceInput in{3000, 3000, std::vector<std::uint8_t>(std::size_t(3000) * 3000, 0)};
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 3000; ++x)
            if (y % 3 < 2 && x % 3 < 2) in.mask[std::size_t(y) * 3000 + x] = 255;
    return in;
}

TraceInput discsAndRings() {
    TraceInput in{4000, 3000, std::vector<std::uint8_t>(std::size_t(4000) * 3000, 0)};
    for (int gy = 0; gy < 30; ++gy) {
        for (int gx = 0; gx < 40; ++gx) {
            const int cx = gx * 100 + 50, cy = gy * 100 + 50;
            // The outer radius is 20 to 44, below half of the 100-pixel cell, so shapes never
            // touch each other or the picture's edge. Cells with an odd gx + gy become rings 8
            // pixels thick: gx = 1, gy = 0 gives outer 27 and inner 19. In all, 600 discs and 600
            // rings make 1800 contours.
            const int outer = 20 + (gx * 7 + gy * 13) % 25, inner = (gx + gy) % 2 ? outer - 8 : 0;
            for (int y = cy - outer; y <= cy + outer; ++y) {
                for (int x = cx - outer; x <= cx + outer; ++x) {
                    const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                    // The test for inner == 0 keeps solid discs solid; with d > 0 alone their
                    // centre pixel would become a hole.
                    if (d <= outer * outer && (inner == 0 || d > inner * inner))
                        in.mask[std::size_t(y) * 4000 + x] = 255;
                }
            }
        }
    }
    return in;
}

// The first call builds both inputs, whichever is asked for, and the references stay valid until
// the program ends.
const TraceInput& traceInput(int which) {
    static const TraceInput squares = squaresAtBudget();
    static const TraceInput discs = discsAndRings();
    return which == 0 ? squares : discs;
}

void openCvContours(const TraceInput& in, std::vector<std::vector<cv::Point>>& contours) {
    // cv::Mat wraps the existing bytes without a copy; the cast is there because its constructor
    // takes only a mutable pointer.
    cv::Mat mask(in.height, in.width, CV_8UC1, const_cast<std::uint8_t*>(in.mask.data()));
    contours.clear();
    // RETR_LIST returns the borders of holes as well as outer ones, so a ring counts twice.
    // CHAIN_APPROX_SIMPLE keeps only the end points of straight runs, four for a square.
    cv::findContours(mask, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
}

void BM_TraceOutline(benchmark::State& state) {
    const TraceInput& in = traceInput(int(state.range(0)));
    // Declared outside the loop, so it holds the last trace when the counters are read below.
    OutlineLists lists;
    for (auto _ : state) {
        if (traceOutlineKernel(in.mask.data(), in.width, in.height, lists) != kTraceDone)
            state.SkipWithError("trace failed");
    }
    state.counters["contours"] = double(lists.contourCount);
    state.counters["points"] = double(lists.pointCount);
    // OpenCV's answer is computed once, after the timing, purely for comparison.
    std::vector<std::vector<cv::Point>> theirs;
    openCvContours(in, theirs);
    std::int64_t theirPoints = 0;
    for (const auto& c : theirs) theirPoints += std::int64_t(c.size());
    // Contour counts agree; point counts too for the squares, whose corners both keep.
    const bool agrees = std::int64_t(theirs.size()) == lists.contourCount &&
                        (state.range(0) != 0 || theirPoints == lists.pointCount);
    state.counters["agrees"] = agrees ? 1 : 0;
}
BENCHMARK(BM_TraceOutline)->Arg(0)->Arg(1)->ArgNames({"discs"})->Unit(benchmark::kMillisecond);

void BM_OpenCvFindContours(benchmark::State& state) {
    const TraceInput& in = traceInput(int(state.range(0)));
    std::vector<std::vector<cv::Point>> contours;
    for (auto _ : state) openCvContours(in, contours);
    state.counters["contours"] = double(contours.size());
}
// Takes the same arguments as BM_TraceOutline, so lines with equal "discs" values describe the
// same mask.
BENCHMARK(BM_OpenCvFindContours)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"discs"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
