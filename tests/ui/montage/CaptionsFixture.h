/*
 * Builds caption clips with evenly timed words and opens them in a real editor, so a test can
 * drive the captions panel and read back what it did. Signal handling starts in SetUp, which
 * stores each toast's message as it appears. A test then calls openCaptions or openMontage before
 * panel, since panel works on the open editor. Work that finishes later is awaited with runUntil,
 * which alternates real events with steps of the test clock.
 */
#pragma once
// The montage's captions panel on a real editor in the main window: a project whose caption
// track holds English captions, the toasts seen in order, and the panel shown through its dock.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/ProjectEditorCaptions.h"
#include "model/CaptionLooks.h"
#include "support/EventLoopWait.h"
#include "ui/montage/CaptionList.h"
#include "ui/montage/CaptionRow.h"
#include "ui/montage/CaptionsPanel.h"
#include "ui/montage/MontagePanelHost.h"
#include "ui/montage/MontageUiFixture.h"

namespace pelmora::testing {

// Word times count from the clip's own start, and each word fills 80% of its step. Five words over
// 2 s give a step of 0.4 s, so the third runs from 0.8 to 1.12 wherever the clip sits. The max
// keeps an empty list from dividing by zero.
inline Clip makeWordsCaption(double start, double duration, const std::vector<std::string>& words) {
    CaptionContent caption;
    const double step = duration / static_cast<double>(std::max<std::size_t>(words.size(), 1));
    for (std::size_t i = 0; i < words.size(); ++i)
        caption.words.push_back({words[i], step * double(i), step * double(i) + step * 0.8, {}});
    caption.preset = CaptionPreset::karaoke;
    caption.style = makeCaptionStyle(CaptionPreset::karaoke, 1080, 1920);
    caption.activeColor = makeCaptionActiveColor(CaptionPreset::karaoke);
    caption.wordsPerLine = 5;
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    clip.layer.name = joinWords(caption);
    clip.layer.content = LayerContent::caption(caption);
    clip.layer.frame = makeCaptionRect(1080, 1920);
    return clip;
}

class CaptionsTest : public MontageUiTest {
protected:
    void SetUp() override {
        MontageUiTest::SetUp();
        app->getSettings().setTranscriptionLocale("en-US");
        // The signal may also come when no toast is left, so the pointer is checked before its
        // message is read.
        QObject::connect(&*app, &AppModel::toastChanged, [this] {
            if (app->getToast()) toasts.push_back(app->getToast()->message);
        });
    }
    ProjectEditor& editor() { return *app->getEditor(); }

    // The montage with a caption track holding these captions (and the two coloured clips).
    ProjectEditor& openCaptions(std::vector<Clip> captions) {
        ProjectEditor& opened = openMontage();
        // Applied outside the undo history, so tests can compare the list of applied entries from
        // empty. The track goes last, which leaves the indexes of the montage's own tracks as they
        // were.
        opened.applyWithoutUndo([&](Project& p) {
            Track track;
            track.kind = TrackKind::caption;
            track.clips = std::move(captions);
            p.timeline.tracks.push_back(std::move(track));
        });
        settle();
        return opened;
    }
    static std::vector<Clip> englishCaptions() {
        return {makeWordsCaption(0, 2, {"the", "weather", "is", "very", "nice", "today"}),
                makeWordsCaption(2, 2, {"and", "the", "children", "are", "playing"}),
                makeWordsCaption(4, 2, {"in", "the", "garden", "of", "the", "house"})};
    }

    CaptionsPanel& panel() {
        editor().setMontagePanel(MontagePanel::captions);
        settle();
        auto* host = qobject_cast<MontagePanelHost*>(workspace().panelSlot()->content());
        EXPECT_TRUE(host);
        auto* made = host ? qobject_cast<CaptionsPanel*>(host->panel()) : nullptr;
        EXPECT_TRUE(made);
        return *made;
    }
    // Runs events and the clock until `done` holds.
    void runUntil(const std::function<bool()>& done) {
        // At most 600 rounds of 0.5 s, so 300 s of test clock. The clock moves only when something
        // is waiting on it and `done` is still false.
        for (int i = 0; i < 600 && !done(); ++i) {
            ASSERT_TRUE(runEventsUntil([&] { return done() || clock.countPending() > 0; },
                                       std::chrono::seconds(120)));
            if (!done()) clock.advanceSeconds(0.5);
        }
        ASSERT_TRUE(done()) << "never came";
        settle();
    }
    std::string lastToast() const { return toasts.empty() ? std::string() : toasts.back(); }
    // Reads the toast showing now, while lastToast reads the stored messages. With none showing it
    // answers info, so check the message too.
    Toast::Style toastStyle() const { return app->getToast() ? app->getToast()->style : Toast::Style::info; }

    std::vector<std::string> toasts;
};

}  // namespace pelmora::testing
