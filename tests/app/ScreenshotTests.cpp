// The window as a person sees it: pelmora on a virtual X display, the screen grabbed to a PNG
// (kept in build/ui-shots/ to look at) and checked for the theme and the home screen's content.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>

#include <QImage>
#include <QProcess>
#include <QTest>

#include "model/Project.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "storage/JsonCoders.h"
#include "support/EventLoopWait.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiProbes.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

// A saved project whose thumbnail is one colour, written as the application writes them.
void saveProject(const std::filesystem::path& home, const std::string& name, QColor colour) {
    CanvasFormat format{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false};
    const Project project = Project::create(format, name);
    const auto folder = home / "Projects";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (project.id.toString() + ".json"), std::ios::binary)
        << MediaLibrary::makeEncoder().encode(project);
    QImage picture(216, 270, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / (project.id.toString() + ".jpg")).string()),
                             "JPEG", 90));
}

TEST(Screenshot, TheHomeScreenOnARealDisplay) {
    testing::ScratchFolder scratch;
    testing::DesktopRun run(scratch.path(), {});
    const QColor orange(250, 140, 20);
    saveProject(run.home(), "Autumn sale", orange);
    saveProject(run.home(), "Team intro", QColor(40, 170, 120));
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& app = run.app();

    // The window is up once the menu bar's strip shows the theme's background and the
    // thumbnails show over the galaxy backdrop.
    const QRect menuStrip(0, 0, 1480, 16);
    QImage& screen = run.screen;
    const bool shown = run.waitFor([&](const QImage& shot) {
        return testing::countNear(shot, Theme::background(), 2, menuStrip) > 1480 * 16 * 3 / 4 &&
               testing::countNear(shot, orange, 24) > 3000;
    });
    ASSERT_FALSE(screen.isNull());
    testing::saveShot(screen, "xvfb-home");
    ASSERT_TRUE(shown);
    EXPECT_EQ(app.state(), QProcess::Running);

    // The window opened at its first size, at the screen's corner: the backdrop (never black)
    // fills 1480 × 920 and the bare screen begins beyond it. The templates row's previews may
    // hold black of their own (y 420 to 650 right of the column), so it is left out.
    const QColor black(0, 0, 0);
    for (const QRect backdrop : {QRect(0, 0, 1480, 400), QRect(0, 0, 220, 920),
                                 QRect(0, 690, 1480, 230)})
        EXPECT_EQ(testing::countNear(screen, black, 3, backdrop), 0) << backdrop.y();
    EXPECT_EQ(testing::countNear(screen, black, 3, QRect(1480, 0, 120, 1000)), 120 * 1000);
    EXPECT_EQ(testing::countNear(screen, black, 3, QRect(0, 920, 1480, 80)), 1480 * 80);
    // The home screen's content: the logo's white star at the top left, the light Create
    // button at the top right, both project thumbnails.
    EXPECT_GT(testing::countNear(screen, Qt::white, 12, QRect(20, 20, 120, 110)), 20);
    EXPECT_GT(testing::countNear(screen, Qt::white, 30, QRect(1200, 20, 280, 110)), 300);
    EXPECT_GT(testing::countNear(screen, QColor(40, 170, 120), 24), 3000);
}

// Runs xdotool on the display; its standard output, or none when it failed.
std::optional<QString> xdotool(const QString& display, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    tool.setProcessEnvironment(environment);
    tool.start("xdotool", arguments);
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

TEST(Screenshot, TheSettingsWindowOnARealDisplay) {
    testing::ScratchFolder scratch;
    testing::DesktopRun run(scratch.path(), {});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& app = run.app();
    testing::XvfbSession& display = run.display();
    const QRect menuStrip(0, 0, 1480, 16);
    ASSERT_TRUE(run.waitFor([&](const QImage& shot) {
        return testing::countNear(shot, Theme::background(), 2, menuStrip) > 1480 * 16 / 2;
    }));
    // The backdrop shows from the first moment the window maps: the home's own text says the
    // window is ready for input.
    ASSERT_TRUE(run.waitForHome());
    run.waitForStill();

    // Ctrl+, opens the window; it is found by its title and measured by the display.
    // A click on the home screen's empty backdrop gives the window the keyboard (no window
    // manager runs here to do it).
    ASSERT_TRUE(xdotool(display.display(), {"mousemove", "700", "600", "click", "1"}));
    run.waitForStill();
    ASSERT_TRUE(xdotool(display.display(), {"key", "ctrl+comma"}));
    const auto found = xdotool(display.display(), {"search", "--sync", "--name", "^Settings"});
    ASSERT_TRUE(found && !found->isEmpty());
    const QString window = found->split('\n').first();
    const auto geometry = xdotool(display.display(), {"getwindowgeometry", "--shell", window});
    ASSERT_TRUE(geometry);
    std::map<QString, int> values;
    for (const QString& line : geometry->split('\n')) {
        const auto parts = line.split('=');
        if (parts.size() == 2) values[parts[0]] = parts[1].toInt();
    }
    const QRect frame(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
    EXPECT_EQ(frame.size(), QSize(720, 620));
    QImage screen;
    // Painted: the sidebar's corner shows the theme's background.
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() &&
                   testing::countNear(screen, Theme::background(), 2,
                                      QRect(frame.topLeft() + QPoint(4, 560), QSize(200, 50))) >
                       200 * 50 * 3 / 4;
        },
        std::chrono::seconds(30)));
    testing::saveShot(screen.copy(frame), "xvfb-settings-account");

    // The "Claude & MCP" tab, third in the sidebar.
    const QPoint tab = frame.topLeft() + QPoint(90, 185);
    ASSERT_TRUE(xdotool(display.display(), {"mousemove", QString::number(tab.x()),
                                            QString::number(tab.y()), "click", "1"}));
    const QImage before = screen;
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            if (screen.isNull()) return false;
            int changed = 0;
            for (int y = frame.top() + 40; y < frame.bottom(); y += 4)
                for (int x = frame.left() + 300; x < frame.right(); x += 4)
                    changed += screen.pixel(x, y) != before.pixel(x, y);
            return changed > 2000;
        },
        std::chrono::seconds(30)));
    run.waitForStill(frame);
    testing::saveShot(run.screen.copy(frame), "xvfb-settings-mcp");
    EXPECT_EQ(app.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
