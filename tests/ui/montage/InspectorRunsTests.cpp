// The inspector's one-press runs on a real editor with media made by ffmpeg: the Audio tab's
// beat card on a 120 BPM click track and on silence, cutting on the beat; "Follow the subject"
// on a disc moving over a still background (1080 × 1920 H.264) and on a flat clip, with its
// note; "Auto reframe" on a readable and an unreadable clip; the busy look while a run goes on;
// and runs that end after another clip was inspected or the editor was closed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <QLabel>
#include <QMenu>
#include <QPointer>

#include "editor/ProjectEditor.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "ui/kit/Spinner.h"
#include "ui/montage/inspector/AudioEditor.h"
#include "ui/montage/inspector/BaseEditor.h"
#include "ui/montage/inspector/BeatSection.h"
#include "ui/montage/inspector/BusyButton.h"
#include "ui/montage/inspector/ClipInspector.h"
#include "ui/montage/inspector/InspectorRuns.h"
#include "ui/montage/inspector/KeyframeSection.h"
#include "ui/montage/inspector/SubjectButtons.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// Media made by the ffmpeg tool once per test program:
// - "clicks-120.wav": 6 s of short 880 Hz ticks fading out, every 0.5 s from 0.2 s (120 BPM);
// - "silence.wav": 2 s of silence;
// - "disc.mp4": 2 s at 15 fps of 1080 × 1920 H.264: a light disc 240 px wide crossing a still
//   dark picture from left to right, its top-left at (100 + 300 t, 840);
// - "flat.mp4": 2 s of flat grey, 320 × 180.
class RunMedia {
public:
    // Makes a file on first request and hands out the same path afterwards. The static object
    // keeps the folder and the paths for the whole program, so tests that share a clip pay for
    // ffmpeg once.
    static fs::path get(const std::string& name) {
        static RunMedia media;
        auto found = media.made_.find(name);
        // The path is kept even when making the file failed, so a broken ffmpeg call is reported
        // once for each name and not tried again by later tests.
        if (found == media.made_.end()) found = media.made_.emplace(name, media.make(name)).first;
        return found->second;
    }

private:
    // Turns a name into ffmpeg inputs and runs the tool. A new name needs its own branch here:
    // with none, the input stays empty, ffmpeg fails and the check at the end reports the command.
    fs::path make(const std::string& name) {
        const fs::path out = scratch_.path() / name;
        std::string input;
        if (name == "clicks-120.wav") {
            // mod restarts the fade at each tick, and exp(-60 × 0.05) leaves about 5 % after 50
            // ms, so the ticks are short and well apart. They fall at 0.2, 0.7 … 5.7, twelve in 6
            // s, which is the number of marks the beat test expects. The commas are escaped
            // because a bare one would end the filter.
            input = "-f lavfi -i \"aevalsrc=exprs='if(gte(t\\,0.2)\\,0.9*exp(-60*mod(t-0.2\\,0.5))*"
                    "sin(2*PI*880*t)\\,0)':s=44100\" -t 6";
        } else if (name == "silence.wav") {
            input = "-f lavfi -i anullsrc=r=11025:cl=mono -t 2";
        } else if (name == "disc.mp4") {
            // The second input is a plain square whose alpha is 255 within 118 px of its middle
            // and 0 outside, which leaves a disc. Its left edge goes from 100 towards 700 in the 2
            // s, so with its 240 px it stays inside the 1080 px picture throughout.
            input = "-f lavfi -i color=c=0x202830:s=1080x1920:r=15:d=2 "
                    "-f lavfi -i \"color=c=0xF0E0C0:s=240x240:r=15,format=yuva420p,"
                    "geq=lum='lum(X\\,Y)':cb='cb(X\\,Y)':cr='cr(X\\,Y)':"
                    "a='if(lt(hypot(X-120\\,Y-120)\\,118)\\,255\\,0)'\" "
                    "-filter_complex \"[0][1]overlay=x='100+300*t':y=840:shortest=1\" "
                    "-c:v libx264 -preset ultrafast -pix_fmt yuv420p";
        } else if (name == "flat.mp4") {
            // One even grey with no detail or motion, so that the search for a subject has nothing
            // to find and the failure note can be tested.
            input = "-f lavfi -i color=c=0x808080:s=320x180:r=15:d=2 -c:v libx264 -preset ultrafast "
                    "-pix_fmt yuv420p";
        }
        // The time limit turns a hanging ffmpeg into a failed check, and -nostdin keeps the tool
        // from reading the terminal the tests run in.
        const std::string command =
            "timeout 120 ffmpeg -nostdin -v error -y " + input + " '" + out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }

