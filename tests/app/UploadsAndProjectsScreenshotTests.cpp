// The uploads and projects panels and the montage's project inspector as a person meets them:
// the real pelmora on a virtual X display at the window's smallest size, over a data folder with
// three saved projects and a picture in the library. A sticker asked for in the Elements panel
// (the generation service a loopback stand-in that keeps it running) becomes a pending card in
// "Uploads"; "Projects" lists the two other projects with their thumbnails; the montage shows
// the inspector. The places to click are read from the same window laid out off screen in this
// process at the same size; screens are grabbed to PNGs (build/ui-shots/).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QAbstractButton>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QProcess>

#include "model/Project.h"
#include "platform/ScratchFolder.h"
#include "platform/net/Endpoints.h"
#include "platform/secrets/TestKeyring.h"
#include "state/Keychain.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/FalTestServer.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/design/ElementsPanel.h"
#include "ui/frame/ModeSwitch.h"
#include "ui/home/ProjectGrid.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class UploadsAndProjectsOnXvfb : public testing::UiTest {
protected:
    void TearDown() override {
        if (keyed_) writeKeychainItem(KeychainKey::fal, std::nullopt);
        UiTest::TearDown();
    }
    std::optional<testing::KeyringLock> lock_;
    bool keyed_ = false;
};

Project savedProject(const std::string& name, const QColor& page) {
    Project project = Project::create(
        CanvasFormat{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false}, name);
    project.designs.mutableAt(0).background =
        Fill::color(RGBA{page.redF(), page.greenF(), page.blueF(), 1});
    return project;
}

