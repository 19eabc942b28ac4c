/*
 * Checks what the editor's undo history holds after edits, undo, redo and gestures. A committed
 * edit puts an entry on the undo stack with its name and the project from before the edit; undo
 * and redo move entries between two stacks and carry the name along. The revision number goes up
 * on undo and redo as well as on edits, so the tests use it to tell a real change from an ignored
 * call. A gesture holds a single entry open from its start to its end, and edits made in between
 * join it.
 */
#include "editor/ProjectEditor.h"

#include <gtest/gtest.h>

#include <limits>

#include "editor/EditorFixture.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::FieldCounter;

// Entries hold the state before their edit, so 201 edits leave snapshots named "Rich", "Step 1"
// and so on up to "Step 200". The limit drops the oldest, "Rich", and the deepest undo then stops
// at "Step 1". The revision isn't capped with the stack and still reads 201.
TEST_F(EditorTest, TheUndoHistoryKeepsTheLatest200Entries) {
    ProjectEditor& editor = open(makeRichProject());
    for (int i = 1; i <= 201; ++i) setName(editor, "Step " + std::to_string(i));
    EXPECT_EQ(editor.getUndoStack().size(), 200u);
    EXPECT_EQ(editor.getRevision(), 201);

    for (int i = 0; i < 200; ++i) editor.undo();
    EXPECT_FALSE(editor.canUndo());
    EXPECT_EQ(editor.getProject().name, "Step 1");  // not the name before the first edit
    EXPECT_EQ(editor.getRedoStack().size(), 200u);
}

// A plain edit isn't compared with the state before it: an empty change gets an entry, a revision
// and a save. Only the end of a gesture drops an entry for lack of change.
TEST_F(EditorTest, AnEditThatChangesNothingStillCounts) {
    ProjectEditor& editor = open(makeRichProject());
    editor.editProject("Nothing", [](Project&) {});
    EXPECT_EQ(editor.getUndoName(), "Nothing");
    EXPECT_EQ(editor.getRevision(), 1);
    EXPECT_TRUE(editor.hasPendingSave());
}

TEST_F(EditorTest, UndoAndRedoKeepTheEntryName) {
    ProjectEditor& editor = open(makeRichProject());
    const Project before = editor.getProject();
    editor.renameProject("Holiday");
    const Project after = editor.getProject();

    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_EQ(editor.getUndoName(), std::nullopt);
    EXPECT_TRUE(editor.canRedo());
    editor.redo();
    EXPECT_EQ(editor.getProject(), after);
    EXPECT_EQ(editor.getUndoName(), "Rename");
    EXPECT_FALSE(editor.canRedo());
    // The rename, the undo and the redo each add one, since undoing moves the revision forward and
    // never back.
    EXPECT_EQ(editor.getRevision(), 3);

    // Empty stacks: nothing happens, not even a revision.
    editor.redo();
    EXPECT_EQ(editor.getRevision(), 3);
}

// A name that is empty after trimming is ignored without an entry, so the old name stays. Inner
// spaces are kept, and so are newlines, even at the ends. Each row opens its own project, so
// canUndo() speaks for that row's rename alone.
TEST_F(EditorTest, RenamingTrimsSpacesAndTabsOnly) {
    struct Row {
        const char* typed;
        const char* stored;  // nullptr: ignored
    };
    const Row rows[] = {
        {"  Trip\t", "Trip"},
        {"\tTwo  words ", "Two  words"},
        {"\nLines\n", "\nLines\n"},
        {" \t  ", nullptr},
        {"", nullptr},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = open(makeProject("Before"));
        editor.renameProject(row.typed);
        EXPECT_EQ(editor.getProject().name, row.stored ? row.stored : "Before") << row.typed;
        EXPECT_EQ(editor.canUndo(), row.stored != nullptr) << row.typed;
        if (row.stored) {
            EXPECT_EQ(editor.getUndoName(), "Rename");
        }
    }
}

// Undo and redo swap the whole project, which can leave the current page or a selection naming
// something that no longer exists. Those IDs must be dropped or replaced, while IDs that still
// resolve stay selected.
TEST_F(EditorTest, UndoRepairsThePageAndTheSelections) {
    ProjectEditor& editor = open(makeRichProject());
    const Uuid keptLayer = editor.getProject().designs[0].layers[0].id;
    const Uuid keptClip = clipID(editor, 0);
    const Uuid goneClip = clipID(editor, 2);

    Design added;
    added.name = "Added";
    added.layers = {testing::makeLayer("New")};
    // The IDs are read from the local page, and the copy pushed into the project keeps them, so
    // they can be selected after the edit.
    const Uuid addedPage = added.id;
    const Uuid addedLayer = added.layers[0].id;
    editor.editProject("Add page", [&](Project& p) {
        p.designs.push_back(added);
        p.timeline.tracks.mutableAt(0).clips.erase(2);
    });
    editor.setCurrentDesignID(addedPage);
    editor.setSelection({addedLayer, keptLayer});
    // The second clip was just erased, yet the selection accepts its ID. The undo brings the clip
    // back, and the ID is then valid again.
    editor.setSelectedClips({keptClip, goneClip});

    editor.undo();  // back to before the page existed; the clip is there again
    EXPECT_EQ(editor.getCurrentDesignID(), editor.getProject().designs[0].id);
    EXPECT_EQ(editor.getSelection(), std::set<Uuid>{keptLayer});
    EXPECT_EQ(editor.getSelectedClips(), (std::set<Uuid>{keptClip, goneClip}));

    // Created after the undo, so it counts the redo's notifications only. A field whose value
    // needs no repair must not notify: only the clip selection changes here.
    FieldCounter counts(editor);
    editor.redo();  // the clip goes again; the page and the layer stay as they are
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{keptClip});
    EXPECT_EQ(editor.getSelection(), std::set<Uuid>{keptLayer});
    EXPECT_EQ(counts[EditorField::selection], 0);
    EXPECT_EQ(counts[EditorField::currentDesignID], 0);
    EXPECT_EQ(counts[EditorField::selectedClips], 1);
    // Nothing else is reset.
    EXPECT_EQ(editor.getWorkspace(), Workspace::design);
}

