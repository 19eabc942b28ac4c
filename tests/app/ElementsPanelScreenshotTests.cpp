// The elements panel as a person meets it: the real pelmora on a virtual X display, with the
// icon search, the image search and the community library on a loopback stand-in. A saved
// project opens on the Elements panel; a search typed into its field shows results with their
// SVG icons drawn; a click on an illustration places it on the page. Where to click is read
// from the same window laid out off screen in this process at the same size; screens are
// grabbed to PNGs (build/ui-shots/).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QImage>
#include <QLineEdit>

#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "platform/ScratchFolder.h"
#include "platform/net/Endpoints.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/design/ElementResults.h"
#include "ui/design/ElementServices.h"
#include "ui/design/ElementsPanel.h"
#include "ui/kit/Controls.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class ElementsPanelOnXvfb : public testing::UiTest {
protected:
    testing::ElementServices services;
    testing::ScopedEnvironment iconify_{Endpoints::iconifyVariable, services.url() + "/"};
    testing::ScopedEnvironment openverse_{Endpoints::openverseVariable, services.url() + "/"};
    testing::ScopedEnvironment cloudURL_{Endpoints::cloudVariable, services.url()};
};

TEST_F(ElementsPanelOnXvfb, ASearchShowsDrawnIconsAndAClickPlacesOne) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    const QColor pageColour(240, 210, 30);
    const QColor orange(255, 136, 0);
    Project project = Project::create(
        CanvasFormat{"story", "Story", {1080, 1920}, "rectangle.portrait", false}, "Night sky");
    project.designs.mutableAt(0).background = Fill::color(RGBA{240 / 255.0, 210 / 255.0, 30 / 255.0, 1});
    QImage thumbnail(108, 192, QImage::Format_RGB32);
    thumbnail.fill(pageColour);
    ASSERT_TRUE(app->getProjects().save(project, thumbnail));
    testing::drainBackgroundWork();

    // Where the field and the first illustration stand, from the same window off screen.
    const QSize smallest = MainWindow::smallestSize;
    mainWindow().resize(smallest);
    settle();
    app->openEditor(*app->getProjects().load(project.id));
    settle();
    auto* panel = mainWindow().findChild<ElementsPanel*>();
    ASSERT_TRUE(panel) << "the editor opens on the Elements panel";
    ASSERT_TRUE(panel->isVisible());
    QLineEdit* field = panel->searchField()->field();
    const QPoint fieldAt = field->mapTo(&mainWindow(), field->rect().center());
    panel->setQuery("rocket");
    panel->submit();
    ASSERT_TRUE(testing::runEventsUntil([&] { return !panel->isLoading(); }));
    settle();
    ElementResultsView* view = panel->resultsView();
    const auto& items = view->resultsModel().items();
    int illustration = -1;
    for (std::size_t i = 0; i < items.size() && illustration < 0; ++i)
        if (items[i].source == ElementItem::Source::illustration) illustration = static_cast<int>(i);
    ASSERT_GE(illustration, 0);
    const QRect tile = view->tileRect(illustration).translated(view->viewport()->mapTo(&mainWindow(), QPoint(0, 0)));
    const QRect resultsArea(view->viewport()->mapTo(&mainWindow(), QPoint(0, 0)), view->viewport()->size());
    const QRect column = panel->geometry().translated(panel->parentWidget()->mapTo(&mainWindow(), QPoint(0, 0)));
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();
    const int searchesBefore = services.searches();

    testing::DesktopRun run(
        scratch.path(),
        {.preparedHome = MediaLibrary::storageRoot(),
         .environment = {
             {Endpoints::iconifyVariable, QString::fromStdString(services.url() + "/")},
             {Endpoints::openverseVariable, QString::fromStdString(services.url() + "/")},
             {Endpoints::cloudVariable, QString::fromStdString(services.url())}}});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& pelmora = run.app();

    QImage& screen = run.screen;
    // The editor is up, on the Elements panel, once its shape tiles are drawn in the column.
    const QColor shapeBlue = QColor::fromRgbF(0.31f, 0.56f, 1.0f);
    const bool opened = run.openCardAtSize(
        smallest, {pageColour, 10, QRect(0, 0, 1480, 920), {41, 61}},
        [&] { return testing::countNear(screen, shapeBlue, 40, column) > 300; });
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-elements-idle");
    ASSERT_TRUE(opened) << run.error() << "; blue in the column: "
                        << testing::countNear(screen, shapeBlue, 40, column);

    // A typed search: results with their SVG icons drawn (white icons, orange illustrations).
    ASSERT_TRUE(run.click(fieldAt));
    ASSERT_TRUE(run.send("type --delay 30 rocket"));
    ASSERT_TRUE(run.send("key Return"));
    ASSERT_TRUE(run.waitUntil(
        [&] {
            return testing::countNear(screen, orange, 16, resultsArea) > 1500 &&
                   testing::countNear(screen, Qt::white, 8, resultsArea) > 1500;
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(services.searches(), searchesBefore + 4);
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-elements-results");

    // A click on the illustration places it on the page: orange beside the column.
    const QRect beside(column.right() + 20, 0, smallest.width() - column.right() - 20, smallest.height());
    const int orangeBefore = testing::countNear(screen, orange, 16, beside);
    ASSERT_TRUE(run.click(tile.center()));
    EXPECT_TRUE(run.waitUntil(
        [&] { return testing::countNear(screen, orange, 16, beside) > orangeBefore + 1500; },
        std::chrono::seconds(30)));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-elements-placed");
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
