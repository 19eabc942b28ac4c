// The prompt bar as a person sees it at the window's smallest size (1180 × 720): the real
// pelmora on a virtual X display. On the home screen the prominent bar takes a click and the
// typing; in a saved montage the compact bar sends a video request that stays under way (the
// generation service's stand-in on 127.0.0.1 keeps it in progress) and an agent request whose
// steps fill the log (the language model's stand-in answers). The places to click are read
// from the same window laid out off screen in this process. Screens go to build/ui-shots/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QImage>

#include "model/Project.h"
#include "platform/ScratchFolder.h"
#include "platform/net/Endpoints.h"
#include "platform/secrets/TestKeyring.h"
#include "state/Keychain.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/FalTestServer.h"
#include "support/HttpTestServer.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/home/HomeView.h"
#include "ui/home/ProjectGrid.h"
#include "ui/kit/Theme.h"
#include "ui/montage/MontageWorkspace.h"
#include "ui/prompt/CompactPromptBar.h"
#include "ui/prompt/ProminentPromptBar.h"
#include "ui/prompt/PromptButtons.h"
#include "ui/prompt/PromptField.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class PromptBarOnXvfb : public testing::UiTest {
protected:
    void TearDown() override {
        if (keyed_) {
            writeKeychainItem(KeychainKey::fal, std::nullopt);
            writeKeychainItem(KeychainKey::anthropic, std::nullopt);
        }
        UiTest::TearDown();
    }
    std::optional<testing::KeyringLock> lock_;
    bool keyed_ = false;
};

QPoint centreIn(QWidget* widget, QWidget* window) {
    return widget->mapTo(window, widget->rect().center());
}