// Undo indexes name the entry that stays last applied, so undoToEntry(i) leaves i + 1 entries, and
// a negative index undoes everything. Redo indexes count from the next entry to redo, starting at
// 0: with nothing applied, redoThroughEntry(1) redoes "0" and "1". Indexes past the end are
// clamped.
TEST_F(EditorTest, HistoryJumpsUndoAndRedoByIndex) {
    ProjectEditor& editor = open(makeRichProject());
    for (int i = 0; i < 5; ++i) setName(editor, std::to_string(i));

    editor.undoToEntry(4);  // the last index: nothing to do
    editor.undoToEntry(9);
    EXPECT_EQ(editor.getUndoStack().size(), 5u);
    editor.undoToEntry(2);  // entry 2 stays the last applied
    EXPECT_EQ(editor.getUndoStack().size(), 3u);
    EXPECT_EQ(editor.getProject().name, "2");
    editor.undoToEntry(-5);
    EXPECT_FALSE(editor.canUndo());
    EXPECT_EQ(editor.getProject().name, "Rich");

    editor.redoThroughEntry(1);
    EXPECT_EQ(editor.getProject().name, "1");
    // Two entries are applied, so index 2 lies past the end and nothing is undone; the two undo()
    // calls then empty the stack.
    editor.undoToEntry(2);
    editor.undo();
    editor.undo();
    EXPECT_EQ(editor.getRedoStack().size(), 5u);
    // Unlike undo, a negative redo index isn't "nothing": it still redoes one entry, as index 0
    // does.
    editor.redoThroughEntry(-1);
    EXPECT_EQ(editor.getProject().name, "0");
    editor.undoToEntry(-1);
    editor.redo();
    editor.redo();
    editor.redo();
    ASSERT_EQ(editor.getRedoStack().size(), 2u);
    editor.redoThroughEntry(3);  // only two to redo
    EXPECT_EQ(editor.getProject().name, "4");
    EXPECT_FALSE(editor.canRedo());

    // The largest indexes: everything is redone, and nothing is undone.
    editor.undoToEntry(-1);
    // One more than this index doesn't fit in an int, so a count worked out as index + 1 would
    // overflow.
    editor.redoThroughEntry(std::numeric_limits<int>::max());
    EXPECT_EQ(editor.getProject().name, "4");
    EXPECT_FALSE(editor.canRedo());
    editor.undoToEntry(std::numeric_limits<int>::max());
    EXPECT_EQ(editor.getUndoStack().size(), 5u);
}

TEST_F(EditorTest, AGestureMakesOneEntryAndDropsItWhenNothingChanged) {
    ProjectEditor& editor = open(makeRichProject());
    const Project start = editor.getProject();
    const double x0 = start.designs[0].layers[0].frame.origin.x;
    // Sets an absolute position instead of adding to it, which lets the second drag land exactly
    // where it began.
    auto moveTo = [&](double x) {
        editor.editDesignLive(0,
                              [&](Design& page) { page.layers.mutableAt(0).frame.origin.x = x; });
    };

    // A drag with changes: one entry, no save until it ends.
    editor.beginGesture("Move");
    for (int i = 1; i <= 20; ++i) moveTo(x0 + i);
    EXPECT_EQ(editor.getUndoStack().size(), 1u);
    EXPECT_FALSE(editor.hasPendingSave());
    editor.setSnapGuides({SnapGuide{SnapGuide::Axis::vertical, 540}});
    editor.setCanvasReadout(CanvasReadout{"x 30", {1, 2}});
    editor.endGesture();
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Move"});
    EXPECT_TRUE(editor.hasPendingSave());
    EXPECT_TRUE(editor.getSnapGuides().empty());
    EXPECT_EQ(editor.getCanvasReadout(), std::nullopt);

    // A drag that comes back to where it started: no entry, but a revision and a save.
    const std::int64_t revision = editor.getRevision();
    editor.beginGesture("Move");
    moveTo(x0 + 50);
    // The first drag ended at x0 + 20, so this restores the project as it was when the second
    // gesture began. What counts is the state at the end, not the detour by x0 + 50.
    moveTo(x0 + 20);
    editor.endGesture();
    EXPECT_EQ(editor.getUndoStack().size(), 1u);
    // The two moves account for two revisions; the gesture itself adds the third, although its
    // entry is dropped.
    EXPECT_EQ(editor.getRevision(), revision + 3);

    // One undo takes back all 20 steps of the first drag, as the second drag left nothing in front
    // of it.
    editor.undo();
    EXPECT_EQ(editor.getProject(), start);
}

