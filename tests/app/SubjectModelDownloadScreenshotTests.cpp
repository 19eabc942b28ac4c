// Remove BG in the real pelmora on a virtual X display while the subject model is not on this
// computer: the model comes from a loopback hub into an empty cache of the run's own, and the
// hub holds the segmenter's weights, so the button shows the download's progress (grabbed to
// build/ui-shots/) until a click on it cancels; then the cut is made without the model.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <tuple>

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>

#include "app/SavedProjectOnXvfb.h"
#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "platform/vision/SubjectDetector.h"
#include "platform/vision/SubjectMasker.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/HubTestServer.h"
#include "support/SubjectPictures.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/design/PageView.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

class SubjectModelDownloadOnXvfb : public testing::UiTest {};

TEST_F(SubjectModelDownloadOnXvfb, RemoveBGShowsTheDownloadInItsButtonUntilCancelled) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    const QColor teal(20, 150, 140);
    const QImage disc = testing::makeDiscPicture({800, 800, 400, 400, 190, testing::Backdrop::plain, 7});
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    disc.save(&buffer, "PNG");
    const std::optional<Asset> asset = app->getLibrary().addData(
        std::string_view(bytes.constData(), bytes.size()), AssetKind::image, "Disc", "png", AssetOrigin::imported(), {});
    ASSERT_TRUE(asset);
    Project project = Project::create(
        CanvasFormat{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false}, "Cut out");
    Design& page = project.designs.mutableAt(0);
    page.background = Fill::color(RGBA{20 / 255.0, 150 / 255.0, 140 / 255.0, 1});
    ImageContent content;
    content.assetID = asset->id;
    const Layer picture =
        ProjectEditor::makePlainLayer("Disc", LayerContent::image(content), {{140, 275}, {800, 800}});
    page.layers = {picture};
    QImage thumbnail(216, 270, QImage::Format_RGB32);
    thumbnail.fill(teal);
    ASSERT_TRUE(app->getProjects().save(project, thumbnail));
    testing::drainBackgroundWork();

    // Where the picture and "Remove BG" stand, read from the same window laid out here.
    const QSize size(MainWindow::smallestSize.width(), MainWindow::defaultSize.height());
    mainWindow().resize(size);
    settle();
    app->openEditor(*app->getProjects().load(project.id));
    settle();
    ProjectEditor& editor = *app->getEditor();
    editor.setSelection({picture.id});
    settle();
    auto* removeButton = mainWindow().findChild<QAbstractButton*>("backgroundButton");
    ASSERT_TRUE(removeButton && removeButton->isVisible());
    const QPoint removeBG = removeButton->mapTo(&mainWindow(), removeButton->rect().center());
    const QRect bar(removeButton->mapTo(&mainWindow(), QPoint(0, 0)) - QPoint(200, 0),
                    QSize(removeButton->width() + 400, removeButton->height()));
    auto* pageView = mainWindow().findChild<PageView*>();
    ASSERT_TRUE(pageView);
    const auto toWindow = [&](double x, double y) {
        return pageView->mapTo(&mainWindow(),
                               pageView->toView(Point{x * pageView->zoom(), y * pageView->zoom()}).toPoint());
    };
    const QPoint discCentre = toWindow(540, 675);
    // A point of the grey around the disc, well inside the picture's edge.
    const QPoint corner = toWindow(260, 395);
    editor.setSelection({});
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();
    const std::optional<QPoint> cardPoint = testing::findSavedProjectCard(*app, mainWindow());
    ASSERT_TRUE(cardPoint) << "the saved project's card is not in sight";

    // The hub serves small stand-ins; the detector's weights pass, the segmenter's wait.
    testing::HubTestServer hub;
    for (const auto& [repo, files, weightBytes] :
         {std::tuple{SubjectDetector::kModelRepo, SubjectDetector::modelFiles(), std::size_t(200'000)},
          std::tuple{SubjectMasker::kModelRepo, SubjectMasker::modelFiles(), std::size_t(300'000)}})
        for (const std::string& file : files)
            hub.addFile(repo, file,
                        {file == "model.safetensors" ? testing::randomBytes(weightBytes, 7) : "{}",
                         file == "model.safetensors"});
    hub.holdDownloads(1);
    const std::filesystem::path cache = scratch / "hub-cache";
    std::filesystem::create_directories(cache);

    testing::DesktopRun run(scratch.path(), {.preparedHome = MediaLibrary::storageRoot(),
                                      .screen = size + QSize(0, 20),
                                      .window = size,
                                      .environment = {{"HF_HUB_CACHE", QString::fromStdString(cache.string())},
                                                      {"HF_ENDPOINT", QString::fromStdString(hub.url())}}});
    ASSERT_TRUE(run.start()) << run.error();
    ASSERT_TRUE(run.waitForHome()) << run.output();
    run.waitForStill();
    ASSERT_TRUE(run.click(*cardPoint));
    run.waitForChange({}, std::chrono::seconds(30));
    run.waitForStill();
    // The picture selected: its toolbar shows "Remove BG".
    ASSERT_TRUE(run.click(discCentre));
    run.waitForChange({}, std::chrono::seconds(10));
    run.waitForStill();
    const QImage resting = run.screen.copy(bar);
    ASSERT_TRUE(run.click(removeBG));
    hub.waitForHeldDownload();
    // The bar grows to show the download's progress in the button.
    EXPECT_TRUE(run.waitFor([&](const QImage& shot) { return shot.copy(bar) != resting; }, std::chrono::seconds(30)));
    run.waitForStill(bar);
    testing::saveShot(run.screen.copy(QRect(QPoint(0, 0), size)), "xvfb-subject-model-downloading");
    testing::saveShot(run.screen.copy(bar), "xvfb-subject-model-downloading-button");
    const QImage downloading = run.screen.copy(bar);

    // A click on it cancels: the button comes back and the cut is made without the model.
    ASSERT_TRUE(run.click(removeBG));
    EXPECT_TRUE(run.waitFor([&](const QImage& shot) { return shot.copy(bar) != downloading; }, std::chrono::seconds(30)));
    hub.releaseDownloads();
    // The classical finder cuts the disc out: the grey around it goes.
    EXPECT_TRUE(run.waitFor(
        [&](const QImage& shot) { return testing::colourNear(shot.pixelColor(corner), teal, 16); },
        std::chrono::seconds(120)))
        << testing::saveShot(run.screen, "xvfb-subject-model-not-cut").string() << "\n"
        << run.output();
    run.waitForStill();
    testing::saveShot(run.screen.copy(QRect(QPoint(0, 0), size)), "xvfb-subject-model-cancelled");
    EXPECT_TRUE(run.isRunning()) << run.output();
}

}  // namespace
}  // namespace pelmora
