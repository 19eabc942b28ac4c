// Grouping timed words into captions, beside one ICU character-break pass over the same text
// measured in the same run; regrouping a caption track in the editor, beside the grouping of
// its words alone; and choosing key words over the same captions.
#include <benchmark/benchmark.h>


#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorCaptions.h"
#include "model/CaptionLooks.h"
#include "sound/CaptionGrouping.h"
#include "sound/CaptionKeyWords.h"
#include "support/BenchApp.h"
#include "support/IcuCharacterPass.h"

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
    bench::runIcuCharacterPass(state, text);
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(twentyThousand().size()));
}
BENCHMARK(BM_IcuCharacterPass)->Unit(benchmark::kMillisecond);

// A caption track of 2,000 captions of 5 words (the first 10,000 words), on a story canvas.
Project captionProject() {
    Project project =
        Project::create({"story", "Story", {1080, 1920}, "rectangle.portrait", true}, "Captions");
    const std::vector<CaptionWord> words(twentyThousand().begin(),
                                         twentyThousand().begin() + 10'000);
    Clip templateClip = makeCaptionTemplate(CaptionPreset::karaoke,
                                            makeCaptionStyle(CaptionPreset::karaoke, 1080, 1920),
                                            1080, 1920, 5, "Captions");
    std::vector<CaptionGroup> groups;
    for (std::size_t i = 0; i < words.size(); i += 5)
        groups.emplace_back(words.begin() + static_cast<std::ptrdiff_t>(i),
                            words.begin() + static_cast<std::ptrdiff_t>(i + 5));
    Track track;
    track.kind = TrackKind::caption;
    for (const Clip& clip : makeCaptionClips(groups, templateClip)) track.clips.push_back(clip);
    project.timeline.tracks.push_back(std::move(track));
    return project;
}

bench::BenchApp& benchApp() {
    static bench::BenchApp app;
    return app;
}

void BM_SetWordsPerCaption(benchmark::State& state) {
    static const Project project = captionProject();
    ProjectEditor& editor = benchApp().open(project);
    const Uuid track = project.timeline.tracks.back().id;
    std::int64_t n = 3;
    for (auto _ : state) {
        setWordsPerCaption(editor, track, n);
        n = n == 3 ? 4 : 3;
    }
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(BM_SetWordsPerCaption)->Unit(benchmark::kMillisecond);

// The peer of the regrouping: the same 10,000 words grouped alone.
void BM_GroupTenThousandWords(benchmark::State& state) {
    const std::vector<CaptionWord> words(twentyThousand().begin(),
                                         twentyThousand().begin() + 10'000);
    for (auto _ : state) {
        auto groups = groupCaptionWords(words, 3, std::nullopt, true, false);
        benchmark::DoNotOptimize(groups.data());
    }
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(BM_GroupTenThousandWords)->Unit(benchmark::kMillisecond);

void BM_ChooseKeyWords(benchmark::State& state) {
    std::vector<std::vector<std::string>> captions;
    for (std::size_t i = 0; i < 10'000; i += 5) {
        captions.emplace_back();
        for (std::size_t k = i; k < i + 5; ++k) captions.back().push_back(twentyThousand()[k].text);
    }
    for (auto _ : state) {
        auto picks = chooseKeyWords(captions);
        benchmark::DoNotOptimize(picks.data());
    }
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(BM_ChooseKeyWords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
