// Translation on this computer, each beside a peer measured in the same run:
// - 2,000 sentences through the persistent Apertium pipeline, beside the `apertium eng-spa`
//   command over the same sentences as one file, and beside a new pipeline for every batch;
// - the four timing functions (sentences, units, spreading, subtitles) on 20,000 words, beside
//   one ICU character-break pass over the same text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <spawn.h>
#include <sys/wait.h>

#include "platform/language/ApertiumTranslation.h"
#include "sound/TranscriptText.h"
#include "sound/Translator.h"
#include "support/IcuCharacterPass.h"

// POSIX leaves this declaration to the program; posix_spawnp below needs it to give the child this
// process's environment.
extern char** environ;

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using Word = Translator::Word;

// Makes a repeatable word list with a comma on the sixth word of each twelve and a period on the
// twelfth: word 5 is "about," and word 11 is "and.".
std::vector<Word> makeWords(std::size_t count) {
    static const char* vocabulary[] = {"the",   "quick",  "brown", "fox",    "jumps",  "over",
                                       "lazy",  "dog",    "and",   "then",   "we",     "talked",
                                       "about", "simple", "plans", "for",    "today",  "with",
                                       "our",   "good",   "old",   "friends", "at",    "home"};
    std::vector<Word> words;
    words.reserve(count);
    double t = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::string text = vocabulary[(i * 7 + i / 3) % std::size(vocabulary)];
        if (i % 12 == 11) text += ".";
        if (i % 12 == 5) text += ",";
        words.push_back({text, t, t + 0.28});
        // Forty words take 39 * 0.36 + 1.4 = 15.44 s, with the longer step falling after the last
        // of them.
        t += i % 40 == 39 ? 1.4 : 0.36;
    }
    return words;
}

