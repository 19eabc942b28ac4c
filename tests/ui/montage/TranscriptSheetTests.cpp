// The transcript sheet on a real application model and editor: its scopes, pickers and hint for
// each kind of request, the seek from a clicked time, the "Times" switch kept in the defaults,
// start-up and loads over a transcript store whose recogniser is scripted (and held on a gate),
// one real transcription on this computer, the footer's files read back by their peers, and
// the text view with its links, hanging indent, selection and find bar.

#include <gtest/gtest.h>

#include <fstream>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "editor/ProjectEditor.h"
#include "editor/SpeechClips.h"
#include "platform/media/FFmpeg.h"
#include "sound/ScriptedRecognizer.h"
#include "sound/TranscriptStore.h"
#include "support/WhisperTestModel.h"
#include "support/EventLoopWait.h"
#include "support/SpeechFixtures.h"
#include "support/ui/UiTest.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/Controls.h"
#include "ui/montage/TranscriptSheet.h"

namespace pelmora {
namespace {

using Scope = TranscriptSheetModel::Scope;
using SaveFormat = TranscriptSheetModel::SaveFormat;
using testing::ScriptedRecognizer;
using testing::SpeechFixtures;

std::vector<TranscriptWord> wordsEvery(int count, double every, double from = 0) {
    std::vector<TranscriptWord> words;
    for (int i = 0; i < count; ++i) {
        const double start = from + i * every;
        // Every eighth word closes a sentence: indexes 7, 15, 23 and so on become "end." and the
        // others keep their index in the text, so a test can look for word2 by name.
        words.push_back({(i + 1) % 8 == 0 ? "end." : "word" + std::to_string(i), start,
                         start + every * 0.8});
    }
    return words;
}

// Fixture for the sheet and its model. The store and the plain transcriber in `hearing` wrap the
// same scripted recogniser, so its call list counts what reaches it through either one, and a test
// can change what it hears, holds or fails before opening a sheet.
class TranscriptSheetTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Twelve words, one starting every 0.5 seconds. The word counts below rest on this: a clip
        // playing the first 2.5 seconds holds the words starting at 0, 0.5, 1, 1.5 and 2, which
        // makes five.
        recognizer->heard["en-US"] = testing::spokenRuns(12, 0.5);
        settings->setTranscriptionLocale("en-US");
        // The store writes below the test's scratch folder, so a transcript saved in one test
        // isn't there for the next one to find.
        store = std::make_shared<TranscriptStore>(Transcriber(recognizer), scratch / "transcripts");
        hearing = {store, std::make_shared<const Transcriber>(recognizer)};
    }
    // The order matters. The gate opens first, since a task still held on it could never end and
    // the drain would wait for it. The sheets go next, while the application model they were built
    // on still exists, and the base class is torn down last.
    void TearDown() override {
        recognizer->release();
        sheets_.clear();
        testing::drainBackgroundWork();
        UiTest::TearDown();
    }

    Asset importSpeech(const std::string& fixture = "goforward.wav") {
        return app->getLibrary().importFiles({SpeechFixtures::get(fixture)}, AssetOrigin::imported()).at(0);
    }
    // `start` and `duration` are timeline seconds and `trimIn` is the second of the file the clip
    // begins with, so file time t plays at start + (t - trimIn). The content follows the asset's
    // kind, which lets one helper serve both the sound and the video fixtures.
    static Clip speechClip(const Asset& asset, double start, double duration, double trimIn = 0,
                           const std::string& name = "Talk") {
        Clip clip;
        clip.start = start;
        clip.duration = duration;
        clip.trimIn = trimIn;
        clip.layer.name = name;
        clip.layer.content = asset.kind == AssetKind::video ? LayerContent::video({asset.id})
                                                            : LayerContent::audio({asset.id});
        return clip;
    }
    // Word times count from the clip's own start, not from the timeline's: a word at 0 in a clip
    // starting at 1 is heard at second 1.
    static Clip captionClip(double start, double duration, std::vector<CaptionWord> words) {
        Clip clip;
        clip.start = start;
        clip.duration = duration;
        clip.layer.name = "Caption";
        CaptionContent caption;
        caption.words = std::move(words);
        clip.layer.content = LayerContent::caption(caption);
        return clip;
    }
    // A montage named `name` with the clips on an audio track and the captions on a caption
    // track.
    ProjectEditor& openTimeline(std::vector<Clip> clips, std::vector<Clip> captions = {},
                                const std::string& name = "Trip") {
        ProjectEditor& editor = openProject(name, Workspace::montage);
        // The tracks are put in as the starting state, outside the undo history. Both vectors were
        // passed by value, so their clips can be moved out here.
        editor.applyWithoutUndo([&](Project& p) {
            Track sound;
            sound.kind = TrackKind::audio;
            for (Clip& c : clips) sound.clips.push_back(std::move(c));
            // The audio track is added even when there are no clips, while the caption track
            // exists only with captions. The "captions only" case relies on an empty audio track
            // offering no timeline scope.
            p.timeline.tracks.push_back(sound);
            if (!captions.empty()) {
                Track text;
                text.kind = TrackKind::caption;
                for (Clip& c : captions) text.clips.push_back(std::move(c));
                p.timeline.tracks.push_back(text);
            }
        });
        settle();
        return editor;
    }

