/*
 * Pins the state a ProjectEditor holds around its project: what it starts with, which setters
 * notify, and which actions reach the undo history, the revision or the pending save. The tests
 * open a project through the fixture, act on the editor and read its getters back, with
 * FieldCounter tallying signals per field. Two kinds of signal matter: the change signal, sent as
 * a value is written, and `settled`, which waits when the change was made inside a ChangeBatch.
 * Waiting news is delivered through Qt's event queue, so the batch test has to pump posted events
 * by hand and in a set order.
 */
#include "editor/ProjectEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>

#include "editor/ChangeBatch.h"
#include "editor/EditorFixture.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::FieldCounter;

TEST_F(EditorTest, AProjectOpensOnItsFirstPageAndWorkspaceWithNothingPending) {
    Project project = makeRichProject();
    // The rich project comes with the design workspace, so montage here shows that the editor
    // takes the value from the project and not from a default of its own.
    project.workspace = Workspace::montage;
    ProjectEditor& editor = open(project);

    EXPECT_EQ(editor.getProject(), project);
    EXPECT_EQ(editor.getWorkspace(), Workspace::montage);
    EXPECT_EQ(editor.getCurrentDesignID(), project.designs[0].id);
    EXPECT_EQ(editor.getRevision(), 0);
    EXPECT_FALSE(editor.hasPendingSave());
    EXPECT_FALSE(editor.hasUnsavedChanges());
    EXPECT_FALSE(editor.canUndo());
    EXPECT_FALSE(editor.isGestureOpen());

    // The starting state of the workspaces.
    EXPECT_EQ(editor.getZoom(), 0.35);
    EXPECT_EQ(editor.getPanel(), DesignPanel::elements);
    EXPECT_EQ(editor.getProTab(), ProTab::layers);
    EXPECT_EQ(editor.getTool(), CanvasTool::move);
    EXPECT_TRUE(editor.getShowsGuides());
    EXPECT_FALSE(editor.getShowsGrid());
    EXPECT_EQ(editor.getGridSpacing(), 100);
    EXPECT_EQ(editor.getSelectionMode(), SelectionMode::replace);
    EXPECT_EQ(editor.getWandTolerance(), 32);
    EXPECT_TRUE(editor.getWandContiguous());
    EXPECT_EQ(editor.getToneRange(), ToneRange::midtones);
    // The colour is written as 8-bit channels over 255. The `.0` matters: 96 / 255 in integers
    // would be 0.
    EXPECT_EQ(editor.getBrush(),
              (BrushSettings{40, 0.7, 1.0, {96.0 / 255, 165.0 / 255, 250.0 / 255, 1}}));
    EXPECT_EQ(editor.getCutoutBrush(), (CutoutBrush{CutoutBrush::Mode::erase, 20, false}));
    EXPECT_EQ(editor.getPixelsPerSecond(), 60);
    EXPECT_EQ(editor.getMontagePanel(), MontagePanel::media);
    EXPECT_EQ(editor.getClipInspectorTab(), "base");
    EXPECT_TRUE(editor.getSnapping());
    EXPECT_EQ(editor.getLastSaved(), std::nullopt);
    EXPECT_EQ(editor.getTimelineViewportWidth(), 900);
    EXPECT_EQ(editor.getPageInViewport(), Rect{});

    // Everything else starts off, empty or absent.
    EXPECT_TRUE(editor.getSelection().empty());
    EXPECT_TRUE(editor.getSelectedClips().empty());
    EXPECT_TRUE(editor.getSnapGuides().empty());
    EXPECT_TRUE(editor.getAgentMarks().empty());
    EXPECT_TRUE(editor.getClipRectsInWindow().empty());
    EXPECT_EQ(editor.getPageRectInWindow(), Rect{});
    // Taking addresses compiles because these getters return references, and the braced list needs
    // one pointer type. That is why the optionals of other types are checked one by one below.
    for (const auto* id :
         {&editor.getEditingTextID(), &editor.getImageEditLayerID(), &editor.getCurrentSceneID(),
          &editor.getSelected3D(), &editor.getCutoutRefineID(), &editor.getRushRequest(),
          &editor.getReturnClipID()})
        EXPECT_EQ(*id, std::nullopt);
    EXPECT_EQ(editor.getDistortMode(), std::nullopt);
    EXPECT_EQ(editor.getDocumentSheet(), std::nullopt);
    EXPECT_EQ(editor.getPixelSelection(), std::nullopt);
    EXPECT_EQ(editor.getRasterPreview(), std::nullopt);
    EXPECT_EQ(editor.getStudyRequest(), std::nullopt);
    EXPECT_EQ(editor.getInspectorAnchor(), std::nullopt);
    EXPECT_EQ(editor.getCanvasReadout(), std::nullopt);
    EXPECT_EQ(editor.getCaptionsBusy(), std::nullopt);
    EXPECT_EQ(editor.getTimelineGuide(), std::nullopt);
    EXPECT_EQ(editor.getClipReadout(), std::nullopt);
    for (bool flag : {editor.getShowsPro(), editor.getAutoSelectGroup(), editor.getShowsRulers(),
                      editor.getMarqueeEllipse(), editor.getPolygonLasso(),
                      editor.getGradientRadial(), editor.getBucketFill(), editor.getShowsAnimate(),
                      editor.getShowsMusicEdit(), editor.getPlaying3D(), editor.getIsPlaying(),
                      editor.getIsMarking(), editor.getShowsFullPreview()})
        EXPECT_FALSE(flag);
    EXPECT_EQ(editor.getFitRequest(), 0);
    EXPECT_EQ(editor.getPromptFocus(), 0);
    EXPECT_EQ(editor.getTime3D(), 0);
    EXPECT_EQ(editor.getPlayhead(), 0);
    EXPECT_EQ(editor.getToneMode(), ToneMode::dodge);
    EXPECT_EQ(editor.getFocusMode(), FocusMode::blur);
    EXPECT_EQ(editor.getLiquifyMode(), LiquifyMode::forward);
}

