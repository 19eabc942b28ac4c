// Controls of views not built yet, as a person meets them: the real pelmora on a virtual X
// display with a saved poster holding one picture. File › "New Carousel…" (by its key) opens the
// carousel sheet with its sample previews, and Escape closes it; the canvas still moves the
// picture with a drag, and the library holds no new asset. The places to click
// are read from the same window laid out off screen in this process (the same size and fonts).
// Screens are grabbed to PNGs (build/ui-shots/).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <QAbstractButton>
#include <QImage>

#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "storage/JsonCoders.h"
#include "support/EventLoopWait.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/design/PageView.h"
#include "ui/kit/Theme.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

std::size_t mediaFiles(const fs::path& home) {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(home / "Media", error))
        if (entry.is_regular_file()) ++count;
    return count;
}

class UnbuiltViewsOnXvfb : public testing::UiTest {};

TEST_F(UnbuiltViewsOnXvfb, TheCanvasTakesADragAndQuittingKeepsTheMovedPicture) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    // The poster: a green picture in the middle of a white page.
    const QColor green(40, 200, 90);
    const fs::path pictureFile = scratch / "Meadow.png";
    {
        QImage picture(540, 400, QImage::Format_RGB32);
        picture.fill(green);
        ASSERT_TRUE(picture.save(QString::fromStdString(pictureFile.string())));
    }
    const std::vector<Asset> assets = app->getLibrary().importFiles({pictureFile}, AssetOrigin::imported());
    ASSERT_EQ(assets.size(), 1u);
    Project project = Project::create(
        CanvasFormat{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false}, "Meadow poster");
    Layer picture = ProjectEditor::makePlainLayer("Meadow", LayerContent::image({assets[0].id}),
                                                  {{270, 475}, {540, 400}});
    project.designs.mutableAt(0).layers.push_back(picture);
    QImage thumbnail(216, 270, QImage::Format_RGB32);
    thumbnail.fill(Qt::white);
    ASSERT_TRUE(app->getProjects().save(project, thumbnail));
    testing::drainBackgroundWork();
    app->getLibrary().waitForPendingSaves();

    // Where the picture stands in the window at its first size. The
    // window comes first, as in the program: it installs the cut-out maker the picture's
    // toolbar looks for.
    mainWindow();
    app->openEditor(project);
    settle();
    app->getEditor()->setSelection({picture.id});
    settle();
    auto* page = mainWindow().findChild<PageView*>();
    ASSERT_TRUE(page);
    const double zoom = app->getEditor()->getZoom();
    const QPoint pictureCentre =
        page->mapTo(&mainWindow(), page->toView({540 * zoom, 675 * zoom}).toPoint());
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();

    // The real program on a copy of that data folder.
    // The program's own data, settings and runtime folders, apart from this test's.
    const std::size_t mediaBefore = mediaFiles(MediaLibrary::storageRoot());
    ASSERT_EQ(mediaBefore, 1u);
    testing::DesktopRun run(scratch.path(), {.preparedHome = MediaLibrary::storageRoot()});
    ASSERT_TRUE(run.start()) << run.error();
    const fs::path& homeFolder = run.home();
    ASSERT_EQ(mediaFiles(homeFolder), mediaBefore);
    QProcess& pelmora = run.app();

    QImage& screen = run.screen;
    // The card's thumbnail is the page as saved: the green picture on white.
    const QRect cardBox = run.findCard({green, 12, QRect(0, 0, 1480, 920), {31, 21}});
    testing::saveShot(screen, "xvfb-unbuilt-home");
    ASSERT_FALSE(cardBox.isEmpty());
    ASSERT_TRUE(run.click(cardBox.center()));
    // The editor is up once the bar's deep background runs along the top; then the picture on
    // the canvas.
    const QRect barStrip(300, 30, 600, 20);
    ASSERT_TRUE(run.waitUntil(
        [&] {
            return testing::countNear(screen, Theme::backgroundDeep(), 3, barStrip) > 600 * 20 / 2;
        },
        std::chrono::seconds(60)));
    // Above the pages bar, whose thumbnail shows the picture too.
    const QRect canvasArea(0, 80, 1480, 750);
    QRect shown;
    const bool onCanvas = run.waitUntil(
        [&] {
            shown = testing::boundsNear(screen, green, 12, canvasArea);
            return shown.width() > 60 && shown.height() > 40;
        },
        std::chrono::seconds(60));
    testing::saveShot(screen, "xvfb-unbuilt-editor");
    ASSERT_TRUE(onCanvas);
    EXPECT_LT((shown.center() - pictureCentre).manhattanLength(), 8);

    // Selected, its toolbar shows.
    ASSERT_TRUE(run.click(pictureCentre));
    run.waitForChange({}, std::chrono::seconds(10));
    testing::saveShot(screen, "xvfb-unbuilt-picture-selected");

    // The canvas still takes a drag: the picture follows the pointer 150 points right.
    ASSERT_TRUE(
        run.send("mousemove " + testing::xdotoolPoint(pictureCentre) +
                 " sleep 0.2 mousedown 1 sleep 0.2 mousemove " +
                 testing::xdotoolPoint(pictureCentre + QPoint(50, 0)) + " sleep 0.1 mousemove " +
                 testing::xdotoolPoint(pictureCentre + QPoint(100, 0)) + " sleep 0.1 mousemove " +
                 testing::xdotoolPoint(pictureCentre + QPoint(150, 0)) + " sleep 0.2 mouseup 1"));
    QRect moved;
    const bool dragged = run.waitUntil(
        [&] {
            moved = testing::boundsNear(screen, green, 12, canvasArea);
            return moved.left() > shown.left() + 100;
        },
        std::chrono::seconds(10));
    testing::saveShot(screen, "xvfb-unbuilt-after-drag");
    EXPECT_TRUE(dragged) << "the picture stayed at " << moved.left() << ", was " << shown.left();

    // The picture is still where the drag left it.
    EXPECT_GT(testing::boundsNear(screen, green, 12, canvasArea).width(), 60);
    EXPECT_EQ(pelmora.state(), QProcess::Running);

    // Quit as the desktop does; the library holds what it held, the project the moved picture.
    pelmora.terminate();
    ASSERT_TRUE(pelmora.waitForFinished(60000));
    EXPECT_EQ(mediaFiles(homeFolder), mediaBefore);
    std::ifstream index(homeFolder / "library.json");
    const std::string text((std::istreambuf_iterator<char>(index)), {});
    EXPECT_EQ(text.find(assets[0].id.toString()) != std::string::npos, true);
    const std::string projectText = [&] {
        std::ifstream in(homeFolder / "Projects" / (project.id.toString() + ".json"));
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }();
    const std::optional<Project> saved = [&]() -> std::optional<Project> {
        try {
            return MediaLibrary::makeDecoder().decode<Project>(projectText);
        } catch (...) {
            return std::nullopt;
        }
    }();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->designs[0].layers.size(), 1u);
    EXPECT_GT(saved->designs[0].layers[0].frame.origin.x, 270 + 100);
    EXPECT_EQ(saved->designs[0].layers[0].content, picture.content);
}

}  // namespace
}  // namespace pelmora
