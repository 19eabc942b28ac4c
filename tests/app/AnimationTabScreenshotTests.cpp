// Motion as a person sees it: pelmora on a virtual X display with a saved montage of a green
// colour clip and a yellow title that pops in. The title is clicked on the timeline, the
// inspector's Animation tab chosen, and the pointer rests on a tile, which plays; then the
// timeline's "Animate" opens the animate sheet. The places to click are measured on the same
// window laid out here at the same size; grabs are kept in build/ui-shots/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QImage>
#include <QScrollArea>

#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/ui/XvfbSession.h"
#include "app/SavedProjectOnXvfb.h"
#include "ui/kit/Theme.h"
#include "ui/montage/TimelineEditFixture.h"
#include "ui/montage/inspector/AnimationEditor.h"
#include "ui/montage/inspector/ClipInspector.h"
#include "ui/montage/inspector/InspectorTabs.h"
#include "ui/montage/inspector/MotionTile.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class AnimationTabOnXvfb : public testing::TimelineEditTest {};

const QColor kAnimationStripColour(40, 200, 120);  // the colour clip, in the preview
const QColor kAnimationTitleYellow(255, 217, 51);

TEST_F(AnimationTabOnXvfb, AHoveredTilePlaysAndAnimateOpensItsSheet) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    Clip green = testing::makeColourClip(0, 6, {40 / 255.0, 200 / 255.0, 120 / 255.0, 1}, {{0, 0}, {1080, 1920}},
                                         "Green");
    TextStyle style;
    style.size = 140;
    style.fill = Fill::color(RGBA{1, 0.85, 0.2, 1});
    Clip title = testing::makeKindClip(LayerContent::text(TextContent{"Summer", style}), 0, 6, "Summer");
    title.layer.frame = {{140, 800}, {800, 200}};
    title.motionIn = MotionPreset::pop;
    ProjectEditor& editor = openTracks({testing::makeTrack(TrackKind::video, true, {green}),
                                        testing::makeTrack(TrackKind::text, false, {title})});
    editor.applyWithoutUndo([](Project& p) { p.name = "Motion reel"; });
    ASSERT_TRUE(app->getProjects().save(editor.getProject(), std::nullopt));

    // Where things stand at the window's default size: the title on the timeline, the
    // Animation tab, a tile of the tab's first grid, and the toolbar's "Animate".
    MainWindow& window = mainWindow();
    window.resize(MainWindow::defaultSize);
    settle();
    const std::size_t titleTrack = trackOf("Summer");
    const QPoint titlePoint = strip()->mapTo(&window, inRow(titleTrack, 1.0).toPoint());
    QWidget* animate = toolbar().control(18);
    ASSERT_TRUE(animate && animate->isVisible());
    const QPoint animatePoint = animate->mapTo(&window, animate->rect().center());
    editor.setSelectedClips({title.id});
    editor.setClipInspectorTab("anim");
    settle();
    settle();
    auto* inspector = window.findChild<ClipInspector*>();
    ASSERT_TRUE(inspector && inspector->isVisible());
    InspectorTabs* tabBar = inspector->tabBar();
    std::size_t animIndex = tabBar->tabs().size();
    for (std::size_t i = 0; i < tabBar->tabs().size(); ++i)
        if (tabBar->tabs()[i].id == "anim") animIndex = i;
    ASSERT_LT(animIndex, tabBar->tabs().size());
    const QPoint animTab = tabBar->mapTo(&window, tabBar->tabRect(animIndex).center().toPoint());
    const QRect tabBarBox(tabBar->mapTo(&window, QPoint(0, 0)), tabBar->size());
    auto* anim = qobject_cast<AnimationEditor*>(inspector->currentEditor());
    ASSERT_TRUE(anim);
    QWidget* viewport = inspector->scrollArea()->viewport();
    const QRect body(viewport->mapTo(&window, QPoint(0, 0)), viewport->size());
    QRect tileBox;
    for (MotionTile* tile : anim->tiles()) {
        if (!tile->isVisible() || tile->sample().preset == MotionPreset::none) continue;
        const QRect box(tile->mapTo(&window, QPoint(0, 0)), tile->size());
        if (body.contains(box)) {
            tileBox = box;
            break;
        }
    }
    ASSERT_FALSE(tileBox.isEmpty()) << "no tile in sight in the Animation tab";
    editor.setSelectedClips({});
    editor.setClipInspectorTab("base");
    settle();
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();
    const std::optional<QPoint> cardPoint = testing::findSavedProjectCard(*app, window);
    ASSERT_TRUE(cardPoint) << "the saved project's card is not in sight";

    const fs::path home = scratch / "home";
    fs::copy(MediaLibrary::storageRoot(), home, fs::copy_options::recursive);
    const fs::path folders = scratch / "desktop";
    testing::storeWindowFrame(folders, MainWindow::defaultSize);
    testing::XvfbSession display(MainWindow::defaultSize + QSize(0, 20));
    ASSERT_TRUE(display.isRunning()) << display.error();
    QProcess& pelmora = display.start(PELMORA_APP_BINARY, {}, testing::desktopRunEnvironment(home, folders));
    ASSERT_TRUE(pelmora.waitForStarted(10000));
    const QString x = display.display();
    auto click = [&](QPoint at) {
        return testing::sendXInput(x, "mousemove " + testing::xdotoolPoint(at) + " click 1");
    };
    auto pause = [](int ms) { testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(ms)); };
    QImage screen;
    const auto waitFor = [&](const std::function<bool()>& seen, int seconds) {
        return testing::runEventsUntil(
            [&] {
                screen = display.grabScreen();
                return !screen.isNull() && seen();
            },
            std::chrono::seconds(seconds));
    };

    ASSERT_TRUE(waitFor([&] { return testing::countNear(screen, Theme::textPrimary(), 40,
                                                        QRect(QPoint(), MainWindow::defaultSize)) > 200; },
                        60))
        << pelmora.readAllStandardError().toStdString();
    pause(1500);
    ASSERT_TRUE(click(*cardPoint));
    // The montage is open once the preview shows the green clip.
    ASSERT_TRUE(waitFor(
        [&] {
            return testing::countNear(screen, kAnimationStripColour, 30, QRect(QPoint(), MainWindow::defaultSize)) >
                   20000;
        },
        90))
        << testing::saveShot(screen, "xvfb-animation-not-opened").string();
    pause(1000);
    testing::saveShot(display.grabScreen(), "xvfb-animation-montage");

    // The title clicked on the timeline: the inspector shows its tabs; then the Animation tab.
    ASSERT_TRUE(click(titlePoint));
    ASSERT_TRUE(waitFor([&] { return testing::countNear(screen, Theme::blue(), 10, tabBarBox) > 300; }, 30))
        << testing::saveShot(screen, "xvfb-animation-title-not-inspected").string();
    ASSERT_TRUE(click(animTab));
    const QRect animTabBox(animTab - QPoint(20, 8), QSize(40, 16));
    ASSERT_TRUE(waitFor([&] { return testing::countNear(screen, Theme::blue(), 10, animTabBox) > 100; }, 20))
        << testing::saveShot(screen, "xvfb-animation-tab-not-chosen").string();
    pause(2000);

    // The pointer rests on a tile: the previews show the title's yellow, and the tile plays.
    ASSERT_TRUE(testing::sendXInput(x, "mousemove " + testing::xdotoolPoint(tileBox.center())));
    pause(1000);
    const QImage first = display.grabScreen();
    bool played = false;
    for (int turn = 0; turn < 20 && !played; ++turn) {
        pause(150);
        screen = display.grabScreen();
        played = first.copy(tileBox) != screen.copy(tileBox);
    }
    testing::saveShot(screen, "xvfb-animation-tab-hover");
    EXPECT_TRUE(played) << "the hovered tile stands still";
    EXPECT_GT(testing::countNear(screen, kAnimationTitleYellow, 40, body), 100);

    // The timeline's "Animate": its sheet, its chosen card edged in the highlight colour.
    ASSERT_TRUE(click(animatePoint));
    const QRect sheetArea(QPoint(0, 0), MainWindow::defaultSize);
    EXPECT_TRUE(waitFor(
        [&] {
            const QRect edge = testing::boundsNear(screen, Theme::accent(), 20, sheetArea.adjusted(300, 60, -300, -200));
            return edge.width() > 80 && edge.height() > 60;
        },
        30))
        << testing::saveShot(screen, "xvfb-animate-sheet-not-shown").string();
    pause(1000);
    testing::saveShot(display.grabScreen(), "xvfb-animate-sheet");
    ASSERT_TRUE(testing::sendXInput(x, "key Escape"));
    pause(800);
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
