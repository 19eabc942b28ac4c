// The beat card of the clip inspector's Audio tab as a person meets it: pelmora on a virtual X
// display with a saved montage of a phone movie (1080 × 1920 H.264 with a 120 BPM click track,
// made by ffmpeg) and the beat marks of an earlier detection. The movie is clicked on the
// timeline, its Audio tab chosen and scrolled to the card; "Detect again" finds the tempo
// ("120 BPM" in the card's header) and "Cut clips to the beat" › "Every 2 beats" shortens the
// movie to its second beat. The places to click are measured on the same window laid out here
// at the same size; grabs are kept in build/ui-shots/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/TesseractPeer.h"
#include "support/ui/XvfbSession.h"
#include "app/SavedProjectOnXvfb.h"
#include "ui/kit/Theme.h"
#include "ui/montage/TimelineEditFixture.h"
#include "ui/montage/inspector/AudioEditor.h"
#include "ui/montage/inspector/BeatSection.h"
#include "ui/montage/inspector/BusyButton.h"
#include "ui/montage/inspector/ClipInspector.h"
#include "ui/montage/inspector/InspectorTabs.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class BeatCardOnXvfb : public testing::TimelineEditTest {};

const QColor kBeatMovieColour(240, 160, 32);

QPoint beatCardCentreIn(QWidget* widget, QWidget* window) {
    return widget->mapTo(window, widget->rect().center());
}