    // The sheet has no parent widget and is owned by `sheets_` until TearDown, so the returned
    // reference stays good after the sheet is closed or a second one is opened.
    TranscriptSheet& openSheet(TranscriptRequest::Source source) {
        auto sheet = std::make_unique<TranscriptSheet>(*app, TranscriptRequest{Uuid::random(), source},
                                                       nullptr, hearing);
        TranscriptSheet& made = *sheet;
        sheets_.push_back(std::move(sheet));
        show(made, made.size());
        made.activateWindow();
        // Qt gives keyboard focus only to widgets in the active window, so the tests that press
        // keys or check focus need this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&made, 3000));
        return made;
    }
    // Waits until the sheet's work has settled (no status).
    static bool settled(TranscriptSheet& sheet) {
        // A failed load counts as settled too, because only the status is looked at. Callers check
        // the error or the transcript themselves. The result is false when 60 seconds pass first.
        return testing::runEventsUntil(
            [&] { return sheet.model().ready() && !sheet.model().status(); },
            std::chrono::seconds(60));
    }
    // No toast gives nullopt rather than an empty string, so EXPECT_FALSE(toastText()) means that
    // nothing was shown at all.
    std::optional<std::string> toastText() const {
        return app->getToast() ? std::optional(app->getToast()->message) : std::nullopt;
    }

    std::shared_ptr<ScriptedRecognizer> recognizer = std::make_shared<ScriptedRecognizer>();
    std::shared_ptr<TranscriptStore> store;
    TranscriptHearing hearing;

private:
    std::vector<std::unique_ptr<TranscriptSheet>> sheets_;
};

// --- Scopes, pickers, hint ---------------------------------------------------------------------

