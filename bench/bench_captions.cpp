// Grouping timed words into captions, beside one ICU character-break pass over the same text
// measured in the same run.
#include <benchmark/benchmark.h>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sound/CaptionGrouping.h"

namespace pelmora {
namespace {

// Speech-like words, one in twenty with an accent, a comma now and then, sentences of about a
// dozen words, a pause every forty words.
const std::vector<CaptionWord>& twentyThousand() {
    static const std::vector<CaptionWord> words = [] {
        static const char* vocabulary[] = {"the",    "quick", "brown", "fox",   "jumps", "over",
                                           "lazy",   "dog",   "and",   "then",  "we",    "talked",
                                           "about",  "café",  "naïve", "plans", "for",   "Today",
                                           "really", "very",  "New",   "York",  "with",  "42"};
        std::vector<CaptionWord> made;
        double t = 0;
        for (std::size_t i = 0; i < 20'000; ++i) {
            std::string text = vocabulary[(i * 7 + i / 3) % std::size(vocabulary)];
            if (i % 12 == 11) text += ".";
            if (i % 12 == 5) text += ",";
            made.push_back({text, t, t + 0.28, {}});
            t += i % 40 == 39 ? 1.4 : 0.36;
        }
        return made;
    }();
    return words;
}

void BM_GroupCaptionWords(benchmark::State& state) {
    const std::vector<CaptionWord>& words = twentyThousand();
    for (auto _ : state) {
        auto groups = groupCaptionWords(words, 5, std::nullopt, true, false);
        benchmark::DoNotOptimize(groups.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(words.size()));
}
BENCHMARK(BM_GroupCaptionWords)->Unit(benchmark::kMillisecond);

// The peer: one pass of ICU's character breaks over the words joined with spaces.
void BM_IcuCharacterPass(benchmark::State& state) {
    std::string text;
    for (const CaptionWord& word : twentyThousand()) text += word.text + " ";
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    for (auto _ : state) {
        UText utext = UTEXT_INITIALIZER;
        utext_openUTF8(&utext, text.data(), static_cast<int64_t>(text.size()), &status);
        iterator->setText(&utext, status);
        std::size_t count = 0;
        for (int32_t at = iterator->first(); at != icu::BreakIterator::DONE; at = iterator->next())
            ++count;
        utext_close(&utext);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(twentyThousand().size()));
}
BENCHMARK(BM_IcuCharacterPass)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