// The words tesseract reads in `area` of the screen (light text on the dark column, so read
// inverted and three times larger).
std::string beatCardWords(const QImage& screen, QRect area, const fs::path& folder) {
    QImage crop = screen.copy(area).convertToFormat(QImage::Format_RGB32);
    crop.invertPixels();
    crop = crop.scaled(crop.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const fs::path png = folder / "beat-card-words.png";
    if (!crop.save(QString::fromStdString(png.string()), "PNG")) return {};
    std::string words;
    for (const testing::PeerLine& line : testing::tesseractLines(png, "eng")) words += line.text + "\n";
    return words;
}

TEST_F(BeatCardOnXvfb, DetectAgainShowsTheTempoAndTheCutLandsOnTheBeat) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    const fs::path movieFile = scratch / "clicks.mp4";
    ASSERT_EQ(std::system(("timeout 120 ffmpeg -nostdin -v error -y -f lavfi -i "
                           "color=c=0xF0A020:s=1080x1920:r=15:d=6 -f lavfi -i "
                           "\"aevalsrc=exprs='if(gte(t\\,0.2)\\,0.9*exp(-60*mod(t-0.2\\,0.5))*"
                           "sin(2*PI*880*t)\\,0)':s=44100\" -t 6 -c:v libx264 -preset ultrafast "
                           "-pix_fmt yuv420p -c:a aac '" + movieFile.string() + "'").c_str()),
              0);
    const Asset movie = app->getLibrary().importFiles({movieFile}, AssetOrigin::imported()).at(0);
    Clip video = testing::makeKindClip(LayerContent::video({movie.id}), 0, 6, "Click walk");
    video.layer.frame = {{0, 0}, {1080, 1920}};
    ProjectEditor& editor = openTracks({testing::makeTrack(TrackKind::video, true, {video})});
    editor.applyWithoutUndo([](Project& p) {
        p.name = "Click walk";
        // Beat marks of an earlier detection, on the half seconds.
        for (int beat = 0; beat < 12; ++beat)
            p.timeline.markers.push_back({Uuid::random(), 0.2 + 0.5 * beat, "beat"});
    });
    ASSERT_TRUE(app->getProjects().save(editor.getProject(), std::nullopt));

    // Where things stand at the window's default size: the movie on the timeline, the Audio
    // tab, and the beat card with the body scrolled to its end.
    MainWindow& window = mainWindow();
    window.resize(MainWindow::defaultSize);
    settle();
    const QPoint moviePoint = strip()->mapTo(&window, inRow(0, 1.0).toPoint());
    editor.setSelectedClips({video.id});
    editor.setClipInspectorTab("audio");
    settle();
    auto* inspector = window.findChild<ClipInspector*>();
    ASSERT_TRUE(inspector && inspector->isVisible());
    InspectorTabs* tabBar = inspector->tabBar();
    ASSERT_EQ(tabBar->tabs().size(), 5u);
    ASSERT_EQ(tabBar->tabs()[4].id, "audio");
    const QPoint audioTab = tabBar->mapTo(&window, tabBar->tabRect(4).center().toPoint());
    const QRect tabBarBox(tabBar->mapTo(&window, QPoint(0, 0)), tabBar->size());
    auto* audio = qobject_cast<AudioEditor*>(inspector->currentEditor());
    ASSERT_TRUE(audio && audio->beatSection());
    BeatSection* card = audio->beatSection();
    QScrollBar* scroll = inspector->scrollArea()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    settle();
    ASSERT_EQ(card->detectButton()->shownTitle().toStdString(), BeatSection::detectAgainTitle);
    ASSERT_TRUE(card->cutButton()->isVisible());
    const QPoint detectPoint = beatCardCentreIn(card->detectButton(), &window);
    const QPoint cutPoint = beatCardCentreIn(card->cutButton(), &window);
    const QRect body(inspector->scrollArea()->viewport()->mapTo(&window, QPoint(0, 0)),
                     inspector->scrollArea()->viewport()->size());
    ASSERT_TRUE(body.contains(detectPoint) && body.contains(cutPoint));
    // The header row of the card, where the tempo shows at the far end.
    const QPoint cardTop = card->mapTo(&window, QPoint(0, 0));
    const QRect header(cardTop, QSize(card->width(), card->detectButton()->mapTo(&window, QPoint(0, 0)).y() -
                                                         cardTop.y()));
    const QRect timelineBox(strip()->mapTo(&window, QPoint(0, 0)), strip()->size());
    editor.setSelectedClips({});
    editor.setClipInspectorTab("base");
    settle();
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();
    app->getLibrary().waitForPendingSaves();
    const std::optional<QPoint> cardPoint = testing::findSavedProjectCard(*app, window);
    ASSERT_TRUE(cardPoint) << "the saved project's card is not in sight";

    const fs::path home = scratch / "home";
    fs::copy(MediaLibrary::storageRoot(), home, fs::copy_options::recursive);
    const fs::path folders = scratch / "desktop";
    testing::storeWindowFrame(folders, MainWindow::defaultSize);
    testing::XvfbSession display(MainWindow::defaultSize + QSize(0, 20));
    ASSERT_TRUE(display.isRunning()) << display.error();
    QProcessEnvironment env = testing::desktopRunEnvironment(home, folders);
    env.insert("PULSE_SERVER", "unix:/nonexistent-beat-card-shot");
    QProcess& pelmora = display.start(PELMORA_APP_BINARY, {}, env);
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
    // The montage is open once the movie's orange fills its lane on the timeline.
    QRect lane;
    ASSERT_TRUE(waitFor(
        [&] {
            lane = testing::boundsNear(screen, kBeatMovieColour, 30, timelineBox);
            return lane.width() > 100 && lane.contains(moviePoint);
        },
        90))
        << testing::saveShot(screen, "xvfb-beat-card-not-opened").string();
    pause(1000);

    // The movie clicked, then its Audio tab, its body scrolled to the end.
    ASSERT_TRUE(click(moviePoint));
    ASSERT_TRUE(waitFor([&] { return testing::countNear(screen, Theme::blue(), 10, tabBarBox) > 300; },
                        30))
        << testing::saveShot(screen, "xvfb-beat-card-not-inspected").string();
    ASSERT_TRUE(click(audioTab));
    const QRect audioTabBox(audioTab - QPoint(20, 8), QSize(40, 16));
    ASSERT_TRUE(waitFor([&] { return testing::countNear(screen, Theme::blue(), 10, audioTabBox) > 100; }, 20))
        << testing::saveShot(screen, "xvfb-beat-card-no-audio-tab").string();
    pause(800);
    ASSERT_TRUE(testing::sendXInput(
        x, "mousemove " + testing::xdotoolPoint(body.center()) + " click --repeat 25 --delay 30 5"));
    pause(1200);
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-beat-card-before");
    EXPECT_LT(testing::countNear(screen, Theme::accent(), 30, header), 20) << "a tempo before any detection";

    // "Detect again": the detection runs off the main thread; its tempo shows in the header.
    ASSERT_TRUE(click(detectPoint));
    EXPECT_TRUE(waitFor([&] { return testing::countNear(screen, Theme::accent(), 30, header) > 30; }, 120))
        << testing::saveShot(screen, "xvfb-beat-card-no-tempo").string();
    pause(1500);
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-beat-card-detected");
    if (std::system("command -v tesseract >/dev/null 2>&1") == 0)
        EXPECT_NE(beatCardWords(screen, header, scratch.path()).find("120 BPM"), std::string::npos)
            << beatCardWords(screen, header, scratch.path());

    // "Cut clips to the beat" › "Every 2 beats": the movie ends on its second beat (0.7 s).
    ASSERT_TRUE(click(cutPoint));
    pause(800);
    testing::saveShot(display.grabScreen(), "xvfb-beat-card-cut-menu");
    ASSERT_TRUE(testing::sendXInput(x, "key Down key Down key Return"));
    EXPECT_TRUE(waitFor(
        [&] {
            const QRect now = testing::boundsNear(screen, kBeatMovieColour, 30, timelineBox);
            return now.width() > 10 && now.width() < lane.width() / 3;
        },
        30))
        << testing::saveShot(screen, "xvfb-beat-card-not-cut").string();
    pause(1000);
    testing::saveShot(display.grabScreen(), "xvfb-beat-card-cut");
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