TEST_F(TranscriptSheetTest, ScopesPickersAndHintFollowTheRequest) {
    const Asset talk = importSpeech();
    // One request with the sheet it should produce. `setUp` is a function because each case needs
    // its own editor state, built just before its sheet opens. An `error` of nullopt means the
    // sheet must show none.
    struct Case {
        std::string name;
        std::function<TranscriptRequest::Source()> setUp;
        std::vector<Scope> scopes;
        Scope opensOn;
        std::string title;
        bool seekable;
        bool languagePicker;
        std::optional<std::string> error;
    };
    // Filled in by the second case when its `setUp` runs. The lambdas capture it by reference, so
    // it has to outlive the table.
    Uuid clipID;
    // The order is part of the test: the first case runs before a montage is opened, and the last
    // one closes the editor that the cases before it left open.
    const std::vector<Case> cases = {
        {"library file", [&] { return TranscriptRequest::Source::asset(talk.id); },
         {Scope::file}, Scope::file, talk.name, false, true, std::nullopt},
        {"timeline clip with captions", [&] {
             // The clip plays the first 2.5 of the file's seconds, so five of the twelve scripted
             // words fall inside it. The caption's two words aren't counted in this scope.
             Clip clip = speechClip(talk, 1, 2.5);
             clipID = clip.id;
             openTimeline({clip}, {captionClip(3, 1, {{"Hi", 0, 0.5}, {"there", 0.5, 1}})}, "Talk 1/2");
             return TranscriptRequest::Source::timeline(clipID);
         },
         {Scope::timeline, Scope::captions, Scope::file}, Scope::timeline, "Talk 1/2", true, true,
         std::nullopt},
        {"captions only", [&] {
             openTimeline({}, {captionClip(0, 2, {{"Only", 0, 0.4}, {"captions", 0.4, 1}})}, "Cap");
             return TranscriptRequest::Source::timeline();
         },
         {Scope::captions}, Scope::captions, "Cap", true, false, std::nullopt},
        {"no editor", [&] {
             // A timeline request with no editor has neither a timeline nor a file to read. It
             // falls back to the file scope and shows the error for a missing file instead of
             // staying empty.
             app->closeEditor();
             settle();
             return TranscriptRequest::Source::timeline();
         },
         {Scope::file}, Scope::file, "Transcript", false, true,
         std::string(TranscriptSheetModel::fileGoneText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The request is made first and the sheet after it, since `setUp` changes the application
        // state that the sheet reads.
        TranscriptSheet& sheet = openSheet(c.setUp());
        ASSERT_TRUE(settled(sheet));
        const TranscriptSheetModel& m = sheet.model();
        EXPECT_EQ(m.scopes(), c.scopes);
        EXPECT_EQ(m.scope(), c.opensOn);
        // With a single scope there is nothing to choose, so the picker is hidden.
        EXPECT_EQ(sheet.scopePicker()->isVisible(), c.scopes.size() >= 2);
        EXPECT_EQ(sheet.languagePicker()->isVisible(), c.languagePicker);
        EXPECT_EQ(sheet.titleLabel()->text().toStdString(), c.title);
        EXPECT_EQ(m.canSeek(), c.seekable);
        EXPECT_EQ(m.error(), c.error);
        // The hint needs both a timeline to seek on and a time to click. The last case fails on
        // both counts, having no editor and no text.
        EXPECT_EQ(sheet.hintLabel()->isVisible(), c.seekable && !m.paragraphs().empty());
        EXPECT_EQ(sheet.hintLabel()->text(), "Click a time to go there on the timeline.");
        // The text reads as text to select, not to change; with a timeline, where fixes go.
        EXPECT_EQ(sheet.readOnlyLabel()->isVisible(), !m.paragraphs().empty());
        EXPECT_EQ(sheet.readOnlyLabel()->text(),
                  m.editor() ? TranscriptSheet::readOnlyHint : TranscriptSheet::readOnlyFileHint);
        // Captions are text already there, not something heard, so the figures name no language
        // and there is no offer to make captions from them.
        if (c.opensOn == Scope::captions) {
            EXPECT_EQ(sheet.statisticsLabel()->text(), "0:02 · 2 words");
            EXPECT_FALSE(sheet.addCaptionsButton()->isVisible());
        }
        // Three scopes occur only in the timeline case with captions, so the switch to the whole
        // file is tried there.
        if (c.scopes.size() == 3) {
            // The segments in order; the file scope names the target clip's file.
            ASSERT_EQ(sheet.scopeSegments().size(), 3u);
            EXPECT_EQ(sheet.scopeSegments()[2]->text(), "Whole file");
            EXPECT_TRUE(sheet.addCaptionsButton()->isVisible());
            EXPECT_EQ(sheet.statisticsLabel()->text(), "0:04 · 5 words · English (US)");
            sheet.scopeSegments()[2]->click();
            ASSERT_TRUE(settled(sheet));
            EXPECT_EQ(m.scope(), Scope::file);
            EXPECT_EQ(sheet.titleLabel()->text().toStdString(), talk.name);
            // The whole file has all twelve words where the clip had five, which proves the text
            // was loaded anew for the new scope and not just retitled.
            EXPECT_EQ(m.transcript()->words.size(), 12u);
        }
    }
}

// The target is looked up in three steps: the clip named by the request, then the selected one,
// then the first speech clip. It is worked out afresh on each question, so an open sheet follows a
// later selection.
TEST_F(TranscriptSheetTest, TheTargetClipFallsBackToTheSelectedThenTheFirstSpeechClip) {
    const Asset talk = importSpeech();
    Clip first = speechClip(talk, 0, 1, 0, "First");
    Clip second = speechClip(talk, 2, 1, 0, "Second");
    ProjectEditor& editor = openTimeline({first, second});
    // The random id matches no clip and nothing is selected yet, which leaves the first clip.
    TranscriptSheet& gone = openSheet(TranscriptRequest::Source::timeline(Uuid::random()));
    EXPECT_EQ(gone.model().targetClip()->id, first.id);
    editor.setSelectedClips({second.id});
    EXPECT_EQ(gone.model().targetClip()->id, second.id);
    // `second` is still selected here, so getting `first` back shows that a named clip wins over
    // the selection.
    TranscriptSheet& named = openSheet(TranscriptRequest::Source::timeline(first.id));
    EXPECT_EQ(named.model().targetClip()->id, first.id);
}

// --- Seek --------------------------------------------------------------------------------------

TEST_F(TranscriptSheetTest, AClickedTimeMovesThePlayheadThroughTheClip) {
    const Asset movie = importSpeech("at14.mp4");
    // The clip plays file seconds 10 to 20 at timeline seconds 5 to 15. File time 12 therefore
    // lands at 5 + (12 - 10) = 7.
    Clip clip = speechClip(movie, 5, 10, 10);
    ProjectEditor& editor = openTimeline({clip, speechClip(movie, 15, 5, 0, "Tail")});
    // The tail clip runs from 15 to 20, so the timeline's end lies beyond the target clip and a
    // time clamped to it can't be mistaken for the clip's own end.
    const double end = editor.getProject().timeline.computeDuration();
    struct Case {
        Scope scope;
        double clicked;
        std::optional<double> playhead;  // none: the toast, the sheet stays
    };
    // File times go through the clip. 9.97 lies 0.03 seconds before its first frame and is still
    // accepted, 9.9 is too early, 20 is the last accepted time and 20.01 is refused. Timeline and
    // caption times are used as they are, but kept within the timeline: 500 becomes its end and
    // -2.5 becomes 0.
    const Case cases[] = {
        {Scope::file, 12, 7},        {Scope::file, 9.97, 4.97},   {Scope::file, 9.9, std::nullopt},
        {Scope::file, 20.01, std::nullopt}, {Scope::file, 20, 15},
        {Scope::timeline, 8, 8},     {Scope::timeline, 500, end}, {Scope::captions, -2.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clicked));
        app->setToast(std::nullopt);
        // Second 1 is none of the expected results, and playback is on, so both a move and a stop
        // can be told from nothing having happened.
        editor.setPlayhead(1);
        editor.setIsPlaying(true);
        const TranscriptRequest request{Uuid::random(), TranscriptRequest::Source::timeline(clip.id)};
        // The application holds the same request the model is made with, so the check below can
        // see that closing the model clears it there too.
        app->setTranscriptRequest(request);
        // The model is never started, so no transcript is loaded: a seek depends on the scope, the
        // clip and the time alone.
        auto model = TranscriptSheetModel::make(*app, request, hearing);
        model->chooseScope(c.scope);
        model->seek(c.clicked);
        if (c.playhead) {
            EXPECT_NEAR(editor.getPlayhead(), *c.playhead, 1e-9);
            EXPECT_FALSE(editor.getIsPlaying());
            EXPECT_TRUE(model->isClosed());
            EXPECT_FALSE(app->getTranscriptRequest());
            EXPECT_FALSE(toastText());
        } else {
            // A refused time must leave the playhead exactly where it was and keep the sheet open,
            // so the user can click another one.
            EXPECT_EQ(editor.getPlayhead(), 1);
            EXPECT_FALSE(model->isClosed());
            EXPECT_EQ(toastText(), "That moment isn't in the part of the file this clip uses");
            EXPECT_EQ(app->getToast()->style, Toast::Style::info);
        }
    }
}

// --- Times, start-up and loads -----------------------------------------------------------------

TEST_F(TranscriptSheetTest, TimesIsKeptAcrossARelaunch) {
    const Asset talk = importSpeech();
    {
        // The switch is on when nothing has been stored yet, so one click turns it off and the
        // stored value differs from the default.
        TranscriptSheet& sheet = openSheet(TranscriptRequest::Source::asset(talk.id));
        EXPECT_TRUE(sheet.timesSwitch()->isChecked());
        sheet.timesSwitch()->click();
        EXPECT_FALSE(sheet.model().showsTimes());
    }
    start();
    TranscriptSheet& again = openSheet(TranscriptRequest::Source::asset(talk.id));
    EXPECT_FALSE(again.model().showsTimes());
    EXPECT_FALSE(again.timesSwitch()->isChecked());
    // The file is read through a new UserDefaults, which shows that the choice was written out and
    // not only remembered by the running application.
    EXPECT_EQ(UserDefaults(defaultsFile()).boolean("transcriptShowsTimes"), false);
}

TEST_F(TranscriptSheetTest, ACachedTranscriptInAnotherLocaleIsShownWithoutWritingTheSetting) {
    const Asset talk = importSpeech();
    // The only saved transcript is in en-GB while the setting is en-US, so an exact match on the
    // setting would find nothing.
    store->saveTranscript("en-GB", wordsEvery(5, 0.4), talk.id, talk.duration);
    const std::string setting = settings->transcriptionLocale();
    TranscriptSheet& sheet = openSheet(TranscriptRequest::Source::asset(talk.id));
    ASSERT_TRUE(settled(sheet));
    EXPECT_EQ(sheet.model().language(), "en-GB");
    EXPECT_EQ(sheet.languagePicker()->currentData().toString(), "en-GB");
    EXPECT_EQ(sheet.model().transcript()->words.size(), 5u);
    EXPECT_EQ(settings->transcriptionLocale(), setting);
    // No call at all means the text came from the store, and that no speech was heard to find the
    // language either.
    EXPECT_TRUE(recognizer->calls().empty());
}

// A load is known by a key made of scope and language. Choosing what is already showing gives the
// same key and starts nothing, whether that load succeeded or failed.
TEST_F(TranscriptSheetTest, TheSameKeyLoadsNothingAndAFailureIsNotRetried) {
    const Asset talk = importSpeech();
    // Both languages can be picked, but en-GB fails whenever it is asked to hear something.
    recognizer->installed = {"en-US", "en-GB"};
    recognizer->failing = {"en-GB"};
    // Heard before in the settings' language: no language to find at start.
    store->saveTranscript("en-US", wordsEvery(6, 0.4), talk.id, talk.duration);
    openTimeline({speechClip(talk, 0, 3)});
    TranscriptSheet& sheet = openSheet(TranscriptRequest::Source::timeline());
    ASSERT_TRUE(settled(sheet));
    TranscriptSheetModel& m = sheet.model();
    // The count is noted rather than assumed to be zero, so the checks that follow measure only
    // the calls made after this point.
    const std::size_t heard = recognizer->calls().size();
    EXPECT_EQ(m.showing(), "timeline en-US");
    m.chooseScope(Scope::timeline);
    m.chooseLanguage("en-US");
    EXPECT_EQ(recognizer->calls().size(), heard);
    EXPECT_TRUE(m.transcript());

    // A pick in the picker becomes the application's language; its failure shows and stays.
    sheet.languagePicker()->setCurrentIndex(sheet.languagePicker()->findData("en-GB"));
    emit sheet.languagePicker()->activated(sheet.languagePicker()->currentIndex());
    ASSERT_TRUE(settled(sheet));
    EXPECT_EQ(settings->transcriptionLocale(), "en-GB");
    EXPECT_EQ(m.error(), "The recogniser stopped.");
    EXPECT_EQ(sheet.errorLabel()->text(), "The recogniser stopped.");
    const std::size_t failed = recognizer->calls().size();
    // The failed language is chosen again with the scope unchanged, so the key is the same and the
    // recogniser must not be asked a second time.
    m.chooseLanguage("en-GB");
    settle();
    EXPECT_EQ(recognizer->calls().size(), failed);
    // Away and back retries it.
    m.chooseScope(Scope::file);
    ASSERT_TRUE(settled(sheet));
    m.chooseScope(Scope::timeline);
    ASSERT_TRUE(settled(sheet));
    EXPECT_GT(recognizer->calls().size(), failed);
}

TEST_F(TranscriptSheetTest, ASwitchCancelsTheRunningTranscriptionAndItsLateReportsChangeNothing) {
    const Asset talk = importSpeech();
    openTimeline({speechClip(talk, 0, 3)});
    // With the gate closed, the first transcription can't finish before the switches below, which
    // keeps the overlap from depending on timing.
    recognizer->hold();
    TranscriptSheet& sheet = openSheet(TranscriptRequest::Source::timeline());
    TranscriptSheetModel& m = sheet.model();
    ASSERT_TRUE(testing::runEventsUntil([&] { return m.ready(); }));
    // Being ready says only that the model has started. This makes sure a task has really reached
    // the recogniser and is waiting there, so that the next switch has something to cancel.
    recognizer->waitForCalls(1);
    EXPECT_EQ(m.scope(), Scope::timeline);
    EXPECT_TRUE(m.status());

    // Each switch cancels the task before it; the last load's outcome is the one shown.
    m.chooseScope(Scope::file);
    EXPECT_EQ(m.status(), "Transcribing on this computer…");
    m.chooseScope(Scope::timeline);
    m.chooseScope(Scope::file);
    recognizer->release();
    ASSERT_TRUE(settled(sheet));
    // The cancelled tasks end only now that the gate is open. Draining them before the checks
    // gives a late report its chance to do harm.
    testing::drainBackgroundWork();
    settle();
    EXPECT_EQ(m.scope(), Scope::file);
    // Twelve words belong to the file scope. The three-second clip would give six, so a late
    // timeline result written over this one would be noticed.
    EXPECT_EQ(m.transcript()->words.size(), 12u);
    EXPECT_FALSE(m.error());
    EXPECT_FALSE(toastText());
}

// Here the sheet is owned by the test and not by the fixture, so it can be destroyed while its
// transcription is still held.
TEST_F(TranscriptSheetTest, ClosingMidRunLeavesNoErrorAndNoToast) {
    const Asset talk = importSpeech();
    recognizer->hold();
    std::weak_ptr<TranscriptSheetModel> left;
    {
        auto sheet = std::make_unique<TranscriptSheet>(
            *app, TranscriptRequest{Uuid::random(), TranscriptRequest::Source::asset(talk.id)},
            nullptr, hearing);
        show(*sheet, sheet->size());
        ASSERT_TRUE(testing::runEventsUntil([&] { return sheet->model().ready(); }));
        recognizer->waitForCalls(1);
        EXPECT_TRUE(sheet->model().status());
        // A weak pointer watches the model without keeping it alive. After the block, only the
        // running task could still own it.
        left = sheet->model().weak_from_this();
        sheet->closeButton()->click();
        EXPECT_TRUE(sheet->model().isClosed());
    }
    // The task ends after its sheet has gone. Its result must be dropped without a toast, and with
    // it the last owner of the model.
    recognizer->release();
    testing::drainBackgroundWork();
    settle();
    EXPECT_FALSE(toastText());
    // The task let the state go once it ended.
    EXPECT_TRUE(left.expired());
}

// The one test without the scripted recogniser: a default Transcriber takes its place.
TEST_F(TranscriptSheetTest, ARealTranscriptionOnThisComputerFillsTheSheet) {
    const Asset talk = importSpeech();
    // Replaced before the sheet is opened, because the sheet is given `hearing` when it is built.
    // The separate folder keeps scripted transcripts out of this store.
    hearing = {std::make_shared<TranscriptStore>(Transcriber(), scratch / "heard"),
               std::make_shared<const Transcriber>()};
    settings->setTranscriptionLocale("en-US");
    TranscriptSheet& sheet = openSheet(TranscriptRequest::Source::asset(talk.id));
    ASSERT_TRUE(settled(sheet));
    ASSERT_TRUE(sheet.model().transcript()) << sheet.model().error().value_or("");
    std::vector<std::string> heard;
    for (const TranscriptWord& w : sheet.model().transcript()->words) heard.push_back(w.text);
    // Three of the four words in the right order are enough, since a real recogniser may write one
    // of them differently, such as a number or a unit.
    EXPECT_GE(testing::wordsInOrder({"Go", "forward", "10", "meters."}, heard), 3u);
    ASSERT_TRUE(sheet.textView());
    EXPECT_TRUE(sheet.textView()->browser()->toPlainText().startsWith("00:00\t"));
}

// --- Footer actions ----------------------------------------------------------------------------

std::vector<std::pair<std::int64_t, std::string>> demuxSubtitles(const std::filesystem::path& file) {
    std::vector<std::pair<std::int64_t, std::string>> cues;
    // Reads the cues with FFmpeg's own demuxer, so a saved file is judged by another program's
    // parser. A file that can't be opened gives an empty list, which the callers' checks on size
    // then catch.
    av::InputContext input = av::openInput(file);
    if (!input) return cues;
    const AVStream* stream = input->streams[0];
    av::Packet packet = av::makePacket();
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        // Packet data is a pointer with a size and needn't end in a null character, so the length
        // has to be passed.
        std::string text(reinterpret_cast<const char*>(packet->data),
                         static_cast<std::size_t>(packet->size));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
        // A cue wrapped over two lines is compared as one line of words, whichever format it was
        // read from.
        std::replace(text.begin(), text.end(), '\n', ' ');
        // Packet times count in the stream's own time base, so they are converted to milliseconds
        // before two files are compared. In a base of 1/100, a pts of 50 becomes 500.
        cues.emplace_back(av_rescale_q(packet->pts, stream->time_base, AVRational{1, 1000}), text);
        // `av_read_frame` hands over a reference with each packet, and it has to be released
        // before the packet is used again.
        av_packet_unref(packet.get());
    }
    return cues;
}