    testing::ScratchFolder scratch_;
    std::map<std::string, fs::path> made_;
};

// The frame covers the whole 1080 × 1920 canvas that openWith sets up. A picture of that size is
// drawn one to one, so pixels in disc.mp4 equal canvas units.
Clip mediaClip(LayerContent content, double start, double duration, const std::string& name) {
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    clip.layer.name = name;
    clip.layer.content = std::move(content);
    clip.layer.frame = {{0, 0}, {1080, 1920}};
    return clip;
}

Clip soundClip(const Asset& asset, double start, double duration, const std::string& name = "Song") {
    return mediaClip(LayerContent::audio(MediaContent{asset.id, {{0, 0}, {1, 1}}}), start, duration, name);
}

Clip videoClip(const Asset& asset, double start, double duration, const std::string& name = "Disc") {
    return mediaClip(LayerContent::video(MediaContent{asset.id, {{0, 0}, {1, 1}}}), start, duration, name);
}

// A shape lying above the disc's path: it spans 400 to 600 from the top while the disc spans 840
// to 1080. Tests that use it look at how its centre moves, not at where it ends up.
Clip stickerClip(double start, double duration) {
    Clip clip = mediaClip(LayerContent::shape({}), start, duration, "Sticker");
    clip.layer.frame = {{440, 400}, {200, 200}};
    return clip;
}

// The header's tempo of the 120 BPM click track.
void expectTempoOfTheClicks(const QLabel* label) {
    // Ticks 0.5 s apart give 60 / 0.5 = 120. Kept in one place because the song's card is read
    // again after other clips were inspected, and must still say the same.
    EXPECT_EQ(label->text().toStdString(), "120 BPM");
}

// Each timeline built here marks one track as main; the others keep the default.
Track runTrack(TrackKind kind, std::vector<Clip> clips, bool isMain = false) {
    Track track;
    track.kind = kind;
    track.clips = std::move(clips);
    track.isMain = isMain;
    return track;
}

class InspectorRunsTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ClipInspector::install();
        // No sound device: the player keeps time by the clock.
        setenv("PULSE_SERVER", "unix:/nonexistent-inspector-runs", 1);
    }
    void TearDown() override {
        // The player is torn down while the editor still exists, ahead of the base teardown. The
        // checks for null are needed because the last test closes its editor itself.
        if (app && app->getEditor()) app->getEditor()->getPlayer().teardown();
        UiTest::TearDown();
    }
    // Goes through the library's real import, because the runs have to read the file and a
    // hand-made asset would give them nothing to open. If the import fails, an empty asset comes
    // back after the failed check instead of front() being called on an empty list.
    Asset import(const std::string& name) {
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({RunMedia::get(name)}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u) << name;
        return assets.empty() ? Asset{} : assets.front();
    }
    // Replaces all the tracks of the new project, so a test's track indices are those of the list
    // it passes. The edit is made without undo, which leaves the undo name to the run under test.
    ProjectEditor& openWith(std::vector<Track> tracks) {
        ProjectEditor& editor = openProject("Reel", Workspace::montage);
        editor.applyWithoutUndo([&](Project& p) {
            p.format = {"story", "Story", {1080, 1920}, "rectangle.portrait", true};
            p.timeline.tracks = std::move(tracks);
        });
        settle();
        return editor;
    }
    ClipInspector& inspector(ProjectEditor& editor) {
        return show(make<ClipInspector>(editor), QSize(320, 1700));
    }
    void inspect(ProjectEditor& editor, const Uuid& clipID, const std::string& tab) {
        editor.setSelectedClips({clipID});
        editor.setClipInspectorTab(tab);
        settle();
    }
    // Null when the current tab is not the audio one, so callers assert on it. They fetch the card
    // again after each change of clip.
    static BeatSection* beatsOf(ClipInspector& shown) {
        auto* audio = qobject_cast<AudioEditor*>(shown.currentEditor());
        return audio ? audio->beatSection() : nullptr;
    }
    static BaseEditor* baseOf(ClipInspector& shown) {
        return qobject_cast<BaseEditor*>(shown.currentEditor());
    }
    // Posted events are delivered before each look at the condition, so a result queued by a
    // background run counts as soon as it is there. Returns false if the condition was not met,
    // hence the ASSERT around the calls.
    bool waitUntil(const std::function<bool()>& done) {
        return testing::runEventsUntil([&] {
            QCoreApplication::sendPostedEvents();
            return done();
        });
    }
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }
    // Returns a copy, which stays valid while later runs change the project. The clip must be on
    // the timeline, as the search result is dereferenced unchecked.
    Clip clipNow(const Uuid& id) const { return *app->getEditor()->getProject().timeline.findClip(id); }
};

TEST(InspectorRunNotes, ATrackingWarnsBelowSixtyPercentSeen) {
    const struct {
        double seen;
        // The limit is applied to the exact share seen and not to a rounded percentage: 0.5999
        // would round to 60 % and still warns, while 0.6 does not.
        bool warns;
    } rows[] = {{0, true}, {0.59, true}, {0.5999, true}, {0.6, false}, {0.61, false}, {1, false}};
    for (const auto& row : rows) {
        const std::optional<std::string> note = InspectorRuns::makeTrackingNote(row.seen);
        EXPECT_EQ(note.has_value(), row.warns) << row.seen;
        if (note) EXPECT_EQ(*note, "Lost the subject for part of it: check the keyframes.");
    }
    // Seen well enough, the note says what the search settled on.
    EXPECT_EQ(InspectorRuns::makeTrackingNote(0.8, SubjectKind::face), "Follows a face.");
    EXPECT_EQ(InspectorRuns::makeTrackingNote(1, SubjectKind::standsOut),
              "Follows what stands out.");
    // The warning takes the place of the subject's name: a face seen for 30 % of the time is
    // reported as lost, not as followed.
    EXPECT_EQ(InspectorRuns::makeTrackingNote(0.3, SubjectKind::face),
              "Lost the subject for part of it: check the keyframes.");
}

TEST(InspectorBeatTexts, TempoAndClearTitles) {
    // Tempos go to the nearest whole number and a half goes up: 120.5 reads 121, where printf's
    // rounding to even would give 120.
    EXPECT_EQ(BeatSection::formatTempo(127.6), "128 BPM");
    EXPECT_EQ(BeatSection::formatTempo(120.4), "120 BPM");
    EXPECT_EQ(BeatSection::formatTempo(120.5), "121 BPM");
    EXPECT_EQ(BeatSection::formatClearTitle(32), "Clear 32 beat marks");
    EXPECT_EQ(BeatSection::formatClearTitle(1), "Clear 1 beat marks");
}