TEST_F(EditorTest, AProjectWithoutPagesGetsOneWhitePage) {
    Project project = makeProject();
    project.designs.clear();
    // A size of its own lets the page check below show that the new page is measured by the
    // project's format.
    project.format.size = {1080, 1920};
    ProjectEditor& editor = open(project);

    ASSERT_EQ(editor.getProject().designs.size(), 1u);
    const Design& page = editor.getProject().designs[0];
    EXPECT_EQ(page.name, "Page 1");
    EXPECT_EQ(page.size, (Size{1080, 1920}));
    EXPECT_EQ(page.background, Fill::color(RGBA{1, 1, 1, 1}));
    EXPECT_TRUE(page.layers.empty());
    EXPECT_EQ(page.duration, 5.0);
    EXPECT_EQ(page.guides, std::nullopt);
    EXPECT_EQ(editor.getCurrentDesignID(), page.id);
    // Adding the missing page is part of opening, not an edit: it leaves no undo entry, keeps the
    // revision at 0 and schedules no save.
    EXPECT_FALSE(editor.canUndo());
    EXPECT_EQ(editor.getRevision(), 0);
    EXPECT_FALSE(editor.hasPendingSave());
}

TEST_F(EditorTest, TheCurrentPageFallsBackToTheFirst) {
    ProjectEditor& editor = open(makeRichProject());
    const auto& pages = editor.getProject().designs;
    editor.setCurrentDesignID(pages[1].id);
    EXPECT_EQ(editor.getCurrentDesign().name, "Back");
    EXPECT_EQ(editor.findCurrentDesignIndex(), 1u);

    // This ID belongs to no page. The lookup then answers with index 0 instead of failing, and
    // getCurrentDesign and findCurrentDesignIndex must agree on it.
    editor.setCurrentDesignID(Uuid::random());
    EXPECT_EQ(editor.getCurrentDesign().name, "Cover");
    EXPECT_EQ(editor.findCurrentDesignIndex(), 0u);
}

TEST_F(EditorTest, EditingTheCurrentPageIsOneEntry) {
    ProjectEditor& editor = open(makeRichProject());
    editor.setCurrentDesignID(editor.getProject().designs[1].id);
    // The second page is current, so the callback must receive designs[1] while designs[0] keeps
    // its 1080 by 1080. The label passed in becomes the name that undo shows.
    editor.editCurrentDesign("Resize", [](Design& page) { page.size = {500, 500}; });
    EXPECT_EQ(editor.getProject().designs[1].size, (Size{500, 500}));
    EXPECT_EQ(editor.getProject().designs[0].size, (Size{1080, 1080}));
    EXPECT_EQ(editor.getUndoName(), "Resize");
}

