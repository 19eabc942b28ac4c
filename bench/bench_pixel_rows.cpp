// The pixel row conversions and the blend modes that run over whole frames, on a portrait video
// frame (1080 x 1920), row by row as the renderer runs them: the vector kernels (every width from one source, the processor's best chosen at
// run time) beside the per-pixel code they are held to. Frames half translucent, or opaque
// where a conversion skips opaque runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/imaging/BlendOp.h"
#include "platform/imaging/PixelRows.h"
#include "platform/imaging/PixelRowsScalar.h"

namespace {

using namespace pelmora;

// At four components a pixel, a frame is 8,294,400 values: about 33 MB as floats and 8 MB as
// bytes.
constexpr std::size_t kWidth = 1080;
constexpr std::size_t kHeight = 1920;

// Fills a frame from a linear congruential sequence with a fixed start, so each call with the same
// argument returns the same values. Opaque sets each fourth value, the alpha, to 1.
std::vector<float> frame(bool opaque) {
    std::vector<float> pixels(kWidth * kHeight * 4);
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The state also advances for an alpha that is then replaced, so the opaque and the
        // translucent frame have the same colours. The product wraps modulo 2^32, which is defined
        // for unsigned numbers.
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits over 2^24 give a value from 0 to just below 1, held exactly by a
        // float. The first state, 1015568748, gives 3967065 / 16777216, about 0.236.
        pixels[i] = (i % 4 == 3 && opaque) ? 1.0f : float(state >> 8) / float(1 << 24);
    }
    return pixels;
}

std::vector<std::uint8_t> byteFrame() {
    std::vector<std::uint8_t> bytes(kWidth * kHeight * 4);
    std::uint32_t state = 2;
    for (auto& b : bytes) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte, as the low bits of such a sequence repeat after short periods. The
        // first state here, 1017233273, gives 60.
        b = std::uint8_t(state >> 24);
    }
    return bytes;
}

// The fourth row and the fourth column are the identity's, and the bias there is 0, so alpha
// passes through unchanged while the colours mix. Colour results can pass 1.
const float kColumns[4][4] = {{0.9f, 0.1f, 0.05f, 0}, {0.2f, 0.7f, 0.1f, 0},
                              {0.05f, 0.3f, 1.1f, 0}, {0, 0, 0, 1}};
const float kBias[4] = {0.01f, -0.02f, 0.03f, 0};

// Runs row once for each line of the frame, with the index of the line's first component: 0, 4320,
// 8640 and so on to 8,290,080. The same index serves float and byte buffers, since both hold four
// components a pixel.
template <class Row>
void eachRow(benchmark::State& state, Row row) {
    for (auto _ : state) {
        for (std::size_t y = 0; y < kHeight; ++y) row(y * kWidth * 4);
        // Makes the compiler treat the written rows as read, so it cannot drop the stores.
        benchmark::ClobberMemory();
    }
    // Set after the loop, when the iteration count is final. An item is a pixel, 2,073,600 an
    // iteration; in the premultiply pair it has gone through both conversions.
    state.SetItemsProcessed(std::int64_t(state.iterations() * kWidth * kHeight));
}

// Premultiplies a frame in place, then unpremultiplies it back: a pair that keeps the frame
// steady from one iteration to the next.
template <class Pre, class Un>
void premultiplyPair(benchmark::State& state, bool opaque, Pre pre, Un un) {
    std::vector<float> pixels = frame(opaque);
    eachRow(state, [&](std::size_t at) {
        pre(pixels.data() + at, kWidth);
        // Source and destination are the same row here, so an unpremultiply kernel must read its
        // pixels before it writes over them.
        un(pixels.data() + at, pixels.data() + at, kWidth);
    });
}

// The argument becomes the opaque flag: 0 is the translucent frame, 1 the opaque one.
void BM_PremultiplyPair_Vector(benchmark::State& s) {
    premultiplyPair(s, s.range(0), premultiplyRow, unpremultiplyRow);
}
void BM_PremultiplyPair_PerPixel(benchmark::State& s) {
    premultiplyPair(s, s.range(0), scalar::premultiplyRow, scalar::unpremultiplyRow);
}

template <class F>
void bytesToFloatsFrame(benchmark::State& state, F f) {
    const std::vector<std::uint8_t> bytes = byteFrame();
    std::vector<float> out(bytes.size());
    eachRow(state, [&](std::size_t at) { f(bytes.data() + at, out.data() + at, kWidth, true); });
}
void BM_BytesToFloats_Vector(benchmark::State& s) { bytesToFloatsFrame(s, bytesToFloats); }
void BM_BytesToFloats_PerPixel(benchmark::State& s) { bytesToFloatsFrame(s, scalar::bytesToFloats); }