TEST_F(InspectorRunsTest, TheBeatCardFindsTheTempoAndCutsOnTheBeat) {
    const Asset clicks = import("clicks-120.wav");
    const Asset silence = import("silence.wav");
    const Clip song = soundClip(clicks, 0, 6);
    const Clip quiet = soundClip(silence, 6, 2, "Quiet");
    std::vector<Clip> shots;
    // Three plain colours of 2 s each, so the cuts start out at 2, 4 and 6 s and need no video to
    // be decoded. None of these times is a tick, which falls at 0.2 plus a multiple of 0.5.
    for (int i = 0; i < 3; ++i) {
        Clip shot = mediaClip(LayerContent::color(Fill::color({0.2, 0.3 * i, 0.8, 1})), 2.0 * i, 2, "Shot");
        shots.push_back(shot);
    }
    ProjectEditor& editor = openWith({runTrack(TrackKind::video, shots, true),
                                      runTrack(TrackKind::audio, {song, quiet})});
    ClipInspector& shown = inspector(editor);
    inspect(editor, song.id, "audio");
    BeatSection* card = beatsOf(shown);
    ASSERT_TRUE(card);
    // No marks yet: "Detect beats", no menu, no clear button, no tempo.
    EXPECT_EQ(card->detectButton()->shownTitle(), "Detect beats");
    EXPECT_FALSE(card->cutButton()->isVisible());
    EXPECT_FALSE(card->clearButton()->isVisible());
    EXPECT_FALSE(card->tempoLabel()->isVisible());

    // Nothing is settled between the click and the checks below, so they show that the button
    // turns busy within the press and not at some later event.
    testing::click(card->detectButton(), card->detectButton()->rect().center());
    // Busy at once: disabled, its spinner turning; a second press does nothing.
    EXPECT_TRUE(card->detectButton()->isBusy());
    EXPECT_FALSE(card->detectButton()->isEnabled());
    EXPECT_TRUE(card->detectButton()->spinner()->isVisible());
    // This button keeps its symbol beside the spinner, whereas the tracking button gives the
    // symbol's place to it.
    EXPECT_TRUE(card->detectButton()->showsSymbol());
    // Runs are looked up by kind and clip together, so the wait ends with this clip's beat
    // detection and does not depend on other runs.
    ASSERT_TRUE(waitUntil([&] { return !InspectorRuns::of(editor).isBusy(InspectorRuns::Kind::beats, song.id); }));
    settle();
    expectTempoOfTheClicks(card->tempoLabel());
    EXPECT_TRUE(card->tempoLabel()->isVisible());
    EXPECT_EQ(card->detectButton()->shownTitle(), "Detect again");
    EXPECT_FALSE(card->detectButton()->spinner()->isVisible());
    const std::size_t marks = editor.getBeatTimes().size();
    // One mark for each tick of the file, the first near 0.2 s and the last near 5.7 s.
    EXPECT_EQ(marks, 12u);
    EXPECT_TRUE(card->cutButton()->isVisible());
    EXPECT_EQ(card->clearButton()->text().toStdString(), BeatSection::formatClearTitle(marks));
    testing::saveShot(grab(shown), "beat-card-120");

    // "Every 2 beats": every cut of the main track lands on a beat, two beats (a second) apart.
    const QList<QAction*> paces = card->cutMenu()->actions();
    ASSERT_EQ(paces.size(), 3);
    EXPECT_EQ(paces[0]->text(), "Every beat");
    EXPECT_EQ(paces[1]->text(), "Every 2 beats");
    EXPECT_EQ(paces[2]->text(), "Every 4 beats");
    // The action is triggered directly, without opening the menu, which would run an event loop of
    // its own.
    paces[1]->trigger();
    settle();
    EXPECT_EQ(editor.getUndoName(), "Cut to the beat");
    const Track& main = editor.getProject().timeline.tracks[0];
    const std::vector<double> beats = editor.getBeatTimes();
    ASSERT_EQ(main.clips.size(), 3u);
    for (std::size_t i = 0; i < main.clips.size(); ++i) {
        // The cut is the clip's end, so the end of the last shot is held to the beat as well.
        const double cut = main.clips[i].start + main.clips[i].duration;
        const bool onBeat = std::any_of(beats.begin(), beats.end(), [&](double b) { return std::abs(b - cut) < 0.02; });
        EXPECT_TRUE(onBeat) << "cut " << i << " at " << cut;
        // The first shot is left out: it runs from 0 to a beat, and as the beats begin near 0.2
        // its length is not a whole number of beats. The shots after it run from beat to beat, two
        // of them being 1 s.
        if (i > 0) EXPECT_NEAR(main.clips[i].duration, 1.0, 0.03) << i;
    }

    // Silence: the tempo goes, the marks stay.
    inspect(editor, quiet.id, "audio");
    card = beatsOf(shown);
    ASSERT_TRUE(card);
    // The tempo belongs to the clip and the marks to the timeline. A clip that was not yet
    // analysed thus shows no tempo and still offers "Detect again".
    EXPECT_FALSE(card->tempoLabel()->isVisible());
    EXPECT_EQ(card->detectButton()->shownTitle(), "Detect again");
    testing::click(card->detectButton(), card->detectButton()->rect().center());
    ASSERT_TRUE(waitUntil([&] { return !InspectorRuns::of(editor).isBusy(InspectorRuns::Kind::beats, quiet.id); }));
    settle();
    EXPECT_EQ(toastText(), "No beat found in this sound");
    EXPECT_FALSE(card->tempoLabel()->isVisible());
    // A detection that finds nothing leaves the earlier marks in place instead of clearing them.
    EXPECT_EQ(editor.getBeatTimes().size(), marks);
    EXPECT_TRUE(card->cutButton()->isVisible());

    // The song's card still shows its own tempo; clearing the marks hides the menu, not the tempo.
    inspect(editor, song.id, "audio");
    card = beatsOf(shown);
    ASSERT_TRUE(card);
    expectTempoOfTheClicks(card->tempoLabel());
    testing::click(card->clearButton(), card->clearButton()->rect().center());
    settle();
    EXPECT_EQ(editor.getUndoName(), "Clear beats");
    EXPECT_FALSE(card->cutButton()->isVisible());
    EXPECT_FALSE(card->clearButton()->isVisible());
    EXPECT_EQ(card->detectButton()->shownTitle(), "Detect beats");
    EXPECT_TRUE(card->tempoLabel()->isVisible());
}

