// Speech across the timeline against a real editor: which clips carry speech, words laid onto
// the timeline, captions made from real speech (pocketsphinx-testdata recordings muxed into
// movies), the spoken language, and captions translated by Apertium.

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "agent/AgentTestSupport.h"
#include "editor/MontageFixture.h"
#include "editor/ProjectEditorCaptions.h"
#include "appmodel/SpeechCaptions.h"
#include "model/CaptionLooks.h"
#include "sound/TranscriptStore.h"
#include "platform/core/MainQueue.h"
#include "storage/AssetFiles.h"
#include "state/AppSettings.h"
#include "support/WhisperTestModel.h"
#include "support/SpeechFixtures.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;
namespace texts = SpeechCaptionTexts;

// One file stands for the whole package: tests that need recorded speech are skipped, not failed,
// where it is absent.
bool hasSpeechData() {
    return fs::exists(speechTestData / "goforward.raw");
}

// Base for the tests with real media. It fixes the spoken locale, gathers every toast text in
// order and turns imported files into clips, so a test can compare the messages and the busy line
// of a whole run.
class SpeechCaptionsTest : public EditorTest {
protected:
    // The base class has to set up first, as the settings and the signal used below belong to the
    // app it provides. Clearing a toast also raises the signal but adds nothing to the list.
    void SetUp() override {
        EditorTest::SetUp();
        app->getSettings().setTranscriptionLocale("en-US");
        QObject::connect(&*app, &AppModel::toastChanged, [this] {
            if (app->getToast()) toasts.push_back(app->getToast()->message);
        });
    }
    // A failed import is recorded as a test failure and gives an empty asset. The function returns
    // a value, so gtest's ASSERT macros, which return without one, cannot be used here.
    Asset import(const fs::path& file, AssetOrigin origin = AssetOrigin::imported()) {
        const std::vector<Asset> assets = app->getLibrary().importFiles({file}, origin);
        EXPECT_EQ(assets.size(), 1u) << file;
        return assets.empty() ? Asset{} : assets.front();
    }
    // The clip plays its source from the trim point for duration times speed. A start of 2, a
    // length of 5, a trim of 12 and a speed of 2 play 12 to 22 s of the file, and 14 s of the file
    // falls at 2 + (14 - 12) / 2 = 3 s. Any kind other than audio is laid as video.
    static Clip mediaClip(const Asset& asset, double start, double duration, double trimIn = 0,
                          double speed = 1) {
        Clip clip = makeClip(start, duration);
        clip.trimIn = trimIn;
        clip.speed = speed;
        clip.layer.content = asset.kind == AssetKind::audio
                                 ? LayerContent::audio(MediaContent{asset.id, {{0, 0}, {1, 1}}})
                                 : LayerContent::video(MediaContent{asset.id, {{0, 0}, {1, 1}}});
        return clip;
    }
    // The caption jobs take shared ownership of the editor, so a test needs the shared pointer and
    // not just the reference that opening gives.
    std::shared_ptr<ProjectEditor> openShared(Project project) {
        open(std::move(project));
        return app->shareEditor();
    }
    // Every value `captionsBusy` takes, in order.
    std::shared_ptr<std::vector<std::optional<std::string>>> watchBusy(ProjectEditor& editor) {
        // The list is shared between the test and the connected slot, so neither can outlive it.
        // An entry without a value marks the moment when the busy line was cleared. Calls made by
        // the test itself are recorded too, which is why tests clear the list before the run they
        // examine.
        auto seen = std::make_shared<std::vector<std::optional<std::string>>>();
        QObject::connect(&editor, &ProjectEditor::changed, [seen, &editor](EditorField field) {
            if (field == EditorField::captionsBusy) seen->push_back(editor.getCaptionsBusy());
        });
        return seen;
    }
    // Joins the words of all captions in order, with a space after each caption so that the last
    // word of one does not run into the first word of the next.
    static std::string captionText(const ProjectEditor& editor) {
        std::string text;
        for (const Clip& clip : editor.listCaptionClips())
            text += joinWords(*clip.layer.content.get<LayerContent::Caption>()) + " ";
        return text;
    }
    std::vector<std::string> toasts;
};

