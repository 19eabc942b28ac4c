// The templates and text panels as a person meets them: the real pelmora on a virtual X
// display. A saved project opens; "Templates" in the dock shows the rendered cards and a click
// on one lays its design out on the page; "Text" then "Add a text box" puts a box on the page
// open for typing. Where to click is read from the same window laid out off screen in this
// process at the same size; screens are grabbed to PNGs (build/ui-shots/).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <filesystem>

#include <QImage>
#include <QThreadPool>

#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/design/DesignDock.h"
#include "ui/design/InlineTextEditor.h"
#include "ui/design/TemplateThumb.h"
#include "ui/design/TemplatesPanel.h"
#include "ui/design/TextPanel.h"
#include "ui/frame/EditorViews.h"
#include "ui/kit/Controls.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SharedViews.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class TemplatesAndTextOnXvfb : public testing::UiTest {};

QRect inWindow(QWidget* widget, QWidget& window) {
    return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
}

TEST_F(TemplatesAndTextOnXvfb, ACardChangesThePageAndANewTextBoxOpensForTyping) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    installEditorViews();
    const QColor pageColour(240, 210, 30);
    Project project = Project::create(
        CanvasFormat{"story", "Story", {1080, 1920}, "rectangle.portrait", false}, "Launch day");
    project.designs.mutableAt(0).background =
        Fill::color(RGBA{240 / 255.0, 210 / 255.0, 30 / 255.0, 1});
    QImage thumbnail(108, 192, QImage::Format_RGB32);
    thumbnail.fill(pageColour);
    ASSERT_TRUE(app->getProjects().save(project, thumbnail));
    testing::drainBackgroundWork();

    // Where the dock buttons, the launch card and the add button stand, off screen.
    const QSize smallest = MainWindow::smallestSize;
    mainWindow().resize(smallest);
    settle();
    app->openEditor(*app->getProjects().load(project.id));
    settle();
    auto* dock = mainWindow().findChild<DesignDock*>();
    ASSERT_TRUE(dock);
    const QRect templatesButton = inWindow(dock->button(DesignPanel::templates), mainWindow());
    const QRect textButton = inWindow(dock->button(DesignPanel::text), mainWindow());
    ProjectEditor& editor = *app->getEditor();
    editor.setPanel(DesignPanel::templates);
    settle();
    auto* templates = mainWindow().findChild<TemplatesPanel*>();
    ASSERT_TRUE(templates);
    TemplateThumb* launchCard = templates->cards()[2];
    ASSERT_EQ(launchCard->entry().id, "launch");
    const QRect launchBox = inWindow(launchCard, mainWindow());
    const QRect column = inWindow(templates, mainWindow());
    ASSERT_LT(launchBox.bottom(), smallest.height());
    editor.setPanel(DesignPanel::text);
    settle();
    auto* text = mainWindow().findChild<TextPanel*>();
    ASSERT_TRUE(text);
    const QRect addBox = inWindow(text->addTextBoxButton(), mainWindow());
    app->closeEditor();
    settle();
    QThreadPool::globalInstance()->waitForDone();
    testing::drainBackgroundWork();

    testing::DesktopRun run(scratch.path(), {.preparedHome = MediaLibrary::storageRoot()});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& pelmora = run.app();

    QImage& screen = run.screen;
    // The editor is up once the page's colour fills the canvas beside the column.
    const QRect beside(column.right() + 20, 0, smallest.width() - column.right() - 20,
                       smallest.height());
    ASSERT_TRUE(run.openCardAtSize(
        smallest, {pageColour, 10, QRect(0, 0, 1480, 920), {41, 61}},
        [&] { return testing::countNear(screen, pageColour, 6, beside) > 40000; }))
        << run.error();

    // "Templates": the cards render in the column; the quote card's cream page shows.
    const QColor cream(0xF5, 0xEF, 0xE6);
    ASSERT_TRUE(run.click(templatesButton.center()));
    ASSERT_TRUE(run.waitUntil([&] { return testing::countNear(screen, cream, 6, column) > 2000; },
                              std::chrono::seconds(30)));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-templates-panel");

    // A click on the launch card: the yellow page gives way to the launch's dark page.
    ASSERT_TRUE(run.click(launchBox.center()));
    ASSERT_TRUE(
        run.waitUntil([&] { return testing::countNear(screen, pageColour, 6, beside) < 500; },
                      std::chrono::seconds(30)));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-templates-used");

    // "Text", then "Add a text box": the new box opens for typing, in its accent border.
    ASSERT_TRUE(run.click(textButton.center()));
    const QColor plate = QColor::fromRgbF(0.1f, 0.12f, 0.24f);
    ASSERT_TRUE(run.waitUntil([&] { return testing::countNear(screen, plate, 3, column) > 4000; },
                              std::chrono::seconds(30)));
    const QColor accent = QColor::fromRgbF(0.37f, 0.82f, 1.0f);
    const int accentBefore = testing::countNear(screen, accent, 40, beside);
    ASSERT_TRUE(run.click(addBox.center()));
    EXPECT_TRUE(run.waitUntil(
        [&] { return testing::countNear(screen, accent, 40, beside) > accentBefore + 80; },
        std::chrono::seconds(30)));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-text-box-open");
    // Typing goes into the box: the page beside the column changes where the words grow.
    const QImage open = screen.convertToFormat(QImage::Format_RGB32);
    auto changedPixels = [&](const QImage& now) {
        const QImage later = now.convertToFormat(QImage::Format_RGB32);
        int changed = 0;
        for (int y = beside.top(); y <= beside.bottom(); ++y)
            for (int x = beside.left(); x <= beside.right(); ++x) {
                const QRgb a = open.pixel(x, y), b = later.pixel(x, y);
                changed += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                                       std::abs(qBlue(a) - qBlue(b)) > 90
                               ? 1
                               : 0;
            }
        return changed;
    };
    ASSERT_TRUE(run.send("type --delay 40 Hi"));
    EXPECT_TRUE(testing::runEventsUntil(
        [&] {
            run.grab();
            // More than the caret's blink: the two letters' ink.
            return !screen.isNull() && changedPixels(screen) > 45;
        },
        std::chrono::seconds(20)));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-text-box-typing");
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
