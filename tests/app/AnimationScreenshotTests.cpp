// Motion as a person sees it: pelmora on a virtual X display, a saved montage of a colour clip
// and a title opened from its card, the title clicked on the timeline with xdotool, the
// inspector's Animation tab with the pointer resting on a tile (which plays), then the
// timeline's "Animate" clicked (found on screen by the tesseract command line) and its sheet
// shown, and the tab again at the window's smallest size. The screens are kept in
// build/ui-shots/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>

#include "model/Project.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "storage/JsonCoders.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiProbes.h"
#include "support/ui/XvfbSession.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

const QColor kStripColour(40, 200, 120);
const QColor kTitleCard(250, 120, 200);

void waitAWhile(std::chrono::milliseconds time) {
    testing::runEventsUntil([] { return false; }, time);
}

// The box of a word tesseract reads in an area of the screen (read three times larger, dark
// on light), in screen pixels; empty when it reads none.
QRect findWordOnScreen(const QImage& screen, const QRect& area, const std::string& word, const fs::path& scratch) {
    QImage crop = screen.copy(area).convertToFormat(QImage::Format_RGB32);
    crop.invertPixels();
    crop = crop.scaled(crop.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const fs::path png = scratch / "ocr.png";
    if (!crop.save(QString::fromStdString(png.string()), "PNG")) return {};
    const std::string command = "OMP_THREAD_LIMIT=1 tesseract '" + png.string() + "' - -l eng tsv 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
    std::istringstream rows(output);
    std::string row;
    while (std::getline(rows, row)) {
        std::istringstream cells(row);
        std::vector<std::string> values;
        std::string cell;
        while (std::getline(cells, cell, '\t')) values.push_back(cell);
        if (values.size() < 12 || values[0] != "5" || values[11] != word) continue;
        const QRect box(std::stoi(values[6]), std::stoi(values[7]), std::stoi(values[8]), std::stoi(values[9]));
        return QRect(area.topLeft() + box.topLeft() / 3, box.size() / 3);
    }
    return {};
}

TEST(AnimationScreenshot, TheAnimationTabAndTheAnimateSheetOnARealDisplay) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    if (std::system("command -v tesseract >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs tesseract";
    testing::ScratchFolder scratch;
    const fs::path home = scratch / "home";
    fs::create_directories(home / "Media");
    fs::create_directories(home / "Projects");
    std::ofstream(home / "library.json", std::ios::binary) << MediaLibrary::makeEncoder().encode(std::vector<Asset>{});

    // A montage: a green colour clip, and a title over it that pops in.
    {
        CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
        Project project = Project::create(format, "Motion reel");
        project.workspace = Workspace::montage;
        Track& main = project.timeline.tracks.mutableAt(project.timeline.findMainTrackIndex());
        Clip colour;
        colour.duration = 6;
        colour.layer.name = "Green";
        colour.layer.content = LayerContent::color(Fill::color(RGBA{40 / 255.0, 200 / 255.0, 120 / 255.0, 1}));
        colour.layer.frame = {{0, 0}, {1080, 1920}};
        main.clips.push_back(colour);
        Track titles;
        titles.kind = TrackKind::text;
        Clip title;
        title.duration = 6;
        title.layer.name = "Summer";
        TextStyle style;
        style.size = 140;
        style.fill = Fill::color(RGBA{1, 0.85, 0.2, 1});
        title.layer.content = LayerContent::text(TextContent{"Summer", style});
        title.layer.frame = {{140, 800}, {800, 200}};
        title.motionIn = MotionPreset::pop;
        titles.clips.push_back(title);
        project.timeline.tracks.push_back(titles);
        const fs::path folder = home / "Projects";
        std::ofstream(folder / (project.id.toString() + ".json"), std::ios::binary)
            << MediaLibrary::makeEncoder().encode(project);
        QImage picture(216, 384, QImage::Format_RGB32);
        picture.fill(kTitleCard);
        ASSERT_TRUE(picture.save(QString::fromStdString((folder / (project.id.toString() + ".jpg")).string()),
                                 "JPEG", 90));
    }

    testing::XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error();
    QProcess& app = display.start(PELMORA_APP_BINARY, {}, testing::desktopRunEnvironment(home, scratch.path()));
    ASSERT_TRUE(app.waitForStarted(10000));
    const QString x = display.display();
    QImage screen;
    const auto waitFor = [&](const std::function<bool()>& seen, int seconds) {
        return testing::runEventsUntil(
            [&] {
                screen = display.grabScreen();
                return !screen.isNull() && seen();
            },
            std::chrono::seconds(seconds));
    };

    QRect cardBox;
    ASSERT_TRUE(waitFor(
        [&] {
            cardBox = testing::boundsNear(screen, kTitleCard, 24, QRect(0, 0, 1480, 920));
            return cardBox.width() > 40 && cardBox.height() > 40;
        },
        90));
    ASSERT_TRUE(testing::sendXInput(x, "mousemove " + testing::xdotoolPoint(cardBox.center()) + " click 1"));
    // The timeline's two rows: the title's row above the green strip.
    const QRect timelineArea(150, 600, 1300, 300);
    QRect stripBox;
    ASSERT_TRUE(waitFor(
        [&] {
            stripBox = testing::boundsNear(screen, kStripColour, 30, timelineArea);
            return stripBox.width() > 60 && stripBox.height() > 10;
        },
        90));
    waitAWhile(std::chrono::milliseconds(1000));
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-animation-montage");

    // The title's clip lies above the strip: click it, then the last tab (Animation).
    const QPoint titleClip(stripBox.left() + 40, stripBox.top() - 30);
    ASSERT_TRUE(testing::sendXInput(x, "mousemove " + testing::xdotoolPoint(titleClip) + " click 1"));
    const QRect tabBand(1100, 60, 380, 110);
    QRect chosenTab;
    ASSERT_TRUE(waitFor(
        [&] {
            chosenTab = testing::boundsNear(screen, Theme::blue(), 10, tabBand);
            return chosenTab.width() > 40 && chosenTab.height() > 15;
        },
        30));
    // A title offers Text, Base, Animation, Effects: Animation is the third.
    const QRect bar(chosenTab.left(), chosenTab.top(), 1480 - 14 - chosenTab.left(), chosenTab.height());
    const int tabs = 4;
    const int tabWidth = bar.width() / tabs;
    const QPoint animTab(bar.left() + 2 * tabWidth + tabWidth / 2, bar.center().y());
    ASSERT_TRUE(testing::sendXInput(x, "mousemove " + testing::xdotoolPoint(animTab) + " click 1"));
    QRect animChosen;
    ASSERT_TRUE(waitFor(
        [&] {
            animChosen = testing::boundsNear(screen, Theme::blue(), 10, tabBand);
            return animChosen.left() > chosenTab.right() + tabWidth / 2;
        },
        20));
    waitAWhile(std::chrono::milliseconds(1500));

    // The pointer rests on a tile of the first row of the Letters family.
    const QRect inspectorColumn(1100, 40, 380, 880);
    const QPoint tile(animChosen.center().x() - tabWidth, animChosen.bottom() + 330);
    ASSERT_TRUE(testing::sendXInput(x, "mousemove " + testing::xdotoolPoint(tile)));
    waitAWhile(std::chrono::milliseconds(700));
    const QImage first = display.grabScreen();
    waitAWhile(std::chrono::milliseconds(250));
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-animation-tab-hover");
    // The previews show the title's yellow, and the hovered tile plays.
    EXPECT_GT(testing::countNear(screen, QColor(255, 217, 51), 40, inspectorColumn), 100);
    const QRect tileArea(tile.x() - 45, tile.y() - 35, 90, 60);
    EXPECT_NE(first.copy(tileArea), screen.copy(tileArea));

    // The timeline's "Animate": its sheet.
    QRect animateWord;
    ASSERT_TRUE(waitFor(
        [&] {
            animateWord = findWordOnScreen(screen, QRect(0, 520, 1100, 160), "Animate", scratch.path());
            return animateWord.width() > 10;
        },
        10));
    ASSERT_TRUE(testing::sendXInput(x, "mousemove " + testing::xdotoolPoint(animateWord.center()) + " click 1"));
    QRect styleCard;
    ASSERT_TRUE(waitFor(
        [&] {
            // The chosen card's edge in the highlight colour.
            styleCard = testing::boundsNear(screen, Theme::accent(), 20, QRect(300, 100, 900, 500));
            return styleCard.width() > 80 && styleCard.height() > 60;
        },
        20));
    waitAWhile(std::chrono::milliseconds(800));
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-animate-sheet");
    EXPECT_FALSE(findWordOnScreen(screen, QRect(300, 80, 900, 700), "Premium", scratch.path()).isEmpty());

    // Closed with Escape; then the window at its smallest, 1180 × 720, with the tab.
    ASSERT_TRUE(testing::sendXInput(x, "key Escape"));
    waitAWhile(std::chrono::milliseconds(800));
    ASSERT_TRUE(testing::sendXInput(x, "search --name '^Pelmora$' windowsize 1180 720"));
    waitAWhile(std::chrono::milliseconds(1500));
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-animation-tab-smallest");
    EXPECT_EQ(app.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
