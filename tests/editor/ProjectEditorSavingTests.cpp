#include "editor/ProjectEditor.h"

#include <gtest/gtest.h>

#include <atomic>

#include <QColor>
#include <QImageReader>
#include <QPointer>

#include "editor/EditorFixture.h"
#include "editor/MontageFixture.h"
#include "editor/PageRenderers.h"
#include "platform/core/AtomicFile.h"
#include "state/MediaLibrary.h"
#include "storage/JsonCoders.h"
#include "support/MediaFixtures.h"
#include "video/CompositionStills.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::drainBackgroundWork;
using testing::EditorTest;
using testing::FieldCounter;
using testing::HeldWrites;

// Stands in for the rendering code until it is there: pictures of the asked size in one
// colour, with the arguments they were asked with.
class PaintedThumbnails {
public:
    PaintedThumbnails() {
        ProjectEditor::setThumbnailRenderers(
            {[this](const Project&, double time, int size) -> std::optional<QImage> {
                 stillTimes.push_back(time);
                 return picture(size, size * 9 / 16);
             },
             [this](const Project&, const Design& page, double scale) -> std::optional<QImage> {
                 pageScales.push_back(scale);
                 const auto [w, h] = ProjectEditor::getThumbnailPixelSize(page.size);
                 return picture(w, h);
             }});
    }
    ~PaintedThumbnails() { ProjectEditor::setThumbnailRenderers({}); }

    std::vector<double> stillTimes;
    std::vector<double> pageScales;

private:
    static QImage picture(int w, int h) {
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(30, 120, 200));
        return image;
    }
};

class SavingTest : public EditorTest {
protected:
    bool savedOnDisk(const ProjectEditor& editor) const {
        return fs::exists(projectFile(editor.getProject().id));
    }
};

TEST_F(SavingTest, ABurstOfEditsIsSavedOnce1Point2SecondsAfterTheLast) {
    ProjectEditor& editor = open(makeRichProject());
    FieldCounter counts(editor);
    for (int i = 0; i < 10; ++i) {
        setName(editor, "Edit " + std::to_string(i));
        clock.advanceSeconds(0.1);
    }
    clock.advanceSeconds(1.09);  // 1.19 s after the last edit
    drainBackgroundWork();
    EXPECT_FALSE(savedOnDisk(editor));
    EXPECT_EQ(editor.getLastSaved(), std::nullopt);
    clock.advanceSeconds(0.01);
    drainBackgroundWork();
    EXPECT_TRUE(savedOnDisk(editor));
    EXPECT_EQ(readSaved(editor.getProject().id)->name, "Edit 9");
    EXPECT_EQ(counts[EditorField::lastSaved], 1);
    EXPECT_FALSE(editor.hasPendingSave());
    EXPECT_FALSE(editor.hasUnsavedChanges());
    // The store stamps its own copy; the editor's project and history are left alone.
    EXPECT_EQ(editor.getRevision(), 10);
    EXPECT_EQ(editor.getUndoStack().size(), 10u);
}

// Edits closer than the delay push the save back, but never past 2.2 s after the first one.
TEST_F(SavingTest, EditsCloserThanTheDelayPostponeTheSaveUpToTheLongestWait) {
    ProjectEditor& editor = open(makeRichProject());
    setName(editor, "Edit 0");
    clock.advanceSeconds(1.1);
    setName(editor, "Edit 1");
    clock.advanceSeconds(1.09);  // 2.19 s after the first, 1.09 s after the second
    drainBackgroundWork();
    EXPECT_FALSE(savedOnDisk(editor));
    clock.advanceSeconds(0.01);
    drainBackgroundWork();
    ASSERT_TRUE(savedOnDisk(editor));
    EXPECT_EQ(readSaved(editor.getProject().id)->name, "Edit 1");
    EXPECT_FALSE(editor.hasUnsavedChanges());
}