// Fourteen words at 0.3 s steps: the last begins at 3.9 s and ends at 4.15 s, inside the clip's
// 4.5 s. Two of these can stand at 0 and 5 s without overlapping. The preset is set so that a
// translation can be checked for keeping it.
Clip englishCaption(double start) {
    const std::vector<std::string> words{"the",  "weather", "is",   "very", "nice",
                                         "today", "and",    "the",  "children", "are",
                                         "playing", "in",   "the",  "garden"};
    std::vector<CaptionWord> timed;
    for (std::size_t i = 0; i < words.size(); ++i)
        timed.push_back({words[i], 0.3 * static_cast<double>(i),
                         0.3 * static_cast<double>(i) + 0.25, false});
    Clip clip = makeCaptionClip(start, 4.5, timed);
    clip.layer.content.getMutable<LayerContent::Caption>()->preset = CaptionPreset::pop;
    return clip;
}

// Seventeen words end at 4.8 + 0.25 = 5.05 s, within 5.5 s. The text is long enough for the
// language to be told from the words alone.
Clip spanishCaption(double start) {
    const std::vector<std::string> words{"el",   "tiempo", "es",   "muy",   "bueno", "hoy",
                                         "y",    "los",    "niños", "están", "jugando", "en",
                                         "el",   "jardín", "de",   "la",    "casa"};
    std::vector<CaptionWord> timed;
    for (std::size_t i = 0; i < words.size(); ++i)
        timed.push_back({words[i], 0.3 * static_cast<double>(i),
                         0.3 * static_cast<double>(i) + 0.25, false});
    return makeCaptionClip(start, 5.5, timed);
}

// --- Timeline transcript ----------------------------------------------------------------------

TEST_F(SpeechCaptionsTest, SpeechClipsByTrackVolumeKindAndOrigin) {
    if (!hasSpeechData()) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    const fs::path wav = SpeechFixtures::get("goforward.wav");
    const Asset imported = import(SpeechFixtures::get("recording.mp4"));
    ASSERT_TRUE(imported.hasAudio);
    struct Row {
        AssetOrigin origin;
        bool speech;
    };
    const std::vector<Row> rows{{AssetOrigin::imported(), true},
                                {AssetOrigin::voice("v", "t"), true},
                                {AssetOrigin::recording(), true},
                                {AssetOrigin::edited("trim"), true},
                                {AssetOrigin::generated("m", "song"), false},
                                {AssetOrigin::stock("s"), false},
                                {AssetOrigin::element("e"), false}};
    // The same file is imported under each origin, so the origin alone decides. Generated, stock
    // and element sounds are not taken for speech, whatever they contain; the message on failure
    // gives the index of the origin's variant.
    for (const Row& row : rows) {
        const Asset sound = import(wav, row.origin);
        EXPECT_EQ(isSpeechClip(mediaClip(sound, 0, 1)), row.speech) << row.origin.value.index();
    }
    // A clip at volume 0 cannot be heard, so it does not count even though its asset carries
    // speech.
    Clip quiet = mediaClip(imported, 0, 1);
    quiet.volume = 0;
    EXPECT_FALSE(isSpeechClip(quiet));
    EXPECT_FALSE(isSpeechClip(makeTitleClip(0, 1)));
    EXPECT_FALSE(isSpeechClip(makeVideoClip(0, 1)));  // no such asset in the library

    // A muted track is passed over, a hidden one is not; the rest sorted stably by start.
    Project project = makeMontageProject();
    const Clip late = mediaClip(imported, 4, 1);
    const Clip early = mediaClip(imported, 1, 1);
    const Clip hiddenClip = mediaClip(imported, 1, 1);
    const Clip mutedClip = mediaClip(imported, 0, 1);
    // The later clip is put first in the track, so the expected order can only come from sorting.
    // The early and the hidden clip both start at 1 s and keep the order of their tracks. The
    // muted clip starts at 0 and would lead the list if it were let in.
    project.timeline.tracks.mutableAt(0).clips = {late, early};
    Track hidden = makeTrack(TrackKind::video, {hiddenClip});
    hidden.isHidden = true;
    Track muted = makeTrack(TrackKind::video, {mutedClip});
    muted.isMuted = true;
    project.timeline.tracks.push_back(muted);
    project.timeline.tracks.push_back(hidden);
    const std::shared_ptr<ProjectEditor> editor = openShared(project);
    std::vector<Uuid> ids;
    for (const Clip& clip : collectSpeechClips(*editor)) ids.push_back(clip.id);
    EXPECT_EQ(ids, (std::vector<Uuid>{early.id, hiddenClip.id, late.id}));

    // Only the muted clip: nothing has speech.
    Project onlyMuted = makeMontageProject();
    onlyMuted.timeline.tracks.push_back(muted);
    // The failure travels inside the task result and is thrown only when the result is fetched, so
    // the fetch stands within the try block.
    TaskResult<Transcript> none =
        runTask(transcribeTimeline(openShared(onlyMuted), "en-US"));
    try {
        none.get();
        ADD_FAILURE() << "transcribed a muted track";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Nothing on the timeline has speech.");
    }
}

