// The montage's audio and AI studio panels and the timeline's voice-over button as a person
// sees them: pelmora on a virtual X display with the generation service's and the audio
// search's stand-ins on 127.0.0.1 and a PulseAudio daemon of the test's own as the
// microphone. A saved montage opened by its card; the audio panel with a music job under way
// and the results of a search; the AI studio panel; and the toolbar while recording. The
// places to click are measured on the same screens laid out here at the same size. Grabs are
// kept in build/ui-shots/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>

#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "platform/ScratchFolder.h"
#include "platform/net/Endpoints.h"
#include "platform/secrets/TestKeyring.h"
#include "state/Keychain.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/FalTestServer.h"
#include "support/OpenverseTestServer.h"
#include "support/PrivatePulseServer.h"
#include "support/ui/HomeCards.h"
#include "support/ui/UiTest.h"
#include "support/ui/XvfbSession.h"
#include "ui/frame/EditorView.h"
#include "ui/home/ProjectGrid.h"
#include "ui/kit/Theme.h"
#include "ui/montage/AudioPanel.h"
#include "ui/montage/MontagePanelHost.h"
#include "ui/montage/MontageWorkspace.h"
#include "ui/montage/TimelineToolbar.h"
#include "ui/shell/SharedViews.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/RootView.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class AudioPanelOnXvfb : public testing::UiTest {
protected:
    void TearDown() override {
        if (keyed_) writeKeychainItem(KeychainKey::fal, std::nullopt);
        UiTest::TearDown();
    }
    std::optional<testing::KeyringLock> lock_;
    bool keyed_ = false;
};

QPoint centreOf(QWidget* widget, QWidget* window) {
    return widget->mapTo(window, widget->rect().center());
}

Project makeSoundReel(const std::string& name) {
    const CanvasFormat format{"tiktok", "TikTok video", {1080, 1920}, "iphone", true};
    Project project = Project::create(format, name);
    project.workspace = Workspace::montage;
    Track& main = project.timeline.tracks.mutableAt(project.timeline.findMainTrackIndex());
    for (int i = 0; i < 2; ++i) {
        Clip clip;
        clip.start = 4.0 * i;
        clip.duration = 4;
        clip.layer.name = "Colour";
        clip.layer.content = LayerContent::color(
            Fill::color(i == 0 ? RGBA{0.2, 0.7, 0.35, 1} : RGBA{0.2, 0.45, 0.9, 1}));
        clip.layer.frame = {{0, 0}, {1080, 1920}};
        main.clips.push_back(clip);
    }
    return project;
}