template <class F>
void floatsToBytesFrame(benchmark::State& state, F f) {
    const std::vector<float> pixels = frame(false);
    std::vector<std::uint8_t> out(pixels.size());
    eachRow(state, [&](std::size_t at) { f(pixels.data() + at, out.data() + at, kWidth, true); });
}
void BM_FloatsToBytes_Vector(benchmark::State& s) { floatsToBytesFrame(s, floatsToBytes); }
void BM_FloatsToBytes_PerPixel(benchmark::State& s) { floatsToBytesFrame(s, scalar::floatsToBytes); }

template <class F>
void mixBytesFrame(benchmark::State& state, F f) {
    const std::vector<std::uint8_t> a = byteFrame();
    // The second picture is the first read backwards, which also reverses the components within a
    // pixel: its first byte is the last alpha of a.
    std::vector<std::uint8_t> b(a.rbegin(), a.rend()), out(a.size());
    eachRow(state, [&](std::size_t at) {
        f(a.data() + at, false, b.data() + at, true, out.data() + at, kWidth, 0.3f);
    });
}
void BM_MixBytes_Vector(benchmark::State& s) { mixBytesFrame(s, mixBytesRow); }
void BM_MixBytes_PerPixel(benchmark::State& s) { mixBytesFrame(s, scalar::mixBytesRow); }

template <class F>
void sourceOverFrame(benchmark::State& state, F f) {
    // Both frames come from the same sequence, so they share their colours and differ only in
    // alpha. The result goes to a third buffer, which leaves the inputs the same for each
    // iteration.
    const std::vector<float> source = frame(false), backdrop = frame(true);
    std::vector<float> out(source.size());
    eachRow(state, [&](std::size_t at) {
        f(source.data() + at, backdrop.data() + at, out.data() + at, kWidth);
    });
}
void BM_SourceOver_Vector(benchmark::State& s) { sourceOverFrame(s, sourceOverRow); }
void BM_SourceOver_PerPixel(benchmark::State& s) { sourceOverFrame(s, scalar::sourceOverRow); }

template <class F>
void colourMatrixFrame(benchmark::State& state, F f) {
    const std::vector<float> pixels = frame(false);
    std::vector<float> out(pixels.size());
    eachRow(state, [&](std::size_t at) {
        f(pixels.data() + at, out.data() + at, kWidth, kColumns, kBias);
    });
}
void BM_ColourMatrixPremultiplied_Vector(benchmark::State& s) {
    colourMatrixFrame(s, colorMatrixPremultipliedRow);
}
void BM_ColourMatrixPremultiplied_PerPixel(benchmark::State& s) {
    colourMatrixFrame(s, scalar::colorMatrixPremultipliedRow);
}

// Film grain's soft light (range 3), glitches' lighten and darken (1, 0), light leaks' screen
// (2): a translucent layer over an opaque frame.
constexpr BlendOp kBlends[] = {BlendOp::darken, BlendOp::lighten, BlendOp::screen,
                               BlendOp::softLight};

template <class F>
void blendFrame(benchmark::State& state, F f) {
    const std::vector<float> source = frame(false), backdrop = frame(true);
    std::vector<float> out(source.size());
    // The argument indexes kBlends and must stay within 0 to 3. A mode added there is measured
    // only once the ranges registered below are widened.
    const BlendOp op = kBlends[state.range(0)];
    eachRow(state, [&](std::size_t at) {
        f(op, source.data() + at, backdrop.data() + at, out.data() + at, kWidth);
    });
}
void BM_Blend_Vector(benchmark::State& s) { blendFrame(s, blendRow); }
void BM_Blend_PerPixel(benchmark::State& s) {
    // Wraps blendPixel in a row function with the arguments of blendRow, so that blendFrame can
    // drive either one.
    blendFrame(s, [](BlendOp op, const float* source, const float* backdrop, float* out,
                     std::size_t count) {
        // The three pointers move four floats a pixel, in step with the count.
        for (std::size_t i = 0; i < count; ++i, source += 4, backdrop += 4, out += 4) {
            const Pixel4 r = blendPixel(op, {source[0], source[1], source[2], source[3]},
                                        {backdrop[0], backdrop[1], backdrop[2], backdrop[3]});
            std::copy(r.begin(), r.end(), out);
        }
    });
}

}  // namespace

// The same argument names the same mode in both lists, so entry 2 is screen in each and the two
// times can be compared directly.
BENCHMARK(BM_Blend_Vector)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blend_PerPixel)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PremultiplyPair_Vector)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PremultiplyPair_PerPixel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// From here on no argument is taken: the frame functions fix their own inputs, the same for a
// vector kernel and its per-pixel partner.
BENCHMARK(BM_BytesToFloats_Vector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytesToFloats_PerPixel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatsToBytes_Vector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatsToBytes_PerPixel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixBytes_Vector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixBytes_PerPixel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SourceOver_Vector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SourceOver_PerPixel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourMatrixPremultiplied_Vector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourMatrixPremultiplied_PerPixel)->Unit(benchmark::kMillisecond);
