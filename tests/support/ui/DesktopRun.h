#pragma once
// The real `pelmora` on a virtual X display, started the way every real-display check starts it:
// the prepared data folder copied into the run's own, the window's place stored, Xvfb started,
// the application launched, and then waits on what the screen shows (the home painted, a saved
// project's card found and opened). Every wait looks for something only the awaited screen
// shows, so a late screen on a loaded machine is never taken for the next one.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "support/ui/HomeCards.h"
#include "support/ui/XvfbSession.h"

namespace pelmora::testing {

struct DesktopRunSetup {
    // The data folder the run starts from, copied whole into `<scratch>/home`; none: the run's
    // home starts empty (or as the test filled `<scratch>/home` before the launch).
    std::optional<std::filesystem::path> preparedHome;
    // The screen of the display.
    QSize screen{1600, 1000};
    // The main window at the screen's top-left corner at this size; none: where it opens.
    std::optional<QSize> window;
    // A window manager (openbox) on the display before the application, placing and framing
    // windows as a desktop does; the window's place is then read from the display
    // (`waitForWindow`).
    bool windowManager = false;
    // More of the run's stored settings (key, text).
    std::map<std::string, std::string> settings;
    // Added to (or, when empty, removed from) the run's environment.
    std::map<QString, QString> environment;
    QStringList arguments;
};

class DesktopRun {
public:
    // Makes the run's folders under `scratch`; nothing starts before `start`.
    DesktopRun(const std::filesystem::path& scratch, DesktopRunSetup setup);
    DesktopRun(const DesktopRun&) = delete;
    DesktopRun& operator=(const DesktopRun&) = delete;

    // The run's data folder (PELMORA_HOME), and the folder of its settings, data and runtime.
    const std::filesystem::path& home() const { return home_; }
    const std::filesystem::path& folders() const { return folders_; }

    // Starts the display and the application; false (with `error`) when either did not start.
    bool start() { return startDisplay() && launch(); }
    // The two halves of `start`, for a test that starts more on the display first (a
    // clipboard's owner): the home copied, the settings stored, the display (and the window
    // manager) up.
    bool startDisplay();
    bool launch();
    // The environment the application runs with.
    QProcessEnvironment environment() const;
    const std::string& error() const { return error_; }
    XvfbSession& display() { return *display_; }
    QString x() const;
    QProcess& app() { return *app_; }
    bool isRunning() const { return app_ && app_->state() == QProcess::Running; }

    // The last grab of the screen.
    QImage screen;
    // Grabs the screen until `seen` holds for it (the grab left in `screen`); false after
    // `limit`.
    bool waitFor(const std::function<bool(const QImage&)>& seen,
                 std::chrono::milliseconds limit = std::chrono::seconds(60));
    // The same for a condition that reads `screen`.
    bool waitUntil(const std::function<bool()>& seen,
                   std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Grabs the screen until `area` (the window when empty) has looked the same for `steady`:
    // the screen after a change that shows no mark of its own (a hover, a scroll).
    bool waitForStill(QRect area = {},
                      std::chrono::milliseconds steady = std::chrono::milliseconds(400),
                      std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Grabs the screen into `screen` now.
    const QImage& grab();
    // Grabs the screen until `area` (the window when empty) differs from `screen` as it was at
    // the call (grabbed before the input that changes it), then until it holds still.
    bool waitForChange(QRect area = {}, std::chrono::milliseconds limit = std::chrono::seconds(30));
    // The home painted: its text in `window` (the stored window when empty).
    bool waitForHome(QRect window = {}, std::chrono::milliseconds limit = std::chrono::seconds(90));
    // A saved project's card on the home (scrolled into sight when needed); empty when none
    // showed. `search.window` empty: the stored window (the screen when none is stored).
    QRect findCard(HomeCardSearch search);
    // The card found and clicked; empty when it was not found or the click was not sent.
    QRect openCard(const HomeCardSearch& search);
    // The saved project opened with the window at `size`: its card found with `search` at the
    // window's first size, the window brought to `size` (the home lays its cards out again), the
    // card found there and clicked until `opened` holds for the screen, `clicks` times at most
    // (a click that lands while the home still settles is lost), `each` apiece. False (with
    // `error`) when a step failed.
    bool openCardAtSize(QSize size, HomeCardSearch search, const std::function<bool()>& opened,
                        int clicks = 4, std::chrono::milliseconds each = std::chrono::seconds(20));
    // The window resized by the window system to `size` and the screen showing it (the bare
    // screen right of it; under a window manager, its box at the new size, kept as the window's).
    bool resizeWindow(QSize size, std::chrono::milliseconds limit = std::chrono::seconds(30));

    // The inside of the first shown window whose title matches `title` as the screen has it
    // (under a window manager, inside its frame); none when none shows.
    std::optional<QRect> windowOnScreen(const QString& title = QStringLiteral("^Pelmora$")) const;
    // Waits until the main window shows at the stored size (at any size when none is stored),
    // and keeps its box as the window's (`windowBox`): the place a window manager gave it.
    std::optional<QRect> waitForWindow(std::chrono::milliseconds limit = std::chrono::seconds(90));

    // The windows shown on the display now (the main window, a dialog over it, a menu); -1 when
    // they could not be listed.
    int shownWindows() const;
    // Waits until more than `before` windows show (a dialog or a menu opened).
    bool waitForMoreWindows(int before, std::chrono::milliseconds limit = std::chrono::seconds(30));

    // xdotool with `arguments` on the display.
    bool send(const std::string& arguments) const;
    // The pointer to `at`, a click, then `then` (more xdotool words).
    bool click(QPoint at, const std::string& then = {}) const;
    // The run's standard output and error so far (for a failure's message).
    std::string output();

    // The window's box on the screen: where `waitForWindow` found it, else the stored window's
    // (the screen's when none is stored).
    QRect windowBox() const;

private:
    DesktopRunSetup setup_;
    std::filesystem::path home_;
    std::filesystem::path folders_;
    std::optional<XvfbSession> display_;
    QProcess* app_ = nullptr;
    std::string error_;
    std::optional<QRect> placed_;
};

}  // namespace pelmora::testing
