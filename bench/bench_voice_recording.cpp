// A voice-over's encoding: 60 s of recorded input (a voice-like mix of tones and noise, 48 kHz
// mono float) handed to the recorder in 10 ms pieces from an input thread, as a microphone hands
// them, and encoded to AAC in an M4A file; beside the ffmpeg tool encoding the same samples from
// a WAV file to the same format, in the same run. Goal: at most 1.2 times the tool's wall time.
// "ours_s", "peer_s", "ours_over_peer" are wall seconds and their ratio; "cpu_ours_s",
// "cpu_peer_s", "cpu_ratio" the same in processor seconds (ours of this process, the peer's of
// its child). Run with --benchmark_repetitions=3 and read the medians.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "platform/audio_io/SoundInput.h"
#include "platform/audio_io/VoiceFileRecorder.h"
#include "platform/media/AudioFile.h"
#include "support/CpuSeconds.h"
#include "support/SideBySide.h"
#include "support/WorkFolder.h"
#include "support/SpeechMedia.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using bench::quoted;
using bench::runOrAbort;

constexpr int kRate = 48000;
constexpr std::size_t kPiece = kRate / 100;  // 10 ms

// The program's own folder for media and outputs, removed at exit.
const bench::WorkFolder& work() {
    static const bench::WorkFolder folder("pelmora-bench-recording");
    return folder;
}

// 60 s of two gliding tones with noise, made once.
const std::vector<float>& recorded() {
    static const std::vector<float> samples = [] {
        std::vector<float> out(std::size_t(60) * kRate);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = double(i) / kRate;
            const double pitch = 180 + 40 * std::sin(2 * std::numbers::pi * 0.5 * t);
            out[i] = float(0.3 * std::sin(2 * std::numbers::pi * pitch * t) +
                           0.1 * std::sin(2 * std::numbers::pi * 3 * pitch * t)) +
                     noise(random);
        }
        return out;
    }();
    return samples;
}

// The same samples as a WAV file for the tool.
const fs::path& recordedWav() {
    static const fs::path file = [] {
        const fs::path out = work().path / "recorded.wav";
        auto writer = AudioFileWriter::create(out, {kRate, 1, AudioSampleFormat::float32});
        writer->write(recorded().data(), recorded().size());
        writer->finish();
        return out;
    }();
    return file;
}

// Hands the samples over in 10 ms pieces from a thread of its own, as fast as they are taken.
class ReplayInput final : public SoundInput {
public:
    bool start(Receiver receiver) override {
        thread_ = std::thread([receiver = std::move(receiver)] {
            const std::vector<float>& samples = recorded();
            for (std::size_t at = 0; at < samples.size(); at += kPiece)
                receiver(samples.data() + at, std::min(kPiece, samples.size() - at));
        });
        return true;
    }
    void stop() override {
        if (thread_.joinable()) thread_.join();
    }
    ~ReplayInput() override { stop(); }

private:
    std::thread thread_;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_EncodeSixtySecondsVsFfmpegTool(benchmark::State& state) {
    recorded();
    const fs::path& wav = recordedWav();
    const fs::path ours = work().path / "ours.m4a";
    const fs::path theirs = work().path / "peer.m4a";
    const std::string peer = "ffmpeg -nostdin -v error -y -i " + quoted(wav) +
                             " -c:a aac -b:a 96k -ar 48000 -ac 1 " + quoted(theirs);
    bench::SideBySide totals;
    for (auto _ : state) {
        double cpu = bench::processCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        {
            VoiceFileRecorder recorder(ours, std::make_unique<ReplayInput>());
            if (!recorder.record() || !recorder.stop()) {
                state.SkipWithError("the recording failed");
                break;
            }
        }
        const double a = secondsSince(start);
        totals.oursCpu += bench::processCpuSeconds() - cpu;

        cpu = bench::childrenCpuSeconds();
        start = std::chrono::steady_clock::now();
        runOrAbort(peer);
        const double b = secondsSince(start);
        totals.peerCpu += bench::childrenCpuSeconds() - cpu;
        totals.ours += a;
        totals.peer += b;
        state.SetIterationTime(a);
    }
    totals.report(state);
    state.counters["ours_bytes"] = double(fs::file_size(ours));
    state.counters["peer_bytes"] = double(fs::file_size(theirs));
}
BENCHMARK(BM_EncodeSixtySecondsVsFfmpegTool)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace
}  // namespace pelmora
