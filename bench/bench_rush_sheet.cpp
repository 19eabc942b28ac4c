// The rush sheet's length slider dragged over a 20-minute talk (about 300 sentences): each step
// makes a new plan and shows it (rows, counts, length text), then the visible sheet repaints;
// the budget is one 16 ms frame. Beside it the talk editor's plan alone, the floor any sheet
// pays for a step.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSlider>

#include "autoedit/TalkPlan.h"
#include "sound/Transcriber.h"
#include "support/BenchApp.h"
#include "ui/kit/Theme.h"
#include "ui/montage/RushSheet.h"

namespace {

using namespace pelmora;

int argc = 1;
char name[] = "bench_rush_sheet";
char* argv[] = {name, nullptr};

QApplication& application() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* made = new QApplication(argc, argv);
        Theme::applyTo(*made);
        return made;
    }();
    return *app;
}

// 20 minutes of talk: sentences of 12 words, some with a hesitation, some said twice.
const std::vector<TranscriptWord>& twentyMinutes() {
    static const std::vector<TranscriptWord> words = [] {
        std::vector<TranscriptWord> made;
        const char* vocabulary[] = {"the", "video", "editing", "takes", "hours", "so", "here", "is",
                                    "how", "we", "cut", "it", "fast", "every", "single", "day"};
        double t = 0;
        for (int sentence = 0; sentence < 300; ++sentence) {
            for (int w = 0; w < 12; ++w) {
                std::string text = (sentence % 7 == 3 && w == 2) ? "um" : vocabulary[(sentence * 5 + w) % 16];
                if (w == 11) text += ".";
                made.push_back({text, t, t + 0.28});
                t += 0.3;
            }
            t += 0.4;
        }
        return made;
    }();
    return words;
}

void BM_LengthSliderStep(benchmark::State& state) {
    application();
    bench::BenchApp app;
    Project project = Project::create({"story", "Story", {1080, 1920}, "rectangle.portrait", true}, "Talk");
    Clip clip;
    clip.duration = 1200;
    clip.layer.content = LayerContent::video(MediaContent{Uuid::random()});
    Track& main = project.timeline.tracks.mutableAt(project.timeline.findMainTrackIndex());
    main.clips.push_back(clip);
    ProjectEditor& editor = app.open(project);
    RushSheet sheet(editor, RushState{clip.id});
    sheet.takeWords(twentyMinutes());
    sheet.resize(RushSheet::sheetWidth, 760);
    sheet.show();
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        // A drag back and forth between 40 % and 80 %.
        const int position = 400 + (step++ % 40) * 10;
        sheet.lengthSlider()->setValue(position);
        sheet.repaint();
    }
    state.counters["sentences"] = static_cast<double>(sheet.sentences().size());
}
BENCHMARK(BM_LengthSliderStep)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_PlanAlonePeer(benchmark::State& state) {
    const std::vector<Sentence> sentences = Transcriber::groupSentences(twentyMinutes(), 0.7);
    const Uuid clip = Uuid::random();
    const double full = RushSheet::measureFullSpeech(clip, sentences);
    int step = 0;
    for (auto _ : state) {
        const double target = 0.4 + (step++ % 40) * 0.01;
        benchmark::DoNotOptimize(TalkEditor::makePlan(clip, sentences, full * target));
    }
}
BENCHMARK(BM_PlanAlonePeer)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
