// The timeline's toolbar, speed menu and clip menu on a real editor: which controls are live
// for which selection, what each does, zoom and fit, the keyframe symbol, the rough-cut choice
// and the rush request, the speeds and ramps, and the clip menu's entries per kind.

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QContextMenuEvent>
#include <QSlider>

#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"
#include "support/MediaFixtures.h"
#include "support/ui/MenuProbes.h"
#include "ui/kit/IconButton.h"
#include "ui/montage/ClipMenu.h"
#include "ui/montage/SpeedMenu.h"
#include "ui/montage/TimelineEditFixture.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {
namespace {

using testing::makeColourClip;
using testing::makeKindClip;
using testing::makeTrack;

// Drives the toolbar, the speed menu and the clip menu against a real editor, then reads the
// result from the project, the selection, the undo name or the widgets. A test opens tracks, picks
// clips by name, and clicks a numbered control or triggers a menu entry found by its label.
// settle() goes between a change in the editor and a look at a widget, so that the widget has
// caught up. Speed menus are filled again after a change, since their entries depend on the
// selected clip.
QStringList labels(const QMenu& menu) {
    QStringList list;
    for (QAction* action : menu.actions())
        if (!action->text().isEmpty()) list << action->text();  // sections have titles
    return list;
}

// The label must match in full, with any shortcut in brackets. A missing entry gives null, which
// some tests use to show that it isn't offered; those that trigger an entry need it to be there.
QAction* entry(const QMenu& menu, const QString& label) {
    for (QAction* action : menu.actions())
        if (action->text() == label) return action;
    return nullptr;
}

// The fixture for toolbar and speed menu tests, with clips that need no media files. Controls are
// addressed by their number in the toolbar, so renumbering them there changes what these tests
// press.
class ToolbarTest : public testing::TimelineEditTest {
protected:
    // A colour clip filling the frame, which stands in wherever a clip that isn't a video is
    // wanted.
    Clip picture(double start, double duration, const std::string& name) {
        return makeColourClip(start, duration, {0.3, 0.5, 0.9, 1}, {{0, 0}, {1080, 1920}}, name);
    }
    Clip text(double start, const std::string& name) {
        TextContent words;
        words.text = "Hello";
        return makeKindClip(LayerContent::text(words), start, 2, name);
    }
    bool enabled(int control) { return toolbar().control(control)->isEnabled(); }
};

TEST_F(ToolbarTest, ControlsAreLiveByTheSelection) {
    // The video and the sound have random asset ids with nothing imported behind them, so the
    // table below rests on the clips' kinds and not on their media.
    ProjectEditor& editor = openTracks(
        {makeTrack(TrackKind::video, true,
                   {makeKindClip(LayerContent::video({Uuid::random()}), 0, 4, "V"), picture(4, 2, "P")}),
         makeTrack(TrackKind::text, false, {text(0, "T")}),
         makeTrack(TrackKind::audio, false, {makeKindClip(LayerContent::audio({Uuid::random()}), 0, 3, "S")})});
    struct Row {
        std::vector<std::string> selected;
        bool del, speed, detach, keyframe, design;
    };
    // Only deleting works on several clips at once. Speed needs exactly one clip, a keyframe one
    // that isn't sound, and detaching and designing are live here for the single video.
    const Row table[] = {
        {{}, false, false, false, false, false},
        {{"V", "P"}, true, false, false, false, false},
        {{"S"}, true, true, false, false, false},
        {{"T"}, true, true, false, true, false},
        {{"V"}, true, true, true, true, true},
    };
    for (const Row& row : table) {
        std::set<Uuid> ids;
        for (const std::string& name : row.selected) ids.insert(clipNamed(name).id);
        editor.setSelectedClips(ids);
        settle();
        SCOPED_TRACE(row.selected.empty() ? "none" : row.selected.front());
        // Controls 7 and 8 share the `del` column: both are live as soon as anything is selected.
        EXPECT_EQ(enabled(7), row.del);
        EXPECT_EQ(enabled(8), row.del);
        EXPECT_EQ(enabled(11), row.speed);
        EXPECT_EQ(enabled(12), row.detach);
        EXPECT_EQ(enabled(13), row.keyframe);
        EXPECT_EQ(enabled(16), row.design);
        for (const int always : {4, 5, 6, 10, 14, 17, 23, 25, 27, 28}) EXPECT_TRUE(enabled(always)) << always;
        // Live here because the timeline has clips; the test of an empty timeline below expects it
        // off.
        EXPECT_TRUE(enabled(18));
    }
    // Undo and redo follow the history.
    EXPECT_FALSE(enabled(1));
    // A marker is an undoable edit that needs no selection, so it gives the history its first
    // entry.
    editor.addMarker();
    settle();
    EXPECT_TRUE(enabled(1));
    EXPECT_FALSE(enabled(2));
    editor.undo();
    settle();
    EXPECT_TRUE(enabled(2));
    // Help texts and names as the user reads them.
    EXPECT_EQ(toolbar().control(4)->toolTip(), "Split at playhead (Ctrl+B)");
    EXPECT_EQ(toolbar().control(4)->accessibleName(), "Split at playhead (Ctrl+B)");
    EXPECT_EQ(toolbar().control(1)->toolTip(), "Undo (Ctrl+Z)");
    EXPECT_EQ(toolbar().control(13)->toolTip(), "Keyframe at playhead: add or remove");
    EXPECT_EQ(toolbar().control(11)->toolTip(), "Speed");
    // Selecting the video makes the most controls live for the picture.
    editor.setSelectedClips({clipNamed("V").id});
    settle();
    testing::saveShot(grab(mainWindow()), "montage-timeline-toolbar");
}

TEST_F(ToolbarTest, AnEmptyTimelineDisablesTheWholeVideoEdits) {
    openTracks({makeTrack(TrackKind::video, true)});
    // A track without clips counts as empty: having a main track isn't enough to turn these on.
    for (const int number : {18, 19, 20}) EXPECT_FALSE(enabled(number)) << number;
    EXPECT_TRUE(enabled(17));
}

TEST_F(ToolbarTest, ZoomFitSnappingAndTheSplitKey) {
    ProjectEditor& editor = openTracks({makeTrack(TrackKind::video, true, {picture(0, 30, "P")})});
    // Starts close enough to the upper limit that one step in would pass it, so the click must
    // stop at 400. The step out from 10 stops at 8 in the same way.
    editor.setPixelsPerSecond(300);
    static_cast<QAbstractButton*>(toolbar().control(27))->click();
    EXPECT_DOUBLE_EQ(editor.getPixelsPerSecond(), 400);
    editor.setPixelsPerSecond(10);
    static_cast<QAbstractButton*>(toolbar().control(25))->click();
    EXPECT_DOUBLE_EQ(editor.getPixelsPerSecond(), 8);
    settle();
    // The slider holds tenths: 8 pixels per second is 80.
    EXPECT_EQ(toolbar().zoomSlider()->value(), 80);
    // QSlider cuts a value past its maximum down to the maximum, which has to stand for the limit
    // of 400.
    toolbar().zoomSlider()->setValue(toolbar().zoomSlider()->maximum() + 50);
    EXPECT_DOUBLE_EQ(editor.getPixelsPerSecond(), 400);
    // The window reports its own strip width when it is laid out, so the click follows without a
    // settle() between, to fit into 960.
    editor.setTimelineViewportWidth(960);
    static_cast<QAbstractButton*>(toolbar().control(28))->click();
    // 30 s at 30 fills 900 of the 960 points. Dividing the bare width by the length would give 32
    // and leave no room after the clip.
    EXPECT_DOUBLE_EQ(editor.getPixelsPerSecond(), 30);

    auto* magnet = static_cast<IconButton*>(toolbar().control(23));
    EXPECT_EQ(magnet->toolTip(), "Snapping on");
    magnet->click();
    settle();
    EXPECT_FALSE(editor.getSnapping());
    EXPECT_EQ(magnet->toolTip(), "Snapping off");

    editor.setSelectedClips({clipNamed("P").id});
    editor.setPlayhead(10);
    settle();
    // Goes through the keyboard instead of control 4, to show that the shortcut in its help text
    // works. The playhead at 10 is inside the selected clip, so one clip becomes two.
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(editor.getProject().timeline.tracks[0].clips.size(), 2u);
    EXPECT_EQ(editor.getUndoName(), "Split");
}

TEST_F(ToolbarTest, FitOnAnEmptyTimelineDividesByOne) {
    ProjectEditor& editor = openTracks({makeTrack(TrackKind::video, true)});
    editor.setTimelineViewportWidth(960);
    static_cast<QAbstractButton*>(toolbar().control(28))->click();
    // A timeline of no length must still give a usable scale, and it ends at the upper limit.
    EXPECT_DOUBLE_EQ(editor.getPixelsPerSecond(), 400);
}

TEST_F(ToolbarTest, TheKeyframeSymbolIsFilledOnlyOverAKeyframeWhileStopped) {
    Clip clip = picture(2, 4, "P");
    // A keyframe's time counts from the start of its clip, not of the timeline.
    clip.keyframes = std::vector<ClipKeyframe>{{Uuid::random(), 1.0}};
    ProjectEditor& editor = openTracks({makeTrack(TrackKind::video, true, {clip})});
    editor.setSelectedClips({clipNamed("P").id});
    // Read back instead of assumed to be 2, so the rows hold wherever the clip stands on the main
    // track.
    const double s = clipNamed("P").start;
    struct Row {
        double playhead;
        bool playing;
        std::string_view symbol;
    };
    // Playheads are relative to the clip's start, with the keyframe at 1.0. A distance of 0.029
    // still counts as on it and 0.031 doesn't. Playing empties the symbol even exactly on the
    // keyframe, and the last two rows lie outside the 4 s clip.
    const Row table[] = {{1.0, false, "diamond.fill"}, {1.029, false, "diamond.fill"},
                         {1.031, false, "diamond"},    {1.0, true, "diamond"},
                         {4.002, false, "diamond"},    {-0.5, false, "diamond"}};
    for (const Row& row : table) {
        editor.setPlayhead(s + row.playhead);
        editor.setIsPlaying(row.playing);
        EXPECT_EQ(TimelineToolbar::keyframeSymbol(editor), row.symbol) << row.playhead;
    }
    editor.setIsPlaying(false);
    editor.setPlayhead(s + 1.0);
    settle();
    EXPECT_EQ(static_cast<IconButton*>(toolbar().control(13))->symbol(), "diamond.fill");
    // Off the clip by just over a thousandth.
    Clip late = picture(0, 2, "L");
    // The keyframe is on the clip's very end. Both playheads below are well within 0.03 of it, so
    // only the narrower limit of 0.001 past the clip's end can tell them apart.
    late.keyframes = std::vector<ClipKeyframe>{{Uuid::random(), 2.0}};
    editor.applyWithoutUndo([&](Project& p) {
        p.timeline.tracks.mutableAt(0).clips.mutableAt(0) = late;
    });
    // The clip put in place has its own id, so the selection of the old one no longer points at
    // it.
    editor.setSelectedClips({late.id});
    editor.setPlayhead(2.0011);
    EXPECT_EQ(TimelineToolbar::keyframeSymbol(editor), "diamond");
    editor.setPlayhead(2.0009);
    EXPECT_EQ(TimelineToolbar::keyframeSymbol(editor), "diamond.fill");
}

TEST_F(ToolbarTest, RoughCutOpensTheSheetForTheSelectedVideoOrTheFirstOne) {
    ProjectEditor& editor = openTracks({makeTrack(
        TrackKind::video, true,
        {picture(0, 2, "P"), makeKindClip(LayerContent::video({Uuid::random()}), 2, 3, "V"),
         makeKindClip(LayerContent::video({Uuid::random()}), 5, 3, "W")})});
    struct Row {
        std::optional<std::string> selected;
        std::optional<std::string> cut;
    };
    // With nothing selected the first video is taken, passing over the picture that stands before
    // it. A selected picture doesn't fall back to a video: it brings up the hint instead.
    for (const Row& row : {Row{std::nullopt, "V"}, Row{"W", "W"}, Row{"P", std::nullopt}}) {
        SCOPED_TRACE(row.selected.value_or("none"));
        // Clears the toast so that each row sees only its own.
        app->setToast(std::nullopt);
        editor.setSelectedClips(row.selected ? std::set<Uuid>{clipNamed(*row.selected).id} : std::set<Uuid>{});
        toolbar().chooseRoughCut();
        settle();
        if (row.cut) {
            ASSERT_TRUE(toolbar().rush());
            EXPECT_EQ(toolbar().rush()->clipID, clipNamed(*row.cut).id);
            EXPECT_TRUE(toolbar().sheet(TimelineToolbar::Sheet::rush));
            EXPECT_FALSE(app->getToast());
        } else {
            ASSERT_TRUE(app->getToast());
            EXPECT_EQ(app->getToast()->message, TimelineToolbar::roughCutHint);
        }
    }
}

TEST_F(ToolbarTest, RequestsForSheetsAreTakenWhenTheTimelineShows) {
    ProjectEditor& editor = openProject("Reel", Workspace::design);
    const Uuid clip = Uuid::random();
    // Both requests are made while the design workspace shows, so they have to wait in the editor
    // until the montage opens.
    editor.setRushRequest(clip);
    editor.setShowsMusicEdit(true);
    // Called only for its effect: the window has to be there before the workspace changes.
    mainWindow();
    editor.setWorkspace(Workspace::montage);
    settle();
    // The two requests are handled differently. The rush request is taken from the editor and kept
    // by the toolbar, while the music edit flag stays set for as long as its sheet is open.
    // Closing a sheet clears whichever of the two it belongs to.
    EXPECT_FALSE(editor.getRushRequest());
    ASSERT_TRUE(toolbar().rush());
    EXPECT_EQ(toolbar().rush()->clipID, clip);
    EXPECT_TRUE(toolbar().sheet(TimelineToolbar::Sheet::rush));
    EXPECT_TRUE(editor.getShowsMusicEdit());
    EXPECT_TRUE(toolbar().sheet(TimelineToolbar::Sheet::musicEdit));
    toolbar().sheet(TimelineToolbar::Sheet::rush)->close();
    toolbar().sheet(TimelineToolbar::Sheet::musicEdit)->close();
    settle();
    EXPECT_FALSE(toolbar().rush());
    EXPECT_FALSE(editor.getShowsMusicEdit());
}

TEST_F(ToolbarTest, TheSpeedMenuOffersSpeedsAndForVideosRamps) {
    ProjectEditor& editor = openTracks(
        {makeTrack(TrackKind::video, true,
                   {makeKindClip(LayerContent::video({Uuid::random()}), 0, 10, "V"), picture(10, 2, "P")})});
    const QStringList speeds = {"×0.25", "×0.5", "×0.75", "×1", "×1.25", "×1.5", "×2", "×3", "×4"};
    editor.setSelectedClips({clipNamed("P").id});
    {
        QMenu menu;
        // The menu reads the selection while it is being filled, so each block fills a new one
        // after the change it wants to see.
        SpeedMenu::fill(menu, editor);
        EXPECT_EQ(labels(menu), speeds);
    }
    editor.setSelectedClips({clipNamed("V").id});
    {
        QMenu menu;
        SpeedMenu::fill(menu, editor);
        const QStringList shown = labels(menu);
        EXPECT_EQ(shown.mid(0, 9), speeds);
        // A section title counts as a label, so the heading takes index 9 and the ramps start at
        // 10.
        EXPECT_EQ(shown.mid(9), (QStringList{"Ramps · the clip keeps its length", "Velocity", "Ramp up",
                                             "Slow down", "Bullet time", "Punch in"}));
        // The heading reads whole, where the titles under it start.
        menu.popup(QPoint(40, 40));
        settle();
        testing::expectHeadingLikeItem(menu, entry(menu, "Ramps · the clip keeps its length"),
                                       entry(menu, "Velocity"));
        testing::saveShot(grab(menu), "speed-menu");
        menu.hide();
        // Triggers the action directly, which works with the menu already hidden.
        entry(menu, "×2")->trigger();
    }
    // 10 s at double speed last 5 s, and the picture that began at 10 moves up to 5.
    EXPECT_DOUBLE_EQ(clipNamed("V").duration, 5);
    EXPECT_DOUBLE_EQ(clipNamed("P").start, 5);  // the main track closes up
    EXPECT_EQ(editor.getUndoName(), "Speed");
    // Back to 10 s at normal speed, so the next choice starts from the full length: 10 / 0.25 =
    // 40.
    editor.undo();
    {
        QMenu menu;
        SpeedMenu::fill(menu, editor);
        entry(menu, "×0.25")->trigger();
    }
    EXPECT_DOUBLE_EQ(clipNamed("V").duration, 40);
    editor.undo();
    // Puts the playhead at the clip's start, where the ramp applied must equal the preset centred
    // at 0.1 and not at 0.
    editor.setPlayhead(0);
    {
        QMenu menu;
        SpeedMenu::fill(menu, editor);
        entry(menu, "Velocity")->trigger();
    }
    EXPECT_EQ(editor.getUndoName(), "Speed ramp");
    EXPECT_EQ(clipNamed("V").speedRamp, SpeedRamp::makePreset("velocity", 0.1));
    // Unlike a constant speed, a ramp leaves the length alone.
    EXPECT_DOUBLE_EQ(clipNamed("V").duration, 10);
    {
        QMenu menu;
        SpeedMenu::fill(menu, editor);
        // Only a clip that has a ramp gets this entry, directly under the heading and ahead of the
        // presets.
        EXPECT_EQ(labels(menu).at(10), "Constant speed");
    }
    // 10 is the end of the clip, and the answer is 0.55, not the 1 that a plain share of the
    // length would give. The start gives a plain 0.
    EXPECT_DOUBLE_EQ(SpeedMenu::rampCentre(clipNamed("V"), 10), 0.55);
    EXPECT_DOUBLE_EQ(SpeedMenu::rampCentre(clipNamed("V"), 0), 0);
}

class ClipMenuTest : public ToolbarTest {};

TEST_F(ClipMenuTest, EntriesFollowTheClipsKind) {
    Clip keyed = picture(0, 2, "P");
    keyed.keyframes = std::vector<ClipKeyframe>{{Uuid::random(), 0.5}};
    CaptionContent words;
    ProjectEditor& editor = openTracks(
        {makeTrack(TrackKind::video, true, {keyed, makeKindClip(LayerContent::video({Uuid::random()}), 2, 2, "V")}),
         makeTrack(TrackKind::text, false, {text(0, "T")}),
         makeTrack(TrackKind::caption, false, {makeKindClip(LayerContent::caption(words), 0, 2, "C")}),
         makeTrack(TrackKind::audio, false, {makeKindClip(LayerContent::audio({Uuid::random()}), 0, 2, "S")})});
    const QStringList tail = {"Trim start to playhead (Q)", "Trim end to playhead (W)", "Transition in", "Delete"};
    const QStringList head = {"Split here (Ctrl+B)", "Duplicate", "Select all on this track (Ctrl+Shift+A)"};
    // Builds a menu for the named clip whatever is selected, and keeps only its labels. Entries
    // common to all kinds stand in `head` and `tail`, so each expectation below names just what
    // the kind adds between them.
    auto shown = [&](const std::string& name) { return labels(ClipMenu(editor, clipNamed(name))); };
    auto with = [&](QStringList middle) { return head + middle + tail; };
    // "Clear keyframes" appears because this clip has one; the video has none and so lacks it.
    EXPECT_EQ(shown("P"), with({"Edit in Design", "Keyframe at playhead", "Clear keyframes"}));
    EXPECT_EQ(shown("V"), with({"Edit in Design", "Detach audio", "Keyframe at playhead"}));
    EXPECT_EQ(shown("T"), with({"Keyframe at playhead"}));
    EXPECT_EQ(shown("C"), with({"Edit in Design", "Keyframe at playhead"}));
    // No "Transcript…" here although the sound is audible: its random id names no asset in the
    // library, unlike the imported tone in the last test.
    EXPECT_EQ(shown("S"), with({}));
    ClipMenu menu(editor, clipNamed("V"));
    QStringList transitions = labels(*menu.transitionMenu());
    // labels() counts section titles along with the choices, so this is not the number of
    // transitions.
    ASSERT_EQ(transitions.size(), 18);
    EXPECT_EQ(transitions.front(), "None");
    EXPECT_EQ(transitions.at(2), "Crossfade");
    EXPECT_EQ(transitions.last(), "Pixelate");
    // Detaching the sound leaves the selection as it was.
    editor.setSelectedClips({clipNamed("P").id});
    // Acts on the clip the menu was made for, the video, while the picture is the one selected.
    entry(menu, "Detach audio")->trigger();
    EXPECT_EQ(editor.getUndoName(), "Detach audio");
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{clipNamed("P").id});
}