TEST_F(SpeechCaptionsTest, WordsLandOnTheTimelineWithinEachClipsWindow) {
    const Uuid file = Uuid::random();
    // The clip's window is 10 to 20 s of the source, with 50 ms of slack at the edges. "b" starts
    // 30 ms early and stays, "c" 100 ms early and goes; "d" ends 40 ms late and stays, "e" 60 ms
    // late and goes. "a" is listed before "b" though it is spoken later, so the output must be
    // sorted by time.
    const Transcript transcript{"en-US",
                                {{"a", 12.0, 12.4},
                                 {"b", 9.97, 10.2},
                                 {"c", 9.9, 10.2},
                                 {"d", 19.9, 20.04},
                                 {"e", 19.9, 20.06}},
                                30};
    Clip clip = mediaClip(Asset{}, 5, 10, 10, 1);
    clip.layer.content = LayerContent::audio(MediaContent{file, {{0, 0}, {1, 1}}});
    struct Row {
        double speed;
        double duration;
        std::optional<SpeedRamp> ramp;
        std::vector<TranscriptWord> expected;
    };
    SpeedRamp ramp;
    ramp.points = {{0, 2}, {1, 2}};
    // A word is placed at clip start + (source time - trim) / speed. For "a" at 12 s that is 5 + 2
    // / 1 = 7 at normal speed and 5 + 2 / 2 = 6 at double speed. The halved duration at speed 2
    // keeps the source window at 10 to 20 s. A speed of 0 gives no words, as there is nothing to
    // divide by.
    const std::vector<Row> rows{
        {1, 10, std::nullopt, {{"b", 4.97, 5.2}, {"a", 7.0, 7.4}, {"d", 14.9, 15.04}}},
        {2, 5, std::nullopt, {{"b", 4.985, 5.1}, {"a", 6.0, 6.2}, {"d", 9.95, 10.02}}},
        // The ramp's mean speed (2) sets the window, the speed field (1) the placing.
        {1, 5, ramp, {{"b", 4.97, 5.2}, {"a", 7.0, 7.4}, {"d", 14.9, 15.04}}},
        {0, 5, std::nullopt, {}},
    };
    for (const Row& row : rows) {
        clip.speed = row.speed;
        clip.duration = row.duration;
        clip.speedRamp = row.ramp;
        const std::vector<TranscriptWord> words = mapWordsToTimeline({clip}, {{file, transcript}});
        // The sizes must match before the loop below indexes the expected words, so this check
        // ends the test on a mismatch.
        ASSERT_EQ(words.size(), row.expected.size()) << row.speed;
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i].text, row.expected[i].text);
            EXPECT_NEAR(words[i].start, row.expected[i].start, 1e-9);
            EXPECT_NEAR(words[i].end, row.expected[i].end, 1e-9);
        }
    }

    // A recording split in two at 12.2 s: each part gives the words inside its own window
    // once, at its own place ("a" runs past the cut by more than 50 ms: in neither); a clip
    // without a transcript gives none.
    Clip first = clip;
    // The loop above left the clip with the speed of its last row, which is 0, so the speed has to
    // be set again or no part would give any words.
    first.speed = 1;
    first.speedRamp.reset();
    first.start = 0;
    first.trimIn = 0;
    first.duration = 12.2;
    Clip second = first;
    second.start = 12.2;
    second.trimIn = 12.2;
    second.duration = 10;
    Clip other = first;
    other.layer.content = LayerContent::audio(MediaContent{Uuid::random(), {{0, 0}, {1, 1}}});
    std::vector<std::string> order;
    // The clips are passed with the later part first, and still the words come out in timeline
    // order. "c" is now kept because the first part's window begins at 0, and "e" because the
    // second part's window reaches 22.2 s.
    for (const TranscriptWord& w :
         mapWordsToTimeline({second, other, first}, {{file, transcript}}))
        order.push_back(w.text);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "d", "e"}));
}

