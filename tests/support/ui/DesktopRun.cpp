/*
 * Drives a real application process on a virtual X display and judges it by what the screen shows.
 * The folders and stored settings are prepared first, then the display and an optional window
 * manager come up, and the application starts last, so it finds all of them in place. Screen waits
 * go through one polling loop that leaves its latest grab in a shared member, which the conditions
 * read. The window's remembered box, once measured, is the default area for those waits. Steps
 * that fail during setup leave their reason in the error text.
 */
#include "support/ui/DesktopRun.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <QElapsedTimer>

#include "platform/defaults/UserDefaults.h"
#include "support/BuildPaths.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiProbes.h"
#include "ui/kit/Theme.h"

namespace pelmora::testing {

namespace fs = std::filesystem;

namespace {

// The same picture but for a few pixels: a text caret's blink is no change of screen.
bool nearlySame(const QImage& a, const QImage& b) {
    // A null image never matches, not even another null one, so a comparison with nothing grabbed
    // yet counts as a change.
    if (a.size() != b.size() || a.isNull()) return false;
    // One pixel in a thousand may differ, but at least 60: an area of 200 by 100 allows 60 rather
    // than 20, and a full 1600 by 1000 screen allows 1600.
    const long long allowed = std::max<long long>(60, (long long)a.width() * a.height() / 1000);
    long long differ = 0;
    for (int y = 0; y < a.height(); ++y) {
        // The rows are read as 32-bit pixels, so callers must convert both images to such a format
        // first.
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) differ += rowA[x] != rowB[x];
        if (differ > allowed) return false;
    }
    return true;
}

// A window manager has set the root window's _NET_SUPPORTING_WM_CHECK.
bool windowManagerIsUp(const QString& display) {
    QProcess xprop;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    xprop.setProcessEnvironment(environment);
    xprop.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
    if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0) return false;
    // The reply must name a window: a finished xprop alone does not show that the property is set.
    return xprop.readAllStandardOutput().contains("window id #");
}

}  // namespace

DesktopRun::DesktopRun(const fs::path& scratch, DesktopRunSetup setup)
    : setup_(std::move(setup)), home_(scratch / "home"), folders_(scratch / "desktop") {
    fs::create_directories(folders_ / "config" / "pelmora");
    // The folder is narrowed to its owner alone, whatever the umask gave it.
    fs::permissions(folders_, fs::perms::owner_all, fs::perm_options::replace);
}

bool DesktopRun::startDisplay() {
    std::error_code failed;
    if (setup_.preparedHome) {
        // Without an overwrite option the copy fails on a file that is already in the run's home,
        // so a test may add files beforehand only under names the prepared home lacks.
        fs::copy(*setup_.preparedHome, home_, fs::copy_options::recursive, failed);
        if (failed) {
            error_ = "the prepared home was not copied: " + failed.message();
            return false;
        }
    }
    fs::create_directories(home_, failed);
    // Works on a copy, so the setup stays as given; a window size replaces any mainWindowFrame
    // among the settings. A 1200 by 800 window is stored as "0 0 1200 800".
    std::map<std::string, std::string> settings = setup_.settings;
    if (setup_.window)
        settings["mainWindowFrame"] = "0 0 " + std::to_string(setup_.window->width()) + " " +
                                      std::to_string(setup_.window->height());
    if (!settings.empty()) {
        UserDefaults stored(folders_ / "config" / "pelmora" / "defaults.json");
        for (const auto& [key, text] : settings) {
            if (!stored.setText(key, text)) {
                error_ = "the setting " + key + " was not stored";
                return false;
            }
        }
    }
    display_.emplace(setup_.screen);
    if (!display_->isRunning()) {
        error_ = display_->error();
        return false;
    }
    if (!setup_.windowManager) return true;
    // A manager that ends before it takes the display is started again, twice at most.
    for (int attempt = 1;; ++attempt) {
        QProcess& manager = display_->start("openbox", {}, environment());
        if (!manager.waitForStarted(10000)) {
            error_ = "openbox did not start: " + manager.errorString().toStdString();
            return false;
        }
        // The manager is up once the screen's root names its check window.
        const auto ended = [&] { return manager.state() == QProcess::NotRunning; };
        (void)runEventsUntil([&] { return ended() || windowManagerIsUp(x()); }, std::chrono::seconds(30));
        // Asked again because the wait ends for three reasons: the manager is up, it ended, or
        // time ran out. A manager that has ended does not count, even if its property is still on
        // the root.
        if (!ended() && windowManagerIsUp(x())) return true;
        // Only an ended manager earns another attempt. One that still runs after the wait fails at
        // once, and the third ending is final.
        if (!ended() || attempt == 3) {
            error_ = ended() ? "openbox did not take the display: it ended with " +
                                   std::to_string(manager.exitCode())
                             : "openbox did not take the display within 30 s";
            return false;
        }
    }
}

