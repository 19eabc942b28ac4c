// The Pro column as a person meets it, at the window's smallest size: the real pelmora on a
// virtual X display with a saved page of nested groups opened by its card. Ctrl+P shows the
// Layers tab with the page's tree; a click selects a row, Ctrl+D twice makes two edits, and the
// History tab lists them with the last one highlighted. The places to click are read from the
// same window laid out off screen in this process at the same size; screens are grabbed to
// PNGs (build/ui-shots/).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QImage>

#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/design/LayersList.h"
#include "ui/design/ProPanel.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Theme.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class ProPanelOnXvfb : public testing::UiTest {};

Layer makeCard(std::string name, Rect frame, const std::optional<Uuid>& parent) {
    Layer layer = ProjectEditor::makePlainLayer(std::move(name), LayerContent::shape(ShapeContent(ShapeKind::rectangle)),
                                                frame);
    layer.parentID = parent;
    return layer;
}

TEST_F(ProPanelOnXvfb, CtrlPShowsTheLayersThenTheHistoryOfTwoEdits) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    const QColor orange(250, 140, 20);
    Project project = Project::create(
        CanvasFormat{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false}, "Layered card");
    Design& page = project.designs.mutableAt(0);
    page.background = Fill::color(RGBA{250 / 255.0, 140 / 255.0, 20 / 255.0, 1});
    Layer cards = ProjectEditor::makePlainLayer("Cards", LayerContent::group(GroupContent{true, false}),
                                                {{100, 100}, {800, 900}});
    Layer inner = ProjectEditor::makePlainLayer("Inner", LayerContent::group(GroupContent{false, false}),
                                                {{100, 100}, {800, 500}});
    inner.parentID = cards.id;
    inner.blend = BlendMode::multiply;
    Layer back = makeCard("Back card", {{100, 100}, {800, 300}}, inner.id);
    Layer front = makeCard("Front card", {{150, 300}, {700, 300}}, inner.id);
    front.opacity = 0.5;
    Layer footer = makeCard("Footer", {{100, 800}, {800, 200}}, cards.id);
    Layer top = makeCard("Top", {{300, 1100}, {480, 120}}, std::nullopt);
    page.layers = {back, front, inner, footer, cards, top};
    page.normalizeLayerTree();
    QImage thumbnail(216, 270, QImage::Format_RGB32);
    thumbnail.fill(orange);
    ASSERT_TRUE(app->getProjects().save(project, thumbnail));
    testing::drainBackgroundWork();

    // Where the controls stand in the window at its smallest size, with the Pro column open.
    const QSize smallest = MainWindow::smallestSize;
    mainWindow().resize(smallest);
    settle();
    app->openEditor(*app->getProjects().load(project.id));
    settle();
    ProjectEditor& editor = *app->getEditor();
    editor.setShowsPro(true);
    settle();
    auto* workspace = mainWindow().findChild<DesignWorkspace*>();
    ASSERT_TRUE(workspace);
    auto* pro = qobject_cast<ProPanel*>(workspace->proView());
    ASSERT_TRUE(pro);
    auto* list = qobject_cast<LayersList*>(pro->contentView());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows().size(), 6u);
    const QRect column(pro->mapTo(&mainWindow(), QPoint(0, 0)), pro->size());
    LayerRow* topRow = list->row(top.id);
    const QPoint topAt = topRow->mapTo(&mainWindow(), QPoint(static_cast<int>(topRow->nameRect().center().x()), 18));
    SegmentedControl* tabs = pro->tabPicker();
    const QPoint historyTab = tabs->mapTo(&mainWindow(), tabs->segmentRect(5).center().toPoint());
    editor.setShowsPro(false);
    settle();
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();

    testing::DesktopRun run(scratch.path(), {.preparedHome = MediaLibrary::storageRoot()});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& pelmora = run.app();

    QImage& screen = run.screen;
    // The editor is up once the canvas shows the orange page.
    ASSERT_TRUE(run.openCardAtSize(
        smallest, {orange, 24, QRect(0, 0, 1480, 920), {61, 61}},
        [&] {
            return testing::countNear(screen, orange, 24, QRect(QPoint(0, 0), smallest)) > 20000;
        },
        1, std::chrono::seconds(60)))
        << run.error();

    // Ctrl+P: the deep navy column with the Layers tab.
    const QColor navy = QColor::fromRgbF(0.055f, 0.071f, 0.157f);
    const QRect columnFoot(column.left() + 20, column.bottom() - 60, column.width() - 40, 40);
    ASSERT_TRUE(run.send("key ctrl+p"));
    // The stage around the fitted page is navy too: the rows' names say the column is there.
    ASSERT_TRUE(run.waitUntil(
        [&] {
            return testing::countNear(screen, navy, 3, columnFoot) > columnFoot.width() * 30 &&
                   testing::countNear(screen, Theme::textPrimary(), 40, column) > 300;
        },
        std::chrono::seconds(30)));
    run.waitForStill();
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-pro-layers");
    // The rows' names are drawn in the primary text colour inside the column.
    EXPECT_GT(testing::countNear(screen, Theme::textPrimary(), 40, column), 300);
    // The badge line of the pass-through group and the half-opaque card, in cyan.
    EXPECT_GT(testing::countNear(screen, Theme::cyan(), 60, column), 40);

    // A click selects "Top"; Ctrl+D twice duplicates it twice.
    // Each step shows in the column: the row lit, then a new row each time.
    ASSERT_TRUE(run.click(topAt));
    run.waitForChange(column, std::chrono::seconds(10));
    ASSERT_TRUE(run.send("key ctrl+d"));
    run.waitForChange(column, std::chrono::seconds(10));
    ASSERT_TRUE(run.send("key ctrl+d"));
    run.waitForChange(column, std::chrono::seconds(10));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-pro-layers-duplicated");

    // The History tab: "Open" and the two steps, the last one lit.
    ASSERT_TRUE(run.click(historyTab));
    const QColor lit(static_cast<int>(0.75 * navy.red() + 0.25 * 94), static_cast<int>(0.75 * navy.green() + 0.25 * 209),
                     static_cast<int>(0.75 * navy.blue() + 0.25 * 255));
    const QRect below(column.left(), column.top() + 50, column.width(), column.height() - 50);
    EXPECT_TRUE(testing::runEventsUntil(
        [&] {
            run.grab();
            const QRect lit28 = testing::boundsNear(screen, lit, 8, below);
            return !screen.isNull() && lit28.height() >= 24 && lit28.height() <= 32 && lit28.width() > 200;
        },
        std::chrono::seconds(20)));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-pro-history");
    // "Open" and two "Duplicate" rows: the lit one is the third row under the title, below the
    // tool strip (three rows of 38 with their gaps) and the move tool's bar.
    const QRect litRow = testing::boundsNear(screen, lit, 8, below);
    const int stripAndBar = 132 + 60;
    EXPECT_GT(litRow.top(), column.top() + 60 + 2 * 28);
    EXPECT_LT(litRow.top(), column.top() + 60 + stripAndBar + 5 * 32);
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
