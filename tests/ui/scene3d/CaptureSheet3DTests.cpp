// The 3D workspace's capture sheet, reached from the add panel: the library's video and its
// span, a capture that puts the model in the library and adds it spinning to the scene, a
// Cancel that ends the capture under way and keeps the sheet, and a span too short. A quick
// engine stands in for the photogrammetry program, whose own runs the study tests check.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>

#include "Scene3DFixture.h"
#include "model/AIError.h"
#include "state/MediaLibrary.h"
#include "study/ObjectCapture.h"
#include "support/MediaFixtures.h"
#include "ui/scene3d/AddPanel3D.h"
#include "ui/scene3d/CaptureSheet3D.h"
#include "ui/scene3d/Workspace3D.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

class CaptureSheet3DTest : public testing::Scene3DTest {
protected:
    void TearDown() override {
        ObjectCapture::installEngine({});
        Scene3DTest::TearDown();
    }

    // The 3D workspace with one library video, and its capture sheet opened from the add panel.
    CaptureSheet3D& openSheet() {
        app->getLibrary().importFiles({testing::MediaFixtures::get("indexed.mp4")}, AssetOrigin::imported());
        testing::drainBackgroundWork();
        openScene3D();
        AddPanel3D& panel = *workspace().addPanel();
        EXPECT_EQ(panel.captureButton()->text(), "Capture from Video…");
        press(panel.captureButton());
        auto* sheet = mainWindow().findChild<CaptureSheet3D*>();
        EXPECT_TRUE(sheet);
        return *sheet;
    }
};

TEST_F(CaptureSheet3DTest, ACaptureAddsTheModelSpinningToTheScene) {
    std::atomic<int> frames{0};
    ObjectCapture::installEngine([&](const std::vector<ObjectCapture::Frame>& given, int detail,
                                     const std::filesystem::path& output,
                                     const std::function<void(double)>& progress, const CancelToken&) {
        frames = int(given.size());
        EXPECT_EQ(detail, 1);
        progress(0.5);
        std::ofstream(output) << "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                                 "property float y\nproperty float z\nelement face 1\n"
                                 "property list uchar int vertex_indices\nend_header\n"
                                 "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    });
    CaptureSheet3D& sheet = openSheet();
    QPointer<CaptureSheet3D> alive(&sheet);
    ASSERT_EQ(sheet.videoChoice()->count(), 1);
    EXPECT_EQ(sheet.videoChoice()->currentText(), "indexed");
    EXPECT_DOUBLE_EQ(sheet.fromField()->value(), 0);
    EXPECT_NEAR(sheet.toField()->value(), 2.0, 0.11);
    const std::size_t before = app->getLibrary().assets().size();
    press(sheet.captureButton());
    ASSERT_TRUE(testing::runEventsUntil([&] { return alive.isNull(); }));
    // 48 asked over the 2 s video; only a time at its very end may give none.
    EXPECT_GE(frames, CaptureSheet3D::captureFrames - 1);
    EXPECT_LE(frames, CaptureSheet3D::captureFrames);
    ASSERT_EQ(app->getLibrary().assets().size(), before + 1);
    const Asset model = app->getLibrary().assets().front();
    EXPECT_EQ(model.kind, AssetKind::model);
    // Named as the capture names what it rebuilt, not by the file's machine-made name.
    EXPECT_EQ(model.name, "Captured");
    const Object3D added = editor().getCurrentScene()->objects.back();
    EXPECT_EQ(added.mesh, MeshSource::model(model.id));
    EXPECT_EQ(added.name, "Captured");
    EXPECT_EQ(added.motions, std::vector<Motion3D>{Motion3D::spin});
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("capture-")) << entry.path();
}

TEST_F(CaptureSheet3DTest, CancelEndsTheCaptureAndKeepsTheSheet) {
    std::atomic<bool> entered{false};
    ObjectCapture::installEngine([&](const std::vector<ObjectCapture::Frame>&, int, const std::filesystem::path&,
                                     const std::function<void(double)>&, const CancelToken& cancel) {
        std::promise<void> ended;
        cancel->setHook([&] { ended.set_value(); });
        entered = true;
        if (!cancel->isCancelled()) ended.get_future().wait();
        cancel->clearHook();
        throw AIError(std::string(ObjectCapture::cancelledMessage));
    });
    CaptureSheet3D& sheet = openSheet();
    const std::size_t before = app->getLibrary().assets().size();
    const std::size_t objects = editor().getCurrentScene() ? editor().getCurrentScene()->objects.size() : 0;

    // A span shorter than half a second starts nothing.
    sheet.toField()->setValue(0.3);
    press(sheet.captureButton());
    EXPECT_FALSE(sheet.isCapturing());
    EXPECT_EQ(sheet.statusLine()->text(),
              "Give the span where the object turns: from and to, at least half a second apart.");

    sheet.toField()->setValue(2);
    press(sheet.captureButton());
    EXPECT_TRUE(sheet.isCapturing());
    EXPECT_FALSE(sheet.captureButton()->isEnabled());
    ASSERT_TRUE(testing::runEventsUntil([&] { return entered.load(); }));
    press(sheet.cancelButton());
    ASSERT_TRUE(testing::runEventsUntil([&] { return !sheet.isCapturing(); }));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.statusLine()->text(), "3D capture was cancelled.");
    EXPECT_TRUE(sheet.captureButton()->isEnabled());
    EXPECT_EQ(app->getLibrary().assets().size(), before);
    EXPECT_EQ(editor().getCurrentScene() ? editor().getCurrentScene()->objects.size() : 0, objects);
    // Cancel with nothing under way closes the sheet.
    QPointer<CaptureSheet3D> alive(&sheet);
    press(sheet.cancelButton());
    EXPECT_TRUE(testing::runEventsUntil([&] { return alive.isNull(); }));
}