TEST_F(InspectorRunsTest, ADetectionEndingAfterAnotherClipWasInspectedStaysWithItsClip) {
    const Asset clicks = import("clicks-120.wav");
    const Clip song = soundClip(clicks, 0, 6);
    // Uses the same file as the song on purpose. If the tempo were kept for each asset and not for
    // each clip, it would show up on this card too.
    const Clip other = soundClip(clicks, 6, 3, "Other");
    ProjectEditor& editor = openWith({runTrack(TrackKind::video, {}, true),
                                      runTrack(TrackKind::audio, {song, other})});
    ClipInspector& shown = inspector(editor);
    inspect(editor, song.id, "audio");
    BeatSection* card = beatsOf(shown);
    ASSERT_TRUE(card);
    testing::click(card->detectButton(), card->detectButton()->rect().center());
    // Another clip comes in while the song is read.
    inspect(editor, other.id, "audio");
    BeatSection* otherCard = beatsOf(shown);
    ASSERT_TRUE(otherCard);
    // The busy state is the song's, so the other clip's button is ready although a detection is
    // going on.
    EXPECT_FALSE(otherCard->detectButton()->isBusy());
    ASSERT_TRUE(waitUntil([&] { return !InspectorRuns::of(editor).isBusy(InspectorRuns::Kind::beats, song.id); }));
    settle();
    // The same card is still there: the end of the song's run did not make the inspector build its
    // tab again.
    EXPECT_EQ(beatsOf(shown), otherCard);
    EXPECT_FALSE(otherCard->tempoLabel()->isVisible());
    EXPECT_FALSE(otherCard->detectButton()->isBusy());
    // The marks are the timeline's: they count for every card.
    EXPECT_EQ(otherCard->detectButton()->shownTitle(), "Detect again");
    inspect(editor, song.id, "audio");
    ASSERT_TRUE(beatsOf(shown));
    expectTempoOfTheClicks(beatsOf(shown)->tempoLabel());
}

