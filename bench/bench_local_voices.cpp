// A local voice speaking 200 words into its temporary sound file, beside the espeak-ng tool
// writing the same text with the same voice and pace to a WAV file, in the same run. Goal: at
// most 1.1 times the tool's wall time. Each iteration times ours, then the peer: "ours_s" and
// "peer_s" are the wall seconds, "ours_over_peer" their ratio, and "cpu_ours_s", "cpu_peer_s",
// "cpu_ratio" the same in processor seconds (ours of this process, the peer's of its child).
// Run with --benchmark_repetitions=3 and read the medians.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sound/LocalVoices.h"
#include "support/CpuSeconds.h"
#include "support/SideBySide.h"
#include "support/WorkFolder.h"
#include "support/SpeechMedia.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using bench::quoted;
using bench::runOrAbort;

constexpr const char* kVoice = "en-us";

// The program's own folder, removed at exit; it is also the temporary folder of the syntheses.
const bench::WorkFolder& work() {
    static const bench::WorkFolder folder("pelmora-bench-voices");
    static const bool temporary = (::setenv("TMPDIR", folder.path.c_str(), 1), true);
    (void)temporary;
    return folder;
}

// The first 200 words of the speech benchmarks' everyday sentences.
std::string twoHundredWords() {
    std::istringstream in(bench::kSpokenText);
    std::string word, text;
    for (int i = 0; i < 200 && in >> word; ++i) text += (i ? " " : "") + word;
    return text;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SpeakTwoHundredWordsVsEspeakTool(benchmark::State& state) {
    const fs::path& folder = work().path;
    const std::string text = twoHundredWords();
    const fs::path textFile = folder / "words.txt";
    std::ofstream(textFile) << text << '\n';
    const fs::path peerOut = folder / "peer.wav";
    const std::string peer = "espeak-ng -v " + std::string(kVoice) + " -s " +
                             std::to_string(LocalVoices::wordsPerMinute(LocalVoices::defaultRate)) +
                             " -w " + quoted(peerOut) + " -f " + quoted(textFile);
    // Warm: the synthesizer's thread and voice data are made once per process.
    if (auto first = LocalVoices::synthesize("Ready.", kVoice, LocalVoices::defaultRate))
        fs::remove(*first);

    bench::SideBySide totals;
    double seconds = 0;
    for (auto _ : state) {
        double cpu = bench::processCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        const auto spoken = LocalVoices::synthesize(text, kVoice, LocalVoices::defaultRate);
        const double a = secondsSince(start);
        totals.oursCpu += bench::processCpuSeconds() - cpu;
        if (!spoken) {
            state.SkipWithError("no speech was made");
            break;
        }
        seconds = double(fs::file_size(*spoken)) / (22050.0 * 2);
        fs::remove(*spoken);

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
    state.counters["speech_s"] = seconds;
}
BENCHMARK(BM_SpeakTwoHundredWordsVsEspeakTool)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace
}  // namespace pelmora