// Ending a real gesture clears the guides. Without one, the call must leave them alone, and
// setting guides doesn't count as a revision either.
TEST_F(EditorTest, EndingWithoutAGestureChangesNothing) {
    ProjectEditor& editor = open(makeRichProject());
    editor.setSnapGuides({SnapGuide{SnapGuide::Axis::horizontal, 10}});
    editor.setTimelineGuide(2.5);
    editor.endGesture();
    EXPECT_EQ(editor.getSnapGuides().size(), 1u);
    EXPECT_EQ(editor.getTimelineGuide(), 2.5);
    EXPECT_EQ(editor.getRevision(), 0);
}

// The rename is a committed edit, but with a gesture open it gets no "Rename" entry of its own. A
// single undo therefore takes back both the live change and the rename.
TEST_F(EditorTest, ACommittedEditInsideAGestureJoinsIt) {
    ProjectEditor& editor = open(makeRichProject());
    const Project start = editor.getProject();
    editor.beginGesture("Drag");
    editor.editProjectLive([](Project& p) { p.name = "Live"; });
    editor.renameProject("Committed");
    editor.beginGesture("Other");  // ignored, name and all
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Drag"});

    editor.undo();  // ends the gesture first, then restores the project from before it
    EXPECT_FALSE(editor.isGestureOpen());
    EXPECT_EQ(editor.getProject(), start);
    EXPECT_EQ(editor.getHistory().undone, std::vector<std::string>{"Drag"});
}

TEST_F(EditorTest, SharedEditsChangeOnlyWhatTheyName) {
    ProjectEditor& editor = open(makeRichProject());
    const Uuid first = clipID(editor, 0);
    const Uuid last = clipID(editor, 2);
    std::vector<int> callbacks;
    // Records the revision seen inside the callback. The expected 1 to 5 show that it runs once
    // per edit, after the revision has gone up.
    editor.setTimelineDidChange(
        [&] { callbacks.push_back(static_cast<int>(editor.getRevision())); });

    editor.commitEdit("Volume", first, [](Clip& clip) { clip.volume = 0.25; });
    editor.editClips("Fade", {first, last}, [](Clip& clip) { clip.fadeIn = 0.5; });
    editor.editCanvasFill("Canvas", CanvasFill::blur());
    editor.setFrameRate("Frame rate", 24);

    const Timeline& timeline = editor.getProject().timeline;
    EXPECT_EQ(timeline.findClip(first)->volume, 0.25);
    EXPECT_EQ(timeline.findClip(first)->fadeIn, 0.5);
    EXPECT_EQ(timeline.findClip(last)->fadeIn, 0.5);
    EXPECT_EQ(timeline.tracks[0].clips[1].fadeIn, 0);
    EXPECT_EQ(timeline.canvas, CanvasFill::blur());
    EXPECT_EQ(timeline.fps, 24);
    editor.editCanvasFill("Canvas", CanvasFill::black());
    EXPECT_EQ(editor.getProject().timeline.canvas, std::nullopt);  // black is the default

    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"Volume", "Fade", "Canvas", "Frame rate", "Canvas"}));
    EXPECT_EQ(callbacks, (std::vector<int>{1, 2, 3, 4, 5}));

    // Snapshots share what an edit did not touch.
    const Project& before = editor.getUndoStack()[1].project;  // before "Fade"
    // Entry 2 was taken before the first "Canvas" edit, which is the state right after "Fade".
    // Comparing it with entry 1 isolates what "Fade" did.
    const Project& after = editor.getUndoStack()[2].project;
    EXPECT_TRUE(after.timeline.tracks[0].clips.sharesElement(before.timeline.tracks[0].clips, 1));
    // "Fade" changed clips 0 and 2, so clip 0 has storage of its own now, while clip 1 and the
    // page are still shared. An edit that copied the whole project would fail the checks around
    // this one.
    EXPECT_FALSE(after.timeline.tracks[0].clips.sharesElement(before.timeline.tracks[0].clips, 0));
    EXPECT_TRUE(after.designs.sharesElement(before.designs, 0));
}

// No entry is made, so undo can't take this change back, but it still has to reach the disk.
TEST_F(EditorTest, ChangesWithoutUndoStillCountAndSave) {
    ProjectEditor& editor = open(makeRichProject());
    editor.applyWithoutUndo([](Project& p) { p.name = "Quiet"; });
    EXPECT_EQ(editor.getProject().name, "Quiet");
    EXPECT_FALSE(editor.canUndo());
    EXPECT_EQ(editor.getRevision(), 1);
    EXPECT_TRUE(editor.hasPendingSave());
}

}  // namespace
}  // namespace pelmora
