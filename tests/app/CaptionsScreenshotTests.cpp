// The captions panel and the inspector's Style and Text tabs as a person sees them: pelmora on
// a virtual X display with a saved montage of a phone movie (1080 × 1920 H.264 with sound,
// made by ffmpeg), a caption track and a title. The dock's Captions button opens the panel,
// the montage plays with the list following it, a caption row is clicked (its Style tab), and
// the title is clicked on the timeline (its Text tab). The places to click are measured on the
// same screens laid out here at the same size; grabs are kept in build/ui-shots/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QImage>

#include "editor/ProjectEditor.h"
#include "model/CaptionLooks.h"
#include "platform/defaults/UserDefaults.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/ui/HomeCards.h"
#include "support/ui/XvfbSession.h"
#include "ui/kit/Theme.h"
#include "ui/montage/CaptionList.h"
#include "ui/montage/CaptionRow.h"
#include "ui/montage/CaptionsPanel.h"
#include "ui/montage/MontagePanelHost.h"
#include "ui/montage/TimelineEditFixture.h"
#include "ui/montage/PreviewArea.h"
#include "ui/montage/TransportBar.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class CaptionsOnXvfb : public testing::TimelineEditTest {};

Clip shotCaption(double start, const std::vector<std::string>& words) {
    CaptionContent caption;
    for (std::size_t i = 0; i < words.size(); ++i)
        caption.words.push_back({words[i], 0.25 * double(i), 0.25 * double(i) + 0.2, {}});
    caption.preset = CaptionPreset::karaoke;
    caption.style = makeCaptionStyle(CaptionPreset::karaoke, 1080, 1920);
    caption.activeColor = makeCaptionActiveColor(CaptionPreset::karaoke);
    caption.wordsPerLine = 5;
    Clip clip = testing::makeKindClip(LayerContent::caption(caption), start, 1.5, joinWords(caption));
    clip.layer.frame = makeCaptionRect(1080, 1920);
    return clip;
}

QPoint captionShotCentre(QWidget* widget, QWidget* window) { return widget->mapTo(window, widget->rect().center()); }

