// The smart filters and the effects column as a person meets them: the real pelmora on a
// virtual X display with a saved page holding a white picture. A click selects the picture,
// Filter › Blur › Motion Blur adds the filter, and Ctrl+P shows the Pro column on its Filters
// tab with the filter's card; the Effects tab then switches the drop shadow on, which shows
// its controls and darkens the page under the picture. Places are read from the same window
// laid out off screen in this process at the same size (the canvas both with and without the
// Pro column, which narrows it); screens are grabbed to PNGs (build/ui-shots/).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QBuffer>
#include <QImage>
#include <QMenuBar>

#include "app/SavedProjectOnXvfb.h"
#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/design/PageView.h"
#include "ui/design/ProPanel.h"
#include "ui/image/EffectsEditor.h"
#include "ui/image/FilterCard.h"
#include "ui/image/FiltersEditor.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class LayerEffectsOnXvfb : public testing::UiTest {};

TEST_F(LayerEffectsOnXvfb, MotionBlurThenCtrlPShowsItsCardAndTheEffectsTabCastsAShadow) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    const QColor teal(20, 150, 140);
    QImage white(600, 600, QImage::Format_ARGB32);
    white.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    white.save(&buffer, "PNG");
    const std::optional<Asset> asset = app->getLibrary().addData(
        std::string_view(bytes.constData(), bytes.size()), AssetKind::image, "White", "png",
        AssetOrigin::imported(), {});
    ASSERT_TRUE(asset);
    Project project = Project::create(
        CanvasFormat{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false}, "Filtered");
    Design& page = project.designs.mutableAt(0);
    page.background = Fill::color(RGBA{20 / 255.0, 150 / 255.0, 140 / 255.0, 1});
    ImageContent content;
    content.assetID = asset->id;
    const Layer picture = ProjectEditor::makePlainLayer("Picture", LayerContent::image(content),
                                                        {{240, 275}, {600, 600}});
    page.layers = {picture};
    QImage thumbnail(216, 270, QImage::Format_RGB32);
    thumbnail.fill(teal);
    ASSERT_TRUE(app->getProjects().save(project, thumbnail));
    testing::drainBackgroundWork();

    // Where things stand in a narrow window (the smallest width, and the height at which the
    // home shows the project's card below its template row): the picture before and after the
    // Pro column opens, the Filter menu, the filter card, the Effects tab and the drop shadow's
    // switch.
    const QSize narrow(MainWindow::smallestSize.width(), MainWindow::defaultSize.height());
    mainWindow().resize(narrow);
    settle();
    app->openEditor(*app->getProjects().load(project.id));
    settle();
    ProjectEditor& editor = *app->getEditor();
    auto* pageView = mainWindow().findChild<PageView*>();
    ASSERT_TRUE(pageView);
    const auto toWindow = [&](double x, double y) {
        return pageView->mapTo(&mainWindow(), pageView->toView(Point{x * pageView->zoom(), y * pageView->zoom()})
                                                  .toPoint());
    };
    const QRect pictureBox(toWindow(240, 275), toWindow(840, 875));
    editor.setSelection({picture.id});
    editor.addSmartFilter(SmartFilterKind::motionBlur);
    editor.setShowsPro(true);
    settle();
    const QRect pictureBesidePro(toWindow(240, 275), toWindow(840, 875));
    QMenuBar* bar = mainWindow().findChild<QMenuBar*>();
    ASSERT_TRUE(bar);
    QPoint filterMenu;
    for (QAction* action : bar->actions())
        if (action->text().remove('&') == "Filter")
            filterMenu = bar->mapTo(&mainWindow(), bar->actionGeometry(action).center());
    ASSERT_FALSE(filterMenu.isNull());
    auto* workspace = mainWindow().findChild<DesignWorkspace*>();
    ASSERT_TRUE(workspace);
    auto* pro = qobject_cast<ProPanel*>(workspace->proView());
    ASSERT_TRUE(pro);
    const QRect column(pro->mapTo(&mainWindow(), QPoint(0, 0)), pro->size());
    auto* filters = qobject_cast<FiltersEditor*>(pro->contentView());
    ASSERT_TRUE(filters);
    ASSERT_EQ(filters->cards().size(), 1u);
    FilterCard* card = filters->cards()[0];
    const QRect cardTitle(card->titleLabel()->mapTo(&mainWindow(), QPoint(0, 0)), card->titleLabel()->size());
    SegmentedControl* tabs = pro->tabPicker();
    const QPoint effectsTab = tabs->mapTo(&mainWindow(), tabs->segmentRect(2).center().toPoint());
    editor.setProTab(ProTab::effects);
    settle();
    auto* effects = qobject_cast<EffectsEditor*>(pro->contentView());
    ASSERT_TRUE(effects);
    Switch* shadow = effects->sectionSwitch(EffectKind::shadow);
    const QPoint shadowSwitch = shadow->mapTo(&mainWindow(), shadow->trackRect().center().toPoint());
    ASSERT_TRUE(column.contains(shadowSwitch));
    // The saved page keeps no filter: the person adds it.
    editor.undo();
    editor.setProTab(ProTab::layers);
    editor.setShowsPro(false);
    settle();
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
    ASSERT_TRUE(run.waitFor([&](const QImage& shot) {
        return testing::countNear(shot, Qt::white, 2, pictureBox) > 20000;
    })) << testing::saveShot(screen, "xvfb-filters-page-not-opened").string();
    run.waitForStill();

    // A click selects the picture (its handles show); Filter › Blur › Motion Blur adds the
    // filter.
    ASSERT_TRUE(run.click(pictureBox.center()));
    run.waitForChange({}, std::chrono::seconds(10));
    const int windows = run.shownWindows();
    ASSERT_TRUE(run.click(filterMenu));
    ASSERT_TRUE(run.waitForMoreWindows(windows)) << "no Filter menu";
    run.waitForStill();
    ASSERT_TRUE(run.send("key Down key Right"));
    ASSERT_TRUE(run.waitForMoreWindows(windows + 1)) << "no Blur menu";
    run.waitForStill();
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), narrow)), "xvfb-filter-menu");
    ASSERT_TRUE(run.send("key Return"));
    ASSERT_TRUE(testing::runEventsUntil([&] { return run.shownWindows() <= windows; },
                                        std::chrono::seconds(20)));
    run.waitForStill();

    // Ctrl+P: the column opens on the Filters tab with the card titled "Motion Blur".
    const QColor navy = QColor::fromRgbF(0.055f, 0.071f, 0.157f);
    const QRect columnFoot(column.left() + 20, column.bottom() - 60, column.width() - 40, 40);
    ASSERT_TRUE(run.send("key ctrl+p"));
    // The stage around the fitted page is navy too: the card's title says the column is there.
    ASSERT_TRUE(run.waitFor(
        [&](const QImage& shot) {
            return testing::countNear(shot, navy, 3, columnFoot) > columnFoot.width() * 30 &&
                   testing::countNear(shot, Theme::textPrimary(), 40, cardTitle) > 20;
        },
        std::chrono::seconds(30)));
    run.waitForStill();
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), narrow)), "xvfb-pro-filters");
    // The card's title in the primary text colour where the card stands, on its faint box.
    EXPECT_GT(testing::countNear(screen, Theme::textPrimary(), 40, cardTitle), 20);
    const QColor cardFill(static_cast<int>(navy.red() + 0.04 * (255 - navy.red())),
                          static_cast<int>(navy.green() + 0.04 * (255 - navy.green())),
                          static_cast<int>(navy.blue() + 0.04 * (255 - navy.blue())));
    EXPECT_GT(testing::countNear(screen, cardFill, 3, column), 2000);

    // The Effects tab, and the drop shadow switched on: its controls show, and the page
    // darkens under the picture's lower edge.
    // The rows right under the picture, where the shadow is darkest (it is small at this zoom).
    const QRect under(pictureBesidePro.left() + 20, pictureBesidePro.bottom() + 1, pictureBesidePro.width() - 40, 4);
    const int darkBefore = testing::countNear(screen, teal, 10, under);
    ASSERT_TRUE(run.click(effectsTab));
    run.waitForChange(column, std::chrono::seconds(10));
    ASSERT_TRUE(run.click(shadowSwitch));
    EXPECT_TRUE(run.waitFor(
        [&](const QImage& shot) {
            return testing::countNear(shot, teal, 10, under) < darkBefore / 2;
        },
        std::chrono::seconds(20)));
    run.waitForStill();
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), narrow)), "xvfb-pro-effects-shadow");
    // The switch's track is lit: the accent colour at its place.
    const QRect switchArea(shadowSwitch - QPoint(20, 10), QSize(40, 20));
    EXPECT_GT(testing::countNear(screen, Theme::blue(), 40, switchArea) +
                  testing::countNear(screen, Theme::cyan(), 40, switchArea) +
                  testing::countNear(screen, Theme::accent(), 40, switchArea),
              30);
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