// A change every 0.3 s for 10 s, as an agent or a dragged slider makes them: saves keep
// starting during the stream, each with the state of its moment, and the one after the last
// change writes it.
TEST_F(SavingTest, AStreamOfEditsIsSavedEveryFewSecondsAndAtItsEnd) {
    ProjectEditor& editor = open(makeRichProject());
    const Uuid id = editor.getProject().id;
    std::atomic<int> begun{0};
    app->getProjects().setWriteGate([&](const Uuid&) { ++begun; });
    std::string lastName;
    for (int i = 0; i < 34; ++i) {
        lastName = "Edit " + std::to_string(i);
        setName(editor, lastName);
        clock.advanceSeconds(0.3);
        drainBackgroundWork();
        // 2.2 s after the first edit, its burst is on disk although the edits go on.
        if (i == 7) {
            ASSERT_TRUE(readSaved(id));
            EXPECT_EQ(readSaved(id)->name, "Edit 7");
        }
    }
    const int saved = begun.load();
    EXPECT_GE(saved, 4);
    clock.advanceSeconds(1.2);
    drainBackgroundWork();
    app->getProjects().setWriteGate({});
    ASSERT_TRUE(readSaved(id));
    EXPECT_EQ(readSaved(id)->name, lastName);
    EXPECT_FALSE(editor.hasUnsavedChanges());
    EXPECT_FALSE(editor.hasPendingSave());
}

TEST_F(SavingTest, SavingAtOnceCancelsThePendingSave) {
    ProjectEditor& editor = open(makeRichProject());
    FieldCounter counts(editor);
    setName(editor, "Now");
    editor.save();
    drainBackgroundWork();
    EXPECT_TRUE(savedOnDisk(editor));
    EXPECT_TRUE(editor.getLastSaved().has_value());
    fs::remove(projectFile(editor.getProject().id));
    clock.advanceSeconds(5);
    drainBackgroundWork();
    EXPECT_FALSE(savedOnDisk(editor));
    EXPECT_EQ(counts[EditorField::lastSaved], 1);
}

TEST_F(SavingTest, AFailedSaveShowsOneErrorAndStaysUnsaved) {
    ProjectEditor& editor = open(makeRichProject());
    auto toasts = testing::countSignals(&*app, &AppModel::toastChanged);
    breakProjectsFolder();
    setName(editor, "Unlucky");
    clock.advanceSeconds(1.2);
    // The write fails on the writer's thread; the main thread hears of it at its next turn.
    EXPECT_EQ(*toasts, 0);
    drainBackgroundWork();

    EXPECT_EQ(editor.getLastSaved(), std::nullopt);
    EXPECT_TRUE(editor.hasUnsavedChanges());
    EXPECT_EQ(*toasts, 1);
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "The project couldn't be saved");
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);

    // The next change tries again, and this time the disk takes it.
    repairProjectsFolder();
    setName(editor, "Lucky");
    clock.advanceSeconds(1.2);
    drainBackgroundWork();
    EXPECT_TRUE(editor.getLastSaved().has_value());
    EXPECT_FALSE(editor.hasUnsavedChanges());
    EXPECT_EQ(readSaved(editor.getProject().id)->name, "Lucky");
    EXPECT_EQ(*toasts, 1);
}

// A slow disk never holds the window: edits go on while a write is held, the snapshots
// queued behind it fold into the newest, and the file ends with the last state.
TEST_F(SavingTest, EditsDuringASlowWriteQueueOneNewerSnapshotAndTheLastStateWins) {
    ProjectEditor& editor = open(makeRichProject());
    const Uuid id = editor.getProject().id;
    FieldCounter counts(editor);
    HeldWrites disk(app->getProjects());

    setName(editor, "First");
    clock.advanceSeconds(1.2);  // handed over; the write is held
    disk.waitForBegun(1);
    for (const char* name : {"Second", "Third", "Last"}) {
        setName(editor, name);
        clock.advanceSeconds(1.2);  // each save returns at once
    }
    EXPECT_TRUE(app->getProjects().hasPendingSave(id));
    EXPECT_TRUE(editor.hasUnsavedChanges());
    EXPECT_EQ(editor.getLastSaved(), std::nullopt);
    EXPECT_EQ(editor.getRevision(), 4);

    disk.release();
    drainBackgroundWork();
    EXPECT_EQ(disk.begun(), 2);  // "First", then only the newest of the three queued
    EXPECT_FALSE(app->getProjects().hasPendingSave(id));
    ASSERT_TRUE(readSaved(id));
    EXPECT_EQ(readSaved(id)->name, "Last");
    EXPECT_FALSE(editor.hasUnsavedChanges());
    EXPECT_EQ(counts[EditorField::lastSaved], 2);
    ASSERT_FALSE(app->getProjects().getSummaries().empty());
    EXPECT_EQ(app->getProjects().getSummaries()[0].name, "Last");
}

