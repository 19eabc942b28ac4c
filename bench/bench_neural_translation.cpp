// Captions translated on this computer: 60 captions (about 600 words) from English into German
// by each T5 checkpoint the hub serves (load time, translation time, size on disk), and the same
// captions into Spanish by Apertium beside them (the pair it keeps). Run on two cores as the
// target machine has them: `taskset -c 0,1 bench_neural_translation`. The first lines of every
// model's output go to standard error, for reading.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/language/ApertiumTranslation.h"
#include "platform/ml/hub/ModelHub.h"
#include "platform/ml/t5/T5Translator.h"

namespace pelmora {
namespace {

// Sixty caption lines of about ten words, with names and numbers as captions carry them.
const std::vector<std::string>& captions() {
    // Built on the first call and returned by reference afterwards, so each caption benchmark
    // translates the same lines in the same order.
    static const std::vector<std::string> lines = [] {
        const char* people[] = {"Anna", "My brother", "The teacher", "Our team", "Thomas", "Everyone"};
        const char* actions[] = {"bought three new chairs", "visited the museum",
                                 "cooked dinner for 12 friends", "wrote a long letter",
                                 "finished the project", "found an old photo",
                                 "painted the kitchen", "watched the game", "planted 40 trees",
                                 "called the doctor"};
        const char* times[] = {"yesterday morning", "last weekend", "after work",
                               "before the holidays", "on Friday evening"};
        std::vector<std::string> out;
        // The steps 7 and 3 share no factor with 10 and 5, so every action and time is used before
        // one repeats. Caption 7 takes people[1], actions[9] and times[1]: "Honestly, My brother
        // called the doctor last weekend." The three indexes together repeat after 30 captions. An
        // even caption therefore equals the one 30 later, while odd ones differ in the opening
        // word, which leaves 45 distinct lines among the 60.
        for (int i = 0; i < 60; ++i) {
            std::string line = std::string(people[i % 6]) + " " + actions[(i * 7) % 10] + " " +
                               times[(i * 3) % 5];
            line += i % 2 == 0 ? " and it was really great." : ".";
            if (i % 4 == 3) line = "Honestly, " + line;
            out.push_back(std::move(line));
        }
        return out;
    }();
    return lines;
}

// Counts a word where it begins, with the space as the only separator, so repeated spaces add
// nothing and punctuation stays with its word. The first caption, "Anna bought three new chairs
// yesterday morning and it was really great.", gives 12.
std::size_t wordCount(const std::vector<std::string>& texts) {
    std::size_t words = 0;
    for (const std::string& text : texts) {
        // Starts false for each text, so a first word counts although no space comes before it.
        bool inWord = false;
        for (const char c : text) {
            const bool blank = c == ' ';
            if (!blank && !inWord) ++words;
            inWord = !blank;
        }
    }
    return words;
}

// Pairs each output with its source by index, so `out` must hold translations of captions() in
// that order. At most six pairs are printed, and a shorter `out` ends the loop early.
void printSome(const char* who, const std::vector<std::string>& out) {
    for (std::size_t i = 0; i < std::min<std::size_t>(out.size(), 6); ++i)
        std::fprintf(stderr, "  [%s] %s\n      → %s\n", who, captions()[i].c_str(), out[i].c_str());
}

void translateWithT5(benchmark::State& state, const char* repo) {
    // Done before the loop, so getting the files counts neither as load time nor as translation
    // time.
    const std::filesystem::path folder = ml::ensureModelFiles(repo, ml::t5CheckpointFiles());
    bool printed = false;
    for (auto _ : state) {
        const auto loadStart = std::chrono::steady_clock::now();
        // A fresh model each round: its cache of answers starts empty.
        const std::shared_ptr<const ml::T5Translator> translator = ml::T5Translator::load(folder);
        const auto loaded = std::chrono::steady_clock::now();
        const std::vector<std::string> out = translator->translate(captions(), "de");
        const auto done = std::chrono::steady_clock::now();
        // Only the span from `loaded` to `done` becomes the benchmark's time; loading is reported
        // apart, in load_s.
        state.SetIterationTime(std::chrono::duration<double>(done - loaded).count());
        // Assigned anew in each round, so the report shows the last round's load, not a mean.
        state.counters["load_s"] = std::chrono::duration<double>(loaded - loadStart).count();
        if (!printed) printSome(repo, out);
        printed = true;
    }
    // Decimal megabytes: 242,000,000 bytes would show as 242.
    state.counters["model_MB"] = double(ml::installedModelBytes(repo)) / 1e6;
    state.counters["words"] = double(wordCount(captions()));
}

// Unlike the T5 runs, one session is made before the loop and serves all the rounds, so neither
// its start nor building the requests is in the measured time.
void translateWithApertium(benchmark::State& state) {
    ApertiumTranslation& apertium = ApertiumTranslation::shared();
    if (apertium.availability("en", "es") != TranslationAvailability::installed) {
        state.SkipWithError("Apertium's English to Spanish pair is not installed");
        return;
    }
    const std::unique_ptr<TranslationSession> session = apertium.makeSession("en", "es");
    std::vector<TranslationRequest> requests;
    for (const std::string& text : captions()) requests.push_back({text, std::nullopt});
    session->translations({{"warm up", std::nullopt}});  // the pipeline starts once
    bool printed = false;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<TranslationResponse> responses = session->translations(requests);
        // The clock is read before the texts are copied and printed below, which keeps that work
        // out of the result.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!printed) {
            printed = true;
            std::vector<std::string> out;
            for (const TranslationResponse& r : responses) out.push_back(r.targetText);
            printSome("apertium en-es", out);
        }
    }
    state.counters["words"] = double(wordCount(captions()));
}

