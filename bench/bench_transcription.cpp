// Transcription's two heavy steps, each beside the tool that does the same job in the same run:
// - extracting 10 minutes of 48 kHz stereo AAC into the 16 kHz mono float CAF that recognition
//   reads, against the ffmpeg tool converting the same file to the same format;
// - recognising English speech (the pocketsphinx-testdata recordings joined into one WAV),
//   against pocketsphinx_continuous -infile on the same WAV and model. "rtf" is the real-time
//   factor: seconds of work per second of sound.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/speech/PocketSphinxRecognizer.h"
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

const fs::path speechData = "/usr/share/pocketsphinx/test/data/librivox";

// The five recordings one after another, 24.7 s of speech at 16 kHz.
const fs::path& speechWav() {
    static const fs::path file = [] {
        const fs::path out = workFolder() / "speech.wav";
        if (!fs::exists(out)) {
            std::string inputs, filter;
            int index = 0;
            for (const char* clip : {"0870", "0880", "0890", "0920", "0930"}) {
                inputs += " -i " + quote(speechData / ("sense_and_sensibility_01_austen_64kb-" +
                                                       std::string(clip) + ".wav"));
                filter += "[" + std::to_string(index++) + "]";
            }
            run("ffmpeg -nostdin -v error -y" + inputs + " -filter_complex '" + filter +
                "concat=n=5:v=0:a=1' -c:a pcm_s16le " + quote(out));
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

double soundSeconds() {
    return Transcriber::loadDuration(speechWav());
}

void BM_RecognizeSpeech(benchmark::State& state) {
    const PocketSphinxRecognizer recognizer;
    const fs::path& wav = speechWav();
    std::size_t words = 0;
    for (auto _ : state) {
        words = recognizer.analyze(wav, "en-US", {true, true}).size();
    }
    state.counters["words"] = static_cast<double>(words);
    state.counters["rtf"] =
        benchmark::Counter(soundSeconds() * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecognizeSpeech)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RecognizeSpeechPocketsphinxContinuous(benchmark::State& state) {
    const fs::path model = PocketSphinxRecognizer::defaultModelFolder() / "en-us";
    const std::string command = "pocketsphinx_continuous -infile " + quote(speechWav()) + " -hmm " +
                                quote(model / "en-us") + " -lm " + quote(model / "en-us.lm.bin") +
                                " -dict " + quote(model / "cmudict-en-us.dict") + " -time yes" +
                                " >/dev/null 2>&1";
    for (auto _ : state) run(command);
    state.counters["rtf"] =
        benchmark::Counter(soundSeconds() * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecognizeSpeechPocketsphinxContinuous)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
