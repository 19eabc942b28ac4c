// The review of a montage before export as a person sees it: pelmora on a virtual X display,
// a montage whose title leaves the frame and whose picture stops for two seconds, Export
// clicked on the top bar (real X input through xdotool), the sheet's checks listing both, and
// "Show" on the black stretch taking the preview there. Screens grabbed to PNGs (kept in
// build/ui-shots/).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fstream>

#include <QImage>

#include "model/Project.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "storage/JsonCoders.h"
#include "support/EventLoopWait.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiProbes.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

// The place on the screen of the window titled exactly `title`; empty when there is none.
QRect reviewWindowOnDisplay(const QString& display, const std::string& title) {
    const std::string command = "DISPLAY=" + display.toStdString() +
                                " timeout 10 xdotool search --onlyvisible --name '^" + title +
                                "$' getwindowgeometry --shell 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    int x = 0, y = 0, w = 0, h = 0;
    char line[256];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::sscanf(line, "X=%d", &x);
        std::sscanf(line, "Y=%d", &y);
        std::sscanf(line, "WIDTH=%d", &w);
        std::sscanf(line, "HEIGHT=%d", &h);
    }
    return {x, y, w, h};
}

// The rows of the sheet's left column that hold the amber mark of a finding to fix, one per
// row (the amber summary sits at the right).
std::vector<int> fixMarkRows(const QImage& screen, const QRect& area) {
    std::vector<int> rows;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int count = testing::countNear(screen, Theme::amber(), 40, QRect(area.left(), y, area.width(), 1));
        if (count >= 3 && (rows.empty() || y - rows.back() > 20)) rows.push_back(y);
    }
    return rows;
}

TEST(ReviewChecksScreenshot, TheSheetListsTheFindingsAndShowGoesToOne) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    testing::ScratchFolder scratch;
    testing::DesktopRun run(scratch.path(), {});
    const auto& home = run.home();
    const QColor card(250, 140, 20);
    const RGBA orange{0.98, 0.55, 0.08, 1};
    {
        CanvasFormat format{"tiktok", "TikTok", {1080, 1920}, "rectangle.portrait", true};
        Project project = Project::create(format, "Harbour review");
        Track pictures;
        pictures.kind = TrackKind::overlay;
        for (const double start : {0.0, 5.0}) {
            Clip clip;
            clip.layer.name = "Orange";
            clip.layer.content = LayerContent::color(Fill::color(orange));
            clip.layer.frame = {{0, 0}, {1080, 1920}};
            clip.start = start;
            clip.duration = 3;
            pictures.clips.push_back(clip);
        }
        project.timeline.tracks.push_back(pictures);
        Track words;
        words.kind = TrackKind::text;
        Clip title;
        title.layer.name = "Title";
        TextContent text{"Off the edge", TextStyle{}};
        text.style.size = 120;
        title.layer.content = LayerContent::text(text);
        title.layer.frame = {{640, 800}, {900, 220}};
        title.duration = 2;
        words.clips.push_back(title);
        project.timeline.tracks.push_back(words);
        const auto folder = home / "Projects";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / (project.id.toString() + ".json"), std::ios::binary)
            << MediaLibrary::makeEncoder().encode(project);
        QImage picture(216, 384, QImage::Format_RGB32);
        picture.fill(card);
        ASSERT_TRUE(picture.save(
            QString::fromStdString((folder / (project.id.toString() + ".jpg")).string()), "JPEG", 90));
    }
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& app = run.app();
    const QString x = run.x();
    QImage& screen = run.screen;
    ASSERT_FALSE(
        run.openCard({card, 24, QRect(0, 0, 1480, 920), {41, 61}, std::chrono::seconds(60)})
            .isEmpty());

    // The montage: its preview shows the orange picture at the start.
    // The home's card is orange too: the editor is up once its bar's deep background runs along
    // the top.
    const QRect previewArea(200, 60, 1200, 560);
    const QRect barStrip(300, 30, 600, 20);
    ASSERT_TRUE(run.waitUntil(
        [&] {
            return testing::countNear(screen, Theme::backgroundDeep(), 3, barStrip) >
                       600 * 20 / 2 &&
                   testing::countNear(screen, card, 30, previewArea) > 4000;
        },
        std::chrono::seconds(60)));
    run.waitForStill();
    testing::saveShot(screen, "xvfb-review-montage");

    // Export, the light capsule at the top bar's right end.
    const QRect exportButton =
        testing::boundsNear(screen, QColor(235, 240, 255), 30, QRect(1300, 25, 180, 45));
    ASSERT_GT(exportButton.width(), 30);
    ASSERT_TRUE(run.click(exportButton.center()));

    // The sheet, its checks done: two rows to fix, marked in amber.
    QRect sheet;
    std::vector<int> rows;
    const bool listed = testing::runEventsUntil(
        [&] {
            run.grab();
            if (screen.isNull()) return false;
            sheet = reviewWindowOnDisplay(x, "Export");
            if (sheet.width() < 300) return false;
            rows = fixMarkRows(screen, QRect(sheet.left() + 20, sheet.top() + 60, 30, sheet.height() - 70));
            return rows.size() >= 2;
        },
        std::chrono::seconds(120));
    if (listed) run.waitForStill(sheet);
    testing::saveShot(screen, "xvfb-review-export-checks");
    ASSERT_TRUE(listed) << rows.size();
    rows = fixMarkRows(screen, QRect(sheet.left() + 20, sheet.top() + 60, 30, sheet.height() - 70));
    ASSERT_GE(rows.size(), 2u);

    // "Show" on the second row (the black stretch from 0:03): the sheet closes and the preview
    // is black there.
    const QRect showArea(sheet.right() - 60, rows[1] - 6, 50, 26);
    const QRect showText = testing::boundsNear(screen, Theme::textSecondary(), 40, showArea);
    ASSERT_GT(showText.width(), 10);
    ASSERT_TRUE(run.click(showText.center()));
    const bool moved = testing::runEventsUntil(
        [&] {
            run.grab();
            return !screen.isNull() && testing::countNear(screen, card, 30, previewArea) < 200 &&
                   reviewWindowOnDisplay(x, "Export").isEmpty();
        },
        std::chrono::seconds(30));
    testing::saveShot(screen, "xvfb-review-shown");
    EXPECT_TRUE(moved);
    EXPECT_EQ(app.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