TEST_F(PromptBarOnXvfb, TheHomeBarFocusedAndTheMontageBarWithARequestAndTheAgentLog) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    if (!testing::hasTestKeyring())
        GTEST_SKIP() << "needs the throwaway keyring for the service keys: run through scripts/with-keyring.sh";
    lock_.emplace();
    // The services' stand-ins: a video job that stays in progress, and an agent that reads the
    // project and answers.
    testing::FalTestServer fal;
    fal.setStatusNames({"IN_PROGRESS"});
    testing::RawHttpServer messages([](const testing::RawHttpServer::Request& request) {
        const bool first = request.body.find("tool_result") == std::string::npos;
        const Json turn =
            first ? Json{{"content", {{{"type", "tool_use"}, {"id", "t1"}, {"name", "get_project"},
                                       {"input", Json::object()}}}},
                         {"stop_reason", "tool_use"}}
                  : Json{{"content", {{{"type", "text"}, {"text", "The captions are on."}}}},
                         {"stop_reason", "end_turn"}};
        return testing::RawHttpServer::reply(200, turn.dump());
    });
    keyed_ = writeKeychainItem(KeychainKey::fal, "k-screen") &&
             writeKeychainItem(KeychainKey::anthropic, "sk-screen");
    ASSERT_TRUE(keyed_);

    // Where the fields stand in the smallest window, laid out here on a project of the same
    // format (closing it saves it, with a thumbnail of its own: it is removed after).
    const CanvasFormat format{"tiktok", "TikTok video", {1080, 1920}, "iphone", true};
    Project layout = Project::create(format, "Layout");
    layout.workspace = Workspace::montage;
    MainWindow& window = mainWindow();
    window.resize(MainWindow::smallestSize);
    settle();
    auto* homeBar = window.findChild<ProminentPromptBar*>();
    ASSERT_TRUE(homeBar);
    const QPoint homeField = centreIn(homeBar->field(), &window);
    app->openEditor(layout);
    settle();
    auto* montageBar = window.findChild<CompactPromptBar*>();
    ASSERT_TRUE(montageBar);
    const QPoint montageField = centreIn(montageBar->field(), &window);
    const QPoint modeMenu = centreIn(montageBar->modeMenu(), &window);
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();
    fs::remove(ProjectStore::makeProjectURL(layout.id));
    fs::remove(ProjectStore::makeThumbnailURL(layout.id));
    // The saved montage project whose card opens it.
    Project project = Project::create(format, "Sea trip");
    project.workspace = Workspace::montage;
    QImage thumbnail(216, 384, QImage::Format_RGB32);
    thumbnail.fill(QColor(250, 140, 20));
    ASSERT_TRUE(app->getProjects().save(project, thumbnail));
    testing::drainBackgroundWork();
    app->getProjects().reload();
    settle();
    auto* grid = window.findChild<ProjectGrid*>();
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->projects().size(), 1u);

    testing::DesktopRun run(
        scratch.path(),
        {.preparedHome = MediaLibrary::storageRoot(),
         .screen = {1400, 900},
         .window = QSize(1180, 720),
         .environment = {{Endpoints::falVariable, QString::fromStdString(fal.url())},
                         {Endpoints::anthropicVariable, QString::fromStdString(messages.url())}}});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& pelmora = run.app();

    // The home screen: its card shows once it is up.
    QImage& screen = run.screen;
    // Up once the window covers the screen's black where the home bar stands.
    const bool home = run.waitFor(
        [&](const QImage& shot) { return testing::colourAt(shot, homeField).lightness() > 8; });
    if (home) run.waitForStill();
    testing::saveShot(screen, "xvfb-prompt-home");
    ASSERT_TRUE(home) << run.output();
    ASSERT_TRUE(run.send("mousemove " + testing::xdotoolPoint(homeField) +
                         " click 1 sleep 0.3 type 'a neon city at night'"));
    // The focused box's border: sky along its edge.
    const QRect homeArea(0, 60, 1180, 220);
    const bool lit = run.waitUntil(
        [&] { return testing::countNear(screen, Theme::accent(), 40, homeArea) > 60; },
        std::chrono::seconds(20));
    testing::saveShot(screen, "xvfb-prompt-home-focused");
    EXPECT_TRUE(lit);

    // The montage: the project opened by its card.
    ASSERT_TRUE(run.send("key ctrl+a BackSpace"));
    ASSERT_FALSE(
        run.openCard({QColor(250, 140, 20), 24, QRect(0, 0, 1180, 720), {61, 61}}).isEmpty());
    const QRect barStrip(300, 30, 600, 20);
    ASSERT_TRUE(run.waitUntil(
        [&] {
            return testing::countNear(screen, Theme::backgroundDeep(), 3, barStrip) > 600 * 20 / 2;
        },
        std::chrono::seconds(60)));
    run.waitForStill();
    // A video request that stays under way, then an agent request.
    ASSERT_TRUE(run.send("mousemove " + testing::xdotoolPoint(montageField) +
                         " click 1 sleep 0.3 type 'a drone over the sea'"));
    ASSERT_TRUE(run.send("key Return"));
    ASSERT_TRUE(testing::runEventsUntil([&] { return fal.submissions().size() >= 1; }, std::chrono::seconds(30)));
    const int windows = run.shownWindows();
    ASSERT_TRUE(run.click(modeMenu));
    ASSERT_TRUE(run.waitForMoreWindows(windows)) << "no mode menu";
    ASSERT_TRUE(run.send("key Up sleep 0.2 key Return"));
    ASSERT_TRUE(testing::runEventsUntil([&] { return run.shownWindows() <= windows; },
                                        std::chrono::seconds(20)));
    ASSERT_TRUE(run.send("mousemove " + testing::xdotoolPoint(montageField) +
                         " click 1 sleep 0.3 type 'add captions'"));
    ASSERT_TRUE(run.send("key Return"));
    ASSERT_TRUE(testing::runEventsUntil([&] { return messages.requests().size() >= 2; }, std::chrono::seconds(30)));
    // The log's cyan header above the bar.
    const QRect centre(380, 80, 520, 400);
    const bool logged =
        run.waitUntil([&] { return testing::countNear(screen, Theme::cyan(), 30, centre) > 30; },
                      std::chrono::seconds(20));
    run.waitForStill();
    testing::saveShot(screen, "xvfb-prompt-montage-running-agent");
    EXPECT_TRUE(logged);
    EXPECT_EQ(pelmora.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