// A write that lands while newer changes wait keeps the project unsaved until they land too.
TEST_F(SavingTest, AnOlderWriteLandingLeavesNewerChangesUnsaved) {
    ProjectEditor& editor = open(makeRichProject());
    HeldWrites disk(app->getProjects());
    setName(editor, "Written");
    editor.save();
    disk.waitForBegun(1);
    setName(editor, "Not yet");  // only scheduled: the debounce has not fired
    disk.release();
    app->getProjects().finishPendingSave(editor.getProject().id);

    EXPECT_TRUE(editor.getLastSaved().has_value());
    EXPECT_TRUE(editor.hasUnsavedChanges());
    EXPECT_EQ(readSaved(editor.getProject().id)->name, "Written");
    clock.advanceSeconds(1.2);
    drainBackgroundWork();
    EXPECT_FALSE(editor.hasUnsavedChanges());
    EXPECT_EQ(readSaved(editor.getProject().id)->name, "Not yet");
}

// Closing and switching wait for the write under way and for the newest state, and
// find the file complete; the wait returns as soon as the disk does.
TEST_F(SavingTest, CloseAndSwitchWaitForThePendingWrite) {
    for (const std::string way : {"close", "switch"}) {
        ProjectEditor& editor = open(makeRichProject());
        const Uuid id = editor.getProject().id;
        HeldWrites disk(app->getProjects());
        setName(editor, "Held " + way);
        clock.advanceSeconds(1.2);
        disk.waitForBegun(1);
        setName(editor, "Final " + way);  // still only scheduled

        std::thread slowDisk = disk.releaseOnceBegun(1);
        if (way == "close") {
            app->closeEditor();
            EXPECT_EQ(app->getEditor(), nullptr);
        } else {
            app->openEditor(makeProject("Next"));
        }
        slowDisk.join();
        // Nothing was drained: the file and the list are complete when the call returns.
        EXPECT_EQ(disk.begun(), 2) << way;
        const std::optional<std::string> text = readWholeFile(projectFile(id));
        ASSERT_TRUE(text) << way;
        EXPECT_EQ(MediaLibrary::makeDecoder().decode<Project>(*text).name, "Final " + way);
        EXPECT_EQ(app->getProjects().getSummaries()[0].id, id);
        EXPECT_TRUE(recoveryCopies().empty()) << way;
        app->closeEditor();
    }
}

// A disk slower than the bound: the user is let go, the edits go to a recovery copy, and the
// write that lands later still reaches the store but never the editor, which is gone.
TEST_F(SavingTest, AWriteFinishingAfterTeardownUpdatesTheStoreAndTouchesNoEditor) {
    ProjectEditor& first = open(makeRichProject());
    const Uuid id = first.getProject().id;
    QPointer<ProjectEditor> editor(&first);
    app->getProjects().setPendingSaveLimit(std::chrono::milliseconds(0));
    auto disk = std::make_unique<HeldWrites>(app->getProjects());
    setName(first, "Slow");
    clock.advanceSeconds(1.2);
    disk->waitForBegun(1);
    setName(first, "Slower");

    app->closeEditor();  // does not wait past the bound
    EXPECT_EQ(app->getEditor(), nullptr);
    EXPECT_TRUE(editor.isNull());
    ASSERT_EQ(recoveryCopies().size(), 1u);
    EXPECT_EQ(MediaLibrary::makeDecoder().decode<Project>(*readWholeFile(recoveryCopies()[0])).name,
              "Slower");
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message,
              std::string(AppModel::recoveredMessage) + recoveryCopies()[0].string());
    const auto revisions =
        testing::countSignals(&app->getProjects(), &ProjectStore::thumbnailRevisionChanged);
    PaintedThumbnails painter;

    disk.reset();  // the disk catches up
    drainBackgroundWork();
    app->getProjects().setPendingSaveLimit(ProjectStore::pendingSaveLimit);
    ASSERT_TRUE(readSaved(id));
    EXPECT_EQ(readSaved(id)->name, "Slower");
    ASSERT_FALSE(app->getProjects().getSummaries().empty());
    EXPECT_EQ(app->getProjects().getSummaries()[0].id, id);
    EXPECT_EQ(app->getProjects().getSummaries()[0].name, "Slower");
    EXPECT_GE(*revisions, 1);  // the thumbnail of the newest write that landed
    EXPECT_EQ(app->getToast()->message,
              std::string(AppModel::recoveredMessage) + recoveryCopies()[0].string());
}