const std::vector<Word>& twentyThousand() {
    static const std::vector<Word> words = makeWords(20'000);
    return words;
}

// Asks for twelve words per wanted sentence, as makeWords ends one with a period every twelve
// words: 2,000 sentences come from 24,000 words.
std::vector<std::string> sentenceTexts(std::size_t count) {
    std::vector<std::string> texts;
    for (const Translator::Sentence& s : Translator::makeSentences(makeWords(count * 12), "en"))
        texts.push_back(s.text);
    // Taking the smaller number means the list is only ever cut; a plain resize to count would add
    // empty strings if fewer sentences came back.
    texts.resize(std::min(texts.size(), count));
    return texts;
}

// --- Apertium --------------------------------------------------------------------------------

constexpr std::size_t sentenceCount = 2000;

void BM_PersistentPipeline(benchmark::State& state) {
    const std::vector<std::string> texts = sentenceTexts(sentenceCount);
    ApertiumTranslation apertium;
    apertium.translate("eng-spa", {"Warm up."});  // the pipeline starts once, before timing
    for (auto _ : state) {
        // Cuts the sentences into consecutive batches as the loop advances. The min keeps the last
        // batch from running past the end when the total is not a multiple of batchSize.
        for (std::size_t first = 0; first < texts.size(); first += Translator::batchSize) {
            const std::vector<std::string> batch(
                texts.begin() + static_cast<std::ptrdiff_t>(first),
                texts.begin() + static_cast<std::ptrdiff_t>(std::min(texts.size(), first + Translator::batchSize)));
            benchmark::DoNotOptimize(apertium.translate("eng-spa", batch));
        }
    }
    // Makes the library report sentences per second: three iterations over 2,000 sentences count
    // as 6,000 items.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
    // The count is read from the object that also did the warm-up, so it includes that start.
    state.counters["spawns"] = apertium.spawnCount();
}
BENCHMARK(BM_PersistentPipeline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The peer: the `apertium` command translating the same sentences as one file.
void BM_ApertiumCommandOneFile(benchmark::State& state) {
    const std::vector<std::string> texts = sentenceTexts(sentenceCount);
    const fs::path input = fs::temp_directory_path() / "pl-bench-apertium-in.txt";
    const fs::path output = fs::temp_directory_path() / "pl-bench-apertium-out.txt";
    {
        // The enclosing braces close the stream, and so flush it, before the command reads the
        // file.
        std::ofstream file(input);
        for (const std::string& text : texts) file << text << "\n";
    }
    // The argument array needs pointers to writable characters, so each argument lives in a named
    // string. These must stay alive and unchanged while the loop runs, because argv points into
    // them.
    std::string in = input.string(), out = output.string();
    std::string program = "apertium", mode = "eng-spa";
    char* argv[] = {program.data(), mode.data(), in.data(), out.data(), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        // Looks the program up on the PATH and returns an error number directly, so anything but 0
        // means that no child was started.
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("apertium did not start");
            // Leaves the loop rather than the function, so the two temporary files are still
            // removed below.
            break;
        }
        int status = 0;
        // Blocks until the command ends, so the iteration spans its whole run, start-up included;
        // it also reaps the child, which would otherwise remain as a zombie.
        waitpid(pid, &status, 0);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
    fs::remove(input);
    fs::remove(output);
}
// Wall time is needed here: the work happens in a child process, and its processor time is not
// part of this process's own.
BENCHMARK(BM_ApertiumCommandOneFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A pipeline started for every batch of 40 (over 400 sentences: ten batches).
void BM_PipelinePerBatch(benchmark::State& state) {
    const std::vector<std::string> texts = sentenceTexts(400);
    for (auto _ : state) {
        for (std::size_t first = 0; first < texts.size(); first += Translator::batchSize) {
            // Lives for a single batch, so starting the pipeline and tearing it down are both
            // inside the timed loop.
            ApertiumTranslation apertium;
            const std::vector<std::string> batch(
                texts.begin() + static_cast<std::ptrdiff_t>(first),
                texts.begin() + static_cast<std::ptrdiff_t>(std::min(texts.size(), first + Translator::batchSize)));
            benchmark::DoNotOptimize(apertium.translate("eng-spa", batch));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_PipelinePerBatch)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// --- Timing functions ------------------------------------------------------------------------

void BM_IcuCharacterPass(benchmark::State& state) {
    const std::string text = TranscriptText::joinWords(twentyThousand(), "en");
    bench::runIcuCharacterPass(state, text);
}
BENCHMARK(BM_IcuCharacterPass)->Unit(benchmark::kMillisecond);

void BM_MakeSentences(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Translator::makeSentences(twentyThousand(), "en"));
}
BENCHMARK(BM_MakeSentences)->Unit(benchmark::kMillisecond);

void BM_SplitTranslation(benchmark::State& state) {
    // Prepared ahead so that only the splitting is timed. The sentences' own English text stands
    // in for a translation, so no translator runs.
    const std::vector<Translator::Sentence> sentences = Translator::makeSentences(twentyThousand(), "en");
    for (auto _ : state)
        for (const Translator::Sentence& s : sentences)
            benchmark::DoNotOptimize(Translator::splitTranslation(s.text, false));
}
BENCHMARK(BM_SplitTranslation)->Unit(benchmark::kMillisecond);

void BM_SpreadUnits(benchmark::State& state) {
    const std::vector<Translator::Sentence> sentences = Translator::makeSentences(twentyThousand(), "en");
    std::vector<std::vector<std::string>> units;
    // Filled in sentence order, so units[i] belongs to sentences[i]; the timed loop pairs them by
    // index.
    for (const Translator::Sentence& s : sentences) units.push_back(Translator::splitTranslation(s.text, false));
    for (auto _ : state)
        for (std::size_t i = 0; i < sentences.size(); ++i)
            benchmark::DoNotOptimize(Translator::spreadUnits(units[i], sentences[i].words));
}
BENCHMARK(BM_SpreadUnits)->Unit(benchmark::kMillisecond);

void BM_MakeSubtitles(benchmark::State& state) {
    // The words stay English; only the language code passed along is Spanish.
    for (auto _ : state) benchmark::DoNotOptimize(Translator::makeSubtitles(twentyThousand(), "es"));
}
BENCHMARK(BM_MakeSubtitles)->Unit(benchmark::kMillisecond);

// All four, as a translation runs them.
void BM_TimingFunctions(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Word> out;
        // The temporary list of sentences lives until the loop ends, so the reference s stays
        // valid throughout.
        for (const Translator::Sentence& s : Translator::makeSentences(twentyThousand(), "en")) {
            std::vector<Word> timed = Translator::spreadUnits(Translator::splitTranslation(s.text, false), s.words);
            // Appending sentence by sentence keeps the words in sentence order for makeSubtitles,
            // which runs once over the whole list.
            out.insert(out.end(), timed.begin(), timed.end());
        }
        benchmark::DoNotOptimize(Translator::makeSubtitles(out, "es"));
    }
}
BENCHMARK(BM_TimingFunctions)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
