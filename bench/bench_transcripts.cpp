// Transcript writers, the subtitle reader and the transcript cache, each beside a peer measured
// in the same run: one ICU character-break pass over the same text, libavformat's SubRip
// demuxer reading the same file, nlohmann parsing the same cache file.
#include <benchmark/benchmark.h>


#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "model/Json.h"
#include "platform/core/AtomicFile.h"
#include "platform/media/FFmpeg.h"
#include "support/IcuCharacterPass.h"
#include "sound/TranscriptStore.h"
#include "sound/TranscriptText.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using namespace TranscriptText;

// Speech-like words, one in twenty with an accent, sentences of about a dozen words, a pause
// now and then.
std::vector<TranscriptWord> makeWords(std::size_t count) {
    // The index (i * 7 + i / 3) % 24 mixes the vocabulary without a random source, so every run
    // gets the same text: words 0 to 3 take entries 0, 7, 14 and 22, which are "the", "dog",
    // "naïve" and "with".
    static const char* vocabulary[] = {"the",    "quick", "brown",  "fox",   "jumps", "over",
                                       "lazy",   "dog",   "and",    "then",  "we",    "talked",
                                       "about",  "café",  "naïve",  "plans", "for",   "today",
                                       "really", "very",  "simple", "ideas", "with",  "friends"};
    std::vector<TranscriptWord> words;
    words.reserve(count);
    double t = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::string text = vocabulary[(i * 7 + i / 3) % std::size(vocabulary)];
        if (i % 12 == 11) text += ".";
        words.push_back({text, t, t + 0.28});
        // Words start 0.36 s apart and last 0.28 s, which leaves a gap of 0.08 s; after every
        // fortieth word the step of 1.4 s leaves a pause of 1.12 s.
        t += i % 40 == 39 ? 1.4 : 0.36;
    }
    return words;
}

// Built on the first call and then handed out by reference, so the benchmarks that use it work on
// identical words.
const std::vector<TranscriptWord>& twentyThousand() {
    static const std::vector<TranscriptWord> words = makeWords(20'000);
    return words;
}

void BM_IcuCharacterPass(benchmark::State& state) {
    // Joined before the helper gets the state, so building the string is not part of the timed
    // loop.
    const std::string text = joinWords(twentyThousand(), "en-US");
    bench::runIcuCharacterPass(state, text);
}
BENCHMARK(BM_IcuCharacterPass)->Unit(benchmark::kMillisecond);

void BM_TimedText(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(makeReadableText(makeParagraphs(twentyThousand(), "en-US"), true));
}
BENCHMARK(BM_TimedText)->Unit(benchmark::kMillisecond);

void BM_SubRip(benchmark::State& state) {
    // The cues are made inside the loop, so the figure covers grouping the words under both limits
    // as well as writing them out.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            makeSRT(makeCues(twentyThousand(), "en-US", cueCharacterLimit, cueDurationLimit)));
}
BENCHMARK(BM_SubRip)->Unit(benchmark::kMillisecond);

void BM_WebVTT(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            makeWebVTT(makeCues(twentyThousand(), "en-US", cueCharacterLimit, cueDurationLimit)));
}
BENCHMARK(BM_WebVTT)->Unit(benchmark::kMillisecond);

void BM_TranscriptJSON(benchmark::State& state) {
    // Holds its own copy of the words, made before the loop, so only makeJSON is timed.
    const Transcript transcript{"en-US", twentyThousand(), 7200};
    for (auto _ : state) benchmark::DoNotOptimize(makeJSON(transcript));
}
BENCHMARK(BM_TranscriptJSON)->Unit(benchmark::kMillisecond);

// Files written once per run into the temporary folder.
struct Files {
    // The process id keeps two runs at the same time out of each other's folder. This member has
    // to stay first: the two paths below are initialised from it, in order of declaration.
    fs::path folder = fs::temp_directory_path() / ("pelmora-bench-" + std::to_string(::getpid()));
    fs::path subtitles = folder / "cues.srt";
    fs::path transcript = folder / "transcript.json";
    Files() {
        fs::create_directories(folder);
        std::vector<Cue> cues = makeCues(makeWords(12'000), "en-US", cueCharacterLimit,
                                         cueDurationLimit);
        // Cuts the list to exactly 2,000 cues. A shorter list would be padded with default-made
        // cues, so the 12,000 words must yield at least 2,000, or no more than six words a cue on
        // average.
        cues.resize(2000);
        writeFileAtomically(subtitles, makeSRT(cues));
        // Two hours of speech at 150 words a minute.
        writeFileAtomically(transcript, json::dump(json::encode(
                                            Transcript{"en-US", makeWords(18'000), 7200})));
    }
    // The one instance is the static in files(), so this runs at normal program exit, after the
    // last benchmark.
    ~Files() { fs::remove_all(folder); }
};
const Files& files() {
    static const Files made;
    return made;
}

void BM_ParseSubtitles(benchmark::State& state) {
    for (auto _ : state) {
        // Reading is timed along with parsing, because the libavformat peer also opens and reads
        // the file in each iteration.
        const std::optional<std::string> text = readWholeFile(files().subtitles);
        benchmark::DoNotOptimize(parseSubtitles(*text));
    }
}
BENCHMARK(BM_ParseSubtitles)->Unit(benchmark::kMillisecond);

void BM_LibavformatSubRip(benchmark::State& state) {
    for (auto _ : state) {
        // Opened anew in each iteration, since the loop below leaves the demuxer at the end of the
        // file.
        av::InputContext input = av::openInput(files().subtitles);
        av::Packet packet = av::makePacket();
        std::size_t count = 0;
        while (av_read_frame(input.get(), packet.get()) >= 0) {
            ++count;
            // av_read_frame puts a new reference into the packet on each call; without this
            // release the previous packet's data would leak.
            av_packet_unref(packet.get());
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_LibavformatSubRip)->Unit(benchmark::kMillisecond);

void BM_ReadCachedTranscript(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(TranscriptStore::readCacheFile(files().transcript));
}
BENCHMARK(BM_ReadCachedTranscript)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State& state) {
    for (auto _ : state) {
        // Read inside the loop because readCacheFile also starts from the path, so both sides pay
        // for the file access.
        const std::optional<std::string> text = readWholeFile(files().transcript);
        benchmark::DoNotOptimize(nlohmann::json::parse(*text));
    }
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
