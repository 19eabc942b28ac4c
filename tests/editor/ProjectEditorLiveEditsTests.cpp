/*
 * Checks how quick successive changes merge into few undo entries, by two routes. Live edits keep
 * a gesture open, which holds back the save until it ends, by a call, by an undo or by itself
 * after a pause. Keyed edits are committed at once, and one joins the entry before it when name
 * and key repeat soon enough. Time comes from the fixture's clock, which the tests advance by
 * hand, so the limits can be hit exactly.
 */
#include "editor/ProjectEditor.h"

#include <gtest/gtest.h>

#include "editor/EditorFixture.h"

namespace pelmora {
namespace {

using testing::EditorTest;

// Nudges the first layer of the first page by one point.
ProjectEditor::ProjectChange nudge() {
    // Adds to the position instead of setting it, so repeated nudges keep changing the project and
    // a gesture made of them isn't dropped as unchanged.
    return [](Project& p) { p.designs.mutableAt(0).layers.mutableAt(0).frame.origin.x += 1; };
}

// The limit is 0.7 s and belongs to the pause: after 0.69 s the second edit still finds the
// gesture open, while at exactly 0.7 s it has ended and a second entry begins.
TEST_F(EditorTest, TimedLiveEditsCloserThanTheEndMakeOneEntry) {
    struct Row {
        double pause;
        std::size_t entries;
    };
    for (const Row row : {Row{0.5, 1}, Row{0.69, 1}, Row{0.7, 2}, Row{0.8, 2}}) {
        ProjectEditor& editor = open(makeRichProject());
        editor.applyLiveEdit("Opacity", nudge());
        EXPECT_FALSE(editor.hasPendingSave());
        clock.advanceSeconds(row.pause);
        editor.applyLiveEdit("Opacity", nudge());
        clock.advanceSeconds(0.7);  // the last gesture ends by itself
        EXPECT_FALSE(editor.isGestureOpen());
        EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>(row.entries, "Opacity"))
            << row.pause;
        EXPECT_TRUE(editor.hasPendingSave());
    }
}

// The gesture opened on demand is named "Edit", and a later beginGesture can't rename it. Revision
// 2 comes from the two nudges; opening adds none.
TEST_F(EditorTest, ALiveChangeWithoutAGestureOpensOneNamedEdit) {
    ProjectEditor& editor = open(makeRichProject());
    editor.editProjectLive(nudge());
    editor.beginGesture("Resize");  // one is open: ignored
    editor.editProjectLive(nudge());
    EXPECT_TRUE(editor.isGestureOpen());
    EXPECT_FALSE(editor.hasPendingSave());
    EXPECT_EQ(editor.getRevision(), 2);
    editor.endGesture();
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Edit"});
    EXPECT_TRUE(editor.hasPendingSave());
}

TEST_F(EditorTest, UndoEndsAnOpenGestureFirst) {
    ProjectEditor& editor = open(makeRichProject());
    const Project start = editor.getProject();
    editor.applyLiveEdit("Brightness", nudge());
    editor.undo();
    EXPECT_EQ(editor.getProject(), start);
    EXPECT_EQ(editor.getHistory().undone, std::vector<std::string>{"Brightness"});
    // One second is past the 0.7 s after which a timed gesture ends, so a task left running would
    // fire here.
    clock.advanceSeconds(1);  // the end task was cancelled with the gesture's end
    EXPECT_EQ(editor.getHistory().undone, std::vector<std::string>{"Brightness"});
}

TEST_F(EditorTest, PackingTheMainTrackIsALiveChange) {
    ProjectEditor& editor = open(makeRichProject());
    editor.editProjectLive(
        [](Project& p) { p.timeline.tracks.mutableAt(0).clips.mutableAt(0).start = 9; });
    // Joins the gesture that the live edit above opened, hence one entry for both. The clips end
    // up end to end from 0, closing the gap made by the start at 9.
    editor.packMainTrackLive();
    const auto& clips = editor.getProject().timeline.tracks[0].clips;
    EXPECT_EQ(clips[0].start, 0);
    EXPECT_EQ(clips[1].start, 2);
    EXPECT_EQ(clips[2].start, 4);
    EXPECT_EQ(editor.getUndoStack().size(), 1u);
}

// The limit is exclusive: 0.999 s joins, 1.0 s starts a new entry. A joined edit still raises the
// revision.
TEST_F(EditorTest, KeyedEditsJoinWhenTheKeyRepeatsWithinASecond) {
    struct Row {
        double pause;
        std::size_t entries;
    };
    for (const Row row : {Row{0.9, 1}, Row{0.999, 1}, Row{1.0, 2}, Row{1.5, 2}}) {
        ProjectEditor& editor = open(makeRichProject());
        const Project start = editor.getProject();
        editor.commitKeyedEdit("Move", "layers", nudge());
        clock.advanceSeconds(row.pause);
        editor.commitKeyedEdit("Move", "layers", nudge());
        EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>(row.entries, "Move"))
            << row.pause;
        EXPECT_EQ(editor.getRevision(), 2);
        if (row.entries == 1) {
            // The shared entry keeps the snapshot from before the first edit, so one undo takes
            // back both.
            EXPECT_EQ(editor.getUndoStack().back().project, start);
        }
    }
}