TEST_F(AudioPanelOnXvfb, AudioPanelWithAJobAndResultsTheStudioAndTheToolbarWhileRecording) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    if (!testing::hasTestKeyring())
        GTEST_SKIP() << "needs the throwaway keyring for the service key: run through scripts/with-keyring.sh";
    lock_.emplace();
    testing::FalTestServer fal;
    fal.setStatusNames({"IN_PROGRESS"});
    testing::OpenverseTestServer openverse;
    openverse.setSounds(5);
    keyed_ = writeKeychainItem(KeychainKey::fal, "k-screen");
    ASSERT_TRUE(keyed_);

    // Where the controls stand, laid out here at the same size on a project of the same kind
    // (removed after: closing it saves it).
    const QSize size(1400, 1060);
    MainWindow& window = mainWindow();
    window.resize(size);
    settle();
    Project layout = makeSoundReel("Layout");
    app->openEditor(layout);
    settle();
    auto* editorView = qobject_cast<EditorView*>(window.rootView()->contentView());
    ASSERT_TRUE(editorView);
    auto* montage = qobject_cast<MontageWorkspace*>(editorView->workspaceView());
    ASSERT_TRUE(montage);
    const QPoint audioDock = centreOf(montage->dock()->button(MontagePanel::audio), &window);
    const QPoint aiDock = centreOf(montage->dock()->button(MontagePanel::ai), &window);
    const QPoint voiceButton = centreOf(montage->findChild<TimelineToolbar*>()->control(22), &window);
    app->getEditor()->setMontagePanel(MontagePanel::audio);
    settle();
    auto* host = qobject_cast<MontagePanelHost*>(montage->panelSlot()->content());
    ASSERT_TRUE(host);
    auto* audio = qobject_cast<AudioPanel*>(host->panel());
    ASSERT_TRUE(audio);
    const QRect viewport(host->scrollArea()->viewport()->mapTo(&window, QPoint(0, 0)),
                         host->scrollArea()->viewport()->size());
    const QPoint musicField = centreOf(audio->musicField(), &window);
    const QPoint musicCreate = centreOf(audio->musicButton(), &window);
    const QPoint searchField = centreOf(audio->searchField(), &window);
    for (const QPoint& point : {musicField, musicCreate, searchField})
        ASSERT_TRUE(viewport.contains(point)) << point.x() << "," << point.y();
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();
    fs::remove(ProjectStore::makeProjectURL(layout.id));
    fs::remove(ProjectStore::makeThumbnailURL(layout.id));

    const Project project = makeSoundReel("Sea trip");
    QImage thumbnail(216, 384, QImage::Format_RGB32);
    thumbnail.fill(QColor(250, 140, 20));
    ASSERT_TRUE(app->getProjects().save(project, thumbnail));
    testing::drainBackgroundWork();
    app->getProjects().reload();
    settle();
    auto* grid = window.findChild<ProjectGrid*>();
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->projects().size(), 1u);

    const fs::path homeFolder = scratch / "home";
    fs::copy(MediaLibrary::storageRoot(), homeFolder, fs::copy_options::recursive);
    const fs::path desktopFolders = scratch / "desktop";
    fs::create_directories(desktopFolders / "config" / "pelmora");
    fs::permissions(desktopFolders, fs::perms::owner_all, fs::perm_options::replace);
    {
        UserDefaults stored(desktopFolders / "config" / "pelmora" / "defaults.json");
        ASSERT_TRUE(stored.setText("mainWindowFrame", "0 0 1400 1060"));
    }
    // The microphone: a sound server of the test's own, for the window's process only.
    const char* before = ::getenv("PULSE_SERVER");
    const std::optional<std::string> ownServer = before ? std::optional<std::string>(before) : std::nullopt;
    testing::PrivatePulseServer pulse("pelmora-shot-mic", 1);
    ASSERT_TRUE(pulse.error().empty()) << pulse.error();
    {
        QProcess pactl;
        pactl.start("pactl", {"set-default-source", "heard"});
        pactl.waitForFinished(10000);
    }
    const std::string pulseServer = ::getenv("PULSE_SERVER");
    if (ownServer) {
        ::setenv("PULSE_SERVER", ownServer->c_str(), 1);
    } else {
        ::unsetenv("PULSE_SERVER");
    }
    testing::XvfbSession display({1400, 1080});
    ASSERT_TRUE(display.isRunning()) << display.error();
    QProcessEnvironment env = testing::desktopRunEnvironment(homeFolder, desktopFolders);
    env.insert(Endpoints::falVariable, QString::fromStdString(fal.url()));
    env.insert(Endpoints::openverseVariable, QString::fromStdString(openverse.url()));
    env.insert("PULSE_SERVER", QString::fromStdString(pulseServer));
    for (const char* name : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE",
                             "GTEST_OUTPUT", "GTEST_FILTER"})
        env.remove(name);
    QProcess& pelmora = display.start(PELMORA_APP_BINARY, {}, env);
    ASSERT_TRUE(pelmora.waitForStarted(10000));
    auto click = [&](QPoint at, const std::string& then = {}) {
        return testing::sendXInput(display.display(),
                                   "mousemove " + testing::xdotoolPoint(at) + " click 1" + then);
    };
    auto pause = [](int ms) { testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(ms)); };

    QImage screen;
    const QRect cardBox = testing::findHomeProjectCard(
        display, {QColor(250, 140, 20), 24, QRect(QPoint(0, 0), size), {61, 61}}, &screen);
    ASSERT_FALSE(cardBox.isEmpty()) << pelmora.readAllStandardError().toStdString();
    ASSERT_TRUE(click(cardBox.center()));
    const QRect panelColumn(viewport.left(), viewport.top(), viewport.width(), size.height() - viewport.top());
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::countNear(screen, Theme::textPrimary(), 40, panelColumn) > 200;
        },
        std::chrono::seconds(60)));
    pause(1000);

    // The audio panel: a music job under way, and the free sounds found.
    ASSERT_TRUE(click(audioDock));
    pause(1500);
    // The search first: the busy row that the job brings moves the rows below it down.
    ASSERT_TRUE(click(searchField, " sleep 0.3 type 'rain'"));
    ASSERT_TRUE(testing::sendXInput(display.display(), "key Return"));
    ASSERT_TRUE(testing::runEventsUntil([&] { return openverse.queries().size() >= 1; }, std::chrono::seconds(30)));
    ASSERT_TRUE(click(musicField, " sleep 0.3 type 'calm piano'"));
    ASSERT_TRUE(click(musicCreate));
    ASSERT_TRUE(testing::runEventsUntil([&] { return fal.submissions().size() >= 1; }, std::chrono::seconds(30)));
    // The free rows' green notes under the search field.
    const QRect belowSearch(viewport.left(), searchField.y() + 14, viewport.width(),
                            viewport.bottom() - searchField.y() - 14);
    const bool rows = testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::countNear(screen, Theme::green(), 40, belowSearch) > 40;
        },
        std::chrono::seconds(20));
    pause(1500);
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-montage-audio");
    EXPECT_TRUE(rows);
    // The busy row's text above the divider.
    EXPECT_EQ(openverse.queries().front(), "rain");

    // The AI studio panel.
    ASSERT_TRUE(click(aiDock));
    pause(2000);
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-montage-ai-studio");
    EXPECT_GT(testing::countNear(screen, Theme::textPrimary(), 40, panelColumn), 200);

    // The toolbar while recording: the stop symbol and the time in the error colour.
    ASSERT_TRUE(click(voiceButton));
    const QRect aroundButton(voiceButton.x() - 20, voiceButton.y() - 16, 80, 32);
    const bool recording = testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::countNear(screen, Theme::red(), 30, aroundButton) > 30;
        },
        std::chrono::seconds(30));
    pause(2200);
    screen = display.grabScreen();
    testing::saveShot(screen, "xvfb-montage-recording");
    EXPECT_TRUE(recording);
    ASSERT_TRUE(click(voiceButton));
    pause(1500);
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
