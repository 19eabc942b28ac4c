/*
 * Resamples interleaved PCM and mixes it to mono floats through one libswresample context that
 * lives as long as the object. Both convert and flush go through run, which fills a scratch buffer
 * of fixed size and appends the result to the caller's vector. The context keeps filter history
 * between calls, so the chunks of a stream must arrive in order, with flush after the last.
 */
#include "platform/media/SampleConverter.h"

#include <algorithm>
#include <cstdint>

#include "platform/media/FFmpeg.h"
#include "platform/media/MediaError.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace pelmora {
namespace {

// The formats are the interleaved ones, not the planar ones, so run can pass all channels through
// a single pointer.
AVSampleFormat sampleFormat(PcmType type) {
    switch (type) {
        case PcmType::uint8: return AV_SAMPLE_FMT_U8;
        case PcmType::int16: return AV_SAMPLE_FMT_S16;
        case PcmType::int32: return AV_SAMPLE_FMT_S32;
        case PcmType::float32: return AV_SAMPLE_FMT_FLT;
    }
    return AV_SAMPLE_FMT_NONE;
}

// Input frames converted per call, so the output buffer stays one size.
constexpr int kStepFrames = 4096;

}  // namespace

struct SampleConverter::State {
    PcmShape input;
    int outputRate = 0;
    av::ResampleContext context;
    // Scratch space that each run overwrites. From 44100 to 48000 Hz it holds 4737 + 256 = 4993
    // floats: 4352 input frames scaled by the rates and rounded up, plus the margin.
    std::vector<float> output;
};

SampleConverter::SampleConverter(const PcmShape& input, int outputRate)
    : state_(std::make_unique<State>()) {
    if (input.sampleRate <= 0 || input.sampleRate > 768000 || input.channels <= 0 ||
        input.channels > 64 || outputRate <= 0 || outputRate > 768000)
        throw MediaError(MediaError::Kind::format, "unsupported sample shape");
    State& s = *state_;
    s.input = input;
    s.outputRate = outputRate;
    AVChannelLayout in{};
    av_channel_layout_default(&in, input.channels);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* raw = nullptr;
    // The code is tested further down, once the layout is released and the context is owned, so a
    // throw leaks neither.
    const int code = swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, outputRate, &in,
                                         sampleFormat(input.type), input.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&in);
    s.context.reset(raw);
    // Mono as the plain mean of the channels: the default mix weighs a surround layout's
    // channels up to well above full scale when they all carry the same voice.
    std::vector<double> matrix(std::size_t(input.channels), 1.0 / input.channels);
    // The matrix has one row, for the mono output, and must be set before swr_init. With two
    // channels the weights are 0.5 each, so samples of 0.8 and 0.4 give 0.6.
    if (code < 0 || !s.context ||
        swr_set_matrix(s.context.get(), matrix.data(), input.channels) < 0 ||
        swr_init(s.context.get()) < 0)
        throw MediaError(MediaError::Kind::format, "the sample converter can't be made");
    // Room for one step's output and what the filter holds back.
    s.output.resize(std::size_t(
        av_rescale_rnd(kStepFrames + 256, outputRate, input.sampleRate, AV_ROUND_UP) + 256));
}

SampleConverter::~SampleConverter() = default;

std::size_t SampleConverter::bytesPerFrame(const PcmShape& shape) {
    return std::size_t(av_get_bytes_per_sample(sampleFormat(shape.type))) *
           std::size_t(std::max(shape.channels, 0));
}

void SampleConverter::convert(const void* bytes, std::size_t size, std::vector<float>& out) {
    const std::size_t frameBytes = bytesPerFrame(state_->input);
    std::size_t frames = frameBytes ? size / frameBytes : 0;
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    while (frames > 0) {
        // 10000 frames go through as 4096, 4096 and 1808.
        const int step = int(std::min<std::size_t>(frames, kStepFrames));
        run(at, step, out);
        at += std::size_t(step) * frameBytes;
        frames -= std::size_t(step);
    }
}

// One run returns no more than the scratch buffer holds, so it is repeated until nothing is added.
void SampleConverter::flush(std::vector<float>& out) {
    std::size_t before;
    do {
        before = out.size();
        run(nullptr, 0, out);
    } while (out.size() > before);
}

void SampleConverter::run(const std::uint8_t* input, int frames, std::vector<float>& out) {
    State& s = *state_;
    auto* target = reinterpret_cast<std::uint8_t*>(s.output.data());
    const std::uint8_t* sources[1] = {input};
    // Sizes are counted in samples per channel, which for mono equals floats. A null array in
    // place of the sources tells the resampler that the input has ended.
    const int made = swr_convert(s.context.get(), &target, int(s.output.size()),
                                 input ? sources : nullptr, frames);
    if (made < 0) throw MediaError(MediaError::Kind::format, av::errorText(made));
    // Only the first `made` floats belong to this call, and there may be none while the filter is
    // still filling.
    out.insert(out.end(), s.output.begin(), s.output.begin() + made);
}

}  // namespace pelmora
