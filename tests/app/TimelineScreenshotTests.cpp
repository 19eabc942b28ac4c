// The timeline as a person sees it while clips are dragged: pelmora on a virtual X display, a
// saved montage opened by a click on its card, a clip moved and then trimmed with real X input
// (xdotool), and the screen grabbed mid-drag to PNGs (kept in build/ui-shots/).

#include <gtest/gtest.h>

#include <cstdlib>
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

std::string at(QPoint p) {
    return std::to_string(p.x()) + " " + std::to_string(p.y());
}

// Presses at `from` and carries the pointer five steps of `step`, the button still held after.
std::string pressAndCarry(QPoint from, QPoint step) {
    std::string command = "mousemove " + at(from) + " sleep 0.2 mousedown 1 sleep 0.2";
    for (int i = 1; i <= 5; ++i) command += " mousemove " + at(from + step * i) + " sleep 0.1";
    return command;
}

Clip colourClip(double start, double duration, RGBA colour, const std::string& name) {
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    clip.layer.name = name;
    clip.layer.content = LayerContent::color(Fill::color(colour));
    clip.layer.frame = {{0, 0}, {1080, 1920}};
    return clip;
}

TEST(TimelineScreenshot, AMoveAndATrimInProgressOnARealDisplay) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    testing::ScratchFolder scratch;
    testing::DesktopRun run(scratch.path(), {});
    const auto& home = run.home();
    const QColor card(250, 140, 20);
    {
        CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
        Project project = Project::create(format, "Drag reel");
        project.workspace = Workspace::montage;
        Track& main = project.timeline.tracks.mutableAt(project.timeline.findMainTrackIndex());
        main.clips.push_back(colourClip(0, 4, {0.9, 0.3, 0.2, 1}, "Intro"));
        main.clips.push_back(colourClip(4, 5, {0.2, 0.6, 0.9, 1}, "Middle"));
        Track overlay;
        overlay.kind = TrackKind::overlay;
        overlay.clips.push_back(colourClip(2, 4, {0.3, 0.8, 0.4, 1}, "Logo"));
        project.timeline.tracks.push_back(overlay);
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
    QImage& screen = run.screen;
    ASSERT_FALSE(
        run.openCard({card, 24, QRect(0, 0, 1480, 920), {41, 41}, std::chrono::seconds(60)})
            .isEmpty());

    // The overlay clip: the cyan of its track over the lane, in the timeline at the foot.
    // Below the toolbar, whose accent symbols fade through the same hues at their edges.
    const QRect timelineArea(150, 690, 1300, 200);
    const QColor overlayTint(38, 118, 134);
    QRect logo;
    ASSERT_TRUE(run.waitFor([&](const QImage& shot) {
        logo = testing::boundsNear(shot, overlayTint, 20, timelineArea);
        return logo.width() > 100 && logo.height() > 20;
    }));
    // Found again once the window holds still: the timeline may settle to its stored height.
    run.waitForStill();
    logo = testing::boundsNear(screen, overlayTint, 20, timelineArea);
    ASSERT_GT(logo.width(), 100);
    testing::saveShot(screen, "xvfb-timeline");

    // A move in progress: pressed on the clip and carried 150 to the right.
    const QPoint grip = logo.center();
    // A click first selects it (its white outline), so the window has the pointer's focus.
    ASSERT_TRUE(run.click(grip));
    run.waitForChange(timelineArea, std::chrono::seconds(10));
    testing::saveShot(screen, "xvfb-timeline-selected");
    ASSERT_TRUE(run.send(pressAndCarry(grip, QPoint(30, 0))));
    // The clip follows the pointer: its tint now starts past where it was.
    ASSERT_TRUE(run.waitFor(
        [&](const QImage& shot) {
            return testing::boundsNear(shot, overlayTint, 20, timelineArea).left() >
                   logo.left() + 100;
        },
        std::chrono::seconds(10)));
    testing::saveShot(screen, "xvfb-timeline-move");
    run.send("mouseup 1");
    // The drop shows no mark of its own: a moment for it to land, then a still timeline.
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(600));
    run.waitForStill(timelineArea);

    // A trim in progress: the (now selected) clip's trailing handle pulled to the right.
    logo = testing::boundsNear(screen, overlayTint, 20, timelineArea);
    ASSERT_GT(logo.width(), 100);
    // The white handle stands past the tint, over the clip's last 9 points.
    const QPoint handle(logo.right() + 5, logo.center().y());
    ASSERT_TRUE(run.send(pressAndCarry(handle, QPoint(24, 0))));
    ASSERT_TRUE(run.waitFor(
        [&](const QImage& shot) {
            return testing::boundsNear(shot, overlayTint, 20, timelineArea).right() >
                   logo.right() + 60;
        },
        std::chrono::seconds(10)));
    testing::saveShot(screen, "xvfb-timeline-trim");
    run.send("mouseup 1");
    EXPECT_EQ(app.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
