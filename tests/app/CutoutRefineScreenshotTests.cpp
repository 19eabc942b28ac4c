// Refining a cut-out as a person meets it: the real pelmora on a virtual X display with a saved
// page holding a disc of bright cells on grey. A click selects the picture, "Remove BG" cuts
// the disc out, "Remove BG" again opens the refine panel over the canvas, and a drag across the
// disc erases under the brush (the erased part turns to the faint ghost). Places are read from
// the same window laid out off screen in this process at the same size; screens are grabbed to
// PNGs (build/ui-shots/).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>

#include "app/SavedProjectOnXvfb.h"
#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/SubjectPictures.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/design/PageView.h"
#include "ui/kit/Theme.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class CutoutRefineOnXvfb : public testing::UiTest {};

TEST_F(CutoutRefineOnXvfb, RemoveBGTwiceOpensTheRefinePanelAndADragErases) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    const QColor teal(20, 150, 140);
    // A disc of bright cells on light grey, the subject sized as the segmenter finds it (a
    // sixth of the picture): one flat colour this large reads as no subject.
    const QImage disc = testing::makeDiscPicture({800, 800, 400, 400, 190, testing::Backdrop::plain, 7});
    // The disc's cells are of every hue (mixed when drawn small): colours far from the grey
    // around it and from the page, which the erased part's faint ghost stays near.
    const QColor backdropGrey(205, 205, 200);
    const QColor pageTeal(20, 150, 140);
    const auto vividIn = [&](const QImage& image, QRect area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                if (!image.valid(x, y)) continue;
                const QColor c = image.pixelColor(x, y);
                if (testing::colourDistance(c, backdropGrey) > 48 && testing::colourDistance(c, pageTeal) > 48)
                    ++count;
            }
        return count;
    };
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    disc.save(&buffer, "PNG");
    const std::optional<Asset> asset = app->getLibrary().addData(
        std::string_view(bytes.constData(), bytes.size()), AssetKind::image, "Disc", "png",
        AssetOrigin::imported(), {});
    ASSERT_TRUE(asset);
    Project project = Project::create(
        CanvasFormat{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false}, "Cut out");
    Design& page = project.designs.mutableAt(0);
    page.background = Fill::color(RGBA{20 / 255.0, 150 / 255.0, 140 / 255.0, 1});
    ImageContent content;
    content.assetID = asset->id;
    const Layer picture = ProjectEditor::makePlainLayer("Disc", LayerContent::image(content),
                                                        {{140, 275}, {800, 800}});
    page.layers = {picture};
    QImage thumbnail(216, 270, QImage::Format_RGB32);
    thumbnail.fill(teal);
    ASSERT_TRUE(app->getProjects().save(project, thumbnail));
    testing::drainBackgroundWork();

    // Where the picture and "Remove BG" stand in a narrow window: the smallest width, and the
    // height at which the home shows the project's card below its template row.
    const QSize narrow(MainWindow::smallestSize.width(), MainWindow::defaultSize.height());
    mainWindow().resize(narrow);
    settle();
    app->openEditor(*app->getProjects().load(project.id));
    settle();
    ProjectEditor& editor = *app->getEditor();
    editor.setSelection({picture.id});
    settle();
    auto* pageView = mainWindow().findChild<PageView*>();
    ASSERT_TRUE(pageView);
    const auto toWindow = [&](double x, double y) {
        return pageView->mapTo(&mainWindow(),
                               pageView->toView(Point{x * pageView->zoom(), y * pageView->zoom()}).toPoint());
    };
    QPoint strokeFrom = toWindow(400, 675);
    const QPoint strokeTo = toWindow(680, 675);
    const QPoint discCentre = toWindow(540, 675);
    auto* removeButton = mainWindow().findChild<QAbstractButton*>("backgroundButton");
    ASSERT_TRUE(removeButton);
    ASSERT_TRUE(removeButton->isVisible());
    const QPoint removeBG = removeButton->mapTo(&mainWindow(), removeButton->rect().center());
    // A point of the grey around the disc, well inside the picture's edge and its handles.
    const QPoint corner = toWindow(260, 395);
    ASSERT_TRUE(pageView->rect().contains(pageView->mapFrom(&mainWindow(), corner)));
    // The refine panel stands over the canvas's top-left: the stroke starts clear of it.
    editor.setCutoutRefineID(picture.id);
    settle();
    auto* workspace = mainWindow().findChild<DesignWorkspace*>();
    ASSERT_TRUE(workspace && workspace->refinePanel());
    QWidget* panel = workspace->refinePanel();
    const QRect panelBox(panel->mapTo(&mainWindow(), QPoint(0, 0)), panel->size());
    if (panelBox.contains(strokeFrom)) strokeFrom.setX(panelBox.right() + 12);
    ASSERT_LT(strokeFrom.x(), strokeTo.x() - 80) << "the refine panel covers the disc";
    editor.setCutoutRefineID(std::nullopt);
    editor.setSelection({});
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();

    const std::optional<QPoint> cardPoint = testing::findSavedProjectCard(*app, mainWindow());
    ASSERT_TRUE(cardPoint) << "the saved project's card is not in sight";

    testing::DesktopRun run(scratch.path(), {.preparedHome = MediaLibrary::storageRoot(),
                                             .screen = narrow + QSize(0, 20),
                                             .window = narrow});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& pelmora = run.app();
    QImage& screen = run.screen;
    ASSERT_TRUE(run.waitForHome()) << run.output();
    run.waitForStill();
    ASSERT_TRUE(run.click(*cardPoint));
    const QRect around(discCentre - QPoint(30, 30), QSize(60, 60));
    ASSERT_TRUE(run.waitFor([&](const QImage& shot) { return vividIn(shot, around) > 2000; }))
        << testing::saveShot(screen, "xvfb-cutout-page-not-opened").string();
    run.waitForStill();

    // A click selects the picture (its handles show); "Remove BG" cuts the disc out (the grey
    // goes).
    ASSERT_TRUE(run.click(discCentre));
    run.waitForChange({}, std::chrono::seconds(10));
    ASSERT_TRUE(run.click(removeBG));
    run.waitForChange({}, std::chrono::seconds(10));
    testing::saveShot(screen, "xvfb-cutout-removing");
    EXPECT_TRUE(run.waitFor(
        [&](const QImage& shot) { return testing::colourNear(shot.pixelColor(corner), teal, 16); },
        std::chrono::seconds(120)))
        << testing::saveShot(screen, "xvfb-cutout-not-removed").string() << "\n"
        << run.output();
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), narrow)), "xvfb-cutout-removed");

    // Again: the refine panel opens over the canvas's leading side.
    run.waitForStill();
    ASSERT_TRUE(run.click(removeBG));
    run.waitForChange(panelBox, std::chrono::seconds(20));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), narrow)), "xvfb-cutout-refine-open");
    const QRect band(strokeFrom.x() + 20, strokeFrom.y() - 3, strokeTo.x() - strokeFrom.x() - 50, 7);
    const int before = vividIn(screen, band);
    EXPECT_GT(before, band.width() * 6);
    const QImage unerased = screen;
    // The pixels of the band the stroke changed: the cells give way to the faint ghost.
    const auto erasedIn = [&](const QImage& now) {
        int count = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                if (testing::colourDistance(now.pixelColor(x, y), unerased.pixelColor(x, y)) > 30) ++count;
        return count;
    };
    const int most = band.width() * band.height() * 6 / 10;

    // A drag across the disc erases under the brush.
    std::string drag = "mousemove " + testing::xdotoolPoint(strokeFrom) + " mousedown 1";
    for (int i = 1; i <= 16; ++i) {
        const QPoint step = strokeFrom + (strokeTo - strokeFrom) * i / 16;
        drag += " mousemove " + testing::xdotoolPoint(step) + " sleep 0.03";
    }
    drag += " mouseup 1";
    ASSERT_TRUE(run.send(drag));
    EXPECT_TRUE(run.waitFor([&](const QImage& shot) { return erasedIn(shot) > most; },
                            std::chrono::seconds(30)));
    run.waitForStill();
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), narrow)), "xvfb-cutout-refine-erased");
    EXPECT_GT(erasedIn(screen), most);
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