TEST_F(ClipMenuTest, ARightClickActsOnTheClickedClipAndKeepsTheSelectionWhereItShould) {
    Clip keyed = picture(2, 2, "B");
    keyed.keyframes = std::vector<ClipKeyframe>{{Uuid::random(), 0.5}};
    ProjectEditor& editor = openTracks({makeTrack(TrackKind::video, true, {picture(0, 2, "A"), keyed})});
    editor.setSelectedClips({clipNamed("A").id});
    // Inside B, which covers 2 to 4, while A is selected. A split that went by the selection would
    // leave B whole.
    editor.setPlayhead(3);
    settle();
    // Through the window: the menu pops up over the strip.
    const QPointF at = inRow(0, 3);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at.toPoint(), strip()->mapToGlobal(at.toPoint()));
    // The menu pops up without blocking, so the call returns and the menu can be picked up below
    // as the active popup.
    QCoreApplication::sendEvent(strip(), &event);
    settle();
    auto* shown = qobject_cast<ClipMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(shown);
    entry(*shown, "Split here (Ctrl+B)")->trigger();
    // Triggering an action from code doesn't close its menu, so it is closed by hand.
    shown->close();
    settle();
    const Track& main = editor.getProject().timeline.tracks[0];
    ASSERT_EQ(main.clips.size(), 3u);
    EXPECT_DOUBLE_EQ(main.clips[0].duration, 2);  // A was not split
    EXPECT_EQ(editor.getUndoName(), "Split");

    // The three that keep the selection.
    editor.setSelectedClips({clipNamed("A").id});
    const Uuid b = clipNamed("B").id;
    // The same menu serves for all the edits that follow, so it must keep finding its clip after
    // each one.
    ClipMenu menu(editor, clipNamed("B"));
    entry(menu, "Clear keyframes")->trigger();
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{clipNamed("A").id});
    // Looked up by id each time, because an edit may put a changed clip in the old one's place.
    EXPECT_FALSE(editor.getProject().timeline.findClip(b)->hasKeyframes());
    EXPECT_EQ(editor.getUndoName(), "Clear keyframes");

    // Transitions take their kind's own length.
    QMenu* transitions = menu.transitionMenu();
    entry(*transitions, "Light leak")->trigger();
    EXPECT_DOUBLE_EQ(editor.getProject().timeline.findClip(b)->transition->duration, 0.8);
    // Chosen over a light leak of 0.8: the length must drop to 0.4, so a new kind brings its own
    // length and doesn't keep the one already set.
    entry(*transitions, "Crossfade")->trigger();
    EXPECT_EQ(editor.getProject().timeline.findClip(b)->transition->kind, TransitionKind::dissolve);
    EXPECT_DOUBLE_EQ(editor.getProject().timeline.findClip(b)->transition->duration, 0.4);
    EXPECT_EQ(editor.getUndoName(), "Transition");
    entry(*transitions, "None")->trigger();
    EXPECT_FALSE(editor.getProject().timeline.findClip(b)->transition);
}

