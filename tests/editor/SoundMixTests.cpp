/*
 * Checks how an editor balances voices against music from measured sound profiles: the
 * voice-cleaning switch, the lowering of music under speech, the automatic mix, the list of assets
 * with sound and the review before export. Tests put profiles straight into the shared cache, or
 * leave them out and install a loader that produces them on a background thread. The fixture opens
 * a project whose track 1 holds the clips, a test calls the editor, and the result is read back
 * from the project, the undo history and the toast. Where analysis is pending, the result only
 * exists after the background work has been drained.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>

#include "editor/MontageFixture.h"
#include "sound/AudioMix.h"
#include "sound/SoundProfiles.h"
#include "state/MediaLibrary.h"
#include "study/VideoChecks.h"

namespace pelmora {
namespace {

using testing::drainBackgroundWork;
using testing::EditorTest;
using testing::makeClip;
using testing::makeTrack;

// The two stretches of speech last 3 s each, so they fill 6 of 30 s, which is the share of 0.2.
// The loudness of the whole sits 2 below that of the speech, so a gain worked out from the wrong
// one of the two would come out 2 dB off in the expected volumes.
SoundProfile makeVoice(double speechLoudness, double peak) {
    SoundProfile profile;
    profile.duration = 30;
    profile.speech = {{1, 4}, {6, 9}};
    profile.speechShare = 0.2;
    profile.loudness = speechLoudness - 2;
    profile.speechLoudness = speechLoudness;
    profile.peak = peak;
    return profile;
}

// Leaves the speech list and the speech loudness unset, so a clip with this profile counts as
// music and adds nothing to the voice spans.
SoundProfile makeMusic(double loudness, double peak) {
    SoundProfile profile;
    profile.duration = 30;
    profile.musicShare = 0.8;
    profile.loudness = loudness;
    profile.peak = peak;
    return profile;
}

// Installs a sound loader for one test and removes it afterwards.
class LoaderScope {
public:
    // The loader is set through a static function and so outlives any one editor. Declare the
    // scope after the variables its lambda captures by reference: locals are destroyed in reverse
    // order, so the loader is taken out before they go.
    explicit LoaderScope(ProjectEditor::SoundLoader loader) {
        ProjectEditor::setSoundLoader(std::move(loader));
    }
    ~LoaderScope() { ProjectEditor::setSoundLoader({}); }
};

class SoundMixTest : public EditorTest {
protected:
    // A library asset with sound, and, when given, its profile in the cache.
    Asset addSound(std::optional<SoundProfile> profile, AssetKind kind = AssetKind::audio,
                   bool hasAudio = true) {
        // The asset has to be in the library as well as on the timeline, because a clip refers to
        // it by id alone. Without a stored profile the asset counts as not yet listened to.
        Asset asset = testing::makeAsset(kind, "sound", 0, 0, 30);
        asset.hasAudio = hasAudio;
        std::vector<Asset> assets = app->getLibrary().assets();
        assets.push_back(asset);
        app->getLibrary().setAssets(assets);
        if (profile) SoundProfiles::shared().storeProfile(*profile, asset.id);
        return asset;
    }
    static Clip makeSoundClip(const Asset& asset, double start = 0, double duration = 10) {
        Clip clip = makeClip(start, duration);
        const MediaContent media{asset.id, {{0, 0}, {1, 1}}};
        clip.layer.content = asset.kind == AssetKind::video ? LayerContent::video(media)
                                                            : LayerContent::audio(media);
        return clip;
    }
    // The new track lands at index 1, behind the one track that the fixture's project already has.
    // The tests and the clip lookup below rely on that index.
    ProjectEditor& openWith(std::vector<Clip> clips) {
        Project project = makeProject();
        project.timeline.tracks.push_back(makeTrack(TrackKind::audio, std::move(clips)));
        return open(project);
    }
    // Returns a copy of the clip as it is now, so call it again after an edit rather than keeping
    // the result. A track added later does not disturb it, as it reads track 1 only.
    Clip clipAt(std::size_t index) const {
        return app->getEditor()->getProject().timeline.tracks[1].clips[index];
    }
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }
};

TEST_F(SoundMixTest, CleanVoiceSwitch) {
    Clip loud = makeSoundClip(addSound(makeVoice(-22, -8)));
    Clip quiet = makeSoundClip(addSound(makeVoice(-40, -3)));
    Clip unknown = makeSoundClip(addSound(std::nullopt));
    SoundProfile noLoudness = makeVoice(-20, -3);
    // Two forms of "not measured" in one profile: an absent value and a NaN. Comparisons with NaN
    // are false, so an ordinary range check would not sort it out, and it must not reach the
    // volume.
    noLoudness.loudness.reset();
    noLoudness.speechLoudness = std::nan("");
    Clip unmeasured = makeSoundClip(addSound(noLoudness));
    // Starting from 0.3 makes a later volume of 1 a real change and not a leftover from the setup.
    for (Clip* clip : {&loud, &quiet, &unknown, &unmeasured}) {
        clip->voice = VoiceClean{0.5};
        clip->volume = 0.3;
    }
    ProjectEditor& editor = openWith({loud, quiet, unknown, unmeasured});

    // Off: the speech comes to -16 LUFS within the peak ceiling.
    editor.setCleanVoice({loud.id, quiet.id, unknown.id, unmeasured.id}, std::nullopt);
    // Four clips switched in one call make one history entry, so one undo takes back the whole
    // switch.
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"As recorded"});
    // The three candidates are the way to -16 LUFS, the headroom below a peak of -1.5 dB and a cap
    // of 12 dB. Here that is -16 + 22 = 6, -1.5 + 8 = 6.5 and 12, and 6 dB is a factor of 1.9953.
    // For the quiet clip the peak of -3 leaves only 1.5 dB.
    EXPECT_NEAR(clipAt(0).volume, 1.9953, 1e-4);                     // min(6, 6.5, 12) dB
    EXPECT_NEAR(clipAt(1).volume, std::pow(10.0, 1.5 / 20), 1e-12);  // min(24, 1.5, 12) dB
    // With no profile, or with one that lacks a usable loudness, there is nothing to work a gain
    // out from, so the volume returns to 1.
    EXPECT_EQ(clipAt(2).volume, 1);
    EXPECT_EQ(clipAt(3).volume, 1);
    EXPECT_FALSE(clipAt(0).voice);

    // On: volume 1; another amount on a cleaned clip keeps the volume.
    editor.setCleanVoice({loud.id}, VoiceClean{0.8});
    EXPECT_EQ(editor.getUndoName(), "Clean voice");
    EXPECT_EQ(clipAt(0).volume, 1);
    // A volume set by hand after cleaning must survive a change of the amount; only the step from
    // uncleaned to cleaned resets it to 1.
    editor.editClips("Volume", {loud.id}, [](Clip& c) { c.volume = 0.7; });
    editor.setCleanVoice({loud.id}, VoiceClean{0.2});
    EXPECT_EQ(clipAt(0).volume, 0.7);
    EXPECT_EQ(clipAt(0).voice, VoiceClean{0.2});

    // An empty set does nothing.
    const std::size_t entries = editor.getHistory().applied.size();
    editor.setCleanVoice({}, VoiceClean{1});
    editor.setLowerUnderVoices({}, Duck{-12});
    EXPECT_EQ(editor.getHistory().applied.size(), entries);
}

TEST_F(SoundMixTest, LowerUnderVoicesSwitch) {
    const Clip music = makeSoundClip(addSound(makeMusic(-14, -1)));
    const Clip voice = makeSoundClip(addSound(makeVoice(-20, -6)), 2, 6);
    ProjectEditor& editor = openWith({music, voice});
    app->setToast(std::nullopt);

    // The random id matches no clip on the timeline. It is passed over and does not stop the music
    // from being switched.
    editor.setLowerUnderVoices({music.id, Uuid::random()}, Duck{-9});
    EXPECT_EQ(editor.getUndoName(), "Lower under voices");
    EXPECT_EQ(clipAt(0).duck, Duck{-9});
    // The toast was cleared before the switch, so an empty one here shows that no waiting message
    // came up.
    EXPECT_FALSE(app->getToast());  // every profile was known
    // The voice's speech, on the timeline, lowers the music.
    const std::vector<SoundProfile::Span> spans = editor.getVoiceSpans(clipAt(0));
    // Its source ends at 6 s: only the first stretch of speech plays.
    EXPECT_EQ(spans, (std::vector<SoundProfile::Span>{{3, 6}}));

    editor.setLowerUnderVoices({music.id}, std::nullopt);
    EXPECT_EQ(editor.getUndoName(), "Keep level");
    EXPECT_FALSE(clipAt(0).duck);
}

TEST_F(SoundMixTest, SwitchesWaitForListeningAndTheLatestWins) {
    const Clip music = makeSoundClip(addSound(makeMusic(-14, -1)));
    const Asset fresh = addSound(std::nullopt, AssetKind::video);
    const Clip talk = makeSoundClip(fresh, 0, 10);
    std::atomic<int> analysed = 0;
    // Held by the test while analyses must stay pending.
    std::mutex gate;
    // Runs on a background thread, which is what lets the test hold the gate on its own thread
    // without blocking itself. The profile is both stored in the shared cache and returned, and
    // the counter shows how many assets were really analysed.
    LoaderScope loader([&](const Uuid& id) -> std::optional<SoundProfile> {
        const std::lock_guard wait(gate);
        ++analysed;
        SoundProfiles::shared().storeProfile(makeVoice(-20, -6), id);
        return makeVoice(-20, -6);
    });
    ProjectEditor& editor = openWith({music, talk});
    EXPECT_EQ(editor.collectSoundAssetIDs().size(), 2u);

    // An asset of a clip that is not switched is analysed first.
    editor.setLowerUnderVoices({music.id}, Duck{-12});
    EXPECT_EQ(toastText(), "Listening to the sound…");
    EXPECT_TRUE(editor.getHistory().applied.empty());
    drainBackgroundWork();
    EXPECT_EQ(analysed, 1);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Lower under voices"});
    EXPECT_EQ(editor.getVoiceSpans(clipAt(0)).size(), 2u);

    // Switched off while the "on" still waits: the late "on" is dropped.
    const Asset other = addSound(std::nullopt);
    // This clip has no profile, so with the gate held the switches below that need the timeline's
    // sounds have something to wait for.
    editor.editProject("Add", [&](Project& p) {
        p.timeline.tracks.mutableAt(1).clips.push_back(makeSoundClip(other, 20, 5));
    });
    gate.lock();
    // The "on" covers two clips, and the next call takes back one of them. The waiting request is
    // therefore settled clip by clip: the music stays off while the talk clip still gets its -6.
    editor.setLowerUnderVoices({music.id, talk.id}, Duck{-6});
    editor.setLowerUnderVoices({music.id}, std::nullopt);
    editor.setCleanVoice({talk.id}, VoiceClean{1});
    editor.setCleanVoice({talk.id}, std::nullopt);
    // Turning the lowering off needs no profile and is applied at once, even with the gate closed.
    // The other requests are still waiting, so this entry is the last one.
    EXPECT_EQ(editor.getHistory().applied.back(), "Keep level");
    gate.unlock();
    drainBackgroundWork();
    std::vector<std::string> applied = editor.getHistory().applied;
    ASSERT_EQ(applied.size(), 5u);
    // The first three entries have a fixed order. The two that were released together may finish
    // either way round, so they are sorted before comparing. "Clean voice" is absent because its
    // later "off" replaced it.
    std::sort(applied.begin() + 3, applied.end());
    const std::vector<std::string> expected = {"Lower under voices", "Add", "Keep level",
                                               "As recorded", "Lower under voices"};
    EXPECT_EQ(applied, expected);
    EXPECT_FALSE(clipAt(0).duck);
    EXPECT_EQ(clipAt(1).duck, Duck{-6});
    EXPECT_FALSE(clipAt(1).voice);
}

// While the music is lowered under voices, a voice added later is listened to on its own, and
// the duck curve follows it as it is added, moved and removed; the views are told.
TEST_F(SoundMixTest, TheDuckCurveFollowsAVoiceAddedMovedAndRemoved) {
    // The music lasts 20 s so that it still covers the voice after the move to 10 s; otherwise the
    // spans would be empty for the wrong reason.
    const Clip music = makeSoundClip(addSound(makeMusic(-14, -1)), 0, 20);
    std::atomic<int> analysed = 0;
    LoaderScope loader([&](const Uuid& id) -> std::optional<SoundProfile> {
        ++analysed;
        SoundProfiles::shared().storeProfile(makeVoice(-20, -6), id);
        return makeVoice(-20, -6);
    });
    ProjectEditor& editor = openWith({music});
    editor.setLowerUnderVoices({music.id}, Duck{-12});
    ASSERT_EQ(clipAt(0).duck, Duck{-12});
    // Turns the voice spans into gain points, as a mix would, and gives the lowest gain. With no
    // points the answer stays 1, which means the music plays at its full level.
    const auto curve = [&] {
        std::vector<AudioMix::Span> spans;
        for (const SoundProfile::Span& span : editor.getVoiceSpans(clipAt(0)))
            spans.push_back({span.start, span.end});
        const std::vector<AudioMix::Point> points = AudioMix::makeGainPoints(clipAt(0), spans, clipAt(0).duration);
        double lowest = 1;
        for (const AudioMix::Point& point : points) lowest = std::min(lowest, point.gain);
        return lowest;
    };
    EXPECT_DOUBLE_EQ(curve(), 1);
    int told = 0;
    QObject::connect(&editor, &ProjectEditor::changed, [&](EditorField field) {
        if (field == EditorField::project) ++told;
    });

    // Speech at 1-4 s and 6-9 s of its source; the clip plays 0-6 s of it from 2 s.
    const Clip voice = makeSoundClip(addSound(std::nullopt), 2, 6);
    editor.editProject("Add", [&](Project& p) {
        p.timeline.tracks.push_back(makeTrack(TrackKind::audio, {voice}));
    });
    // The edit itself already signals a project change. Keeping the count from before the drain
    // separates that from the further signal sent when the analysis is done.
    const int toldByTheEdit = told;
    drainBackgroundWork();
    EXPECT_EQ(analysed, 1);
    EXPECT_GT(told, toldByTheEdit) << "the views were not told the voice was heard";
    EXPECT_EQ(editor.getVoiceSpans(clipAt(0)), (std::vector<SoundProfile::Span>{{3, 6}}));
    // A duck of -12 dB is a factor of about 0.251, the floor of the curve while speech plays.
    EXPECT_NEAR(curve(), std::pow(10.0, -12.0 / 20), 1e-9);

    editor.updateClip(voice.id, "Move", [](Clip& clip) { clip.start = 10; });
    drainBackgroundWork();
    // The same speech at 1 to 4 s of the source now falls at 10 + 1 to 10 + 4 s. The cached
    // profile is reused, so the analysis count stays at 1.
    EXPECT_EQ(editor.getVoiceSpans(clipAt(0)), (std::vector<SoundProfile::Span>{{11, 14}}));
    EXPECT_EQ(analysed, 1) << "a voice is listened to once";

    editor.setSelectedClips({voice.id});
    editor.deleteSelectedClips();
    EXPECT_TRUE(editor.getVoiceSpans(clipAt(0)).empty());
    EXPECT_DOUBLE_EQ(curve(), 1);
}

TEST_F(SoundMixTest, AutoMix) {
    const Clip music = makeSoundClip(addSound(makeMusic(-10, -0.5)));
    ProjectEditor& editor = openWith({music});
    std::optional<AudioMix::Report> report;
    editor.autoMix([&](const AudioMix::Report& r) { report = r; });
    // Music alone gives a report with nothing balanced; the project and its history stay
    // untouched.
    EXPECT_EQ(report, (AudioMix::Report{0, 0, std::nullopt, -12}));
    EXPECT_EQ(toastText(), "No voice found in this video: nothing to balance.");
    EXPECT_EQ(app->getToast()->style, Toast::Style::info);
    EXPECT_TRUE(editor.getHistory().applied.empty());

    const Clip voice = makeSoundClip(addSound(makeVoice(-22, -10), AssetKind::video), 1, 8);
    editor.editProject("Add",
                       [&](Project& p) { p.timeline.tracks.mutableAt(1).clips.push_back(voice); });
    const Project before = editor.getProject();
    editor.autoMix();
    EXPECT_EQ(editor.getUndoName(), "Auto mix");
    EXPECT_EQ(editor.getHistory().applied.size(), 2u);
    // From -10 the music is taken down 9 dB to -19, while the voice goes up 6 dB from -22 to -16.
    // The music thus rests 3 dB under the speech even before the duck takes off a further 12 dB.
    EXPECT_NEAR(clipAt(0).volume, std::pow(10.0, -9.0 / 20), 1e-12);
    EXPECT_EQ(clipAt(0).duck, Duck{-12});
    EXPECT_NEAR(clipAt(1).volume, 1.9953, 1e-4);
    EXPECT_EQ(toastText(),
              "The voice is at broadcast level, and the music drops 12 dB while they speak.");
    EXPECT_EQ(app->getToast()->style, Toast::Style::success);
    // Volumes and duck were set in one entry, so a single undo must give back the whole project as
    // it was after the "Add".
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);

    // A timeline without sound.
    ProjectEditor& empty = open(makeProject());
    empty.autoMix();
    EXPECT_TRUE(empty.getHistory().applied.empty());
    EXPECT_EQ(toastText(), "No voice found in this video: nothing to balance.");
}

TEST_F(SoundMixTest, CollectsSoundAssets) {
    const Asset a = addSound(std::nullopt, AssetKind::video);
    const Asset b = addSound(std::nullopt);
    const Asset silent = addSound(std::nullopt, AssetKind::video, false);
    Clip picture = makeClip(0, 1);
    picture.layer.content = LayerContent::image(ImageContent{a.id});
    Asset missing = testing::makeAsset(AssetKind::audio, "gone", 0, 0, 3);
    // The result keeps the order of first use and names an asset once, though one is used by two
    // clips. A clip without sound, an image clip that shares an asset's id and an asset absent
    // from the library are left out.
    ProjectEditor& editor = openWith({makeSoundClip(silent), picture, makeSoundClip(a),
                                      makeSoundClip(missing), makeSoundClip(b), makeSoundClip(a)});
    EXPECT_EQ(editor.collectSoundAssetIDs(), (std::vector<Uuid>{a.id, b.id}));
}

}  // namespace
}  // namespace pelmora

namespace pelmora {
namespace {

// The review before export works on a copy: it changes nothing, answers what the checks find,
// and an editor closed while it runs gets no answer.
TEST_F(SoundMixTest, ReviewVideoOnACopy) {
    Project project = makeProject();
    Clip picture = makeClip(0, 10);
    picture.layer.content = LayerContent::color(Fill::color(RGBA{0.3, 0.3, 0.3, 1}));
    picture.kenBurns = true;  // not a still
    project.timeline.tracks.mutableAt(0).clips.push_back(picture);
    ProjectEditor& editor = open(project);
    const Project before = editor.getProject();
    for (const bool sound : {false, true}) {
        // The optional tells "no answer yet" from "an answer with no findings", which the run
        // without sound is expected to give.
        std::optional<std::vector<VideoCheck>> found;
        editor.reviewVideo(sound, [&](std::vector<VideoCheck> findings) { found = std::move(findings); });
        EXPECT_FALSE(found);  // off the main thread
        drainBackgroundWork();
        ASSERT_TRUE(found) << sound;
        // The background run must agree with the direct check of the same project, taken as a
        // snapshot before the review started.
        EXPECT_EQ(*found, VideoChecks::reviewNow(before, sound));
        EXPECT_EQ(found->empty(), !sound);  // only listening hears the silence
        EXPECT_EQ(editor.getProject(), before);
        EXPECT_TRUE(editor.getHistory().applied.empty());
    }

    bool answered = false;
    // The callback captures a local flag. Closing the editor before the queue is drained must drop
    // the answer, even though the review was already started.
    editor.reviewVideo(true, [&](std::vector<VideoCheck>) { answered = true; });
    app->closeEditor();
    drainBackgroundWork();
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace pelmora
