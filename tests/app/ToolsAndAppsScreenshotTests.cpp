// The Tools and Apps panels as a person meets them: the real pelmora on a virtual X display. A
// saved project opens; the dock's "Apps" then "Add QR code" puts a code on the page that a QR
// reader reads off the screen, "Add" puts a coloured emoji there, and "Tools" shows both grids.
// Where to click is read from the same window laid out off screen in this process at the same
// size; screens are grabbed to PNGs (build/ui-shots/).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <QAbstractButton>
#include <QImage>
#include <opencv2/core.hpp>
#include <opencv2/wechat_qrcode.hpp>

#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/design/AppsPanel.h"
#include "ui/design/DesignDock.h"
#include "ui/design/ToolsPanel.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SharedViews.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

std::string readScreenQR(const QImage& screen, const QRect& area) {
    const QImage grey = screen.copy(area).convertToFormat(QImage::Format_Grayscale8);
    cv::Mat picture(grey.height(), grey.width(), CV_8UC1);
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(picture.ptr(y), grey.constScanLine(y), std::size_t(grey.width()));
    cv::wechat_qrcode::WeChatQRCode reader;
    const std::vector<std::string> found = reader.detectAndDecode(picture);
    return found.empty() ? std::string() : found.front();
}

class ToolsAndAppsOnXvfb : public testing::UiTest {};

TEST_F(ToolsAndAppsOnXvfb, AppsPutAReadableQRCodeAndAColouredEmojiAndToolsShowBothGrids) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    const QColor pageColour(240, 210, 30);
    Project project = Project::create(
        CanvasFormat{"story", "Story", {1080, 1920}, "rectangle.portrait", false}, "Apps");
    project.designs.mutableAt(0).background = Fill::color(RGBA{240 / 255.0, 210 / 255.0, 30 / 255.0, 1});
    QImage thumbnail(108, 192, QImage::Format_RGB32);
    thumbnail.fill(pageColour);
    ASSERT_TRUE(app->getProjects().save(project, thumbnail));
    testing::drainBackgroundWork();

    // Where the dock's buttons and the panels' buttons stand, from the same window off screen.
    const QSize smallest = MainWindow::smallestSize;
    mainWindow().resize(smallest);
    settle();
    app->openEditor(*app->getProjects().load(project.id));
    settle();
    auto* dock = mainWindow().findChild<DesignDock*>();
    ASSERT_TRUE(dock);
    const auto centreOf = [&](QWidget* widget) { return widget->mapTo(&mainWindow(), widget->rect().center()); };
    const QPoint appsAt = centreOf(dock->button(DesignPanel::apps));
    const QPoint toolsAt = centreOf(dock->button(DesignPanel::tools));
    app->getEditor()->setPanel(DesignPanel::apps);
    settle();
    auto* apps = mainWindow().findChild<AppsPanel*>();
    ASSERT_TRUE(apps);
    const QPoint qrAt = centreOf(apps->findChild<QAbstractButton*>("addQRCode"));
    const QPoint emojiAt = centreOf(apps->findChild<QAbstractButton*>("addEmoji"));
    const QRect column = apps->geometry().translated(apps->parentWidget()->mapTo(&mainWindow(), QPoint(0, 0)));
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();

    testing::DesktopRun run(scratch.path(), {.preparedHome = MediaLibrary::storageRoot()});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& pelmora = run.app();

    QImage& screen = run.screen;
    // The editor is up once the page stands beside the column.
    const QRect beside(column.right() + 20, 0, smallest.width() - column.right() - 20, smallest.height());
    ASSERT_TRUE(run.openCardAtSize(
        smallest, {pageColour, 10, QRect(0, 0, 1480, 920), {41, 61}},
        [&] { return testing::countNear(screen, pageColour, 10, beside) > 20000; }))
        << run.error();

    // Apps, then a QR code that reads back off the screen.
    // The apps' tiles take the column's place.
    run.waitForStill();
    ASSERT_TRUE(run.click(appsAt));
    run.waitForChange(column, std::chrono::seconds(20));
    ASSERT_TRUE(run.click(qrAt));
    std::string read;
    EXPECT_TRUE(testing::runEventsUntil(
        [&] {
            run.grab();
            if (screen.isNull()) return false;
            read = readScreenQR(screen, beside);
            return !read.empty();
        },
        std::chrono::seconds(30)));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-apps-qr");
    EXPECT_EQ(read, "https://pelmora.app");

    // A giant emoji in its own colours over the page.
    const QColor flame(250, 120, 20);
    const int flameBefore = testing::countNear(screen, flame, 60, beside);
    ASSERT_TRUE(run.click(emojiAt));
    EXPECT_TRUE(run.waitUntil(
        [&] { return testing::countNear(screen, flame, 60, beside) > flameBefore + 150; },
        std::chrono::seconds(30)));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-apps-emoji");

    // Tools: both grids, their tiles' symbols in cyan and violet.
    ASSERT_TRUE(run.click(toolsAt));
    EXPECT_TRUE(run.waitUntil(
        [&] {
            return testing::countNear(screen, QColor::fromRgbF(0.133f, 0.827f, 0.933f), 50,
                                      column) > 100;
        },
        std::chrono::seconds(30)));
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-tools");
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
