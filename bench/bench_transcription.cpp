// Transcription's extraction step beside the tool that does the same job in the same run:
// extracting 10 minutes of 48 kHz stereo AAC into the 16 kHz mono float CAF that recognition
// reads, against the ffmpeg tool converting the same file to the same format. Recognition itself
// is measured by bench_whisper.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sound/Transcriber.h"

namespace {

using namespace pelmora;
namespace fs = std::filesystem;

const fs::path& workFolder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / "pelmora-bench-transcription";
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::abort();
}

std::string quote(const fs::path& path) {
    return "'" + path.string() + "'";
}

// 10 minutes of two tones with noise, 48 kHz stereo AAC, made once.
const fs::path& longSound() {
    static const fs::path file = [] {
        const fs::path out = workFolder() / "ten-minutes.m4a";
        if (!fs::exists(out)) {
            run("ffmpeg -nostdin -v error -y -f lavfi -i "
                "'sine=frequency=220:sample_rate=48000:duration=600' -f lavfi -i "
                "'anoisesrc=r=48000:a=0.05:d=600' -filter_complex "
                "'[0][1]amix=inputs=2,pan=stereo|c0=c0|c1=c0' -c:a aac -b:a 160k " +
                quote(out));
        }
        return out;
    }();
    return file;
}

void BM_ExtractTenMinutes(benchmark::State& state) {
    const fs::path& input = longSound();
    for (auto _ : state) {
        const fs::path caf = Transcriber::extractAudio(input, std::nullopt);
        Transcriber::removeFile(caf);
    }
}
BENCHMARK(BM_ExtractTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExtractTenMinutesFfmpegTool(benchmark::State& state) {
    const fs::path& input = longSound();
    const fs::path out = workFolder() / "peer.caf";
    const std::string command = "ffmpeg -nostdin -v error -y -i " + quote(input) +
                                " -ar 16000 -ac 1 -c:a pcm_f32le " + quote(out);
    for (auto _ : state) run(command);
    fs::remove(out);
}
BENCHMARK(BM_ExtractTenMinutesFfmpegTool)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