// The same sentences through every route, printed side by side for reading: T5 into German
// and French, Apertium into Spanish.
void sentenceTable(benchmark::State& state) {
    // Six sentences through two models and two languages, then once through Apertium: 30 printed
    // pairs when every sentence yields one output.
    const std::vector<std::string> sentences = {
        "The meeting with Anna starts at 9 o'clock in the morning.",
        "We sold 250 tickets for the concert in Oslo last week.",
        "Please send me the report before Friday, because the director needs it.",
        "This recipe needs 3 eggs, 200 grams of flour and a little milk.",
        "I can't believe how fast this summer went by!",
        "Don't forget to like and subscribe for more videos.",
    };
    for (auto _ : state) {
        // The span covers getting and loading the models, translating and printing, so this figure
        // is no measure of translation speed.
        const auto start = std::chrono::steady_clock::now();
        for (const char* repo : {"google-t5/t5-small", "google-t5/t5-base"}) {
            const auto translator = ml::T5Translator::load(ml::ensureModelFiles(repo, ml::t5CheckpointFiles()));
            // One loaded model serves both languages; the target is chosen per call.
            for (const char* target : {"de", "fr"}) {
                const std::vector<std::string> out = translator->translate(sentences, target);
                for (std::size_t i = 0; i < out.size(); ++i)
                    std::fprintf(stderr, "  [%s %s] %s\n      → %s\n", repo, target,
                                 sentences[i].c_str(), out[i].c_str());
            }
        }
        const auto session = ApertiumTranslation::shared().makeSession("en", "es");
        std::vector<TranslationRequest> requests;
        for (const std::string& text : sentences) requests.push_back({text, std::nullopt});
        const std::vector<TranslationResponse> spanish = session->translations(requests);
        for (std::size_t i = 0; i < spanish.size(); ++i)
            std::fprintf(stderr, "  [apertium es] %s\n      → %s\n", sentences[i].c_str(),
                         spanish[i].targetText.c_str());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// Manual time means the library uses only what SetIterationTime was given, so each of these
// functions must call it in every round. The fixed iteration counts stop the library from
// repeating slow runs to reach its minimum time.
BENCHMARK(sentenceTable)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// The second argument only names the run in the report; the third is passed on as `repo`.
BENCHMARK_CAPTURE(translateWithT5, t5_small_en_de, "google-t5/t5-small")
    ->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(translateWithT5, t5_base_en_de, "google-t5/t5-base")
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(translateWithT5, flan_t5_small_en_de, "google/flan-t5-small")
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(translateWithT5, flan_t5_base_en_de, "google/flan-t5-base")
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(translateWithApertium)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