TEST_F(CaptionsOnXvfb, TheCaptionListWhilePlayingTheStyleTabAndTheTextTab) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    const fs::path movieFile = scratch / "harbour.mp4";
    ASSERT_EQ(std::system(("timeout 120 ffmpeg -nostdin -v error -y -f lavfi -i "
                           "\"color=c=0x2060C0:s=1080x1920:r=30:d=12\" -f lavfi -i "
                           "sine=frequency=330:duration=12 -c:v libx264 -preset ultrafast "
                           "-pix_fmt yuv420p -c:a aac '" + movieFile.string() + "'").c_str()),
              0);
    const Asset movie = app->getLibrary().importFiles({movieFile}, AssetOrigin::imported()).at(0);
    const std::vector<std::vector<std::string>> lines{
        {"welcome", "to", "the", "harbour"}, {"the", "boats", "come", "in"},
        {"early", "every", "morning"},      {"and", "leave", "at", "noon"},
        {"the", "water", "is", "calm"},      {"gulls", "follow", "the", "nets"},
        {"fish", "for", "the", "market"},    {"see", "you", "tomorrow"}};
    std::vector<Clip> captions;
    for (std::size_t i = 0; i < lines.size(); ++i) captions.push_back(shotCaption(1.5 * double(i), lines[i]));
    Clip title = testing::makeKindClip(LayerContent::text(TextContent{"Harbour days", TextStyle{}}), 0.5,
                                       4, "Harbour days");
    title.layer.frame = {{140, 400}, {800, 200}};
    Clip video = testing::makeKindClip(LayerContent::video({movie.id}), 0, 12, "Harbour walk");
    video.layer.frame = {{0, 0}, {1080, 1920}};
    ProjectEditor& editor = openTracks({testing::makeTrack(TrackKind::video, true, {video}),
                                        testing::makeTrack(TrackKind::caption, false, captions),
                                        testing::makeTrack(TrackKind::text, false, {title})});
    editor.applyWithoutUndo([](Project& p) { p.name = "Harbour days"; });
    ASSERT_TRUE(app->getProjects().save(editor.getProject(), std::nullopt));
    const Uuid projectID = editor.getProject().id;

    // Where things stand at the window's default size.
    MainWindow& window = mainWindow();
    window.resize(MainWindow::defaultSize);
    settle();
    const QPoint captionsDock = captionShotCentre(workspace().dock()->button(MontagePanel::captions), &window);
    const QPoint titlePoint = strip()->mapTo(&window, inRow(2, 2.5).toPoint());
    const QPoint playPoint = captionShotCentre(workspace().previewArea()->transportBar()->playButton(), &window);
    editor.setMontagePanel(MontagePanel::captions);
    settle();
    auto* host = qobject_cast<MontagePanelHost*>(workspace().panelSlot()->content());
    ASSERT_TRUE(host);
    auto* panel = qobject_cast<CaptionsPanel*>(host->panel());
    ASSERT_TRUE(panel && panel->list());
    CaptionRow* thirdRow = panel->list()->rowOf(captions[2].id);
    ASSERT_TRUE(thirdRow && thirdRow->isVisible());
    const QPoint rowPoint = thirdRow->mapTo(&window, QPoint(12, thirdRow->height() / 2));
    const QRect listBox(panel->list()->mapTo(&window, QPoint(0, 0)), panel->list()->size());
    editor.setMontagePanel(MontagePanel::media);
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();
    app->getLibrary().waitForPendingSaves();
    // A thumbnail of one colour finds the card on the home screen.
    const QColor cardColour(250, 140, 20);
    QImage thumbnail(216, 384, QImage::Format_RGB32);
    thumbnail.fill(cardColour);
    ASSERT_TRUE(app->getProjects().save(*app->getProjects().load(projectID), thumbnail));
    testing::drainBackgroundWork();

    const fs::path home = scratch / "home";
    fs::copy(MediaLibrary::storageRoot(), home, fs::copy_options::recursive);
    const fs::path folders = scratch / "desktop";
    fs::create_directories(folders / "config" / "pelmora");
    fs::permissions(folders, fs::perms::owner_all, fs::perm_options::replace);
    {
        UserDefaults stored(folders / "config" / "pelmora" / "defaults.json");
        stored.setText("mainWindowFrame", "0 0 " + std::to_string(MainWindow::defaultSize.width()) + " " +
                                              std::to_string(MainWindow::defaultSize.height()));
    }
    testing::XvfbSession display(MainWindow::defaultSize + QSize(0, 20));
    ASSERT_TRUE(display.isRunning()) << display.error();
    QProcessEnvironment env = testing::desktopRunEnvironment(home, folders);
    env.insert("PULSE_SERVER", "unix:/nonexistent-captions-shot");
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

    const QRect cardBox = testing::findHomeProjectCard(
        display, {cardColour, 24, QRect(QPoint(), MainWindow::defaultSize), {61, 61}}, &screen);
    ASSERT_FALSE(cardBox.isEmpty()) << pelmora.readAllStandardError().toStdString();
    pause(1500);
    ASSERT_TRUE(click(cardBox.center()));
    pause(3000);

    // The dock's Captions button: the list of captions, its numbers and texts in the column.
    ASSERT_TRUE(click(captionsDock));
    ASSERT_TRUE(waitFor([&] { return testing::countNear(screen, Theme::textPrimary(), 40, listBox) > 300; }, 30));
    pause(800);
    testing::saveShot(display.grabScreen(), "xvfb-captions-list");

    // Playing: the caption under the playhead lit in the highlight colour.
    ASSERT_TRUE(click(playPoint));
    const QColor highlight = QColor::fromRgbF(0.37f, 0.82f, 1.0f);
    ASSERT_TRUE(waitFor([&] { return testing::countNear(screen, highlight, 40, listBox) > 40; }, 20));
    pause(1200);
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-captions-list-playing");
    EXPECT_GT(testing::countNear(screen, highlight, 40, listBox), 40);
    ASSERT_TRUE(click(playPoint));
    pause(800);

    // A caption row clicked: its Style tab in the inspector.
    ASSERT_TRUE(click(rowPoint));
    // The tab kept from before is lit; the first tab, left of it, is the caption's "Style".
    const QRect tabBand(MainWindow::defaultSize.width() - 380, 60, 380, 110);
    QRect chosenTab;
    ASSERT_TRUE(waitFor(
        [&] {
            chosenTab = testing::boundsNear(screen, Theme::blue(), 10, tabBand);
            return chosenTab.width() > 60 && chosenTab.height() > 15;
        },
        20));
    const QPoint firstTab(chosenTab.left() - chosenTab.width() / 2, chosenTab.center().y());
    ASSERT_TRUE(click(firstTab));
    pause(1200);
    testing::saveShot(display.grabScreen(), "xvfb-captions-style-tab");

    // The title clicked on the timeline: its Text tab.
    ASSERT_TRUE(click(titlePoint));
    pause(1500);
    // The title's first tab is "Text".
    ASSERT_TRUE(click(firstTab));
    pause(1200);
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-captions-text-tab");
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
