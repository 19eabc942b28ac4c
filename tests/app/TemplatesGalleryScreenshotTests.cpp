// The home screen's templates as a person meets them at the window's smallest size: the real
// pelmora on a virtual X display, its home in Video mode with the row of trend templates above
// a saved project (whose card is still found and in sight), then the Templates section in both
// modes and the Video Factory. Where things stand, and how their cards look, is read from the
// same window laid out off screen in this process; screens go to build/ui-shots/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QAbstractButton>
#include <QImage>

#include "appmodel/AppModel.h"
#include "model/Project.h"
#include "platform/defaults/UserDefaults.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/frame/ModeSwitch.h"
#include "ui/home/DesignTemplateCard.h"
#include "ui/home/HomeSectionColumn.h"
#include "ui/home/HomeView.h"
#include "ui/home/TemplateCard.h"
#include "ui/home/TemplatesGallery.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/RootView.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class TemplatesGalleryOnXvfb : public testing::UiTest {};

QRect galleryBoxIn(QWidget* widget, QWidget* window) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

QPoint galleryCentreIn(QWidget* widget, QWidget* window) {
    return widget->mapTo(window, widget->rect().center());
}

// The middle of a card's picture: clear of its border and of the live sky's twinkle at the edges.
QRect pictureMiddle(const QRect& card, int height) {
    return QRect(card.left() + card.width() / 4, card.top() + height / 4, card.width() / 2,
                 height / 2);
}

TEST_F(TemplatesGalleryOnXvfb, TheHomeRowTheGalleryInBothModesAndTheVideoFactory) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    // A saved project whose orange card stands below the templates row.
    const QColor orange(250, 140, 20);
    Project project = Project::create(
        CanvasFormat{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false},
        "Spring sale");
    QImage thumbnail(216, 270, QImage::Format_RGB32);
    thumbnail.fill(orange);
    ASSERT_TRUE(app->getProjects().save(project, thumbnail));
    testing::drainBackgroundWork();

    // Where things stand, and how they look, in the smallest window.
    app->setHomeMode(Workspace::montage);
    MainWindow& window = mainWindow();
    window.resize(MainWindow::smallestSize);
    settle();
    auto* home = qobject_cast<HomeView*>(window.rootView()->contentView());
    ASSERT_TRUE(home);
    auto* row = qobject_cast<TrendRow*>(home->templatesRow());
    ASSERT_TRUE(row && row->isVisible());
    const QRect rowCard = pictureMiddle(galleryBoxIn(row->cards().front(), &window), 170);
    const QImage homeLaidOut = grab(window);
    const QPoint templatesButton =
        galleryCentreIn(home->sectionColumn()->button(HomeSection::templates), &window);
    const QPoint factoryButton =
        galleryCentreIn(home->sectionColumn()->button(HomeSection::factory), &window);
    app->setSection(HomeSection::templates);
    settle();
    TemplatesGallery* gallery = home->gallery();
    ASSERT_EQ(home->currentPage(), gallery);
    const QRect trendCard =
        pictureMiddle(galleryBoxIn(gallery->trendCards().front(), &window), 170);
    const QImage trendLaidOut = grab(window);
    const QPoint designSegment =
        galleryCentreIn(gallery->modeSwitch()->segmentButton(Workspace::design), &window);
    app->setHomeMode(Workspace::design);
    settle();
    ASSERT_FALSE(gallery->designCards().empty());
    DesignTemplateCard* firstDesign = gallery->designCards().front();
    ASSERT_TRUE(testing::runEventsUntil([&] { return firstDesign->image().has_value(); },
                                        std::chrono::seconds(60)));
    settle();
    const QRect designCard = pictureMiddle(galleryBoxIn(firstDesign, &window), 200);
    const QImage designLaidOut = grab(window);
    app->setSection(HomeSection::home);
    app->setHomeMode(Workspace::montage);
    settle();
    testing::drainBackgroundWork();

    testing::DesktopRun run(scratch.path(),
                            {.preparedHome = MediaLibrary::storageRoot(),
                             .screen = {1400, 900},
                             .window = QSize(1180, 720),
                             .settings = {{std::string(AppModel::homeModeKey), "montage"}}});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& pelmora = run.app();
    const QRect windowArea(QPoint(0, 0), MainWindow::smallestSize);
    QImage& screen = run.screen;
    // A card looks on the screen as it does off screen: the middle of its picture, on average.
    const auto looksLaidOut = [&](const QImage& laidOut, const QRect& area) {
        return testing::colourDistance(testing::meanColour(screen, area),
                                       testing::meanColour(laidOut, area)) <= 24;
    };
    const auto waitFor = [&](const std::function<bool()>& seen, int seconds) {
        return run.waitUntil(seen, std::chrono::seconds(seconds));
    };
    const auto click = [&](QPoint at) { return run.click(at); };

    // Home: the row of trend templates above the projects, the first card as laid out.
    const bool rowShown = waitFor([&] { return looksLaidOut(homeLaidOut, rowCard); }, 60);
    run.waitForStill();
    testing::saveShot(screen.copy(windowArea), "xvfb-home-templates-row");
    EXPECT_TRUE(rowShown) << testing::meanColour(screen, rowCard).name().toStdString()
                          << " against "
                          << testing::meanColour(homeLaidOut, rowCard).name().toStdString();
    // The project's card is still reached under it.
    const QRect cardBox = run.findCard({orange, 24, windowArea, {61, 61}});
    testing::saveShot(screen.copy(windowArea), "xvfb-home-project-in-sight");
    EXPECT_FALSE(cardBox.isEmpty());

    // Templates: the gallery of trend templates.
    ASSERT_TRUE(click(templatesButton));
    const bool trends = waitFor([&] { return looksLaidOut(trendLaidOut, trendCard); }, 20);
    run.waitForStill();
    testing::saveShot(screen.copy(windowArea), "xvfb-templates-video");
    EXPECT_TRUE(trends) << testing::meanColour(screen, trendCard).name().toStdString()
                        << " against "
                        << testing::meanColour(trendLaidOut, trendCard).name().toStdString();

    // Its switch to Design: the design templates with their rendered pages.
    ASSERT_TRUE(click(designSegment));
    const bool designs = waitFor([&] { return looksLaidOut(designLaidOut, designCard); }, 60);
    run.waitForStill();
    testing::saveShot(screen.copy(windowArea), "xvfb-templates-design");
    EXPECT_TRUE(designs) << testing::meanColour(screen, designCard).name().toStdString()
                         << " against "
                         << testing::meanColour(designLaidOut, designCard).name().toStdString();

    // Video Factory: the gallery's cards give way to the factory's screen.
    ASSERT_TRUE(click(factoryButton));
    const bool factory = waitFor([&] { return !looksLaidOut(designLaidOut, designCard); }, 30);
    run.waitForStill();
    testing::saveShot(screen.copy(windowArea), "xvfb-video-factory");
    EXPECT_TRUE(factory);
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
