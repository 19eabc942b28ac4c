// The design workspace as a person meets it, at the window's smallest size: the real pelmora
// on a virtual X display with a saved carousel page opened by its card. The dock closes the
// open panel and opens "Text", the pages bar adds a page, the caption's "Copy" puts the post
// on the display's clipboard (read back by xclip), and Image › "Canvas Size…" (by its key)
// shows the sheet. The places to click are read from the same window laid out off screen in
// this process at the same size; screens are grabbed to PNGs (build/ui-shots/).

#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QImage>

#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/design/CaptionButton.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/design/PagesBar.h"
#include "ui/kit/Theme.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

std::string readClipboard(const QString& display) {
    const std::string command =
        "DISPLAY=" + display.toStdString() + " timeout 5 xclip -o -selection clipboard 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get())) out += buffer.data();
    return out;
}

class DesignWorkspaceOnXvfb : public testing::UiTest {};

TEST_F(DesignWorkspaceOnXvfb, TheDockThePagesBarTheCaptionAndTheSizeSheetAtTheSmallestSize) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    const QColor orange(250, 140, 20);
    Project project = Project::create(
        CanvasFormat{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false}, "Spring launch");
    project.designs.mutableAt(0).background = Fill::color(RGBA{250 / 255.0, 140 / 255.0, 20 / 255.0, 1});
    project.designs.mutableAt(0).layers.push_back(ProjectEditor::makePlainLayer(
        "Card", LayerContent::shape(ShapeContent(ShapeKind::rectangle)), {{140, 900}, {800, 300}}));
    project.social = SocialPost{"Spring is here", {"spring", "launch"}};
    QImage thumbnail(216, 270, QImage::Format_RGB32);
    thumbnail.fill(orange);
    ASSERT_TRUE(app->getProjects().save(project, thumbnail));
    testing::drainBackgroundWork();

    // Where the controls stand in the window at its smallest size.
    const QSize smallest = MainWindow::smallestSize;
    mainWindow().resize(smallest);
    settle();
    app->openEditor(*app->getProjects().load(project.id));
    settle();
    const auto centreOf = [&](const char* name) {
        auto* widget = mainWindow().findChild<QWidget*>(name);
        EXPECT_TRUE(widget && widget->isVisible()) << name;
        return widget ? widget->mapTo(&mainWindow(), widget->rect().center()) : QPoint();
    };
    const QPoint elements = centreOf("dock-elements");
    const QPoint text = centreOf("dock-text");
    const QPoint addPage = centreOf("addPage");
    const QPoint captionAt = centreOf("captionButton");
    auto* caption = mainWindow().findChild<CaptionButton*>("captionButton");
    ASSERT_TRUE(caption);
    caption->toggle();
    settle();
    ASSERT_TRUE(caption->popover());
    QAbstractButton* copy = caption->popover()->copyButton();
    const QPoint copyFromCaption = copy->mapToGlobal(copy->rect().center()) -
                                   caption->mapToGlobal(caption->rect().center());
    caption->popover()->close();
    auto* workspace = mainWindow().findChild<DesignWorkspace*>();
    ASSERT_TRUE(workspace);
    const QRect column(workspace->mapTo(&mainWindow(), workspace->placement().left.topLeft()),
                       workspace->placement().left.size());
    const QRect bar(workspace->pagesBar()->mapTo(&mainWindow(), QPoint(0, 0)),
                    workspace->pagesBar()->size());
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();

    testing::DesktopRun run(scratch.path(), {.preparedHome = MediaLibrary::storageRoot()});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& pelmora = run.app();

    QImage& screen = run.screen;
    // The editor is up once the pages bar shows the page's thumbnail.
    const auto countIn = [&](const QColor& colour, const QRect& area, int tolerance = 6) {
        return testing::countNear(screen, colour, tolerance, area);
    };
    ASSERT_TRUE(run.openCardAtSize(smallest, {orange, 24, QRect(0, 0, 1480, 920), {61, 61}},
                                   [&] { return countIn(orange, bar, 24) > 400; }, 1,
                                   std::chrono::seconds(60)))
        << run.error();
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-design-smallest");
    const int thumbsBefore = countIn(orange, bar, 24);

    // The dock: the open panel closes, "Text" opens.
    ASSERT_TRUE(run.click(elements));
    // The canvas widens over the column's place.
    const QRect columnInside(column.left() + 20, column.top() + 60, 200, column.height() - 200);
    EXPECT_TRUE(run.waitUntil([&] { return countIn(Theme::stage(), columnInside, 3) > 200 * 200; },
                              std::chrono::seconds(10)));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-design-panel-closed");
    ASSERT_TRUE(run.click(text));
    EXPECT_TRUE(testing::runEventsUntil(
        [&] {
            run.grab();
            // The column is back over the canvas's place, with the text panel's light "Add a
            // text box" button at its top.
            if (screen.isNull()) return false;
            int light = 0;
            for (int y = column.top(); y <= std::min(column.bottom(), screen.height() - 1); ++y)
                for (int x = column.left(); x <= std::min(column.right(), screen.width() - 1); ++x) {
                    const QColor c = screen.pixelColor(x, y);
                    light += c.red() > 200 && c.green() > 210 && c.blue() > 220 ? 1 : 0;
                }
            return light > 3000 && countIn(Theme::stage(), columnInside, 3) < 200 * 200;
        },
        std::chrono::seconds(10)));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-design-text-panel");

    // The caption's pop-over; "Copy" puts the post on the display's clipboard.
    ASSERT_TRUE(run.click(captionAt));
    run.waitForChange({}, std::chrono::seconds(10));
    ASSERT_TRUE(run.click(captionAt + copyFromCaption));
    if (std::system("command -v xclip >/dev/null 2>&1") == 0) {
        const SocialPost post{"Spring is here", {"spring", "launch"}};
        testing::runEventsUntil([&] { return readClipboard(run.x()) == post.makeText(); },
                                std::chrono::seconds(10));
        EXPECT_EQ(readClipboard(run.x()), post.makeText());
    }
    run.waitForStill();
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-design-caption");
    ASSERT_TRUE(run.send("key Escape"));
    run.waitForChange({}, std::chrono::seconds(10));

    // The pages bar adds a page: a second thumbnail of the orange page.
    ASSERT_TRUE(run.click(addPage));
    EXPECT_TRUE(run.waitUntil([&] { return countIn(orange, bar, 24) > thumbsBefore * 3 / 2; },
                              std::chrono::seconds(10)));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-design-page-added");

    // Image › "Canvas Size…" by its key: the sheet over the window's middle.
    const QRect middle(smallest.width() / 2 - 150, smallest.height() / 2 - 100, 300, 200);
    const QImage before = run.grab().copy(middle);
    ASSERT_TRUE(run.send("key ctrl+alt+c"));
    const auto changed = [&] {
        const QImage now = screen.copy(middle);
        int count = 0;
        for (int y = 0; y < middle.height(); ++y)
            for (int x = 0; x < middle.width(); ++x)
                count += testing::colourDistance(now.pixelColor(x, y), before.pixelColor(x, y)) > 12;
        return count;
    };
    EXPECT_TRUE(run.waitUntil([&] { return changed() > middle.width() * middle.height() / 3; },
                              std::chrono::seconds(10)));
    // The sheet names itself and the page's size: its text is drawn in the primary colour.
    EXPECT_GT(testing::countNear(screen, Theme::textPrimary(), 30, middle), 200);
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-design-canvas-size");
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
