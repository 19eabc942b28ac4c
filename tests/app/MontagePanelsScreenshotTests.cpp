// The montage's side panels as a person sees them: pelmora on a virtual X display, a saved
// montage opened by a click on its card with a real library (a movie, pictures and a sticker
// made at test time), the media panel, then the elements and transitions panels chosen on the
// dock with real X input, also at the smallest window size; grabs kept in build/ui-shots/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <QImage>

#include "model/Project.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "storage/JsonCoders.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiProbes.h"
#include "ui/kit/Theme.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace panelshots {

Project makePanelReel() {
    CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
    Project project = Project::create(format, "Panels reel");
    project.workspace = Workspace::montage;
    Track& main = project.timeline.tracks.mutableAt(project.timeline.findMainTrackIndex());
    for (int i = 0; i < 2; ++i) {
        Clip clip;
        clip.start = 4.0 * i;
        clip.duration = 4;
        clip.layer.name = "Colour";
        clip.layer.content = LayerContent::color(Fill::color(i == 0 ? RGBA{0.2, 0.7, 0.35, 1}
                                                                    : RGBA{0.2, 0.45, 0.9, 1}));
        clip.layer.frame = {{0, 0}, {1080, 1920}};
        main.clips.push_back(clip);
    }
    return project;
}

// The library of the run: a movie, two pictures and a transparent sticker, imported by the
// library itself into the run's data folder.
void fillLibrary(const std::filesystem::path& home, const std::filesystem::path& scratch) {
    const QByteArray before = qgetenv("PELMORA_HOME");
    qputenv("PELMORA_HOME", QByteArray::fromStdString(home.string()));
    {
        MediaLibrary library;
        std::vector<std::filesystem::path> files = {testing::MediaFixtures::get("portrait-360.mp4")};
        const QColor colours[] = {QColor(240, 120, 60), QColor(90, 160, 240)};
        for (int i = 0; i < 2; ++i) {
            QImage picture(320, 240, QImage::Format_RGB32);
            picture.fill(colours[i]);
            const auto path = scratch / ("picture-" + std::to_string(i) + ".png");
            picture.save(QString::fromStdString(path.string()));
            files.push_back(path);
        }
        QImage sticker(128, 128, QImage::Format_ARGB32);
        sticker.fill(Qt::transparent);
        for (int y = 32; y < 96; ++y)
            for (int x = 32; x < 96; ++x) sticker.setPixelColor(x, y, QColor(250, 200, 40));
        const auto stickerPath = scratch / "sticker.png";
        sticker.save(QString::fromStdString(stickerPath.string()));
        files.push_back(stickerPath);
        library.importFiles(files, AssetOrigin::imported());
        library.waitForPendingSaves();
    }
    if (before.isNull()) {
        qunsetenv("PELMORA_HOME");
    } else {
        qputenv("PELMORA_HOME", before);
    }
}

}  // namespace panelshots