TEST_F(InspectorRunsTest, ATitleFollowsTheDiscAndItsNoteFollowsEachRun) {
    const Asset disc = import("disc.mp4");
    const Asset flat = import("flat.mp4");
    const Clip video = videoClip(disc, 0, 2);
    const Clip plain = videoClip(flat, 2, 2, "Flat");
    const Clip sticker = stickerClip(0, 2);
    // Starts at 2.5, over the flat clip that runs from 2 to 4, while the first sticker lies over
    // the disc. One timeline gives both a run that succeeds and one that fails.
    const Clip lateSticker = stickerClip(2.5, 1);
    ProjectEditor& editor = openWith({runTrack(TrackKind::video, {video, plain}, true),
                                      runTrack(TrackKind::overlay, {sticker, lateSticker})});
    ClipInspector& shown = inspector(editor);
    inspect(editor, sticker.id, "base");
    BaseEditor* base = baseOf(shown);
    ASSERT_TRUE(base && base->trackButton());
    EXPECT_TRUE(base->trackButton()->isVisible());
    // The button has already picked the video lying under the sticker, the one whose picture will
    // be searched.
    EXPECT_EQ(base->trackButton()->videoID(), video.id);
    // An overlay shape gets the tracking button and no reframe button; for a main-track video it
    // is the other way round, as the reframe test checks.
    EXPECT_FALSE(base->reframeButton());
    BusyButton* button = base->trackButton()->button();
    EXPECT_EQ(button->shownTitle(), "Follow the subject");
    EXPECT_EQ(button->badge(), QString("FREE"));
    EXPECT_EQ(button->toolTip(), TrackButton::help);
    EXPECT_FALSE(base->trackButton()->noteLabel()->isVisible());

    testing::click(button, button->rect().center());
    // Running: the spinner where the symbol was, the busy title, no second press.
    EXPECT_TRUE(button->isBusy());
    EXPECT_EQ(button->shownTitle(), "Tracking…");
    EXPECT_FALSE(button->showsSymbol());
    EXPECT_TRUE(button->spinner()->isVisible());
    EXPECT_FALSE(button->isEnabled());
    testing::saveShot(grab(shown), "track-button-busy");
    // A tab built again while it runs shows it running.
    editor.setClipInspectorTab("adjust");
    settle();
    editor.setClipInspectorTab("base");
    settle();
    // Leaving the tab and coming back may build new widgets, so the editor is fetched again and
    // the button taken earlier is not used from here on. The busy look can return because the run
    // is recorded with the clip's id and not in the button.
    base = baseOf(shown);
    ASSERT_TRUE(base && base->trackButton());
    EXPECT_TRUE(base->trackButton()->button()->isBusy());
    ASSERT_TRUE(waitUntil([&] { return !InspectorRuns::of(editor).isBusy(InspectorRuns::Kind::tracking, sticker.id); }));
    settle();
    EXPECT_FALSE(base->trackButton()->button()->isBusy());
    EXPECT_EQ(editor.getUndoName(), "Track motion");
    // Fully seen: the note says what was followed.
    EXPECT_TRUE(base->trackButton()->noteLabel()->isVisible());
    EXPECT_EQ(base->trackButton()->noteLabel()->text(), "Follows what stands out.");
    const Clip after = clipNow(sticker.id);
    ASSERT_TRUE(after.keyframes);
    // Enough keyframes over the 2 s for a real path; the slope below also needs a first and a last
    // one at different times.
    ASSERT_GE(after.keyframes->size(), 10u);
    // The disc moves right 300 px a second on a picture drawn 1080 wide: so does the sticker.
    const ClipKeyframe& first = after.keyframes->front();
    const ClipKeyframe& last = after.keyframes->back();
    // Measures speed rather than position, so it does not matter where the sticker sat or when the
    // first keyframe falls. The tolerance of 60 allows an error of a fifth.
    EXPECT_NEAR((last.center.x - first.center.x) / (last.time - first.time), 300, 60);
    EXPECT_NEAR(last.center.y, first.center.y, 30);
    // The keyframe card counts them at once.
    EXPECT_EQ(base->keyframeSection()->badge()->count(), after.keyframes->size());

    // A failure shows the tracker's own words.
    inspect(editor, lateSticker.id, "base");
    base = baseOf(shown);
    ASSERT_TRUE(base && base->trackButton());
    // The other sticker is paired with the flat clip, so the failure below comes from a picture
    // with no subject and not from a missing video.
    EXPECT_EQ(base->trackButton()->videoID(), plain.id);
    testing::click(base->trackButton()->button(), base->trackButton()->button()->rect().center());
    ASSERT_TRUE(waitUntil([&] { return !InspectorRuns::of(editor).isBusy(InspectorRuns::Kind::tracking, lateSticker.id); }));
    settle();
    EXPECT_TRUE(base->trackButton()->noteLabel()->isVisible());
    EXPECT_EQ(base->trackButton()->noteLabel()->text(), "No subject found to follow: give a box.");
    testing::saveShot(grab(shown), "track-button-failed");

    // The first sticker's card is untouched by the other's note.
    inspect(editor, sticker.id, "base");
    ASSERT_TRUE(baseOf(shown));
    EXPECT_EQ(baseOf(shown)->trackButton()->noteLabel()->text(), "Follows what stands out.");
}

