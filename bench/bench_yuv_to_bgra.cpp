// A decoded 1080 x 1920 4:2:0 frame to BGRA at its own size: our vector conversion (rows in bands
// over the thread pool, as the decoder runs it, and on one thread) beside libswscale's unscaled
// converter configured as the decoders configure it. Both give the same bytes; the "same"
// counter is 1 when they do.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/imaging/YuvToBgra.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/ScalerPicture.h"

namespace {

using namespace pelmora;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

// A frame with smooth gradients and a little noise, tagged BT.709 limited range.
const av::Frame& frame() {
    static const av::Frame made = [] {
        av::Frame f = av::makeFrame();
        f->format = AV_PIX_FMT_YUV420P;
        f->width = kWidth;
        f->height = kHeight;
        f->colorspace = AVCOL_SPC_BT709;
        f->color_range = AVCOL_RANGE_MPEG;
        av_frame_get_buffer(f.get(), 0);
        std::uint32_t noise = 2463534242u;
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? kHeight : kHeight / 2;
            const int columns = plane == 0 ? kWidth : kWidth / 2;
            for (int y = 0; y < rows; ++y) {
                std::uint8_t* row = f->data[plane] + std::ptrdiff_t(y) * f->linesize[plane];
                for (int x = 0; x < columns; ++x) {
                    noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
                    row[x] = std::uint8_t(16 + (x + y * (plane + 1)) % 200 + noise % 8);
                }
            }
        }
        return f;
    }();
    return made;
}

QImage picture() {
    return makeScalerPicture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
}

// threads: 1, or -1 for the pool's own choice.
void BM_Ours(benchmark::State& state) {
    cv::setNumThreads(int(state.range(0)));
    QImage out = picture();
    for (auto _ : state) {
        convertYuv420Frame(*frame(), out, SWS_CS_ITU709);
        benchmark::DoNotOptimize(out.constBits());
    }
    cv::setNumThreads(-1);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Ours)->ArgName("threads")->Arg(1)->Arg(-1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Swscale(benchmark::State& state) {
    SwsContext* scaler = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight,
                                        AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    setScalerColours(*scaler, *frame(), SWS_CS_ITU709);
    QImage out = picture();
    for (auto _ : state) {
        scaleFrameInto(*scaler, *frame(), out);
        benchmark::DoNotOptimize(out.constBits());
    }
    QImage ours = picture();
    convertYuv420Frame(*frame(), ours, SWS_CS_ITU709);
    bool same = true;
    for (int y = 0; y < kHeight; ++y)
        same = same && std::memcmp(ours.constScanLine(y), out.constScanLine(y), kWidth * 4) == 0;
    state.counters["same"] = same ? 1 : 0;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    sws_freeContext(scaler);
}
BENCHMARK(BM_Swscale)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
