// The audio panel's voice picker at its first show with 100 voices of this computer: the
// voices kept for the locale, the three sections filled into the model, the combo box shown,
// measured and painted once, against a 16 ms frame. The peer: a bare combo box given the same
// 46 texts with addItems and painted the same way.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>

#include "ui/montage/VoicePicker.h"

namespace {

using namespace pelmora;

int argc = 1;
char name[] = "bench_voice_picker";
char* argv[] = {name, nullptr};

QApplication& application() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// 100 voices: a third English, a third French, the rest German, sorted as the list comes.
std::vector<LocalVoices::Voice> hundredVoices() {
    std::vector<LocalVoices::Voice> voices;
    const char* languages[] = {"en-US", "fr-FR", "de-DE"};
    for (int i = 0; i < 100; ++i) {
        const std::string voiceName = "Voice " + std::to_string(100 + i);
        voices.push_back({"id-" + std::to_string(i), voiceName, languages[i % 3], "Standard", false});
    }
    return voices;
}

void paintOnce(QComboBox& box, QImage& canvas) {
    box.resize(box.sizeHint().expandedTo(QSize(240, 28)));
    QPainter p(&canvas);
    box.render(&p);
}

void BM_VoicePickerFirstShowOf100Voices(benchmark::State& state) {
    application();
    const std::vector<LocalVoices::Voice> all = hundredVoices();
    const std::vector<CustomVoice> cloned = {CustomVoice{"v-1", "Me", "minimax", {}}};
    QImage canvas(400, 40, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QStandardItemModel model;
        QComboBox box;
        box.setModel(&model);
        const std::vector<LocalVoices::Voice> kept = VoicePicker::offered(all, "fr_FR");
        const auto choices = VoicePicker::fill(model, kept, cloned);
        box.setCurrentIndex(26 + 9);
        paintOnce(box, canvas);
        benchmark::DoNotOptimize(choices.size());
    }
    state.counters["frame_ms"] = 16;
}

void BM_BareComboBoxPeer(benchmark::State& state) {
    application();
    QStringList texts;
    for (int i = 0; i < 46; ++i) texts << QStringLiteral("Voice %1 · en-US · Standard").arg(i);
    QImage canvas(400, 40, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QComboBox box;
        box.addItems(texts);
        box.setCurrentIndex(35);
        paintOnce(box, canvas);
    }
}

}  // namespace

BENCHMARK(BM_VoicePickerFirstShowOf100Voices)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareComboBoxPeer)->Unit(benchmark::kMillisecond)->UseRealTime();
