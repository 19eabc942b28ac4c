// Settings → YouTube as a person sees it: the real pelmora on a virtual X display with a
// throwaway keyring, the pane grabbed unconnected and then connected (kept in build/ui-shots/).

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <QImage>
#include <QProcess>

#include "platform/ScratchFolder.h"
#include "platform/secrets/TestKeyring.h"
#include "state/Keychain.h"
#include "support/EventLoopWait.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiProbes.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

std::optional<QString> runXdotool(const QString& display, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    tool.setProcessEnvironment(env);
    tool.start("timeout", QStringList{"10", "xdotool"} + arguments);
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// Clicks `point` and waits until the pane area of `frame` changed from `before`.
QImage clickAndWaitForChange(testing::DesktopRun& run, QPoint point, const QRect& frame,
                             const QImage& before) {
    run.click(point);
    run.waitFor(
        [&](const QImage& screen) {
            int changed = 0;
            for (int y = frame.top() + 40; y < frame.bottom(); y += 4)
                for (int x = frame.left() + 300; x < frame.right(); x += 4)
                    changed += screen.pixel(x, y) != before.pixel(x, y);
            return changed > 500;
        },
        std::chrono::seconds(30));
    run.waitForStill(frame);
    return run.screen;
}

TEST(YouTubePaneOnXvfb, UnconnectedThenConnected) {
    PELMORA_REQUIRE_TEST_KEYRING();
    testing::KeyringLock lock;
    ASSERT_TRUE(writeKeychainItem(KeychainKey::youtubeRefresh, std::nullopt));
    ASSERT_TRUE(writeKeychainItem(KeychainKey::googleClientSecret, "s3cret"));
    testing::ScratchFolder scratch;
    testing::DesktopRun run(scratch.path(),
                            {.settings = {{"googleClientID", "123-abc.apps.googleusercontent.com"},
                                          {"youtubeChannel", "Spring Tips"}}});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& app = run.app();
    testing::XvfbSession& display = run.display();
    ASSERT_TRUE(run.waitFor([&](const QImage& screen) {
        return testing::countNear(screen, Theme::background(), 2, QRect(0, 0, 1480, 16)) >
               1480 * 16 / 2;
    }));
    // The backdrop shows from the first moment the window maps: the home's own text says the
    // window is ready for input.
    ASSERT_TRUE(run.waitForHome());
    run.waitForStill();
    ASSERT_TRUE(runXdotool(display.display(), {"mousemove", "700", "600", "click", "1"}));
    run.waitForStill();
    ASSERT_TRUE(runXdotool(display.display(), {"key", "ctrl+comma"}));
    const auto found = runXdotool(display.display(), {"search", "--sync", "--name", "^Settings"});
    ASSERT_TRUE(found && !found->isEmpty());
    const auto geometry =
        runXdotool(display.display(), {"getwindowgeometry", "--shell", found->split('\n').first()});
    ASSERT_TRUE(geometry);
    std::map<QString, int> values;
    for (const QString& line : geometry->split('\n')) {
        const auto parts = line.split('=');
        if (parts.size() == 2) values[parts[0]] = parts[1].toInt();
    }
    const QRect frame(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
    ASSERT_TRUE(run.waitFor(
        [&](const QImage& shot) {
            return testing::countNear(shot, Theme::background(), 2,
                                      QRect(frame.topLeft() + QPoint(4, 560), QSize(200, 50))) >
                   200 * 50 * 3 / 4;
        },
        std::chrono::seconds(30)));
    QImage screen = run.screen;

    // The fourth tab of the sidebar.
    const QPoint youtubeTab = frame.topLeft() + QPoint(90, 185 + 34 + 4);
    screen = clickAndWaitForChange(run, youtubeTab, frame, screen);
    const QImage unconnected = screen.copy(frame);
    testing::saveShot(unconnected, "xvfb-settings-youtube-unconnected");
    // The primary button's light capsule stands in the first card.
    EXPECT_GT(testing::countNear(unconnected, QColor(235, 238, 250), 40,
                                 QRect(200, 60, frame.width() - 200, 260)),
              200);

    // Connected: the keyring holds a refresh token; the pane reads it when it is shown again.
    ASSERT_TRUE(writeKeychainItem(KeychainKey::youtubeRefresh, "refresh"));
    const QPoint storageTab = frame.topLeft() + QPoint(90, 185 + 2 * (34 + 4));
    screen = clickAndWaitForChange(run, storageTab, frame, screen);
    screen = clickAndWaitForChange(run, youtubeTab, frame, screen);
    const QImage connected = screen.copy(frame);
    testing::saveShot(connected, "xvfb-settings-youtube-connected");
    // The channel's title in the theme's green.
    EXPECT_GT(testing::countNear(connected, Theme::green(), 60,
                                 QRect(200, 60, frame.width() - 200, 260)),
              20);
    EXPECT_EQ(app.state(), QProcess::Running);
    writeKeychainItem(KeychainKey::youtubeRefresh, std::nullopt);
    writeKeychainItem(KeychainKey::googleClientSecret, std::nullopt);
}

}  // namespace
}  // namespace pelmora