TEST_F(SavingTest, TeardownForgetsTheHistoryAndCancelsPendingWork) {
    ProjectEditor& editor = open(makeRichProject());
    const Uuid layer = editor.getProject().designs[0].layers[0].id;
    setName(editor, "One");
    editor.applyLiveEdit("Opacity", [](Project& p) { p.name = "Two"; });
    editor.setRasterPreview(RasterPreview{layer, nullptr, nullptr, true});
    editor.setPixelSelection(PixelSelection{layer, nullptr, {}});
    editor.setCutoutRefineID(layer);

    editor.teardown();
    EXPECT_FALSE(editor.canUndo());
    EXPECT_FALSE(editor.canRedo());
    EXPECT_FALSE(editor.isGestureOpen());
    EXPECT_EQ(editor.getRasterPreview(), std::nullopt);
    EXPECT_EQ(editor.getPixelSelection(), std::nullopt);
    EXPECT_EQ(editor.getCutoutRefineID(), std::nullopt);
    EXPECT_FALSE(editor.hasPendingSave());
    EXPECT_FALSE(editor.isAlive());

    const std::int64_t revision = editor.getRevision();
    clock.advanceSeconds(5);  // neither the gesture's end nor the save runs
    EXPECT_EQ(editor.getRevision(), revision);
    EXPECT_FALSE(savedOnDisk(editor));
}

TEST_F(SavingTest, AClosedEditorNeverWritesItsProjectAgain) {
    ProjectEditor& editor = open(makeRichProject());
    const Uuid id = editor.getProject().id;
    setName(editor, "As closed");
    editor.save();
    drainBackgroundWork();
    editor.teardown();
    // Work still holding the closed editor edits it and asks for saves: the file stays.
    setName(editor, "After the close");
    editor.save();
    clock.advanceSeconds(5);
    drainBackgroundWork();
    EXPECT_EQ(readSaved(id)->name, "As closed");
    EXPECT_FALSE(editor.hasPendingSave());
}

TEST_F(SavingTest, BackgroundWorkIsDroppedWhenTheEditorClosedMeanwhile) {
    ProjectEditor& editor = open(makeRichProject());
    int applied = 0;
    editor.runInBackground([] { return 7; }, [&](int value) { applied = value; });
    drainBackgroundWork();
    EXPECT_EQ(applied, 7);

    editor.runInBackground([] { return 8; }, [&](int value) { applied = value; });
    editor.teardown();
    drainBackgroundWork();
    EXPECT_EQ(applied, 7);

    // Also when the editor is gone altogether.
    ProjectEditor& next = open(makeRichProject());
    next.runInBackground([] { return 9; }, [&](int value) { applied = value; });
    app->closeEditor();
    drainBackgroundWork();
    EXPECT_EQ(applied, 7);
}

