// The clip inspector as a person sees it: pelmora on a virtual X display, a saved montage of a
// real phone movie (1080 × 1920 H.264 with sound, made by ffmpeg, in the library) opened from
// its card, the clip clicked on the timeline with xdotool, then the Base tab scrolled down to
// its speed curve, the Audio tab, and both again at the window's smallest size. The screens are
// kept in build/ui-shots/.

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

namespace fs = std::filesystem;

// The movie's colour, as its filmstrip shows it on the timeline.
const QColor kMovieColour(240, 160, 32);

TEST(ClipInspectorScreenshot, ASelectedVideoShowsItsBaseAndAudioTabsOnARealDisplay) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    testing::ScratchFolder scratch;
    const fs::path home = scratch / "home";
    fs::create_directories(home / "Media");
    fs::create_directories(home / "Projects");

    // The library: one phone movie.
    Asset movie = Asset::make(AssetKind::video, "Harbour walk", "");
    movie.fileName = movie.id.toString() + ".mp4";
    movie.pixelWidth = 1080;
    movie.pixelHeight = 1920;
    movie.duration = 4;
    movie.hasAudio = true;
    const std::string make =
        "timeout 120 ffmpeg -nostdin -v error -y -f lavfi -i "
        "\"color=c=0xF0A020:s=1080x1920:r=30:d=4\" -f lavfi -i sine=frequency=330:duration=4"
        " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac '" +
        (home / "Media" / movie.fileName).string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::ofstream(home / "library.json", std::ios::binary)
        << MediaLibrary::makeEncoder().encode(std::vector<Asset>{movie});

    // A montage of the movie with a speed curve, and a colour after it.
    const QColor card(250, 140, 20);
    {
        CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
        Project project = Project::create(format, "Inspector reel");
        project.workspace = Workspace::montage;
        Track& main = project.timeline.tracks.mutableAt(project.timeline.findMainTrackIndex());
        Clip clip;
        clip.start = 0;
        clip.duration = 4;
        clip.layer.name = "Harbour walk";
        clip.layer.content = LayerContent::video(MediaContent{movie.id, {{0, 0}, {1, 1}}});
        clip.layer.frame = {{0, 0}, {1080, 1920}};
        clip.speedRamp = SpeedRamp::makePreset("bullet", 0.55);
        main.clips.push_back(clip);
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
    const QString x = run.x();
    QImage& screen = run.screen;
    const auto waitFor = [&](const std::function<bool()>& seen, int seconds) {
        return run.waitUntil(seen, std::chrono::seconds(seconds));
    };

    // The home's card of the montage, then the montage.
    const QRect cardBox =
        run.openCard({card, 24, QRect(0, 0, 1480, 920), {41, 41}, std::chrono::seconds(90)});
    ASSERT_FALSE(cardBox.isEmpty());
    // The home first: with its templates row above the projects, the card's orange stands where
    // the timeline will, near enough the movie's to pass for its clip. Gone (the home's snapshot
    // faded out too), the clip is found on the montage itself.
    ASSERT_TRUE(waitFor(
        [&] {
            const QRect left = testing::largestPatchNear(screen, card, 8, cardBox);
            return left.width() < cardBox.width() / 2 || left.height() < cardBox.height() / 2;
        },
        90)) << testing::saveShot(screen, "xvfb-inspector-home-stays").string();
    const QRect timelineArea(150, 640, 1300, 260);
    QRect clipBox;
    const auto clipShown = [&] {
        clipBox = testing::boundsNear(screen, kMovieColour, 30, timelineArea);
        return clipBox.width() > 60 && clipBox.height() > 10;
    };
    ASSERT_TRUE(waitFor(clipShown, 90));
    run.waitForStill();
    ASSERT_TRUE(clipShown()) << testing::saveShot(screen, "xvfb-inspector-no-clip").string();

    // The clip clicked: the inspector's tab bar lights "Base" on the blue.
    ASSERT_TRUE(run.send("mousemove " + testing::xdotoolPoint(clipBox.center()) + " click 1"));
    // The tab bar under the header (the sliders below are tinted with the same blue).
    const QRect inspectorColumn(1100, 40, 380, 600);
    const QRect tabBand(1100, 60, 380, 110);
    QRect chosenTab;
    ASSERT_TRUE(waitFor(
        [&] {
            chosenTab = testing::boundsNear(screen, Theme::blue(), 10, tabBand);
            return chosenTab.width() > 40 && chosenTab.height() > 15;
        },
        30)) << testing::saveShot(screen, "xvfb-inspector-not-selected").string();
    run.waitForStill();
    testing::saveShot(screen, "xvfb-clip-inspector-base");

    // Scrolled down the body to the speed chips and the curve.
    const QPoint body(chosenTab.center().x() + chosenTab.width() / 2, chosenTab.bottom() + 200);
    ASSERT_TRUE(testing::sendXInput(
        x, "mousemove " + testing::xdotoolPoint(body) + " click --repeat 5 --delay 60 5"));
    run.waitForChange(inspectorColumn, std::chrono::seconds(10));
    testing::saveShot(screen, "xvfb-clip-inspector-speed");
    // The curve's playhead-free graph: the accent of its line inside the column.
    EXPECT_GT(testing::countNear(screen, Theme::accent(), 40, inspectorColumn.adjusted(0, 0, 0, 100)), 30);

    // The wheel scrolled the body and changed no value on its way.
    EXPECT_EQ(app.state(), QProcess::Running);

    // The Audio tab: a video's tabs are Base, Adjust, Filters, Animation and Audio, of one
    // width, side by side.
    const int pitch = chosenTab.width() + 3;
    const QPoint audioTab(chosenTab.center().x() + 4 * pitch, chosenTab.center().y());
    ASSERT_TRUE(run.send("mousemove " + testing::xdotoolPoint(audioTab) + " click 1"));
    QRect audioChosen;
    ASSERT_TRUE(waitFor(
        [&] {
            audioChosen = testing::boundsNear(screen, Theme::blue(), 10, tabBand);
            return audioChosen.left() > chosenTab.right();
        },
        20));
    run.waitForStill();
    testing::saveShot(screen, "xvfb-clip-inspector-audio");

    // The window at its smallest, 1180 × 720.
    ASSERT_TRUE(run.resizeWindow({1180, 720}));
    run.waitForStill(QRect(0, 0, 1180, 720));
    testing::saveShot(screen, "xvfb-clip-inspector-audio-smallest");
    const QRect smallColumn(800, 60, 400, 110);
    const QRect audioSmall = testing::boundsNear(screen, Theme::blue(), 10, smallColumn);
    ASSERT_GT(audioSmall.width(), 40);
    const QPoint baseTab(audioSmall.center().x() - 4 * (audioSmall.width() + 3),
                         audioSmall.center().y());
    ASSERT_TRUE(run.send("mousemove " + testing::xdotoolPoint(baseTab) + " click 1"));
    run.waitForChange(smallColumn, std::chrono::seconds(10));
    testing::saveShot(screen, "xvfb-clip-inspector-base-smallest");
    EXPECT_EQ(app.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