TEST_F(InspectorRunsTest, NoTrackButtonWithoutAVideoUnderTheClip) {
    const Asset disc = import("disc.mp4");
    const Clip video = videoClip(disc, 1, 2);
    // What counts is where the sticker starts, with a little slack before the video's start at 1
    // s. The one at 0.98 gets no button although it lies over the video until 1.98, almost all of
    // its length.
    const struct {
        const char* what;
        double start;
        bool shown;
    } rows[] = {{"starts 0.005 s before", 0.995, true}, {"starts 0.02 s before", 0.98, false},
                {"within", 2, true}, {"after", 3.1, false}};
    for (const auto& row : rows) {
        const Clip sticker = stickerClip(row.start, 1);
        ProjectEditor& editor = openWith({runTrack(TrackKind::video, {video}, true),
                                          runTrack(TrackKind::overlay, {sticker})});
        ClipInspector& shown = inspector(editor);
        inspect(editor, sticker.id, "base");
        BaseEditor* base = baseOf(shown);
        // The button exists in all four cases and is merely hidden where there is no video, so a
        // null pointer here is a failure and not an answer.
        ASSERT_TRUE(base && base->trackButton()) << row.what;
        EXPECT_EQ(base->trackButton()->isVisible(), row.shown) << row.what;
    }
}