TEST_F(EditorTest, SwitchingWorkspacesStopsPlaybackAndRemembersTheWorkspace) {
    ProjectEditor& editor = open(makeRichProject());
    const Uuid textID = Uuid::random();
    // Playback and text editing are both switched on first, so that the early return and the real
    // switch leave visibly different results.
    editor.setIsPlaying(true);
    editor.setEditingTextID(textID);

    editor.setWorkspace(Workspace::design);  // already shown: nothing at all
    EXPECT_TRUE(editor.getIsPlaying());
    EXPECT_EQ(editor.getEditingTextID(), textID);
    EXPECT_FALSE(editor.hasPendingSave());

    editor.setWorkspace(Workspace::montage);
    EXPECT_FALSE(editor.getIsPlaying());
    EXPECT_EQ(editor.getEditingTextID(), std::nullopt);
    EXPECT_EQ(editor.getWorkspace(), Workspace::montage);
    // The workspace is stored in the project and must be saved, yet it stays outside the history:
    // no undo entry, and the revision is still 0.
    EXPECT_EQ(editor.getProject().workspace, Workspace::montage);
    EXPECT_TRUE(editor.hasPendingSave());
    EXPECT_FALSE(editor.canUndo());
    EXPECT_EQ(editor.getRevision(), 0);
}

TEST_F(EditorTest, AssigningTheSameWorkspaceStillAnnouncesTheProjectAndSaves) {
    ProjectEditor& editor = open(makeRichProject());
    FieldCounter counts(editor);
    // Unlike setWorkspace, which returns early on an equal value, assignWorkspace writes through
    // to the project. The workspace field itself stays silent because it did not change.
    editor.assignWorkspace(Workspace::design);
    EXPECT_EQ(counts[EditorField::workspace], 0);
    EXPECT_EQ(counts[EditorField::project], 1);
    EXPECT_TRUE(editor.hasPendingSave());
}

TEST_F(EditorTest, FieldsNotifyOnlyWhenTheValueDiffers) {
    ProjectEditor& editor = open(makeRichProject());
    FieldCounter counts(editor);
    const Uuid clip = Uuid::random();
    // Both passes hand over this same pointer. Equality of shared_ptr compares addresses, not
    // pixels, so the second pass counts as equal.
    auto mask = std::make_shared<const QImage>(4, 4, QImage::Format_Grayscale8);
    // The second pass builds new but equal values, so a count of 1 means that the setters compare
    // contents before they notify.
    for (int i = 0; i < 2; ++i) {
        editor.setZoom(1.5);
        editor.setSelection({clip});
        editor.setClipReadout(ClipReadout{clip, "0:02", false});
        editor.setPixelSelection(PixelSelection{clip, mask, {}});
    }
    EXPECT_EQ(counts[EditorField::zoom], 1);
    EXPECT_EQ(counts[EditorField::selection], 1);
    EXPECT_EQ(counts[EditorField::clipReadout], 1);
    EXPECT_EQ(counts[EditorField::pixelSelection], 1);

    // Another end of the clip is another readout; a new mask is a new selection, even with
    // the same pixels.
    editor.setClipReadout(ClipReadout{clip, "0:02", true});
    editor.setPixelSelection(PixelSelection{clip, std::make_shared<const QImage>(*mask), {}});
    EXPECT_EQ(counts[EditorField::clipReadout], 2);
    EXPECT_EQ(counts[EditorField::pixelSelection], 2);

    // Assigning an equal project notifies nobody.
    editor.setProject(editor.getProject());
    EXPECT_EQ(counts[EditorField::project], 0);
}

