// The sound analysis beside libebur128 on the same samples, and the voice clean-up tap beside
// a bare loop of three biquads per channel (the floor of any such chain).

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <numbers>
#include <random>
#include <vector>

#include "platform/dsp/Biquad.h"
#include "platform/media/AudioFile.h"
#include "sound/SoundProfile.h"
#include "sound/VoiceProcessor.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Counts allocations so the tap's per-buffer path can show it makes none.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace pelmora {
namespace {

constexpr std::size_t kRate = 48000;
constexpr std::size_t kChunk = 8192;

// Ten minutes of 48 kHz stereo: speech-like bursts over a quieter tone bed, made once.
const std::vector<float>& tenMinutes() {
    static const std::vector<float> samples = [] {
        const std::size_t frames = 600 * kRate;
        std::vector<float> out(frames * 2);
        std::mt19937 random(5);
        std::normal_distribution<float> noise(0, 0.05f);
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = double(i) / kRate;
            const double bed = 0.05 * std::sin(2 * std::numbers::pi * 220 * t);
            const double burst = std::fmod(t, 0.6) < 0.3 ? 1.0 : 0.1;
            out[2 * i] = float(bed + burst * noise(random));
            out[2 * i + 1] = float(bed * 0.8 + burst * noise(random));
        }
        return out;
    }();
    return samples;
}

const std::filesystem::path& tenMinuteFile() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / "pelmora-bench-ten-minutes.wav";
        const auto writer =
            AudioFileWriter::create(path, {int(kRate), 2, AudioSampleFormat::float32});
        writer->write(tenMinutes().data(), tenMinutes().size() / 2);
        writer->finish();
        return path;
    }();
    return file;
}

void setRealTime(benchmark::State& state) {
    state.counters["x_realtime"] =
        benchmark::Counter(600.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Metering of the decoded samples: steps, frames, peak, then the two gated loudness figures
// and the speech spans (no decoding, no classifier).
void BM_Metering_TenMinutes(benchmark::State& state) {
    const std::vector<float>& samples = tenMinutes();
    for (auto _ : state) {
        SoundProfile::Meter meter;
        for (std::size_t at = 0; at < samples.size() / 2; at += kChunk)
            meter.feed(samples.data() + 2 * at, std::min(kChunk, samples.size() / 2 - at));
        const auto spans = SoundProfile::speechSpans(meter.frameEnergy, {}, 600);
        benchmark::DoNotOptimize(SoundProfile::integratedLoudness(meter));
        benchmark::DoNotOptimize(SoundProfile::integratedLoudness(meter, spans));
    }
    setRealTime(state);
}
BENCHMARK(BM_Metering_TenMinutes)->Unit(benchmark::kMillisecond);

// The peer: libebur128's integrated loudness of the same samples.
void BM_Libebur128_TenMinutes(benchmark::State& state) {
    const std::vector<float>& samples = tenMinutes();
    for (auto _ : state) {
        ebur128_state* meter = ebur128_init(2, kRate, EBUR128_MODE_I);
        for (std::size_t at = 0; at < samples.size() / 2; at += kChunk)
            ebur128_add_frames_float(meter, samples.data() + 2 * at,
                                     std::min(kChunk, samples.size() / 2 - at));
        double lufs = 0;
        ebur128_loudness_global(meter, &lufs);
        benchmark::DoNotOptimize(lufs);
        ebur128_destroy(&meter);
    }
    setRealTime(state);
}
BENCHMARK(BM_Libebur128_TenMinutes)->Unit(benchmark::kMillisecond);

// The whole analysis of a ten-minute file: decoding, metering and the classifier's pass.
void BM_Analyze_TenMinuteFile(benchmark::State& state) {
    const std::filesystem::path& file = tenMinuteFile();
    for (auto _ : state) benchmark::DoNotOptimize(SoundProfile::analyze(file));
    setRealTime(state);
}
BENCHMARK(BM_Analyze_TenMinuteFile)->Unit(benchmark::kMillisecond)->Iterations(2);

constexpr std::size_t kBufferFrames = 512;

std::vector<float> tapInput() {
    std::vector<float> audio(kBufferFrames * 2);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    for (float& v : audio) v = uniform(random);
    return audio;
}

// The voice clean-up inside a span, per stereo frame, buffers of 512 frames.
void BM_VoiceTap_InSpan(benchmark::State& state) {
    const auto tap = VoiceProcessor::makeTap({{0, 1e9, 1, 3}});
    tap->prepare(kBufferFrames, {});
    const std::vector<float> input = tapInput();
    std::vector<float> audio = input;
    VoiceProcessor::Buffer buffer{2, std::uint32_t(audio.size() * 4), audio.data()};
    double time = 0;
    tap->process(std::span(&buffer, 1), kBufferFrames, time);  // warm
    const long before = allocations.load();
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), audio.begin());
        time += double(kBufferFrames) / kRate;
        tap->process(std::span(&buffer, 1), kBufferFrames, time);
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_buffer"] =
        double(allocations.load() - before) / double(state.iterations());
    state.counters["ns_per_frame"] =
        benchmark::Counter(double(state.iterations() * kBufferFrames),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VoiceTap_InSpan);

// The floor: the same three biquads per channel and nothing else.
void BM_ThreeBiquads(benchmark::State& state) {
    Biquad chains[2][3] = {
        {Biquad::highPass(kRate, 80, 0.707), Biquad::peaking(kRate, 250, 1.2, -3),
         Biquad::peaking(kRate, 3000, 1, 2.5)},
        {Biquad::highPass(kRate, 80, 0.707), Biquad::peaking(kRate, 250, 1.2, -3),
         Biquad::peaking(kRate, 3000, 1, 2.5)}};
    const std::vector<float> input = tapInput();
    std::vector<float> audio = input;
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), audio.begin());
        for (std::size_t i = 0; i < kBufferFrames; ++i)
            for (int c = 0; c < 2; ++c) {
                float y = audio[2 * i + c];
                for (Biquad& q : chains[c]) y = q.process(y);
                audio[2 * i + c] = y;
            }
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(double(state.iterations() * kBufferFrames),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ThreeBiquads);

}  // namespace
}  // namespace pelmora