TEST_F(SavingTest, TheThumbnailReachesTheStoreAfterTheSave) {
    PaintedThumbnails painter;
    Project project = makeRichProject();
    project.designs.mutableAt(0).size = {1080, 1920};
    ProjectEditor& editor = open(project);
    const auto revisions =
        testing::countSignals(&app->getProjects(), &ProjectStore::thumbnailRevisionChanged);

    ASSERT_FALSE(editor.hasPendingSave());
    app->closeEditor();  // saves; the thumbnail arrives after the editor is gone
    drainBackgroundWork();

    EXPECT_EQ(*revisions, 1);
    QImageReader reader(
        QString::fromStdString((root() / "Projects" / (project.id.toString() + ".jpg")).string()));
    EXPECT_EQ(reader.size(), QSize(270, 480));
    EXPECT_EQ(painter.pageScales, std::vector<double>{0.25});
}

TEST_F(SavingTest, WithoutAPictureTheProjectIsSavedAlone) {
    PaintedThumbnails painter;
    Project project = makeRichProject();
    project.workspace = Workspace::design;
    ProjectEditor& editor = open(project);
    editor.editProject("Delete page", [](Project& p) { p.designs.clear(); });
    editor.save();
    drainBackgroundWork();
    EXPECT_TRUE(savedOnDisk(editor));
    EXPECT_FALSE(fs::exists(root() / "Projects" / (project.id.toString() + ".jpg")));
}

TEST(Thumbnail, PagesScaleTheirLongerSideTo480) {
    struct Row {
        Size page;
        std::pair<int, int> pixels;
    };
    const Row rows[] = {
        {{1080, 1920}, {270, 480}}, {{200, 100}, {480, 240}}, {{1080, 1080}, {480, 480}},
        {{1000, 3}, {480, 1}},      {{99, 33}, {480, 160}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ProjectEditor::getThumbnailPixelSize(row.page), row.pixels);
}

TEST(Thumbnail, AMontageWithClipsShowsAFrameAndOtherwiseTheFirstPage) {
    PaintedThumbnails painter;
    CanvasFormat video{"youtube", "YouTube", {1920, 1080}, "play.rectangle", true};
    Project project = Project::create(video, "Film");
    ASSERT_EQ(project.workspace, Workspace::montage);

    EXPECT_TRUE(ProjectEditor::renderThumbnail(project));  // no clips: the first page
    EXPECT_EQ(painter.pageScales, std::vector<double>{0.25});

    for (double duration : {1.0, 2.0, 30.0}) {
        project.timeline.tracks.mutableAt(0).clips = {testing::makeClip(0, duration)};
        const std::optional<QImage> frame = ProjectEditor::renderThumbnail(project);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->size(), QSize(480, 270));
    }
    EXPECT_EQ(painter.stillTimes, (std::vector<double>{0.5, 1.0, 1.0}));

    project.workspace = Workspace::design;  // a design shows its page even with clips
    project.designs.clear();
    EXPECT_EQ(ProjectEditor::renderThumbnail(project), std::nullopt);
}

TEST(Thumbnail, NoRenderersNoPicture) {
    ProjectEditor::setThumbnailRenderers({});  // other cases of this program may have set some
    EXPECT_EQ(ProjectEditor::renderThumbnail(Project::create(CanvasFormat::presets()[0])),
              std::nullopt);
}

TEST_F(SavingTest, AMontageThumbnailIsTheStillOfItsFrame) {
    installPageRenderers();
    const std::vector<Asset> imported = app->getLibrary().importFiles(
        {testing::MediaFixtures::get("indexed.mp4")}, AssetOrigin::imported());
    ASSERT_EQ(imported.size(), 1u);
    Project project = testing::makeMontageProject(1080, 1920);
    project.workspace = Workspace::montage;
    Clip clip = testing::makeContentClip(LayerContent::video(MediaContent{imported[0].id}), 0, 4);
    clip.layer.frame = {{0, 0}, {1080, 1920}};
    project.timeline.tracks.mutableAt(0).clips = {clip};

    const std::optional<QImage> thumbnail = ProjectEditor::renderThumbnail(project);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), QSize(270, 480));
    const std::optional<QImage> still = CompositionBuilder::renderStill(project, 1.0, 480);
    ASSERT_TRUE(still);
    EXPECT_EQ(*thumbnail, *still);
    // One second in: frame 10 of the clip.
    EXPECT_EQ(testing::indexedFrame(qRed(thumbnail->pixel(135, 240))), 10);
}

}  // namespace
}  // namespace pelmora