TEST_F(SpeechCaptionsTest, CaptionTranscriptIsWhatTheCaptionsSay) {
    Project project = makeMontageProject();
    // Without a caption on the timeline there is no transcript at all, which differs from a
    // transcript with no words.
    EXPECT_FALSE(makeTimelineTranscript(*openShared(project)));
    const Clip caption = makeCaptionClip(3, 2, {{"Hello", 0, 0.5, false}, {"there", 0.5, 1, true}});
    project.timeline.tracks.push_back(makeTrack(TrackKind::caption, {caption}));
    const auto made = makeTimelineTranscript(*openShared(project));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->first.locale, "en-US");
    // Word times inside a caption count from the caption's start, so 3 s is added to each.
    EXPECT_EQ(made->first.words,
              (std::vector<TranscriptWord>{{"Hello", 3, 3.5}, {"there", 3.5, 4}}));
    EXPECT_EQ(made->first.duration, 5);
    // The cue spans the whole caption, 3 to 5 s, although its last word ends at 4 s.
    EXPECT_EQ(made->second, (std::vector<TranscriptText::Cue>{{3, 5, "Hello there"}}));
}

TEST_F(SpeechCaptionsTest, TwoFilesReportTheirPositionsAndWordsComeInTimelineTime) {
    if (!hasSpeechData()) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    const Asset at14 = import(SpeechFixtures::get("at14.mp4"));
    const Asset recording = import(SpeechFixtures::get("recording.mp4"));
    Project project = makeMontageProject();
    // at14 from 12 s at speed 2 for 5 s (12..22 s of the file), then recording at 10 s.
    project.timeline.tracks.mutableAt(0).clips = {mediaClip(at14, 0, 5, 12, 2),
                                                  mediaClip(recording, 10, 7.5)};
    const std::shared_ptr<ProjectEditor> editor = openShared(project);
    std::vector<std::string> reports;
    const Transcript heard =
        runTask(transcribeTimeline(editor, "en-US", [&reports](const std::string& text) {
            runOnMain([&reports, text] { reports.push_back(text); });
        })).get();
    QCoreApplication::processEvents();
    ASSERT_FALSE(heard.words.empty());
    EXPECT_EQ(heard.locale, "en-US");
    // The duration runs to the end of the last clip, 10 + 7.5, and includes the gap between 5 and
    // 10 s.
    EXPECT_EQ(heard.duration, 17.5);
    // "he was not an ill disposed young man" starts at 14 s of the file: 1 s on the timeline.
    EXPECT_NEAR(heard.words.front().start, 1.0, 0.35);
    ASSERT_FALSE(reports.empty());
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix. The prefix gives the file's position among the two.
    EXPECT_EQ(reports.front().rfind("1/2 · ", 0), 0u) << reports.front();
    EXPECT_EQ(reports.back().rfind("2/2 · ", 0), 0u) << reports.back();
}

// --- Captions from speech -------------------------------------------------------------------