TEST_F(UploadsAndProjectsOnXvfb, UploadsWithAPendingCardProjectsAndTheInspector) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    if (!testing::hasTestKeyring())
        GTEST_SKIP() << "needs the throwaway keyring for the service key: run through scripts/with-keyring.sh";
    lock_.emplace();
    testing::FalTestServer fal;
    fal.setStatusNames({"IN_PROGRESS"});
    keyed_ = writeKeychainItem(KeychainKey::fal, "k-screen");
    ASSERT_TRUE(keyed_);

    const QColor yellow(240, 210, 30), orange(250, 140, 20), teal(20, 170, 160), magenta(230, 40, 200);
    // The library: a magenta picture.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(magenta);
    const fs::path pictureFile = scratch / "in" / "magenta.png";
    fs::create_directories(pictureFile.parent_path());
    ASSERT_TRUE(QImageWriter(QString::fromStdString(pictureFile.string()), "png").write(picture));
    ASSERT_EQ(app->getLibrary().importFiles({pictureFile}, AssetOrigin::imported()).size(), 1u);
    // Three projects, "Night sky" the newest.
    const std::pair<std::string, QColor> projects[] = {{"Holiday", orange}, {"Beach", teal}, {"Night sky", yellow}};
    Uuid nightSky;
    for (const auto& [name, colour] : projects) {
        const Project project = savedProject(name, colour);
        QImage thumbnail(216, 270, QImage::Format_RGB32);
        thumbnail.fill(colour);
        // Saved a second apart, so the store lists them in this order wherever it reads them.
        if (&name != &projects[0].first)
            testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(1100));
        ASSERT_TRUE(app->getProjects().save(project, thumbnail));
        nightSky = project.id;
    }
    testing::drainBackgroundWork();

    // Where the controls stand at the smallest size.
    const QSize smallest = MainWindow::smallestSize;
    MainWindow& window = mainWindow();
    window.resize(smallest);
    settle();
    app->getProjects().reload();
    settle();
    auto* grid = window.findChild<ProjectGrid*>();
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->projects().size(), 3u);
    ASSERT_EQ(grid->projects()[0].id, nightSky);
    app->openEditor(*app->getProjects().load(nightSky));
    settle();
    const auto centreOf = [&](QWidget* widget) {
        EXPECT_TRUE(widget && widget->isVisible());
        return widget ? widget->mapTo(&window, widget->rect().center()) : QPoint();
    };
    auto* elements = window.findChild<ElementsPanel*>();
    ASSERT_TRUE(elements) << "the editor opens on the Elements panel";
    const QPoint fieldAt = centreOf(elements->searchField()->field());
    elements->setQuery("fox");
    settle();
    const QPoint stickerAt = centreOf(window.findChild<QWidget*>("stickerButton"));
    const QPoint uploadsAt = centreOf(window.findChild<QWidget*>("dock-uploads"));
    const QPoint projectsAt = centreOf(window.findChild<QWidget*>("dock-projects"));
    auto* modes = window.findChild<ModeSwitch*>();
    ASSERT_TRUE(modes);
    const QPoint montageAt = centreOf(modes->segmentButton(Workspace::montage));
    auto* workspace = window.findChild<DesignWorkspace*>();
    ASSERT_TRUE(workspace);
    const QRect column(workspace->mapTo(&window, workspace->placement().left.topLeft()),
                       workspace->placement().left.size());
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();

    testing::DesktopRun run(
        scratch.path(),
        {.preparedHome = MediaLibrary::storageRoot(),
         .window = smallest,
         .environment = {{Endpoints::falVariable, QString::fromStdString(fal.url())}}});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& pelmora = run.app();

    QImage& screen = run.screen;
    const QRect windowArea(QPoint(0, 0), smallest);
    const auto countIn = [&](const QColor& colour, const QRect& area, int tolerance) {
        return testing::countNear(screen, colour, tolerance, area);
    };
    const auto waitFor = [&](const std::function<bool()>& seen, int seconds) {
        return run.waitUntil(seen, std::chrono::seconds(seconds));
    };
    const auto click = [&](QPoint at) { return run.click(at); };
    // The night sky's card, the newest.
    const QRect cardBox = run.findCard({yellow, 12, windowArea, {61, 61}});
    ASSERT_FALSE(cardBox.isEmpty());
    // The editor is up once its column is drawn beside the dock; a click that lands while the
    // home screen still settles is given again.
    bool opened = false;
    for (int attempt = 0; attempt < 4 && !opened; ++attempt) {
        ASSERT_TRUE(click(cardBox.center()));
        opened = waitFor([&] { return countIn(Theme::panel(), column, 10) > column.width() * column.height() / 4; }, 20);
    }
    ASSERT_TRUE(opened);

    // A sticker asked for: the generation stays running.
    ASSERT_TRUE(click(fieldAt));
    ASSERT_TRUE(run.send("type --delay 30 fox"));
    // The word shows in the field.
    run.waitForChange(column, std::chrono::seconds(10));
    ASSERT_TRUE(click(stickerAt));
    ASSERT_TRUE(testing::runEventsUntil([&] { return !fal.submissions().empty(); }, std::chrono::seconds(30)));

    // "Uploads": the pending card (its cyan bar) over the magenta tile.
    ASSERT_TRUE(click(uploadsAt));
    EXPECT_TRUE(waitFor([&] { return countIn(magenta, column, 16) > 2000 && countIn(Theme::cyan(), column, 30) > 30; }, 30));
    testing::saveShot(screen.copy(windowArea), "xvfb-uploads-panel");

    // "Projects": the two others, with their thumbnails.
    ASSERT_TRUE(click(projectsAt));
    EXPECT_TRUE(waitFor([&] { return countIn(orange, column, 12) > 1500 && countIn(teal, column, 12) > 1500; }, 30));
    EXPECT_LT(countIn(yellow, column, 12), 200);
    testing::saveShot(screen.copy(windowArea), "xvfb-projects-panel");

    // The montage: the project inspector in its column (its accent symbol and the chips).
    ASSERT_TRUE(click(montageAt));
    const QRect inspectorColumn(smallest.width() - 330, 60, 330, smallest.height() / 2);
    EXPECT_TRUE(waitFor([&] { return countIn(Theme::accent(), inspectorColumn, 30) > 40; }, 30));
    testing::saveShot(screen.copy(windowArea), "xvfb-montage-project-inspector");
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