TEST_F(EditorTest, AKeyedRunMeasuresFromTheLastEditAndStopsAtOtherEdits) {
    ProjectEditor& editor = open(makeRichProject());
    for (int i = 0; i < 5; ++i) {  // 3.6 s in all, 0.9 s apart
        // The set is built anew each time, so keys must compare by value. The run lasts 3.6 s,
        // well over the limit, but no single pause exceeds 0.9 s.
        editor.commitKeyedEdit("Move", std::set<Uuid>{Uuid{}}, nudge());
        clock.advanceSeconds(0.9);
    }
    EXPECT_EQ(editor.getUndoStack().size(), 1u);

    struct Case {
        const char* what;
        std::function<void(ProjectEditor&)> between;
        std::string name;
        EditKey key;
    };
    const std::vector<Case> cases = {
        {"another key", [](ProjectEditor&) {}, "Move", std::string("other")},
        {"another name", [](ProjectEditor&) {}, "Nudge", std::string("layers")},
        {"an unrelated edit", [](ProjectEditor& e) { e.renameProject("X"); }, "Move",
         std::string("layers")},
        {"an undo", [](ProjectEditor& e) { e.undo(); }, "Move", std::string("layers")},
    };
    // No time passes between the two edits, so only the case's own difference can break the run.
    for (const Case& c : cases) {
        ProjectEditor& fresh = open(makeRichProject());
        fresh.commitKeyedEdit("Move", std::string("layers"), nudge());
        c.between(fresh);
        // Counted after the step in between, so that its own effect is left out. After the undo
        // the count is 0, and the next edit must make it 1.
        const std::size_t before = fresh.getUndoStack().size();
        fresh.commitKeyedEdit(c.name, c.key, nudge());
        EXPECT_EQ(fresh.getUndoStack().size(), before + 1) << c.what;
    }
}

// The gesture's entry serves the keyed edit too. Since the run is remembered past the gesture's
// end, an edit 0.5 s later with the same name and key merges into that entry.
TEST_F(EditorTest, AKeyedEditInsideAGestureAddsNoEntryButStartsARun) {
    ProjectEditor& editor = open(makeRichProject());
    editor.beginGesture("Move");
    editor.commitKeyedEdit("Move", "layers", nudge());
    EXPECT_EQ(editor.getUndoStack().size(), 1u);
    editor.endGesture();  // changed: its "Move" entry stays
    clock.advanceSeconds(0.5);
    editor.commitKeyedEdit("Move", "layers", nudge());  // joins the run begun in the gesture
    EXPECT_EQ(editor.getUndoStack().size(), 1u);
}

}  // namespace
}  // namespace pelmora