TEST_F(SpeechCaptionsTest, CaptionsFromSpeechOfTheClipsPart) {
    if (!hasSpeechData()) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    const Asset at14 = import(SpeechFixtures::get("at14.mp4"));
    const fs::path copy = scratch / "broken.mp4";
    // The import needs a readable movie, so the file is whole at first and is cut short in the
    // library further down.
    fs::copy_file(SpeechFixtures::get("recording.mp4"), copy);
    const Asset unreadable = import(copy);
    Project project = makeMontageProject();
    const Clip missing = mediaClip(unreadable, 0, 1);
    const Clip spoken = mediaClip(at14, 2, 5, 12, 2);
    project.timeline.tracks.mutableAt(0).clips = {missing, spoken};
    project.timeline.tracks.push_back(makeTrack(TrackKind::caption, {}));
    const std::shared_ptr<ProjectEditor> editor = openShared(project);

    // Nothing to caption: only the info toast, the busy line untouched.
    const auto busy = watchBusy(*editor);
    // An empty list of clips is turned away before any work starts, so the busy line sees no
    // change.
    runTask(makeCaptionsFromSpeech(editor, {}, CaptionPreset::karaoke, 5)).get();
    EXPECT_EQ(toasts, std::vector<std::string>{"No clip with speech"});
    EXPECT_TRUE(busy->empty());

    // Clips without a file: the count of the project's captions (none yet).
    runTask(makeCaptionsFromSpeech(editor, {makeTitleClip(0, 1), makeVideoClip(0, 1)},
                                   CaptionPreset::karaoke, 5))
        .get();
    EXPECT_EQ(toasts.back(), "0 captions · 0 credits");
    EXPECT_EQ(*busy, (std::vector<std::optional<std::string>>{"Preparing…", std::nullopt}));

    // While another job runs: refused, the busy line left as it was.
    busy->clear();
    // The busy line doubles as the lock for caption jobs. A refused call must not clear it, or it
    // would release the lock of the job that holds it.
    editor->setCaptionsBusy("Translating to Spanish…");
    runTask(makeCaptionsFromSpeech(editor, {spoken}, CaptionPreset::karaoke, 5)).get();
    EXPECT_EQ(toasts.back(), "Captions are already being made.");
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    EXPECT_EQ(editor->getCaptionsBusy(), "Translating to Spanish…");
    EXPECT_TRUE(editor->listCaptionClips().empty());
    // Has to be released here, otherwise the run below would be refused as well.
    editor->setCaptionsBusy(std::nullopt);

    // The broken file fails with its toast; the next clip is still captioned.
    fs::resize_file(*AssetFiles::shared().lookupURL(unreadable.id), 100);
    busy->clear();
    toasts.clear();
    // The broken clip comes first, so captions can appear only if the run goes on after a failure.
    // One error toast and the closing count make the expected two.
    runTask(makeCaptionsFromSpeech(editor, {missing, spoken, makeTitleClip(0, 1)},
                                   CaptionPreset::pop, 3))
        .get();
    ASSERT_GE(toasts.size(), 2u);
    EXPECT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts.front().find("captions"), std::string::npos) << toasts.front();
    const std::vector<Clip> captions = editor->listCaptionClips();
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(toasts.back(), std::to_string(captions.size()) + " captions · 0 credits");
    EXPECT_EQ(app->getToast()->style, Toast::Style::success);
    // 14 s of the file is 1 s into the clip at double speed: timeline 3 s.
    EXPECT_NEAR(captions.front().start, 3.0, 0.35);
    EXPECT_EQ(captions.front().layer.content.get<LayerContent::Caption>()->preset,
              CaptionPreset::pop);
    EXPECT_NE(captionText(*editor).find("young"), std::string::npos) << captionText(*editor);
    ASSERT_GE(busy->size(), 3u);
    EXPECT_EQ(busy->front(), "Preparing…");
    EXPECT_EQ(busy->back(), std::nullopt);
    bool second = false;
    // The position counts all three clips passed in, so the spoken one reports as the second of
    // three, even though the first failed and the third has no file.
    for (const auto& line : *busy) second = second || (line && line->rfind("2/3 · ", 0) == 0);
    EXPECT_TRUE(second);
    EXPECT_EQ(editor->getHistory().applied.back(), "Auto captions");

    // The older captions count too.
    toasts.clear();
    // This run adds no caption of its own, so the number in the toast must be that of the captions
    // placed before.
    runTask(makeCaptionsFromSpeech(editor, {makeTitleClip(0, 1)}, CaptionPreset::karaoke, 5))
        .get();
    EXPECT_EQ(toasts.back(), std::to_string(captions.size()) + " captions · 0 credits");
}

// The job must notice that its editor was closed when it comes back with words. The shared pointer
// held here keeps the editor object alive after the close, so its captions can still be read.
TEST_F(SpeechCaptionsTest, ClosingTheEditorMidRunPlacesNothing) {
    if (!hasSpeechData()) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    const Asset recording = import(SpeechFixtures::get("recording.mp4"));
    Project project = makeMontageProject();
    const Clip clip = mediaClip(recording, 0, 7.5, 0, 1.001);
    project.timeline.tracks.mutableAt(0).clips = {clip};
    std::shared_ptr<ProjectEditor> editor = openShared(project);
    bool done = false;
    // Starts the job without waiting for it; the callback sets the flag once the job has ended in
    // any way, by success or by failure.
    startTask(makeCaptionsFromSpeech(editor, {clip}, CaptionPreset::karaoke, 5),
              std::function<void(TaskResult<void>)>([&](TaskResult<void>) { done = true; }));
    // If the job had already ended, closing the editor would prove nothing, so the test stops here
    // in that case.
    ASSERT_FALSE(done);
    app->closeEditor();
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_TRUE(editor->listCaptionClips().empty());
    // A toast about something else is allowed, but none may announce captions.
    EXPECT_TRUE(toasts.empty() || toasts.back().find("captions") == std::string::npos);
}