TEST_F(TranscriptSheetTest, SavedFilesReadBackAndFailuresLeaveNothing) {
    const Asset talk = importSpeech();
    // Six seconds hold all twelve words, and the caption clip lets the same sheet save a second,
    // different text later on. The slash in the name is there for the suggested file name.
    openTimeline({speechClip(talk, 0, 6)}, {captionClip(1, 2, {{"Hello", 0, 0.5}, {"you", 0.5, 1}})},
                 "Talk 1/2");
    TranscriptSheet& sheet = openSheet(TranscriptRequest::Source::timeline());
    ASSERT_TRUE(settled(sheet));
    TranscriptSheetModel& m = sheet.model();
    // A slash would split the name into a folder and a file, so it is replaced while the rest of
    // the montage's name is kept.
    EXPECT_EQ(m.suggestedFileName(SaveFormat::srt), "Talk 1-2.srt");
    const auto folder = scratch / "saved";
    std::filesystem::create_directories(folder);

    // The four rows, in order, each through the save panel.
    std::vector<QString> rows;
    for (QAction* row : sheet.saveMenu()->actions()) rows.push_back(row->text());
    EXPECT_EQ(rows, (std::vector<QString>{"Text (.txt)", "Subtitles (.srt)", "Web subtitles (.vtt)",
                                          "Words with their times (.json)"}));
    const std::string names[] = {"talk.txt", "talk.srt", "talk.vtt", "talk.json"};
    for (int i = 0; i < 4; ++i) {
        // Each save panel takes one queued answer, so the path must be there before the row is
        // triggered.
        desktop.saveAnswers.push_back(folder / names[i]);
        sheet.saveMenu()->actions()[i]->trigger();
        // Saving ends after `trigger` has returned, and the toast marks that end. It names the
        // file, so the toast of the row before can't end this wait.
        ASSERT_TRUE(testing::runEventsUntil([&] { return toastText() == "Saved " + names[i]; },
                                            std::chrono::seconds(5)));
    }
    EXPECT_EQ(desktop.savePanels.at(1).suggestedName, "Talk 1-2.srt");
    EXPECT_EQ(desktop.savePanels.at(3).filters, std::vector<std::string>{"Words with their times (*.json)"});

    const auto srt = demuxSubtitles(folder / "talk.srt");
    const auto vtt = demuxSubtitles(folder / "talk.vtt");
    ASSERT_FALSE(srt.empty());
    // Both subtitle formats are written from the same cues and must agree in text and in time, to
    // the millisecond.
    EXPECT_EQ(srt, vtt);
    EXPECT_EQ(srt.front().first, 0);
    EXPECT_EQ(srt.front().second, "word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10 word11");

    QFile json(QString::fromStdString((folder / "talk.json").string()));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(json.readAll()).object();
    EXPECT_EQ(object["locale"].toString(), QString::fromStdString(m.language()));
    EXPECT_EQ(object["words"].toArray().size(), 12);
    EXPECT_EQ(object["words"].toArray()[1].toObject()["start"].toDouble(), 0.5);

    std::ifstream text(folder / "talk.txt", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    // The file ends in a newline that the readable text itself lacks. Copying the same text,
    // tested further down, adds none.
    EXPECT_EQ(written, TranscriptText::makeReadableText(m.paragraphs(), true) + "\n");
    EXPECT_EQ(written.substr(0, 8), "[00:00] ");

    // The captions scope saves the captions' own cues.
    m.chooseScope(Scope::captions);
    desktop.saveAnswers.push_back(folder / "captions.srt");
    m.save(SaveFormat::srt, &sheet);
    ASSERT_TRUE(testing::runEventsUntil([&] { return toastText() == "Saved captions.srt"; }));
    const auto captions = demuxSubtitles(folder / "captions.srt");
    ASSERT_EQ(captions.size(), 1u);
    // The clip starts at second 1 and its first word at 0 within it, so the cue begins at 1000 ms.
    // The two words are joined into one line.
    EXPECT_EQ(captions[0], (std::pair<std::int64_t, std::string>{1000, "Hello you"}));

    // A folder that can't be written: the error, and nothing left in it.
    const auto blocked = scratch.write("not-a-folder", "a file");
    desktop.saveAnswers.push_back(blocked / "talk.srt");
    m.save(SaveFormat::srt, &sheet);
    // The toast of the last successful save may still be showing, so the wait asks for the error's
    // opening words and not just for any toast.
    ASSERT_TRUE(testing::runEventsUntil(
        [&] { return toastText() && toastText()->rfind("Couldn't save: ", 0) == 0; }));
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    EXPECT_TRUE(std::filesystem::is_regular_file(blocked));
    // A target that is a folder: refused, the folder and its neighbours as they were.
    std::filesystem::create_directories(folder / "taken.srt");
    // The entries are counted so that a half-written or temporary file left beside the target
    // would show up as one too many.
    const auto before = std::distance(std::filesystem::directory_iterator(folder), {});
    desktop.saveAnswers.push_back(folder / "taken.srt");
    // The earlier failure begins with the same words. Without clearing it, the wait below would
    // end at once on the old toast.
    app->setToast(std::nullopt);
    m.save(SaveFormat::srt, &sheet);
    ASSERT_TRUE(testing::runEventsUntil([&] { return toastText().has_value(); }));
    EXPECT_EQ(toastText()->rfind("Couldn't save: ", 0), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.srt"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), before);
    // A cancelled panel writes nothing and says nothing.
    app->setToast(std::nullopt);
    // No answer is queued this time, and the panel then counts as cancelled.
    m.save(SaveFormat::text, &sheet);
    settle();
    EXPECT_FALSE(toastText());
}

// Covers the handover from the sheet to the editor: the language found for the recording has to
// reach the captioning, which goes on after the sheet has closed.
TEST_F(TranscriptSheetTest, AddCaptionsHearsInTheSheetsLanguageAfterClosingIt) {
    const Asset talk = importSpeech();
    // The recording is found to be French at start-up; the setting stays American English.
    recognizer->installed = {"en-US", "fr-FR"};
    // American English hears nothing and French hears twelve words, so the search for a language
    // at start-up has only one result to settle on.
    recognizer->heard["en-US"] = {};
    recognizer->heard["fr-FR"] = testing::spokenRuns(12, 0.5, 0.95);
    Clip clip = speechClip(talk, 0, talk.duration);
    ProjectEditor& editor = openTimeline({clip});
    const TranscriptRequest request{Uuid::random(), TranscriptRequest::Source::timeline(clip.id)};
    app->setTranscriptRequest(request);
    auto model = TranscriptSheetModel::make(*app, request, hearing);
    model->start();
    ASSERT_TRUE(testing::runEventsUntil([&] { return model->ready() && !model->status(); }));
    ASSERT_EQ(model->language(), "fr-FR");
    // Finding a language only affects this sheet. The application's setting changes when the user
    // acts on it, which `addCaptions` does below.
    EXPECT_EQ(settings->transcriptionLocale(), "en-US");
    ASSERT_TRUE(model->offersCaptions());
    std::vector<std::string> toasts;
    // A toast can be replaced by a later one, so each is recorded as it appears. That allows the
    // check below that there was exactly one.
    QObject::connect(&*app, &AppModel::toastChanged, [&] {
        if (app->getToast()) toasts.push_back(app->getToast()->message);
    });
    model->addCaptions();
    EXPECT_EQ(settings->transcriptionLocale(), "fr-FR");
    EXPECT_TRUE(model->isClosed());
    EXPECT_FALSE(app->getTranscriptRequest());
    EXPECT_EQ(editor.getMontagePanel(), MontagePanel::captions);
    // The editor is already busy when `addCaptions` returns, so the wait below can't end before
    // the work has begun.
    EXPECT_TRUE(editor.getCaptionsBusy());
    // The captioning runs on after the sheet, in French on this computer's recogniser.
    ASSERT_TRUE(testing::runEventsUntil([&] { return !editor.getCaptionsBusy(); },
                                        std::chrono::seconds(60)));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_NE(toasts[0].find(" captions · 0 credits"), std::string::npos) << toasts[0];
    // "0 captions · 0 credits" would pass the search above as well, so a run that made no captions
    // is ruled out separately.
    EXPECT_NE(toasts[0], "0 captions · 0 credits");
}

TEST_F(TranscriptSheetTest, CopyFollowsTimesAndCountsTheWordsWithGrouping) {
    const Asset talk = importSpeech();
    // 1,234 words are enough to need a thousands separator. At 0.3 seconds each they end near 370,
    // inside the 400 given as the duration. Being in the store, they are shown without any
    // recognition.
    store->saveTranscript("en-US", wordsEvery(1234, 0.3), talk.id, 400);
    settings->setTranscriptionLocale("en-US");
    TranscriptSheet& sheet = openSheet(TranscriptRequest::Source::asset(talk.id));
    ASSERT_TRUE(settled(sheet));
    sheet.copyButton()->click();
    EXPECT_EQ(toastText(), "Copied: 1,234 words");
    EXPECT_EQ(app->getToast()->style, Toast::Style::success);
    ASSERT_EQ(desktop.copiedTexts.size(), 1u);
    EXPECT_EQ(desktop.copiedTexts[0].substr(0, 8), "[00:00] ");
    // Copied text ends with its last word, so pasting it adds no empty line.
    EXPECT_NE(desktop.copiedTexts[0].back(), '\n');
    sheet.timesSwitch()->click();
    sheet.textView()->browser()->setFocus();
    // Ctrl+Shift+C copies the whole transcript even though nothing is selected, and follows the
    // switch: with times off the text starts at the first word, capitalised as the start of a
    // sentence.
    testing::keyClick(sheet.textView()->browser(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(desktop.copiedTexts.size(), 2u);
    EXPECT_EQ(desktop.copiedTexts[1].substr(0, 6), "Word0 ");
    EXPECT_EQ(desktop.copiedTexts[1], TranscriptText::makeReadableText(sheet.model().paragraphs(), false));
}

// --- Text view ---------------------------------------------------------------------------------

std::vector<TranscriptText::Paragraph> paragraphsEndingAt(double end) {
    // `end` decides how the stamps are written, because their format follows the whole text's
    // length. The second paragraph is long enough to wrap in a narrow view, which the check of the
    // hanging indent needs.
    return {{4, 10, "The first thought."}, {end - 2, end, "The last one, said at the very end."}};
}

// The x where the text after the tab starts, and where a wrapped line of the block starts.
std::pair<double, double> textColumns(QTextDocument& document, int blockIndex) {
    const QTextBlock block = document.findBlockByNumber(blockIndex);
    const QTextLayout* layout = block.layout();
    const QString text = block.text();
    // Without a tab, `indexOf` gives -1 and this becomes 0, the start of the paragraph.
    const int afterTab = static_cast<int>(text.indexOf('\t')) + 1;
    const QTextLine first = layout->lineForTextPosition(afterTab);
    const double textX = first.cursorToX(afterTab);
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    // Line positions are relative to the paragraph's layout, so the layout's own x is added to
    // compare both with the view's inset.
    return {textX + layout->position().x(), last.x() + layout->position().x()};
}

TEST_F(TranscriptSheetTest, TheTextViewShowsStampsAsLinksInAHangingColumn) {
    TranscriptTextView& view = make<TranscriptTextView>();
    // At 200 pixels the longer paragraph can't fit on one line.
    show(view, QSize(200, 400));
    std::vector<double> sought;
    auto seek = [&](double t) { sought.push_back(t); };

    struct Case {
        double end;
        QString stamp;
        double indent;
    };
    // 3725 seconds pass the hour and 3599 stay just below it. The same fourth second is then
    // written 0:00:04 or 00:04, so all stamps of a text share one width, and the column is wider
    // with hours.
    for (const Case& c : {Case{3725, "0:00:04", 74}, Case{3599, "00:04", 58}}) {
        view.update(paragraphsEndingAt(c.end), true, seek);
        QTextDocument& doc = *view.browser()->document();
        EXPECT_TRUE(doc.toPlainText().startsWith(c.stamp + "\tThe first thought."));
        // Wrapped lines and the text after the stamp share the time column's edge.
        const auto [afterTab, wrapped] = textColumns(doc, 1);
        EXPECT_NEAR(afterTab, TranscriptTextView::inset + c.indent, 1.0);
        EXPECT_NEAR(wrapped, TranscriptTextView::inset + c.indent, 1.0);
    }
    // The link carries seconds with at least one decimal, so a whole 3 is written as 3.0.
    EXPECT_EQ(TranscriptTextView::makeLink(12.5), "pltime:12.5");
    EXPECT_EQ(TranscriptTextView::makeLink(3), "pltime:3.0");

    // The anchors of the stamps, and a click on one.
    view.update({{12.5, 14, "A moment."}, {20, 21, "Later."}}, true, seek);
    QTextCursor cursor(view.browser()->document());
    // The format at a cursor is that of the character before it, so position 1 reads the first
    // character of the stamp.
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().anchorHref(), "pltime:12.5");
    const QRect stamp = view.browser()->cursorRect(cursor);
    // `cursorRect` answers in viewport coordinates, so the click goes to the viewport and not to
    // the browser around it.
    testing::click(view.browser()->viewport(), QPointF(stamp.center()));
    settle();
    EXPECT_EQ(sought, std::vector<double>{12.5});
    // Text that isn't a number, values that aren't finite, another scheme and a missing number are
    // all refused, so none of them reaches the seek action.
    for (const char* href : {"pltime:abc", "pltime:nan", "pltime:inf", "http://x/1", "pltime:"})
        EXPECT_FALSE(view.handleLink(href)) << href;
    // A negative time is a valid number and is passed on unchanged. Keeping it within the timeline
    // is left to the model's `seek`.
    EXPECT_TRUE(view.handleLink("pltime:-2.5"));
    EXPECT_EQ(sought.back(), -2.5);

    // Without a seek action the stamps are grey and no links.
    view.update({{12.5, 14, "A moment."}}, true, {});
    cursor = QTextCursor(view.browser()->document());
    cursor.setPosition(1);
    EXPECT_TRUE(cursor.charFormat().anchorHref().isEmpty());
    EXPECT_EQ(cursor.charFormat().foreground().color().name(), QColor::fromRgbF(0.42f, 0.46f, 0.6f).name());
    // Times off: no stamps, no tabs.
    view.update({{12.5, 14, "A moment."}}, false, {});
    EXPECT_EQ(view.browser()->toPlainText(), "A moment.");
}

TEST_F(TranscriptSheetTest, AnIdenticalUpdateKeepsTheSelectionAndCtrlCCopiesOnlyIt) {
    TranscriptTextView& view = make<TranscriptTextView>();
    show(view, QSize(400, 300));
    const std::vector<TranscriptText::Paragraph> text = {{1, 2, "Alpha beta."}, {3, 4, "Gamma."}};
    view.update(text, true, [](double) {});
    QTextCursor selection(view.browser()->document());
    // The stamp "00:01" takes five characters and the tab one, so "Alpha" covers positions 6 to
    // 11.
    selection.setPosition(6);
    selection.setPosition(11, QTextCursor::KeepAnchor);
    view.browser()->setTextCursor(selection);
    // 100 progress ticks re-render the sheet with the same paragraphs (and a new closure).
    for (int i = 0; i < 100; ++i) view.update(text, true, [](double) {});
    // The first update builds the document and the hundred after it must not, because setting the
    // text again would drop the selection. Two closures can't be compared, so a new one alone
    // mustn't count as a change.
    EXPECT_EQ(view.rebuilds(), 1);
    EXPECT_EQ(view.browser()->textCursor().selectedText(), "Alpha");
    view.browser()->setFocus();
    // Cleared first, so that "Alpha" can only have come from the key press.
    QApplication::clipboard()->clear();
    testing::keyClick(view.browser(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Alpha");
}

TEST_F(TranscriptSheetTest, CtrlFOpensTheFindBarWhichFindsAsItIsTyped) {
    const Asset talk = importSpeech();
    store->saveTranscript("en-US", wordsEvery(30, 0.4), talk.id, 20);
    settings->setTranscriptionLocale("en-US");
    TranscriptSheet& sheet = openSheet(TranscriptRequest::Source::asset(talk.id));
    ASSERT_TRUE(settled(sheet));
    ASSERT_TRUE(sheet.findButton()->isEnabled());
    TranscriptFindBar& bar = *sheet.textView()->findBar();
    EXPECT_FALSE(bar.isVisible());
    // The focus is put outside the text, so the shortcut has to work from anywhere in the sheet
    // and not only from the text view.
    sheet.timesSwitch()->setFocus();
    testing::keyClick(&sheet, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(bar.isVisible());
    EXPECT_TRUE(bar.field()->hasFocus());
    // No key confirms the search: the selection on the next line must follow from the typing
    // alone.
    QTest::keyClicks(bar.field(), "word2");
    EXPECT_EQ(sheet.textView()->browser()->textCursor().selectedText(), "word2");
    testing::keyClick(bar.field(), Qt::Key_Return);
    EXPECT_EQ(sheet.textView()->browser()->textCursor().selectedText(), "word2");
    EXPECT_GT(sheet.textView()->browser()->textCursor().position(), 20);
    // The letters go on after "word2", and no word contains the result, so the bar must report
    // that nothing was found.
    QTest::keyClicks(bar.field(), "zz");
    EXPECT_FALSE(bar.found());
    // Escape closes the bar, not the sheet.
    testing::keyClick(bar.field(), Qt::Key_Escape);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_FALSE(sheet.model().isClosed());
}

}  // namespace
}  // namespace pelmora