namespace {

using namespace panelshots;

TEST(MontagePanelsScreenshot, MediaElementsAndTransitionsOnARealDisplay) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    testing::ScratchFolder scratch;
    testing::DesktopRun run(scratch.path(), {});
    const auto& home = run.home();
    const QColor card(250, 140, 20);
    {
        const Project project = makePanelReel();
        const auto folder = home / "Projects";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / (project.id.toString() + ".json"), std::ios::binary)
            << MediaLibrary::makeEncoder().encode(project);
        QImage picture(216, 384, QImage::Format_RGB32);
        picture.fill(card);
        ASSERT_TRUE(picture.save(
            QString::fromStdString((folder / (project.id.toString() + ".jpg")).string()), "JPEG", 90));
    }
    fillLibrary(home, scratch.path());
    ASSERT_TRUE(run.start()) << run.error();
    QImage& screen = run.screen;
    const QRect cardBox =
        run.openCard({card, 24, QRect(0, 0, 1480, 920), {41, 41}, std::chrono::seconds(60)});
    ASSERT_FALSE(cardBox.isEmpty());

    // The media panel: the pictures' tiles in the left column (the orange one among them once
    // "Images" is chosen), the movie's tile first.
    const QRect panelColumn(76, 60, 330, 500);
    // The dock's lit button slides to the chosen one: the dock settles with the panel.
    const QRect dockAndPanel = panelColumn.united(QRect(0, 40, 76, 600));
    const QColor primaryText = Theme::textPrimary();
    // The home's own text stands there too: the montage is up once the card has gone.
    ASSERT_TRUE(run.waitFor([&](const QImage& shot) {
        return testing::countNear(shot, card, 24, cardBox) <
                   cardBox.width() * cardBox.height() / 4 &&
               testing::countNear(shot, primaryText, 40, panelColumn) > 200;
    }));
    run.waitForStill(dockAndPanel);
    testing::saveShot(screen, "xvfb-montage-media");

    // The dock's buttons stand 51 apart (37 when the dock is too short for labels); the lit
    // one's accent symbol tells where the chosen one is.
    auto litButton = [&](const QImage& shot) {
        return testing::boundsNear(shot, Theme::accent(), 40, QRect(0, 40, 76, 600)).center();
    };
    const auto litAt = [&](QPoint button, int within) {
        return [&, button, within](const QImage& shot) {
            return std::abs(litButton(shot).y() - button.y()) < within;
        };
    };
    const QPoint media = litButton(screen);
    ASSERT_GT(media.y(), 40);
    const QPoint elements = media + QPoint(0, 51 * 4);
    ASSERT_TRUE(run.click(elements));
    // The elements panel is up once its button is lit and its block previews are drawn.
    run.waitFor(
        [&](const QImage& shot) {
            return litAt(elements, 6)(shot) &&
                   testing::countNear(shot, QColor(255, 255, 255), 60, panelColumn) > 100;
        },
        std::chrono::seconds(30));
    run.waitForStill(dockAndPanel);
    testing::saveShot(screen, "xvfb-montage-elements");
    EXPECT_NEAR(litButton(screen).y(), elements.y(), 6);
    // Block previews drawn: light pixels over the tiles' dark gradients.
    EXPECT_GT(testing::countNear(screen, QColor(255, 255, 255), 60, panelColumn), 100);

    ASSERT_TRUE(run.click(media + QPoint(0, 51 * 6)));
    // The samples' blue-to-violet page A shows in the tiles once their stills are in.
    EXPECT_TRUE(run.waitFor(
        [&](const QImage& shot) {
            return litAt(media + QPoint(0, 51 * 6), 6)(shot) &&
                   testing::countNear(shot, QColor(140, 92, 245), 50, panelColumn) > 2000;
        },
        std::chrono::seconds(30)));
    run.waitForStill(dockAndPanel);
    testing::saveShot(screen, "xvfb-montage-transitions");

    // The smallest window: the panels still fit their column.
    const QSize smallest = MainWindow::smallestSize;
    ASSERT_TRUE(run.resizeWindow(smallest));
    run.waitForStill(QRect(QPoint(), smallest));
    testing::saveShot(screen, "xvfb-montage-transitions-smallest");
    const QPoint transitions = litButton(screen);
    // The pitch of the buttons at this height: the one that lights media from transitions.
    int pitch = 0;
    for (int candidate : {37, 51}) {
        const QPoint target = transitions - QPoint(0, 6 * candidate);
        if (target.y() < 40) continue;
        ASSERT_TRUE(run.click(target));
        if (run.waitFor(litAt(target, 8), std::chrono::seconds(6))) {
            pitch = candidate;
            break;
        }
    }
    ASSERT_GT(pitch, 0);
    run.waitForStill(QRect(QPoint(), smallest));
    testing::saveShot(screen, "xvfb-montage-media-smallest");
    const QPoint smallElements = transitions - QPoint(0, 2 * pitch);
    ASSERT_TRUE(run.click(smallElements));
    EXPECT_TRUE(run.waitFor(litAt(smallElements, 8), std::chrono::seconds(30)));
    run.waitForStill(QRect(QPoint(), smallest));
    testing::saveShot(screen, "xvfb-montage-elements-smallest");
    EXPECT_EQ(run.app().state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