TEST_F(ClipMenuTest, TranscriptIsOfferedForHeardSpeechOnly) {
    // A really imported sound, since the entry depends on an asset that the library knows.
    const Asset tone = app->getLibrary().importFiles({testing::MediaFixtures::get("tone.wav")},
                                                     AssetOrigin::imported()).at(0);
    // Two ways of not being heard: M sits on a muted track, Q has its own volume at 0. Either one
    // is enough to withhold the entry.
    Track muted = makeTrack(TrackKind::audio, false, {makeKindClip(LayerContent::audio({tone.id}), 0, 1, "M")});
    muted.isMuted = true;
    Clip quiet = makeKindClip(LayerContent::audio({tone.id}), 0, 1, "Q");
    quiet.volume = 0;
    ProjectEditor& editor = openTracks({makeTrack(TrackKind::video, true),
                                        makeTrack(TrackKind::audio, false,
                                                  {makeKindClip(LayerContent::audio({tone.id}), 0, 1, "S")}),
                                        muted, makeTrack(TrackKind::audio, false, {quiet})});
    // The menu is a temporary that is gone after this statement, so its action is only compared
    // with null and never kept.
    EXPECT_TRUE(entry(ClipMenu(editor, clipNamed("S")), "Transcript…"));
    EXPECT_FALSE(entry(ClipMenu(editor, clipNamed("M")), "Transcript…"));
    EXPECT_FALSE(entry(ClipMenu(editor, clipNamed("Q")), "Transcript…"));
    // The entry selects the clip and asks for the timeline's transcript on it.
    ClipMenu menu(editor, clipNamed("S"));
    entry(menu, "Transcript…")->trigger();
    ASSERT_TRUE(app->getTranscriptRequest());
    EXPECT_EQ(app->getTranscriptRequest()->source,
              TranscriptRequest::Source::timeline(clipNamed("S").id));
    // Unlike detaching the sound or clearing keyframes, this entry does change the selection,
    // which was empty before.
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{clipNamed("S").id});
    app->setTranscriptRequest(std::nullopt);
}

}  // namespace
}  // namespace pelmora
