/*
 * Checks that infinities and NaN stay out of a project, first on the guard itself and then through
 * the editor's edit calls. The guard takes either one project or a before and after pair, and both
 * forms must refuse the same broken change. The second test runs a table of edit calls with three
 * bad values, each on a newly opened project, then saves and loads the project to look at the
 * stored numbers as well. The last test drops one bad value into the middle of a drag, which has
 * to carry on and end as one undo entry.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "editor/EditorFixture.h"
#include "editor/FiniteGuard.h"

namespace pelmora {
namespace {

using testing::EditorTest;

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST_F(EditorTest, TheGuardLooksAtWhatChangedWhereverItIs) {
    Project before = makeRichProject();
    // The "scene" row below writes through p.scenes and into its first element, so the list has to
    // be set and hold one scene.
    before.scenes = std::vector<Scene3D>{Scene3D{}};
    // With nothing changed both forms must admit the project; otherwise a refusal further down
    // would not prove that the row's change was the cause.
    const Project same = before;
    EXPECT_TRUE(FiniteGuard::admits(before, same));
    EXPECT_TRUE(FiniteGuard::admits(before));

    struct Row {
        const char* where;
        std::function<void(Project&)> change;
    };
    const Row rows[] = {
        {"format", [](Project& p) { p.format.size.width = inf; }},
        {"page", [](Project& p) { p.designs.mutableAt(1).duration = nan; }},
        {"layer", [](Project& p) { p.designs.mutableAt(0).layers.mutableAt(1).opacity = -inf; }},
        {"new page",
         [](Project& p) {
             // The copy takes an id of its own, or two pages would share one. Inserted at 0 it
             // pushes the old first page to index 1, so the two projects no longer match place by
             // place, and the bad rotation sits in a page that has no earlier version.
             Design page = p.designs[0];
             page.id = Uuid::random();
             page.layers.mutableAt(0).rotation = nan;
             p.designs.insert(0, page);  // every later page moves along
         }},
        {"clip", [](Project& p) { p.timeline.tracks.mutableAt(0).clips.mutableAt(2).start = inf; }},
        {"moved clip",
         [](Project& p) {
             Track& main = p.timeline.tracks.mutableAt(0);
             // The order changes before the volume is broken, so the bad clip lies in a list whose
             // places no longer match those in before.
             main.clips.move(0, 2);
             main.clips.mutableAt(1).volume = nan;
         }},
        {"new track",
         [](Project& p) {
             Track track;
             // The first argument is the clip's start. The whole track is new, so there is no
             // older track to compare it with.
             track.clips.push_back(testing::makeClip(nan, 1));
             p.timeline.tracks.push_back(track);
         }},
        {"marker",
         [](Project& p) {
             p.timeline.markers.push_back(Marker{Uuid::random(), inf, ""});
         }},
        {"scene", [](Project& p) { (*p.scenes)[0].duration = nan; }},
    };
    for (const Row& row : rows) {
        // Each row breaks its own copy, so one row's bad number can't make the next row pass.
        Project after = before;
        row.change(after);
        EXPECT_FALSE(FiniteGuard::admits(before, after)) << row.where;
        EXPECT_FALSE(FiniteGuard::admits(after)) << row.where;
    }

    // Moving and removing finite elements is fine.
    Project reordered = before;
    reordered.timeline.tracks.mutableAt(0).clips.move(0, 2);
    reordered.designs.erase(0);
    EXPECT_TRUE(FiniteGuard::admits(before, reordered));
}

// Every way numbers from outside (drags, the inspector, tools) reach the project: a value that
// is not finite changes nothing, records no undo entry, opens no gesture and says so.
TEST_F(EditorTest, NoEditFormLetsANonFiniteNumberIntoTheProject) {
    // The call gets an open editor and one bad value. It may select something or make a finite
    // edit first, as long as the bad value comes last.
    struct Row {
        const char* entry;
        std::function<void(ProjectEditor&, double)> call;
    };
    const Row rows[] = {
        {"moveClipLive", [](ProjectEditor& e, double v) { e.moveClipLive(clipID(e, 1), 0, v); }},
        {"updateClip",
         [](ProjectEditor& e, double v) {
             e.updateClip(clipID(e, 1), "Duration", [v](Clip& c) { c.duration = v; });
         }},
        {"updateClipLive",
         [](ProjectEditor& e, double v) {
             e.updateClipLive(clipID(e, 0), [v](Clip& c) { c.fadeIn = v; });
         }},
        {"updateClips live",
         [](ProjectEditor& e, double v) {
             // The true asks for the live form, the one that could leave a gesture open; the row
             // below passes false for the committed form.
             e.updateClips({clipID(e, 0), clipID(e, 2)}, "Volume", true,
                           [v](Clip& c) { c.volume = v; });
         }},
        {"updateClips",
         [](ProjectEditor& e, double v) {
             e.updateClips({clipID(e, 2)}, "Trim", false, [v](Clip& c) { c.trimIn = v; });
         }},
        {"editSelectedClips",
         [](ProjectEditor& e, double v) {
             // editSelectedClips takes no clip id, so without this selection the bad value would
             // have no clip to reach.
             e.setSelectedClips({clipID(e, 0)});
             e.editSelectedClips("Fade", [v](Clip& c) { c.fadeOut = v; });
         }},
        {"clip speed",
         [](ProjectEditor& e, double v) {
             e.updateClip(clipID(e, 0), "Speed", [v](Clip& c) { c.speed = v; });
         }},
        {"moveSelectedLayersBy",
         [](ProjectEditor& e, double v) {
             e.setSelection({e.getCurrentDesign().layers[0].id});
             e.moveSelectedLayersBy(v, 1);
         }},
        {"updateLayer",
         [](ProjectEditor& e, double v) {
             e.updateLayer(e.getCurrentDesign().layers[1].id, "Opacity",
                           [v](Layer& l) { l.opacity = v; });
         }},
        {"updateSelectedLayersDuringDrag",
         [](ProjectEditor& e, double v) {
             e.setSelection({e.getCurrentDesign().layers[0].id});
             e.updateSelectedLayersDuringDrag([v](Layer& l) { l.rotation = v; });
         }},
        {"updateSelectedLayersLive",
         [](ProjectEditor& e, double v) {
             e.setSelection({e.getCurrentDesign().layers[1].id});
             e.updateSelectedLayersLive("Opacity", [v](Layer& l) { l.opacity = v; });
         }},
        {"editCurrentDesign",
         [](ProjectEditor& e, double v) {
             e.editCurrentDesign("Duration", [v](Design& d) { d.duration = v; });
         }},
        {"moveGuide",
         [](ProjectEditor& e, double v) {
             // A guide must exist before it can be moved, so this row first records a finite edit.
             // It counts the entries again after that edit, and the refused move must leave this
             // second count as it is.
             e.editCurrentDesign("Guide",
                                 [](Design& d) { d.addGuide(PageGuide::Axis::vertical, 5); });
             const Uuid guide = e.getCurrentDesign().guides->front().id;
             const std::size_t entries = e.getUndoStack().size();
             e.moveGuide(guide, v, false);
             EXPECT_EQ(e.getUndoStack().size(), entries);
         }},
        {"addText",
         [](ProjectEditor& e, double v) {
             e.addText("Hi", TextStyle{}, Point{v, 10});
         }},
        {"addMarker",
         [](ProjectEditor& e, double v) {
             // addMarker takes no time of its own, so the bad number has to come in by way of the
             // playhead.
             e.setPlayhead(v);
             e.addMarker();
         }},
        {"applyWithoutUndo",
         [](ProjectEditor& e, double v) {
             e.applyWithoutUndo([v](Project& p) { p.format.size.height = v; });
         }},
        {"commitKeyedEdit",
         [](ProjectEditor& e, double v) {
             // The finite rename goes first, so that the bad colour arrives under a key that has
             // just been used.
             e.commitKeyedEdit("Nudge", EditKey("nudge"), [](Project& p) { p.name = "Nudged"; });
             e.commitKeyedEdit("Nudge", EditKey("nudge"), [v](Project& p) {
                 p.palette.push_back(RGBA{v, 0, 0, 1});
             });
         }},
        {"setProject",
         [](ProjectEditor& e, double v) {
             Project p = e.getProject();
             p.timeline.tracks.mutableAt(0).clips.mutableAt(0).duration = v;
             e.setProject(p);
         }},
    };
    for (const Row& row : rows) {
        for (const double value : {inf, -inf, nan}) {
            ProjectEditor& editor = open(makeRichProject());
            // Cleared so that the toast asserted below must come from this run and not from the
            // one before.
            app->setToast(std::nullopt);
            const Project before = editor.getProject();
            const std::size_t entries = editor.getUndoStack().size();
            const std::int64_t revision = editor.getRevision();
            row.call(editor, value);

            EXPECT_TRUE(FiniteGuard::admits(editor.getProject())) << row.entry << " " << value;
            // Some rows use live calls, which open a gesture for a good value, as the drag test
            // below shows; a refused value must not leave one behind.
            EXPECT_FALSE(editor.isGestureOpen()) << row.entry << " " << value;
            ASSERT_TRUE(app->getToast()) << row.entry << " " << value;
            EXPECT_EQ(app->getToast()->message, ProjectEditor::nonFiniteMessage) << row.entry;
            EXPECT_EQ(app->getToast()->style, Toast::Style::error);
            // Rows whose set-up makes an edit of its own check their value's step themselves.
            if (editor.getRevision() == revision) {
                EXPECT_EQ(editor.getProject(), before) << row.entry << " " << value;
                EXPECT_EQ(editor.getUndoStack().size(), entries) << row.entry << " " << value;
            }
            // The project still saves, and what lands on disk holds finite numbers only.
            editor.save();
            // The write is brought to its end here, before the unsaved flag and the stored project
            // are read.
            ASSERT_TRUE(app->getProjects().finishPendingSave(editor.getProject().id));
            EXPECT_FALSE(editor.hasUnsavedChanges()) << row.entry << " " << value;
            ASSERT_TRUE(app->getToast());
            // The toast about the refused value may still be showing, so the check is that it is
            // not the save failure, rather than that there is none.
            EXPECT_NE(app->getToast()->message, ProjectEditor::saveFailedMessage)
                << row.entry << " " << value;
            const std::optional<Project> stored = app->getProjects().load(editor.getProject().id);
            ASSERT_TRUE(stored) << row.entry << " " << value;
            EXPECT_TRUE(FiniteGuard::admits(*stored)) << row.entry << " " << value;
        }
    }
}

TEST_F(EditorTest, ARefusedDragValueLeavesTheGestureAsItWas) {
    ProjectEditor& editor = open(makeRichProject());
    const Uuid clip = clipID(editor, 2);
    editor.moveClipLive(clip, 0, 9);
    ASSERT_TRUE(editor.isGestureOpen());
    // Taken with the clip at 9 and the gesture open, so the refused value may neither move the
    // clip nor roll the drag back to where it began.
    const Project during = editor.getProject();
    editor.moveClipLive(clip, 0, inf);
    EXPECT_EQ(editor.getProject(), during);
    editor.moveClipLive(clip, 0, 11);
    editor.endGesture();
    // Both accepted moves share one entry. The start of 11 shows that the gesture still took
    // values after the refusal.
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Edit"});
    EXPECT_EQ(editor.getProject().timeline.tracks[0].clips[2].start, 11);
}

}  // namespace
}  // namespace pelmora