QProcessEnvironment DesktopRun::environment() const {
    QProcessEnvironment environment = desktopRunEnvironment(home_, folders_);
    // The test program's own sharding is not the application's business.
    for (const char* name : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE",
                             "GTEST_OUTPUT", "GTEST_FILTER"})
        environment.remove(name);
    // Applied last, so a test can override the values above or even put a removed sharding
    // variable back. An empty value means removal, so a variable cannot be passed on as empty.
    for (const auto& [name, value] : setup_.environment) {
        if (value.isEmpty()) {
            environment.remove(name);
        } else {
            environment.insert(name, value);
        }
    }
    return environment;
}

bool DesktopRun::launch() {
    if (!display_ || !display_->isRunning()) {
        // An earlier reason, such as a display that failed to start, is kept rather than
        // overwritten.
        if (error_.empty()) error_ = "no display to launch on";
        return false;
    }
    app_ = &display_->start(pelmora::testing::appBinary(), setup_.arguments, environment());
    if (!app_->waitForStarted(10000)) {
        error_ = "pelmora did not start: " + app_->errorString().toStdString();
        return false;
    }
    return true;
}

QString DesktopRun::x() const {
    return display_ ? display_->display() : QString();
}

bool DesktopRun::waitFor(const std::function<bool(const QImage&)>& seen,
                         std::chrono::milliseconds limit) {
    // A look every 50 ms at most, so the waiting leaves the cores to the application.
    QElapsedTimer sinceGrab;
    return runEventsUntil(
        [&] {
            // The timer is not valid before the first look, so that one grabs at once; later polls
            // within 50 ms answer false without a grab.
            if (sinceGrab.isValid() && sinceGrab.elapsed() < 50) return false;
            sinceGrab.start();
            // The grab stays in the member after a time-out too, so a test can inspect the last
            // screen. A null grab is never handed to the condition.
            screen = display_->grabScreen();
            return !screen.isNull() && seen(screen);
        },
        limit);
}

bool DesktopRun::waitUntil(const std::function<bool()>& seen, std::chrono::milliseconds limit) {
    return waitFor([&](const QImage&) { return seen(); }, limit);
}

bool DesktopRun::waitForStill(QRect area, std::chrono::milliseconds steady,
                              std::chrono::milliseconds limit) {
    if (area.isEmpty()) area = windowBox();
    // Starts null, so the first grab always becomes the reference and restarts the clock. With 400
    // ms asked for, success needs a later grab at least 400 ms after the last noticeable change.
    QImage last;
    QElapsedTimer since;
    since.start();
    return waitFor(
        [&](const QImage& shot) {
            const QImage now = shot.copy(area).convertToFormat(QImage::Format_RGB32);
            if (!nearlySame(now, last)) {
                // The reference moves only on a noticeable change, so slow drift adds up against
                // it until it counts as one.
                last = now;
                since.restart();
                return false;
            }
            return since.elapsed() >= steady.count();
        },
        limit);
}

// The reference is to the member itself: the next grab or wait replaces the picture, so copy it to
// keep it.
const QImage& DesktopRun::grab() {
    screen = display_->grabScreen();
    return screen;
}

bool DesktopRun::waitForChange(QRect area, std::chrono::milliseconds limit) {
    if (area.isEmpty()) area = windowBox();
    // Copied before waiting, because each look overwrites the member. If nothing was grabbed
    // before the input, the first valid grab already passes for a change.
    const QImage before = screen.copy(area).convertToFormat(QImage::Format_RGB32);
    if (!waitFor(
            [&](const QImage& shot) {
                return !nearlySame(shot.copy(area).convertToFormat(QImage::Format_RGB32), before);
            },
            limit))
        return false;
    // Settling has its own default limit on top of the one given, so the whole call can outlast
    // the caller's limit.
    return waitForStill(area);
}

bool DesktopRun::waitForHome(QRect window, std::chrono::milliseconds limit) {
    if (window.isEmpty()) window = windowBox();
    return waitFor(
        [&](const QImage& shot) { return countNear(shot, Theme::textPrimary(), 40, window) > 200; },
        limit);
}

QRect DesktopRun::findCard(HomeCardSearch search) {
    if (search.window.isEmpty()) search.window = windowBox();
    return findHomeProjectCard(*display_, search, &screen);
}

QRect DesktopRun::openCard(const HomeCardSearch& search) {
    const QRect card = findCard(search);
    if (card.isEmpty() || !click(card.center())) return {};
    return card;
}