// At the smallest window a model with a long name (a capture file's, as the agent's capture
// brings it in) keeps the add panel at its width: the four columns of shapes stay whole in
// sight, and the model's button shows its name cut short, whole in its tooltip and its
// accessible name.
TEST_F(CaptureSheet3DTest, ALongModelNameIsCutShortAndKeepsEveryColumnOfShapes) {
    const std::string base = "capture-" + Uuid::random().toString();
    const std::filesystem::path file = scratch.path() / (base + ".ply");
    std::ofstream(file) << "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                           "property float y\nproperty float z\nelement face 1\n"
                           "property list uchar int vertex_indices\nend_header\n"
                           "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    ASSERT_EQ(app->getLibrary().importFiles({file}, AssetOrigin::imported()).size(), 1u);
    mainWindow().resize(MainWindow::smallestSize);
    openScene3D();
    settle();
    AddPanel3D& panel = *workspace().addPanel();
    ASSERT_EQ(panel.modelButtons().size(), 1u);
    QAbstractButton* model = panel.modelButtons().front();
    const QString name = QString::fromStdString(app->getLibrary().assets().front().name);
    EXPECT_EQ(name.toStdString(), base);
    EXPECT_NE(model->text(), name);
    EXPECT_TRUE(model->text().endsWith(QChar(0x2026))) << model->text().toStdString();
    EXPECT_EQ(model->toolTip(), name);
    EXPECT_EQ(model->accessibleName(), name);
    const QRect shapes = panel.shapeButtons()[0]->geometry().united(panel.shapeButtons()[3]->geometry());
    EXPECT_LE(model->width(), shapes.width());
    for (int column = 0; column < 4; ++column) {
        QAbstractButton* tile = panel.shapeButtons()[std::size_t(column)];
        EXPECT_EQ(tile->visibleRegion().boundingRect(), tile->rect()) << column;
    }
    EXPECT_LE(panel.width(), Workspace3D::columnWidth);
    testing::saveShot(grab(mainWindow()), "scene3d-long-model-name-1180");
}

}  // namespace
}  // namespace pelmora