// --- The spoken language --------------------------------------------------------------------

TEST_F(SpeechCaptionsTest, SpokenLanguageFromCaptionsElseHeardOnce) {
    if (!hasSpeechData()) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    const Asset recording = import(SpeechFixtures::get("recording.mp4"));
    Project project = makeMontageProject();
    project.timeline.tracks.mutableAt(0).clips = {mediaClip(recording, 0, 7.5)};
    std::shared_ptr<ProjectEditor> editor = openShared(project);
    const auto busy = watchBusy(*editor);
    // Looks at captions only and does not listen, so a timeline with speech but no captions gives
    // no answer.
    EXPECT_EQ(detectCaptionLanguage(*editor), std::nullopt);
    EXPECT_EQ(runTask(findSpokenLanguage(editor)).get(), "en");
    EXPECT_EQ(*busy,
              (std::vector<std::optional<std::string>>{"Finding the spoken language…",
                                                       std::nullopt}));
    busy->clear();
    // Returns the full locale where the call before gives the bare language. An untouched busy
    // line shows that the speech was not heard a second time.
    EXPECT_EQ(runTask(findSpeechLocale(editor)).get(), "en-US");
    EXPECT_TRUE(busy->empty());  // remembered: not heard again

    // Spanish captions over English speech.
    project.timeline.tracks.push_back(makeTrack(TrackKind::caption, {spanishCaption(0)}));
    // The recording is still on the timeline, so the answer "es" shows that captions take
    // precedence over what is spoken.
    editor = openShared(project);
    EXPECT_EQ(detectCaptionLanguage(*editor), "es");
    EXPECT_EQ(runTask(findSpokenLanguage(editor)).get(), "es");
}

// --- Translating captions -------------------------------------------------------------------

// Music and tones are never heard for words: their sound profile holds no speech, so the
// recogniser is never asked (it makes words of anything) and no caption is made.
TEST_F(SpeechCaptionsTest, MusicIsNeverTranscribed) {
    const fs::path tones = scratch / "tones.m4a";
    // Makes 6 s of a tone that rises by 220 Hz every half second, from 440 Hz up to 2860 Hz. The
    // time limit keeps a stuck ffmpeg from holding up the test, and with -nostdin it does not read
    // the test's input. The path stands in single quotes for the shell.
    const std::string command =
        "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i "
        "'aevalsrc=0.4*sin(2*PI*(440+220*floor(t*2))*t):s=48000:d=6' -c:a aac '" +
        tones.string() + "'";
    // Unlike missing speech data, a missing or failing ffmpeg fails this test instead of skipping
    // it.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Asset music = import(tones);
    Project project = makeMontageProject();
    project.timeline.tracks.mutableAt(0).clips = {makeTitleClip(0, 6)};
    const Clip song = mediaClip(music, 0, 6);
    project.timeline.tracks.push_back(makeTrack(TrackKind::audio, {song}));
    const std::shared_ptr<ProjectEditor> editor = openShared(project);
    // The clip has the default imported origin, so its origin does not rule it out as speech; the
    // sound itself has to.
    runTask(makeCaptionsFromSpeech(editor, {song}, CaptionPreset::karaoke, 5)).get();
    EXPECT_TRUE(editor->listCaptionClips().empty());
    EXPECT_EQ(toasts, std::vector<std::string>{"0 captions · 0 credits"});
    // An absent transcript tells "was not asked" apart from "was asked and heard nothing"; the
    // empty caption list alone could mean either.
    EXPECT_FALSE(TranscriptStore::shared().latestTranscript(music.id)) << "the tones were transcribed";
    EXPECT_TRUE(editor->getHistory().applied.empty());
}

class CaptionTranslationTest : public SpeechCaptionsTest {
protected:
    // Asks for the installed state of one direction, so a test can be skipped where the language
    // pair is not on the machine.
    static bool canTranslate(const std::string& from, const std::string& to) {
        return Translator::checkAvailability(from, to) == Translator::Availability::installed;
    }
    // Runs a translation that is expected to fail and returns its last toast. It also checks what
    // each failure must keep: nothing placed, the busy line cleared and a toast in the error
    // style. The toasts are cleared first, so an older message cannot pass for the new one.
    std::string failureOf(std::shared_ptr<ProjectEditor> editor, const std::string& target) {
        toasts.clear();
        const int placed = runTask(translateCaptions(editor, target, std::nullopt)).get();
        EXPECT_EQ(placed, 0);
        EXPECT_FALSE(editor->getCaptionsBusy());
        EXPECT_EQ(app->getToast()->style, Toast::Style::error);
        return toasts.empty() ? "" : toasts.back();
    }
};