bool DesktopRun::openCardAtSize(QSize size, HomeCardSearch search,
                                const std::function<bool()>& opened, int clicks,
                                std::chrono::milliseconds each) {
    if (findCard(search).isEmpty()) {
        error_ = "the card did not show at the first size";
        return false;
    }
    if (!resizeWindow(size)) {
        error_ = "the window did not take its new size";
        return false;
    }
    // Without a window manager a resize does not update the remembered box, so the size comes from
    // the argument and only the corner from the box.
    search.window = QRect(windowBox().topLeft(), size);
    search.limit = std::chrono::seconds(30);
    const QRect card = findCard(search);
    if (card.isEmpty()) {
        error_ = "the card did not show at the new size";
        return false;
    }
    for (int attempt = 0; attempt < clicks; ++attempt) {
        if (!click(card.center())) {
            error_ = "the click on the card was not sent";
            return false;
        }
        // The condition is checked only after a click, and each retry hits the same spot without a
        // new search. The defaults allow four waits of 20 s.
        if (waitUntil(opened, each)) return true;
    }
    error_ = "the project did not open";
    return false;
}

bool DesktopRun::resizeWindow(QSize size, std::chrono::milliseconds limit) {
    if (!send("search --onlyvisible --name '^Pelmora$' windowsize %@ " +
              std::to_string(size.width()) + " " + std::to_string(size.height())))
        return false;
    if (setup_.windowManager) {
        // Beside the window lies the manager's frame: the size is read from the display.
        std::optional<QRect> box;
        if (!waitUntil([&] { return (box = windowOnScreen()) && box->size() == size; }, limit))
            return false;
        // Later waits and card searches use this box by default.
        placed_ = box;
        return true;
    }
    // Beyond the window at its new size lies the bare (black) screen.
    const int right = std::min(100, setup_.screen.width() - size.width() - 2);
    // The strips start 2 pixels past a window at the screen's corner and are at most 100 wide or
    // high. On a 1600 by 1000 screen, a 1200 by 800 window leaves 100 for both; strips of 10 or
    // less are not examined.
    const int below = std::min(100, setup_.screen.height() - size.height() - 2);
    return waitFor(
        [&](const QImage& shot) {
            bool bare = true;
            if (right > 10) {
                const QRect beside(size.width() + 2, 0, right, size.height());
                // Nine tenths must be black: for a strip of 100 by 800, more than 72000 of its
                // 80000 pixels.
                bare = countNear(shot, Qt::black, 2, beside) >
                       beside.width() * beside.height() * 9 / 10;
            }
            if (bare && below > 10) {
                const QRect under(0, size.height() + 2, size.width(), below);
                bare =
                    countNear(shot, Qt::black, 2, under) > under.width() * under.height() * 9 / 10;
            }
            return bare;
        },
        limit);
}

int DesktopRun::shownWindows() const {
    const std::string command = "DISPLAY=" + x().toStdString() +
                                " timeout 10 xdotool search --onlyvisible --name '' 2>/dev/null";
    // The listing has one line per window, so counting lines counts windows. The deleter closes
    // the pipe on every return.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return -1;
    int count = 0;
    char line[256];
    while (std::fgets(line, sizeof line, pipe.get())) ++count;
    return count;
}

bool DesktopRun::waitForMoreWindows(int before, std::chrono::milliseconds limit) {
    // No screen is grabbed here, so the last picture stays as it was. Take the earlier count
    // before the input that opens the window.
    return runEventsUntil([&] { return shownWindows() > before; }, limit);
}

bool DesktopRun::send(const std::string& arguments) const {
    return sendXInput(x(), arguments);
}

bool DesktopRun::click(QPoint at, const std::string& then) const {
    // The extra words are appended as they are, so they must begin with a space.
    return send("mousemove " + xdotoolPoint(at) + " click 1" + then);
}

std::string DesktopRun::output() {
    if (!app_) return {};
    // Reading drains both streams: a second call returns only what arrived since, with standard
    // output ahead of standard error rather than in order of time.
    return (app_->readAllStandardOutput() + app_->readAllStandardError()).toStdString();
}

std::optional<QRect> DesktopRun::windowOnScreen(const QString& title) const {
    if (!display_) return std::nullopt;
    // The qualifier reaches the free function, which this member's name would otherwise hide.
    return testing::windowOnScreen(x(), title);
}

std::optional<QRect> DesktopRun::waitForWindow(std::chrono::milliseconds limit) {
    std::optional<QRect> box;
    if (!waitUntil(
            [&] {
                box = windowOnScreen();
                // With a stored size, a window still at another size is passed over, so its box is
                // not remembered too early.
                return box && (!setup_.window || box->size() == *setup_.window);
            },
            limit))
        return std::nullopt;
    placed_ = box;
    return box;
}

QRect DesktopRun::windowBox() const {
    // A measured box wins over the stored size, since a manager may have placed the window away
    // from the corner.
    if (placed_) return *placed_;
    return QRect(QPoint(0, 0), setup_.window ? *setup_.window : setup_.screen);
}

}  // namespace pelmora::testing
