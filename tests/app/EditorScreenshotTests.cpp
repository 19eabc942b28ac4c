// The editor's frame with the export sheet open, as a person sees it: pelmora on a virtual X
// display, a saved project opened by a click on its card, the sheet opened by its key (real X
// input through xdotool), and the screen grabbed to a PNG (kept in build/ui-shots/).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <QImage>

#include "model/Project.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "storage/JsonCoders.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiProbes.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

TEST(EditorScreenshot, TheExportSheetOverTheEditorOnARealDisplay) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    testing::ScratchFolder scratch;
    testing::DesktopRun run(scratch.path(), {});
    const auto& home = run.home();
    const QColor card(250, 140, 20);
    {
        CanvasFormat format{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false};
        Project project = Project::create(format, "Spring launch");
        Design& page = project.designs.mutableAt(0);
        page.background = Fill::color(RGBA{0.98, 0.55, 0.08, 1});
        // Two pages, so the sheet shows both of its check boxes.
        Design second = page;
        second.id = Uuid::random();
        project.designs.push_back(second);
        const auto folder = home / "Projects";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / (project.id.toString() + ".json"), std::ios::binary)
            << MediaLibrary::makeEncoder().encode(project);
        QImage picture(216, 270, QImage::Format_RGB32);
        picture.fill(card);
        ASSERT_TRUE(picture.save(
            QString::fromStdString((folder / (project.id.toString() + ".jpg")).string()), "JPEG", 90));
    }
    ASSERT_TRUE(run.start()) << run.error();
    QImage& screen = run.screen;

    // The home screen with the project's card; open it with a click, then the export sheet
    // with its key.
    ASSERT_FALSE(
        run.openCard({card, 24, QRect(0, 0, 1480, 920), {61, 61}, std::chrono::seconds(60)})
            .isEmpty());
    // The editor is up once the bar's deep background runs along the top.
    const QRect barStrip(300, 30, 600, 20);
    ASSERT_TRUE(run.waitFor([&](const QImage& shot) {
        return testing::countNear(shot, Theme::backgroundDeep(), 3, barStrip) > 600 * 20 / 2;
    }));
    const QRect sheetArea(500, 200, 480, 400);
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        run.send("mousemove 740 500 key ctrl+shift+e");
        shown = run.waitFor(
            [&](const QImage& shot) {
                return testing::countNear(shot, Theme::panel(), 3, sheetArea) > 480 * 400 / 3;
            },
            std::chrono::seconds(10));
    }
    ASSERT_FALSE(screen.isNull());
    testing::saveShot(screen, "xvfb-editor-export-sheet");
    EXPECT_TRUE(shown);
    EXPECT_EQ(run.app().state(), QProcess::Running);
    // The bar's accent: the lit segment's symbol of the workspace switch.
    EXPECT_GT(testing::countNear(screen, Theme::accent(), 40, QRect(0, 20, 1480, 60)), 10);
}

}  // namespace
}  // namespace pelmora
