// Settings → YouTube as a person sees it: the real pelmora on a virtual X display with a
// throwaway keyring, the pane grabbed unconnected and then connected (kept in build/ui-shots/).

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <QImage>
#include <QProcess>
#include <QTest>

#include "platform/ScratchFolder.h"
#include "platform/secrets/TestKeyring.h"
#include "state/Keychain.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiProbes.h"
#include "support/ui/XvfbSession.h"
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
QImage clickAndWaitForChange(testing::XvfbSession& display, QPoint point, const QRect& frame,
                             const QImage& before) {
    runXdotool(display.display(), {"mousemove", QString::number(point.x()),
                                   QString::number(point.y()), "click", "1"});
    QImage screen;
    testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            if (screen.isNull()) return false;
            int changed = 0;
            for (int y = frame.top() + 40; y < frame.bottom(); y += 4)
                for (int x = frame.left() + 300; x < frame.right(); x += 4)
                    changed += screen.pixel(x, y) != before.pixel(x, y);
            return changed > 500;
        },
        std::chrono::seconds(30));
    QTest::qWait(300);
    return display.grabScreen();
}

TEST(YouTubePaneOnXvfb, UnconnectedThenConnected) {
    PELMORA_REQUIRE_TEST_KEYRING();
    testing::KeyringLock lock;
    ASSERT_TRUE(writeKeychainItem(KeychainKey::youtubeRefresh, std::nullopt));
    ASSERT_TRUE(writeKeychainItem(KeychainKey::googleClientSecret, "s3cret"));
    testing::XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error();
    testing::ScratchFolder scratch;
    std::filesystem::create_directories(scratch / "config" / "pelmora");
    std::ofstream(scratch / "config" / "pelmora" / "defaults.json")
        << R"({"googleClientID":{"text":"123-abc.apps.googleusercontent.com"},"youtubeChannel":{"text":"Spring Tips"}})";
    QProcessEnvironment env = testing::desktopRunEnvironment(scratch / "home", scratch.path());
    QProcess& app = display.start(PELMORA_APP_BINARY, {}, env);
    ASSERT_TRUE(app.waitForStarted(10000));
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            const QImage screen = display.grabScreen();
            return !screen.isNull() &&
                   testing::countNear(screen, Theme::background(), 2, QRect(0, 0, 1480, 16)) >
                       1480 * 16 / 2;
        },
        std::chrono::seconds(60)));
    ASSERT_TRUE(runXdotool(display.display(), {"mousemove", "700", "600", "click", "1"}));
    QTest::qWait(500);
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
    QImage screen;
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() &&
                   testing::countNear(screen, Theme::background(), 2,
                                      QRect(frame.topLeft() + QPoint(4, 560), QSize(200, 50))) >
                       200 * 50 * 3 / 4;
        },
        std::chrono::seconds(30)));

    // The fourth tab of the sidebar.
    const QPoint youtubeTab = frame.topLeft() + QPoint(90, 185 + 34 + 4);
    screen = clickAndWaitForChange(display, youtubeTab, frame, screen);
    const QImage unconnected = screen.copy(frame);
    testing::saveShot(unconnected, "xvfb-settings-youtube-unconnected");
    // The primary button's light capsule stands in the first card.
    EXPECT_GT(testing::countNear(unconnected, QColor(235, 238, 250), 40,
                                 QRect(200, 60, frame.width() - 200, 260)),
              200);

    // Connected: the keyring holds a refresh token; the pane reads it when it is shown again.
    ASSERT_TRUE(writeKeychainItem(KeychainKey::youtubeRefresh, "refresh"));
    const QPoint storageTab = frame.topLeft() + QPoint(90, 185 + 2 * (34 + 4));
    screen = clickAndWaitForChange(display, storageTab, frame, screen);
    screen = clickAndWaitForChange(display, youtubeTab, frame, screen);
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
