#include "editor/ProjectEditor.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImageReader>
#include <QPointer>

#include "editor/EditorFixture.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::drainBackgroundWork;
using testing::EditorTest;
using testing::FieldCounter;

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
    EXPECT_FALSE(savedOnDisk(editor));
    EXPECT_EQ(editor.getLastSaved(), std::nullopt);
    clock.advanceSeconds(0.01);
    EXPECT_TRUE(savedOnDisk(editor));
    EXPECT_EQ(readSaved(editor.getProject().id)->name, "Edit 9");
    EXPECT_EQ(counts[EditorField::lastSaved], 1);
    EXPECT_FALSE(editor.hasPendingSave());
    EXPECT_FALSE(editor.hasUnsavedChanges());
    // The store stamps its own copy; the editor's project and history are left alone.
    EXPECT_EQ(editor.getRevision(), 10);
    EXPECT_EQ(editor.getUndoStack().size(), 10u);
}

TEST_F(SavingTest, EditsCloserThanTheDelayKeepPostponingTheSave) {
    ProjectEditor& editor = open(makeRichProject());
    for (int i = 0; i < 5; ++i) {
        setName(editor, "Edit " + std::to_string(i));
        clock.advanceSeconds(1.1);
        EXPECT_FALSE(savedOnDisk(editor)) << i;
    }
    clock.advanceSeconds(0.1);
    EXPECT_TRUE(savedOnDisk(editor));
}

TEST_F(SavingTest, SavingAtOnceCancelsThePendingSave) {
    ProjectEditor& editor = open(makeRichProject());
    FieldCounter counts(editor);
    setName(editor, "Now");
    editor.save();
    EXPECT_TRUE(savedOnDisk(editor));
    EXPECT_TRUE(editor.getLastSaved().has_value());
    fs::remove(projectFile(editor.getProject().id));
    clock.advanceSeconds(5);
    EXPECT_FALSE(savedOnDisk(editor));
    EXPECT_EQ(counts[EditorField::lastSaved], 1);
}

TEST_F(SavingTest, AFailedSaveShowsOneErrorAndStaysUnsaved) {
    ProjectEditor& editor = open(makeRichProject());
    auto toasts = testing::countSignals(&*app, &AppModel::toastChanged);
    breakProjectsFolder();
    setName(editor, "Unlucky");
    clock.advanceSeconds(1.2);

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
    EXPECT_TRUE(editor.getLastSaved().has_value());
    EXPECT_FALSE(editor.hasUnsavedChanges());
    EXPECT_EQ(readSaved(editor.getProject().id)->name, "Lucky");
    EXPECT_EQ(*toasts, 1);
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
    EXPECT_EQ(ProjectEditor::renderThumbnail(Project::create(CanvasFormat::presets()[0])),
              std::nullopt);
}

}  // namespace
}  // namespace pelmora