TEST_F(InspectorRunsTest, AutoReframeTellsItsOutcomeInItsToasts) {
    const Asset disc = import("disc.mp4");
    const Asset sound = import("silence.wav");
    const Clip readable = videoClip(disc, 0, 2);
    // A sound shown as a video: no frame to read.
    const Clip unreadable = videoClip(sound, 2, 2, "Mute");
    ProjectEditor& editor = openWith({runTrack(TrackKind::video, {readable, unreadable}, true)});
    ClipInspector& shown = inspector(editor);
    inspect(editor, readable.id, "base");
    BaseEditor* base = baseOf(shown);
    ASSERT_TRUE(base && base->reframeButton());
    EXPECT_FALSE(base->trackButton());
    BusyButton* button = base->reframeButton()->button();
    EXPECT_EQ(button->shownTitle(), "Auto reframe");
    EXPECT_EQ(button->symbol(), "viewfinder");
    EXPECT_EQ(button->toolTip(), ReframeButton::help);
    // As with the beat card, the busy title and spinner are checked before any events are handled.
    testing::click(button, button->rect().center());
    EXPECT_EQ(button->shownTitle(), "Following the subject…");
    EXPECT_TRUE(button->spinner()->isVisible());
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !InspectorRuns::of(editor).isBusy(InspectorRuns::Kind::reframing, readable.id); }));
    settle();
    EXPECT_EQ(editor.getUndoName(), "Auto reframe");
    const Clip after = clipNow(readable.id);
    ASSERT_TRUE(after.keyframes);
    // The number in the message must be the number of keyframes the clip really received, so it is
    // read from the project and not fixed in the test.
    EXPECT_EQ(toastText(), "Reframed · follows the subject with " +
                               std::to_string(after.keyframes->size()) + " keyframes");
    EXPECT_FALSE(button->isBusy());
    EXPECT_TRUE(button->isEnabled());

    inspect(editor, unreadable.id, "base");
    base = baseOf(shown);
    ASSERT_TRUE(base && base->reframeButton());
    testing::click(base->reframeButton()->button(), base->reframeButton()->button()->rect().center());
    ASSERT_TRUE(waitUntil([&] { return !InspectorRuns::of(editor).isBusy(InspectorRuns::Kind::reframing, unreadable.id); }));
    settle();
    EXPECT_EQ(toastText(), "Couldn't read this clip's frames");
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    // A run that could not read frames leaves the clip as it was, with no keyframes.
    EXPECT_FALSE(clipNow(unreadable.id).keyframes);
}

TEST_F(InspectorRunsTest, RunsEndingAfterTheEditorClosedTouchNothing) {
    const Asset disc = import("disc.mp4");
    const Asset clicks = import("clicks-120.wav");
    const Clip video = videoClip(disc, 0, 2);
    const Clip sticker = stickerClip(0, 2);
    const Clip song = soundClip(clicks, 0, 6);
    ProjectEditor& editor = openWith({runTrack(TrackKind::video, {video}, true),
                                      runTrack(TrackKind::overlay, {sticker}),
                                      runTrack(TrackKind::audio, {song})});
    ClipInspector& shown = inspector(editor);
    inspect(editor, sticker.id, "base");
    ASSERT_TRUE(baseOf(shown) && baseOf(shown)->trackButton());
    // Closing the editor may destroy the button, so it is held by a QPointer, which turns null by
    // itself.
    QPointer<QWidget> button = baseOf(shown)->trackButton()->button();
    testing::click(button, button->rect().center());
    // These two are started without their buttons, which belong to other clips than the one
    // inspected. Three runs of different kinds are then under way when the editor goes.
    InspectorRuns::of(editor).startReframing(video.id);
    InspectorRuns::of(editor).startBeatDetection(song.id);
    // Taken while the editor is there, because InspectorRuns::of needs it. The pointer turns null
    // when the object is destroyed, which is what the wait below looks for.
    const QPointer<InspectorRuns> runs = &InspectorRuns::of(editor);
    // The player is stopped before its editor is closed, in the same order as in TearDown.
    app->getEditor()->getPlayer().teardown();
    app->closeEditor();
    settle();
    // Every run ends with nobody to tell; the sanitizers watch the widgets that went.
    testing::drainBackgroundWork();
    ASSERT_TRUE(waitUntil([&] { return !runs; }));
    // Drained a second time, for work that was queued while the events above were handled.
    testing::drainBackgroundWork();
    settle();
    // With no editor left, TearDown has no player to stop and skips that step.
    EXPECT_FALSE(app->getEditor());
}

}  // namespace
}  // namespace pelmora
