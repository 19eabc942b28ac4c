// The inspector's keyframe card, "Follow the subject" and the beat card as a person sees them:
// pelmora on a virtual X display, a saved montage of a phone movie (1080 × 1920 H.264, a dark
// disc crossing an orange picture, with a 120 BPM click track, made by ffmpeg) under a magenta
// sticker. The sticker is clicked on the timeline, follows the disc through its Base tab's
// button, and shows its keyframes with the curve editor (the beat card has a check of its
// own). The screens are kept in build/ui-shots/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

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

namespace fs = std::filesystem;

const QColor kDiscMovieColour(240, 160, 32);
const QColor kStickerColour(224, 64, 192);

TEST(InspectorRunsScreenshot, TheStickerFollowsTheDisc) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    testing::ScratchFolder scratch;
    const fs::path home = scratch / "home";
    fs::create_directories(home / "Media");
    fs::create_directories(home / "Projects");

    Asset movie = Asset::make(AssetKind::video, "Disc walk", "");
    movie.fileName = movie.id.toString() + ".mp4";
    movie.pixelWidth = 1080;
    movie.pixelHeight = 1920;
    movie.duration = 4;
    movie.hasAudio = true;
    const std::string make =
        "timeout 120 ffmpeg -nostdin -v error -y -f lavfi -i color=c=0xF0A020:s=1080x1920:r=15:d=4 "
        "-f lavfi -i \"color=c=0x202040:s=240x240:r=15,format=yuva420p,"
        "geq=lum='lum(X\\,Y)':cb='cb(X\\,Y)':cr='cr(X\\,Y)':a='if(lt(hypot(X-120\\,Y-120)\\,118)\\,255\\,0)'\" "
        "-f lavfi -i \"aevalsrc=exprs='if(gte(t\\,0.2)*lt(mod(t-0.2\\,0.5)\\,0.005)\\,0.9\\,0)':s=44100\" "
        "-filter_complex \"[0][1]overlay=x='100+150*t':y=840:shortest=1[v]\" -map \"[v]\" -map 2:a -t 4 "
        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac '" +
        (home / "Media" / movie.fileName).string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::ofstream(home / "library.json", std::ios::binary)
        << MediaLibrary::makeEncoder().encode(std::vector<Asset>{movie});

    const QColor card(250, 140, 20);
    Uuid stickerID;
    {
        CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
        Project project = Project::create(format, "Follow reel");
        project.workspace = Workspace::montage;
        Track& main = project.timeline.tracks.mutableAt(project.timeline.findMainTrackIndex());
        Clip clip;
        clip.duration = 4;
        clip.layer.name = "Disc walk";
        clip.layer.content = LayerContent::video(MediaContent{movie.id, {{0, 0}, {1, 1}}});
        clip.layer.frame = {{0, 0}, {1080, 1920}};
        main.clips.push_back(clip);
        Track overlay;
        overlay.kind = TrackKind::overlay;
        Clip sticker;
        sticker.duration = 4;
        sticker.layer.name = "Sticker";
        sticker.layer.content = LayerContent::color(Fill::color(RGBA{224 / 255.0, 64 / 255.0, 192 / 255.0, 1}));
        sticker.layer.frame = {{140, 1200}, {240, 240}};
        stickerID = sticker.id;
        overlay.clips.push_back(sticker);
        project.timeline.tracks.push_back(overlay);
        // Beat marks of an earlier detection, on the half seconds.
        for (int beat = 0; beat < 8; ++beat)
            project.timeline.markers.push_back({Uuid::random(), 0.2 + 0.5 * beat, "beat"});
        const fs::path folder = home / "Projects";
        std::ofstream(folder / (project.id.toString() + ".json"), std::ios::binary)
            << MediaLibrary::makeEncoder().encode(project);
        QImage picture(216, 384, QImage::Format_RGB32);
        picture.fill(card);
        ASSERT_TRUE(picture.save(
            QString::fromStdString((folder / (project.id.toString() + ".jpg")).string()), "JPEG", 90));
    }

    testing::DesktopRun run(scratch.path(), {});
    ASSERT_EQ(run.home(), home);
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& app = run.app();
    QImage& screen = run.screen;
    const auto waitFor = [&](const std::function<bool()>& seen, int seconds) {
        return run.waitUntil(seen, std::chrono::seconds(seconds));
    };
    const auto clickAt = [&](QPoint at) { return run.click(at); };

    const QRect cardBox =
        run.openCard({card, 24, QRect(0, 0, 1480, 920), {41, 41}, std::chrono::seconds(90)});
    ASSERT_FALSE(cardBox.isEmpty());

    // The home first: with its templates row above the projects, the card's orange stands where
    // the timeline will, near enough the movie's to pass for its lane.
    ASSERT_TRUE(waitFor(
        [&] {
            const QRect left = testing::largestPatchNear(screen, card, 8, cardBox);
            return left.width() < cardBox.width() / 2 || left.height() < cardBox.height() / 2;
        },
        90)) << testing::saveShot(screen, "xvfb-follow-reel-home-stays").string();

    // The sticker in the preview, over the orange movie, and the movie's clip on the timeline:
    // the montage is open (not the home fading out over it).
    const QRect previewArea(150, 40, 950, 600);
    const QRect timelineArea(150, 640, 1300, 260);
    QRect stickerBox;
    QRect movieLane;
    ASSERT_TRUE(waitFor(
        [&] {
            stickerBox = testing::boundsNear(screen, kStickerColour, 30, previewArea);
            movieLane = testing::boundsNear(screen, kDiscMovieColour, 30, timelineArea);
            return stickerBox.width() > 15 && stickerBox.height() > 15 && movieLane.width() > 60;
        },
        90)) << testing::saveShot(screen, "xvfb-follow-reel-not-opened").string();
    run.waitForStill();
    testing::saveShot(screen, "xvfb-follow-reel-opened");
    // The sticker's clip on the overlay lane, right above the movie's on the timeline.
    movieLane = testing::boundsNear(screen, kDiscMovieColour, 30, timelineArea);
    ASSERT_GT(movieLane.width(), 60);
    ASSERT_TRUE(clickAt(QPoint(movieLane.left() + movieLane.width() / 3, movieLane.top() - 16)));

    // Its Base tab: the keyframe card on top, then, scrolled down, the green "FREE" badge of
    // "Follow the subject".
    const QRect column(1100, 40, 380, 860);
    const QRect tabBand(1100, 60, 380, 110);
    QRect chosenTab;
    ASSERT_TRUE(waitFor(
        [&] {
            chosenTab = testing::boundsNear(screen, Theme::blue(), 10, tabBand);
            return chosenTab.width() > 40 && chosenTab.height() > 15;
        },
        30)) << testing::saveShot(screen, "xvfb-sticker-not-inspected").string();
    run.waitForStill(column);
    testing::saveShot(screen, "xvfb-keyframe-card-empty");
    const QPoint body(column.center().x(), chosenTab.bottom() + 250);
    QRect badge;
    for (int turn = 0; turn < 12 && badge.isEmpty(); ++turn) {
        ASSERT_TRUE(run.send("mousemove " + testing::xdotoolPoint(body) +
                             " click --repeat 3 --delay 40 5"));
        run.waitForChange(column, std::chrono::seconds(3));
        const QRect found = testing::boundsNear(screen, Theme::green(), 12, column);
        if (found.width() > 15 && found.height() > 6 && found.height() < 30) badge = found;
    }
    ASSERT_FALSE(badge.isEmpty()) << "no FREE badge in the Base tab";
    testing::saveShot(screen, "xvfb-follow-the-subject");
    ASSERT_TRUE(clickAt(badge.center()));

    // Tracked: back at the top, the keyframe card shows its count and the curve editor (both
    // in the sky colour).
    run.waitForChange(column, std::chrono::seconds(10));
    testing::saveShot(screen, "xvfb-follow-the-subject-running");
    const QRect cardTop(column.left(), chosenTab.bottom(), column.width(), 500);
    ASSERT_TRUE(waitFor(
        [&] {
            run.send("mousemove " + testing::xdotoolPoint(body) +
                     " click --repeat 12 --delay 20 4");
            run.grab();
            return testing::countNear(screen, Theme::accent(), 30, cardTop) > 200;
        },
        120));
    run.waitForStill(column);
    testing::saveShot(screen, "xvfb-keyframe-card-followed");

    // Played for a while: the sticker has moved right with the disc.
    const QRect before = testing::boundsNear(run.grab(), kStickerColour, 30, previewArea);
    ASSERT_TRUE(run.send("key space"));
    run.waitFor(
        [&](const QImage& shot) {
            return testing::boundsNear(shot, kStickerColour, 30, previewArea).center().x() >
                   before.center().x() + 5;
        },
        std::chrono::seconds(20));
    ASSERT_TRUE(run.send("key space"));
    run.waitForStill(previewArea);
    testing::saveShot(screen, "xvfb-sticker-followed-the-disc");
    const QRect after = testing::boundsNear(screen, kStickerColour, 30, previewArea);
    EXPECT_GT(after.center().x(), before.center().x() + 5);

    EXPECT_EQ(app.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