TEST_F(CaptionTranslationTest, EnglishCaptionsBecomeSpanishSubtitlesInOneUndoableEdit) {
    if (!canTranslate("en", "es")) GTEST_SKIP() << "apertium-eng-spa is not installed";
    Project project = makeMontageProject();
    project.timeline.tracks.push_back(
        makeTrack(TrackKind::caption, {englishCaption(0), englishCaption(5)}));
    const std::shared_ptr<ProjectEditor> editor = openShared(project);
    const Project before = editor->getProject();
    const auto busy = watchBusy(*editor);

    // The source language comes from the captions' own words. A target equal to it is refused
    // before anything is changed, as the comparison with the earlier project shows.
    EXPECT_EQ(failureOf(editor, "en"), "The captions are already in English.");
    EXPECT_EQ(editor->getProject(), before);
    EXPECT_EQ(failureOf(editor, "ja"), Translator::unsupportedMessage("en", "ja"));

    editor->setCaptionsBusy("Preparing…");
    // The helper above does not fit here, because it expects a cleared busy line, while a refused
    // call has to leave the other job's line standing.
    EXPECT_EQ(runTask(translateCaptions(editor, "es", std::nullopt)).get(), 0);
    EXPECT_EQ(toasts.back(), "Captions are already being made.");
    EXPECT_EQ(editor->getCaptionsBusy(), "Preparing…");
    editor->setCaptionsBusy(std::nullopt);

    busy->clear();
    const int placed = runTask(translateCaptions(editor, "es", std::nullopt)).get();
    // The number of subtitles depends on how the translated text is split, so only a positive
    // count is required, and the toast is checked against that count.
    ASSERT_GT(placed, 0);
    EXPECT_EQ(toasts.back(), std::to_string(placed) +
                                 " subtitles in Spanish · Ctrl+Z brings the captions back");
    EXPECT_EQ(app->getToast()->style, Toast::Style::success);
    // Two nouns that any sensible translation of the sentence contains stand for the whole text,
    // so the exact wording is left open.
    const std::string text = captionText(*editor);
    EXPECT_NE(text.find("tiempo"), std::string::npos) << text;
    EXPECT_NE(text.find("jardín"), std::string::npos) << text;
    // No preset was passed, so the subtitles must take over the look of the captions they replace.
    for (const Clip& clip : editor->listCaptionClips())
        EXPECT_EQ(clip.layer.content.get<LayerContent::Caption>()->preset, CaptionPreset::pop);
    // The line goes from preparing to translating and ends cleared. Progress lines may come in
    // between, so the first two and the last are checked and the list may be longer.
    ASSERT_GE(busy->size(), 3u);
    EXPECT_EQ(busy->front(), "Preparing…");
    EXPECT_EQ((*busy)[1], "Translating to Spanish…");
    EXPECT_EQ(busy->back(), std::nullopt);
    // The English captions go and the Spanish ones come in a single entry, measured against the
    // project from before the run; this is what the toast's Ctrl+Z promise rests on.
    expectOneEntry(*editor, before, "Translate captions");

    // Spanish captions now: translating them again into Spanish is refused.
    EXPECT_EQ(failureOf(editor, "es"), "The captions are already in Spanish.");
}

