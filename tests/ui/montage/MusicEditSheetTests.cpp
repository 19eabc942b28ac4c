// The "Cut to music" sheet on a real editor and library: a click track with a drop and three
// clips made by the ffmpeg tool. Its song and footage lists and default song, the footage
// texts, a real cut from the top and from just before the drop (the result line, the playhead,
// one undo step), a chosen song leaving the library, a cut that lands after the sheet closed,
// and the sheet opened from the timeline's "Cut to music".

#include <gtest/gtest.h>

#include <regex>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QSlider>

#include "autoedit/MusicEditMedia.h"
#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/SpeechFixtures.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Theme.h"
#include "ui/montage/MontageUiFixture.h"
#include "ui/montage/MusicEditSheet.h"
#include "ui/montage/TimelineToolbar.h"

namespace pelmora {
namespace {

using testing::MusicEditMedia;

// Starts from a plain colour clip and swaps in the content afterwards, so picture, video and sound
// clips alike carry the full 1080 x 1920 frame and the name "Shot". Only the content, the start
// and the duration differ between them.
Clip musicSheetClip(LayerContent content, double start, double duration) {
    Clip clip = testing::makeColourClip(start, duration, {0, 0, 0, 1}, {{0, 0}, {1080, 1920}}, "Shot");
    clip.layer.content = std::move(content);
    return clip;
}

// Every test follows the same path: import() puts fixture files into the app's library, openWith()
// builds a montage from the assets that come back, and sheetOn() shows a sheet bound to that
// editor.
class MusicEditSheetTest : public testing::MontageUiTest {
protected:
    Asset import(const std::filesystem::path& file) {
        const std::vector<Asset> assets = app->getLibrary().importFiles({file}, AssetOrigin::imported());
        // A failed import is recorded without stopping the test, because a fatal assertion cannot
        // be used in a function that returns a value. The caller then gets a default Asset.
        EXPECT_EQ(assets.size(), 1u) << file;
        return assets.empty() ? Asset{} : assets.front();
    }
    // The main track holds `footage` in turn, 2 s each.
    ProjectEditor& openWith(const std::vector<Asset>& footage, std::vector<Clip> others = {}) {
        ProjectEditor& editor = openProject("Cut", Workspace::montage);
        // Setting up outside the undo history keeps that history empty, so the later checks on
        // applied entries and canUndo() see the music cut alone.
        editor.applyWithoutUndo([&](Project& p) {
            p.format = {"story", "Story", {1080, 1920}, "rectangle.portrait", false};
            Track& main = p.timeline.tracks.mutableAt(p.timeline.findMainTrackIndex());
            double at = 0;
            // The asset's kind picks the content type. Three assets give clips starting at 0, 2
            // and 4 s, and `at` ends at 6.
            for (const Asset& asset : footage) {
                const LayerContent content = asset.kind == AssetKind::image
                                                 ? LayerContent::image(ImageContent{asset.id})
                                                 : LayerContent::video(MediaContent{asset.id, {{0, 0}, {1, 1}}});
                main.clips.push_back(musicSheetClip(content, at, 2));
                at += 2;
            }
            // The start a caller gave is overwritten and only the duration counts. After four
            // footage clips, two extra clips of 1 s each start at 8 and 9 s.
            for (Clip& other : others) {
                other.start = at;
                at += other.duration;
                main.clips.push_back(std::move(other));
            }
        });
        settle();
        return editor;
    }
    MusicEditSheet& sheetOn(ProjectEditor& editor) {
        return show(make<MusicEditSheet>(editor), QSize(MusicEditSheet::sheetWidth, 560));
    }
    static void press(QAbstractButton* button) {
        // The null check comes first, so a missing button fails here instead of crashing. A fatal
        // failure leaves only this helper; the calling test runs on.
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
        testing::click(button, QRectF(button->rect()).center());
        settle();
    }
    // Finds the first audio track that is not the main one, or null when the montage has no song.
    // Tests ask again after each cut instead of keeping the pointer, since a cut changes the
    // project.
    const Track* songTrack(ProjectEditor& editor) {
        for (const Track& track : editor.getProject().timeline.tracks)
            if (track.kind == TrackKind::audio && !track.isMain) return &track;
        return nullptr;
    }
};

// These helpers are static and need neither an app nor a window, so plain values go in and exact
// strings come out.
TEST(MusicEditSheetTexts, FootageSongsBlurbsAndResults) {
    EXPECT_EQ(MusicEditSheet::footageText(0), "Add videos or images to the main track first");
    EXPECT_EQ(MusicEditSheet::footageText(1), "The 1 video and images on the main track");
    EXPECT_EQ(MusicEditSheet::footageText(3), "The 3 videos and images on the main track");
    Asset song;
    song.name = "Beat";
    // Lengths are rounded to whole seconds: 93.6 gives 94, and a half goes up, so 2.5 gives 3. The
    // escaped bytes are the UTF-8 form of the middle dot.
    song.duration = 93.6;
    EXPECT_EQ(MusicEditSheet::songItemText(song), "Beat \xC2\xB7 94 s");
    song.duration = 2.5;
    EXPECT_EQ(MusicEditSheet::songItemText(song), "Beat \xC2\xB7 3 s");
    EXPECT_EQ(MusicEditSheet::paceBlurb(MusicEdit::Pace::chill), "4 beats a shot, crossfades");
    EXPECT_EQ(MusicEditSheet::paceBlurb(MusicEdit::Pace::groove), "2 beats a shot, zoom-through on drops");
    EXPECT_EQ(MusicEditSheet::paceBlurb(MusicEdit::Pace::hype), "a cut every beat, flashes and shakes");
    // The values are shots, ramps, drops and tempo; the fifth does not appear in the text. 127.8
    // is rounded to 128 BPM, and "ramp" and "drop" take their plural by count, zero included.
    EXPECT_EQ(MusicEditSheet::resultText({24, 5, 1, 127.8, 20}), "24 shots at 128 BPM \xC2\xB7 5 speed ramps \xC2\xB7 1 drop");
    EXPECT_EQ(MusicEditSheet::resultText({1, 1, 0, 90, 3}), "1 shots at 90 BPM \xC2\xB7 1 speed ramp \xC2\xB7 0 drops");
}

// The library grows in steps and the montage changes with it, so each rule for the default song is
// checked with only the assets it needs. The order of the imports therefore matters to the
// expectations.
TEST_F(MusicEditSheetTest, SongsFootageAndTheDefaultSong) {
    const Asset clip3 = import(MusicEditMedia::get("clip-3.mp4"));
    const Asset still = import(MusicEditMedia::get("still.png"));
    const Asset clip4 = import(MusicEditMedia::get("clip-4.mp4"));
    const Asset talk = import(testing::SpeechFixtures::get("silence.mp4"));  // a video with sound
    // The song rules below hinge on these two facts: a video with sound can serve as a song, a
    // silent one cannot. If a fixture changed, the test stops here instead of failing later for an
    // unclear reason.
    ASSERT_TRUE(talk.hasAudio);
    ASSERT_FALSE(clip3.hasAudio);
    const MediaLibrary& library = app->getLibrary();

    // Songs: only the video with sound so far.
    EXPECT_EQ(MusicEditSheet::listSongs(library), std::vector<Asset>{talk});

    // Footage: first uses only, pictures and videos, in order; a colour clip gives none.
    Clip text = testing::makeColourClip(0, 1, {1, 1, 1, 1}, {{0, 0}, {10, 10}}, "Colour");
    Clip sound = musicSheetClip(LayerContent::audio(MediaContent{talk.id}), 0, 1);
    // clip3 is placed twice on purpose, to show that a repeated asset is listed once, at its first
    // use.
    ProjectEditor& editor = openWith({clip3, clip3, still, clip4}, {text, sound});
    // A video placed as a sound clip still names a video: it counts.
    EXPECT_EQ(MusicEditSheet::listFootage(editor.getProject(), library),
              (std::vector<Asset>{clip3, still, clip4, talk}));
    // The video with sound is not offered as its own soundtrack when it is footage.
    ProjectEditor& usesTalk = openWith({talk});
    // The only song in the library is also the only footage here, so no default is left. The
    // picker stays on its placeholder and the button is off.
    EXPECT_EQ(MusicEditSheet::chooseDefaultSong(usesTalk.getProject(), library), std::nullopt);
    MusicEditSheet& none = sheetOn(usesTalk);
    EXPECT_EQ(none.songPicker()->currentText().toStdString(), MusicEditSheet::chooseSongText);
    EXPECT_FALSE(none.cutButton()->isEnabled());
    // The same library with different footage: the talking video is no longer on the track, so it
    // may now be the soundtrack.
    ProjectEditor& other = openWith({clip3});
    EXPECT_EQ(MusicEditSheet::chooseDefaultSong(other.getProject(), library), std::optional(talk.id));

    // An audio asset comes first, unless the montage has its song already.
    const Asset drop = import(MusicEditMedia::get("drop-song.m4a"));
    const Asset steady = import(MusicEditMedia::get("steady-song.m4a"));
    // The expected list is gathered by walking the library, so the test relies on the library's
    // own order and not on the order of the imports.
    std::vector<Asset> songs;
    for (const Asset& asset : library.assets())
        if (asset.id == drop.id || asset.id == steady.id || asset.id == talk.id) songs.push_back(asset);
    EXPECT_EQ(MusicEditSheet::listSongs(library), songs);
    // Only one of the three songs is a video, so if the first entry is not audio, the second must
    // be.
    const Uuid firstAudio = songs[0].kind == AssetKind::audio ? songs[0].id : songs[1].id;
    EXPECT_EQ(MusicEditSheet::chooseDefaultSong(other.getProject(), library), std::optional(firstAudio));
    // Takes the audio asset that the "first audio" rule would not pick. The check after the edit
    // can then pass only if the song already in the montage wins.
    const Uuid underneath = firstAudio == drop.id ? steady.id : drop.id;
    other.applyWithoutUndo([&](Project& p) {
        Track music;
        music.id = Uuid::random();
        music.kind = TrackKind::audio;
        music.clips.push_back(musicSheetClip(LayerContent::audio(MediaContent{underneath}), 0, 4));
        p.timeline.tracks.push_back(std::move(music));
    });
    settle();
    EXPECT_EQ(MusicEditSheet::chooseDefaultSong(other.getProject(), library), std::optional(underneath));

    // What the rows show.
    MusicEditSheet& sheet = sheetOn(other);
    EXPECT_EQ(sheet.songID(), std::optional(underneath));
    // One placeholder plus three songs.
    EXPECT_EQ(sheet.songPicker()->count(), 4);
    EXPECT_EQ(sheet.songPicker()->itemText(0).toStdString(), MusicEditSheet::chooseSongText);
    // The song's own clip lies on an audio track and names an audio asset, so the footage count
    // stays at 1.
    EXPECT_EQ(sheet.footageLabel()->text().toStdString(), "The 1 video and images on the main track");
    EXPECT_EQ(sheet.lengthLabel()->text(), "20 s");
    EXPECT_EQ(sheet.paceBlurbLabel()->text().toStdString(), MusicEditSheet::paceBlurb(MusicEdit::Pace::groove));
    EXPECT_EQ(sheet.momentsPicker()->toolTip().toStdString(), MusicEditSheet::momentsHelp);
    EXPECT_TRUE(sheet.cutButton()->isEnabled());
    EXPECT_FALSE(sheet.statusRow()->isVisible());
    // The slider counts in seconds and clamps to its range: 3 becomes 5, and 99 becomes 60. The
    // label and length() follow the clamped value.
    sheet.lengthSlider()->setValue(3);
    EXPECT_EQ(sheet.lengthLabel()->text(), "5 s");
    sheet.lengthSlider()->setValue(99);
    EXPECT_EQ(sheet.lengthLabel()->text(), "60 s");
    EXPECT_DOUBLE_EQ(sheet.length(), 60);

    // No footage: the hint in red and no cut.
    ProjectEditor& empty = openWith({});
    // Songs are still in the library at this point, so the missing footage alone has to keep the
    // button off.
    MusicEditSheet& bare = sheetOn(empty);
    EXPECT_EQ(bare.footageLabel()->text().toStdString(), MusicEditSheet::noFootageText);
    EXPECT_TRUE(bare.footageLabel()->styleSheet().contains(Theme::red().name()));
    EXPECT_FALSE(bare.cutButton()->isEnabled());
    testing::saveShot(grab(sheet), "music-edit-sheet");
}

TEST_F(MusicEditSheetTest, ARealCutFromTheTopAndFromJustBeforeTheDrop) {
    const Asset song = import(MusicEditMedia::get("drop-song.m4a"));
    const std::vector<Asset> footage = {import(MusicEditMedia::get("clip-3.mp4")),
                                        import(MusicEditMedia::get("clip-4.mp4")),
                                        import(MusicEditMedia::get("clip-5.mp4"))};
    ProjectEditor& editor = openWith(footage);
    // Kept for the end of the test, where undoing both cuts must give back exactly this project.
    const Project before = editor.getProject();
    // Moves the playhead away from 0 first; otherwise the later check that the cut returns it to 0
    // would prove nothing.
    editor.setPlayhead(3);
    MusicEditSheet& sheet = sheetOn(editor);
    ASSERT_EQ(sheet.songID(), std::optional(song.id));
    EXPECT_EQ(sheet.footageLabel()->text().toStdString(), "The 3 videos and images on the main track");
    sheet.lengthSlider()->setValue(8);
    press(sheet.cutButton());
    // The work outlasts the click and its settle(), so the busy state can be observed here. While
    // it lasts the button is off, which keeps a second cut from being started with it.
    EXPECT_TRUE(sheet.isBusy());
    EXPECT_FALSE(sheet.cutButton()->isEnabled());
    EXPECT_EQ(sheet.statusLabel()->text().toStdString(), MusicEditSheet::listeningText);
    // The end of the work comes through the event loop, so the test has to keep running events
    // until the sheet is no longer busy.
    ASSERT_TRUE(testing::runEventsUntil([&] { return !sheet.isBusy(); }));
    settle();
    ASSERT_FALSE(sheet.error()) << *sheet.error();
    ASSERT_TRUE(sheet.result());
    // The numbers depend on the analysis of the real media, so only the shape of the line is
    // fixed. The optional "s" allows for a single ramp or drop.
    EXPECT_TRUE(std::regex_match(*sheet.result(),
                                 std::regex("\\d+ shots at \\d+ BPM \xC2\xB7 \\d+ speed ramps? \xC2\xB7 \\d+ drops?")))
        << *sheet.result();
    EXPECT_EQ(sheet.statusLabel()->text().toStdString(), *sheet.result());
    EXPECT_TRUE(sheet.statusLabel()->styleSheet().contains(Theme::green().name()));
    EXPECT_DOUBLE_EQ(editor.getPlayhead(), 0);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Edit to the music"});
    ASSERT_TRUE(songTrack(editor));
    EXPECT_EQ(songTrack(editor)->clips[0].trimIn, 0);
    // The song should last about the 8 s asked for. The tolerance accepts 7.4 to 8.6 s, since the
    // cut need not end exactly on the chosen length.
    EXPECT_NEAR(songTrack(editor)->clips[0].duration, 8, 0.6);
    // The sheet stays open; the next cut starts just before the drop.
    QTest::mouseClick(sheet.startPicker(), Qt::LeftButton, {}, sheet.startPicker()->segmentRect(1).center().toPoint());
    settle();
    EXPECT_TRUE(sheet.fromDrop());
    press(sheet.cutButton());
    ASSERT_TRUE(testing::runEventsUntil([&] { return !sheet.isBusy(); }));
    ASSERT_FALSE(sheet.error()) << *sheet.error();
    ASSERT_TRUE(songTrack(editor));
    // Four beats (0.5 s apart) before the drop at 10 s.
    EXPECT_NEAR(songTrack(editor)->clips[0].trimIn, 8.25, 0.1);
    // Each cut is one undo entry, so two undos must take away the shots and the song track
    // together and restore the first snapshot.
    editor.undo();
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

TEST_F(MusicEditSheetTest, ASongLeavingTheLibraryResetsThePicker) {
    const Asset song = import(MusicEditMedia::get("steady-song.m4a"));
    ProjectEditor& editor = openWith({import(MusicEditMedia::get("clip-3.mp4"))});
    MusicEditSheet& sheet = sheetOn(editor);
    ASSERT_EQ(sheet.songID(), std::optional(song.id));
    ASSERT_TRUE(sheet.cutButton()->isEnabled());
    std::vector<Asset> rest = app->getLibrary().assets();
    // Removes the song from a copy of the list and hands the whole list back, so the sheet has to
    // notice the change by itself while it is open.
    std::erase_if(rest, [&](const Asset& a) { return a.id == song.id; });
    app->getLibrary().setAssets(rest);
    settle();
    // The silent clip that remains cannot be a song, so there is nothing to fall back to and the
    // picker returns to its placeholder.
    EXPECT_FALSE(sheet.songID());
    EXPECT_EQ(sheet.songPicker()->currentIndex(), 0);
    EXPECT_EQ(sheet.songPicker()->currentText().toStdString(), MusicEditSheet::chooseSongText);
    EXPECT_FALSE(sheet.cutButton()->isEnabled());
    // Calls the cut directly, past the disabled button: startCut() itself has to refuse when no
    // song is chosen, leaving neither a busy sheet nor an undo entry.
    sheet.startCut();
    EXPECT_FALSE(sheet.isBusy());
    EXPECT_FALSE(editor.canUndo());
}

TEST_F(MusicEditSheetTest, TheTimelinesButtonOpensItAndACutLandsOnceAfterItCloses) {
    import(MusicEditMedia::get("steady-song.m4a"));
    ProjectEditor& editor = openWith({import(MusicEditMedia::get("clip-3.mp4")),
                                      import(MusicEditMedia::get("still.png"))});
    mainWindow();
    TimelineToolbar* toolbar = mainWindow().findChild<TimelineToolbar*>();
    ASSERT_TRUE(toolbar);
    // The cast gives null if that control is not a button, and press() reports null as a failure.
    press(qobject_cast<QAbstractButton*>(toolbar->control(19)));
    EXPECT_TRUE(editor.getShowsMusicEdit());
    // A QPointer turns null when its dialog is destroyed, which is how the test can tell below
    // that closing deleted the dialog and did not merely hide it.
    QPointer<QDialog> dialog = toolbar->sheet(TimelineToolbar::Sheet::musicEdit);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(app->getToast());
    auto* sheet = dialog->findChild<MusicEditSheet*>();
    ASSERT_TRUE(sheet);
    testing::saveShot(grab(*dialog), "music-edit-sheet-dialog");
    press(sheet->cutButton());
    // Closes the sheet straight after starting the cut, before its result has been waited for.
    press(sheet->closeButton());
    // The sheet is a child of this dialog and is gone with it, so the plain `sheet` pointer must
    // not be used from here on.
    EXPECT_FALSE(dialog);
    EXPECT_FALSE(editor.getShowsMusicEdit());
    // With the sheet gone, the editor is the only place left to see the result: canUndo() turns
    // true when the cut lands.
    ASSERT_TRUE(testing::runEventsUntil([&] { return editor.canUndo(); }));
    // Lets any remaining work finish before the history is read, so that a result applied twice
    // would show as a second entry.
    testing::drainBackgroundWork();
    settle();
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Edit to the music"});
}

// The sheet works on the editor and belongs to the window: closing the project takes it away,
// never leaving an empty sheet over the home or the next project.
TEST_F(MusicEditSheetTest, ClosingTheProjectTakesAnOpenSheetAway) {
    ProjectEditor& editor = openWith({import(MusicEditMedia::get("clip-3.mp4"))});
    mainWindow();
    // Opens the sheet through the editor's flag instead of the button; the toolbar is expected to
    // follow it.
    editor.setShowsMusicEdit(true);
    settle();
    TimelineToolbar* toolbar = mainWindow().findChild<TimelineToolbar*>();
    ASSERT_TRUE(toolbar);
    QPointer<QDialog> dialog = toolbar->sheet(TimelineToolbar::Sheet::musicEdit);
    ASSERT_TRUE(dialog);
    // Proves that the sheet was really open, so its absence after closing the project means
    // something.
    ASSERT_TRUE(dialog->isVisible());
    app->closeEditor();
    settle();
    EXPECT_FALSE(dialog);
    // Also covers sheets other than the one tracked above: a dialog of that name may still exist
    // in the window, but must not be visible.
    for (QDialog* left : mainWindow().findChildren<QDialog*>("timelineSheet"))
        EXPECT_FALSE(left->isVisible());
}

}  // namespace
}  // namespace pelmora