// Views follow `settled`: at once for a change outside a batch; for changes made in batches,
// once per field after the work already queued in the turn, seeing the last state.
TEST_F(EditorTest, ViewsAreToldAtOnceOrOncePerTurnForTheChangesOfBatches) {
    ProjectEditor& editor = open(makeRichProject());
    FieldCounter changes(editor);
    FieldCounter settles(editor, &ProjectEditor::settled);
    std::vector<std::pair<EditorField, std::string>> seen;
    // Recording the project's name at delivery shows which state a listener sees, and the shared
    // list shows the order across fields.
    QObject::connect(&editor, &ProjectEditor::settled, [&](EditorField field) {
        seen.emplace_back(field, editor.getProject().name);
    });

    setName(editor, "Alone");
    EXPECT_EQ(changes[EditorField::project], 1);
    EXPECT_EQ(settles[EditorField::project], 1);
    changes.reset();
    settles.reset();
    seen.clear();

    // Tool calls queued in one turn, each in its own batch, as the agent runs them. The player
    // follows the timeline the same way, once, before the views.
    int timelineChanges = 0;
    // The callback logs into the same list as `settled`, so their order can be compared. The text
    // "player" tells its row from the real revision row.
    editor.setTimelineDidChange([&] {
        ++timelineChanges;
        seen.emplace_back(EditorField::revision, "player");
    });
    const Uuid clip = clipID(editor, 0);
    for (int call = 0; call < 30; ++call) {
        // `call` is captured by value because the lambda runs after the loop has moved on. The
        // batch is the first local of the lambda, so it closes after both edits.
        QMetaObject::invokeMethod(
            &editor,
            [&, call] {
                const ChangeBatch batch;
                setName(editor, "Call " + std::to_string(call));
                if (call == 10) editor.setSelectedClips({clip});
            },
            Qt::QueuedConnection);
    }
    // Events posted while sendPostedEvents runs stay queued for the next call. The settling posted
    // by these 30 calls therefore cannot slip into this round, and `seen` is still empty.
    QCoreApplication::sendPostedEvents(&editor);  // this turn runs the calls
    EXPECT_EQ(changes[EditorField::project], 30);
    EXPECT_EQ(changes[EditorField::revision], 30);
    EXPECT_TRUE(seen.empty());
    QCoreApplication::sendPostedEvents(&editor);  // the next one settles them
    EXPECT_EQ(timelineChanges, 1);
    EXPECT_EQ(settles[EditorField::project], 1);
    EXPECT_EQ(settles[EditorField::revision], 1);
    EXPECT_EQ(settles[EditorField::selectedClips], 1);
    // The 30 renames fold into one row per field. The clips were selected in call 10, but their
    // row reads "Call 29" because listeners run after the last call.
    EXPECT_EQ(seen, (std::vector<std::pair<EditorField, std::string>>{
                        {EditorField::revision, "player"},
                        {EditorField::project, "Call 29"},
                        {EditorField::revision, "Call 29"},
                        {EditorField::selectedClips, "Call 29"}}));
    // Dropping the callback keeps further "player" rows out of the lists below and lets go of the
    // references to this test's locals.
    editor.setTimelineDidChange({});

    // A change outside a batch while batch news waits: the waiting news first, then its own,
    // both at once; the queued settling finds nothing left.
    seen.clear();
    {
        // The inner block ends the batch before the next change. Its news is then waiting in the
        // queue, undelivered.
        const ChangeBatch batch;
        setName(editor, "In a batch");
        EXPECT_TRUE(seen.empty());
    }
    // Call 10 left a clip selected, so clearing is a real change; an equal value would notify
    // nobody. It delivers the waiting project and revision rows first, then its own, without
    // pumping events.
    editor.setSelectedClips({});
    EXPECT_EQ(seen, (std::vector<std::pair<EditorField, std::string>>{
                        {EditorField::project, "In a batch"},
                        {EditorField::revision, "In a batch"},
                        {EditorField::selectedClips, "In a batch"}}));
    QCoreApplication::sendPostedEvents(&editor);
    EXPECT_EQ(seen.size(), 3u);

    // News still waiting when its editor goes dies with it.
    auto gone = std::make_unique<ProjectEditor>(makeRichProject(), *app);
    FieldCounter goneSettles(*gone, &ProjectEditor::settled);
    {
        const ChangeBatch batch;
        setName(*gone, "Gone");
    }
    // Destroying a QObject removes the events posted to it, so the settling queued when the batch
    // closed has no receiver left.
    gone.reset();
    // Without an argument this delivers to all receivers, as the editor can no longer be named as
    // one.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(goneSettles[EditorField::project], 0);
}

TEST_F(EditorTest, TheHistoryListsAppliedOldestFirstAndUndoneNextFirst) {
    ProjectEditor& editor = open(makeRichProject());
    // The callbacks change nothing, yet an entry appears for each call: the history records the
    // edit, not a difference in the project.
    for (const char* name : {"A", "B", "C", "D", "E"}) editor.editProject(name, [](Project&) {});
    editor.undo();
    editor.undo();
    // Two undos take off E, then D. The undone list starts with D because that is what redo would
    // apply next.
    EXPECT_EQ(editor.getHistory(), (EditorHistory{{"A", "B", "C"}, {"D", "E"}}));
    // A new edit after an undo discards the undone entries, so D and E are gone and F follows C.
    editor.editProject("F", [](Project&) {});
    EXPECT_EQ(editor.getHistory(), (EditorHistory{{"A", "B", "C", "F"}, {}}));
}

}  // namespace
}  // namespace pelmora