// English to German goes to the neural model (the settings' default, fetched by the test
// fixture): German subtitles with their words timed for word-by-word looks, in one edit.
TEST_F(CaptionTranslationTest, EnglishCaptionsBecomeGermanSubtitlesByTheModel) {
    Project project = makeMontageProject();
    project.timeline.tracks.push_back(
        makeTrack(TrackKind::caption, {englishCaption(0), englishCaption(5)}));
    const std::shared_ptr<ProjectEditor> editor = openShared(project);
    const Project before = editor->getProject();
    const auto busy = watchBusy(*editor);
    // There is no skip for a missing language pair here as in the Spanish test, so this one fails
    // when the translation cannot run.
    const int placed = runTask(translateCaptions(editor, "de", std::nullopt)).get();
    ASSERT_GT(placed, 0) << (toasts.empty() ? "" : toasts.back());
    EXPECT_EQ(toasts.back(), std::to_string(placed) +
                                 " subtitles in German · Ctrl+Z brings the captions back");
    const std::string text = captionText(*editor);
    // Detection runs on all subtitles joined, as one short line may be too little to tell a
    // language from. An undecided result reads as "none" in the failure message.
    EXPECT_EQ(Translator::detectLanguage(text).value_or("none"), "de") << text;
    EXPECT_NE(text.find("Garten"), std::string::npos) << text;
    for (const Clip& clip : editor->listCaptionClips()) {
        const auto* caption = clip.layer.content.get<LayerContent::Caption>();
        ASSERT_TRUE(caption);
        // Word-by-word looks need single timed words, so a subtitle that carried only a line of
        // text would not do.
        EXPECT_FALSE(caption->words.empty());
    }
    ASSERT_GE(busy->size(), 3u);
    EXPECT_EQ((*busy)[1], "Translating to German…");
    EXPECT_EQ(busy->back(), std::nullopt);
    expectOneEntry(*editor, before, "Translate captions");
}

TEST_F(CaptionTranslationTest, WithoutCaptionsTheSpeechIsHeardFirst) {
    if (!hasSpeechData()) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    if (!canTranslate("en", "es")) GTEST_SKIP() << "apertium-eng-spa is not installed";
    const Asset recording = import(SpeechFixtures::get("recording.mp4"));
    const Asset quiet = import(SpeechFixtures::get("silence.mp4"));
    // The file holds real speech, but its generated origin marks it as music. It is therefore
    // turned away before anything is heard.
    const Asset music = import(SpeechFixtures::get("goforward.wav"),
                               AssetOrigin::generated("music", "a song"));

    Project onlyMusic = makeMontageProject();
    onlyMusic.timeline.tracks.push_back(makeTrack(TrackKind::audio, {mediaClip(music, 0, 2.8)}));
    EXPECT_EQ(failureOf(openShared(onlyMusic), "es"),
              "Nothing on the timeline has speech to translate.");

    Project silent = makeMontageProject();
    silent.timeline.tracks.mutableAt(0).clips = {mediaClip(quiet, 0, 3)};
    // The silent movie differs from the music above: as an imported clip it qualifies for
    // listening, and the run fails only once no words are found. The message therefore names the
    // language that was tried.
    EXPECT_EQ(failureOf(openShared(silent), "es"),
              "No speech was heard in English (US). Check the spoken language.");

    Project spoken = makeMontageProject();
    spoken.timeline.tracks.mutableAt(0).clips = {mediaClip(recording, 0, 7.5)};
    std::shared_ptr<ProjectEditor> editor = openShared(spoken);
    // With no captions to judge by, the language of the recording itself is compared with the
    // target.
    EXPECT_EQ(failureOf(editor, "en"), "The speech is already in English.");
    toasts.clear();
    // There are no captions whose look could be kept, so the preset is passed in. The closing
    // toast also differs from the one for translated captions, since no captions were replaced
    // that an undo could bring back.
    const int placed = runTask(translateCaptions(editor, "es", CaptionPreset::box)).get();
    ASSERT_GT(placed, 0) << (toasts.empty() ? "" : toasts.back());
    EXPECT_EQ(toasts.back(), std::to_string(placed) + " subtitles in Spanish · 0 credits");
    EXPECT_EQ(editor->getHistory().applied.back(), "Translate captions");
    EXPECT_FALSE(editor->getCaptionsBusy());
}

// The share is cut down to a whole percent, not rounded: 0.425 gives 42, and 0.999 gives 99 where
// rounding would show 100. A finished share of 1 gives no line at all, so "100 %" does not appear.
TEST_F(CaptionTranslationTest, ProgressShowsWholePercentBelowAll) {
    struct Row {
        double share;
        std::optional<std::string> line;
    };
    for (const Row& row : std::vector<Row>{{0, "Translating to French… 0 %"},
                                           {0.425, "Translating to French… 42 %"},
                                           {0.999, "Translating to French… 99 %"},
                                           {1, std::nullopt}})
        EXPECT_EQ(describeTranslationProgress("French", row.share), row.line) << row.share;
}

}  // namespace
}  // namespace pelmora::testing
