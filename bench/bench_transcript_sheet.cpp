// The transcript sheet's text: two hours of speech (18,000 words) built into the text view and
// laid out for showing, beside a plain text view given the same readable text; and 100 updates
// of the sheet with the same paragraphs (progress ticks), which must rebuild nothing.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>
#include <QTextEdit>

#include "sound/TranscriptText.h"
#include "ui/kit/Theme.h"
#include "ui/montage/TranscriptTextView.h"

namespace {

using namespace pelmora;

int argc = 1;
char name[] = "bench_transcript_sheet";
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

// 18,000 words over two hours, a sentence every 12 words.
const std::vector<TranscriptText::Paragraph>& twoHours() {
    static const std::vector<TranscriptText::Paragraph> paragraphs = [] {
        std::vector<TranscriptWord> words;
        const double every = 7200.0 / 18000;
        for (int i = 0; i < 18000; ++i) {
            std::string text = "word" + std::to_string(i % 97);
            if (i % 12 == 11) text += ".";
            words.push_back({text, i * every, i * every + every * 0.8});
        }
        return TranscriptText::makeParagraphs(words, "en-US");
    }();
    return paragraphs;
}

void BM_TextViewBuildAndLayOut(benchmark::State& state) {
    application();
    TranscriptTextView view;
    view.resize(730, 440);
    view.show();
    int round = 0;
    for (auto _ : state) {
        // A different seekability each round, so every round rebuilds.
        view.update(twoHours(), true,
                    ++round % 2 ? TranscriptTextView::Seek([](double) {}) : TranscriptTextView::Seek());
        benchmark::DoNotOptimize(view.browser()->document()->documentLayout()->documentSize());
    }
    state.counters["paragraphs"] = static_cast<double>(twoHours().size());
}
BENCHMARK(BM_TextViewBuildAndLayOut)->Unit(benchmark::kMillisecond)->MinTime(2);

// The text alone, into a document no view lays out.
void BM_MakeTextAlone(benchmark::State& state) {
    application();
    QTextDocument document;
    for (auto _ : state) {
        TranscriptTextView::makeText(document, twoHours(), true, true);
        benchmark::DoNotOptimize(document.characterCount());
    }
}
BENCHMARK(BM_MakeTextAlone)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_PlainTextPeer(benchmark::State& state) {
    application();
    QTextEdit view;
    view.setReadOnly(true);
    view.resize(730, 440);
    view.show();
    const QString text = QString::fromStdString(TranscriptText::makeReadableText(twoHours(), true));
    for (auto _ : state) {
        view.setPlainText(text);
        benchmark::DoNotOptimize(view.document()->documentLayout()->documentSize());
    }
}
BENCHMARK(BM_PlainTextPeer)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_HundredProgressTicks(benchmark::State& state) {
    application();
    TranscriptTextView view;
    view.resize(730, 440);
    view.show();
    view.update(twoHours(), true, [](double) {});
    const int before = view.rebuilds();
    for (auto _ : state) {
        for (int tick = 0; tick < 100; ++tick) view.update(twoHours(), true, [](double) {});
    }
    state.counters["rebuilds"] = static_cast<double>(view.rebuilds() - before);
}
BENCHMARK(BM_HundredProgressTicks)->Unit(benchmark::kMillisecond);

}  // namespace
