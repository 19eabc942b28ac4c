/*
 * Places the main window, builds its menu and keeps its frame across runs as one line of text in
 * the settings. The constructor reads that text through parseFrame() and lets placeFor() check it
 * against the screens; rememberFrame() writes it back through frameText(), both when the window
 * closes and when the application is about to quit. frameText() has to keep writing what
 * parseFrame() can read.
 */
#include "ui/shell/MainWindow.h"

#include <algorithm>
#include <charconv>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

#include "appmodel/AppModel.h"
#include "state/AppSettings.h"

namespace pelmora {

MainWindow::MainWindow(AppModel& app, RootView::Screens screens, QWidget* parent)
    : QMainWindow(parent), app_(app) {
    setObjectName("main");
    setWindowTitle("Pelmora");
    setMinimumSize(smallestSize);
    // The primary screen goes in first because placeFor() centres the default frame on the first
    // entry.
    std::vector<QRect> available;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        available.push_back(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen()) available.push_back(screen->availableGeometry());
    if (const std::optional<QRect> place =
            placeFor(parseFrame(app.getSettings().mainWindowFrame()), available)) {
        setGeometry(*place);
    } else {
        resize(defaultSize);
    }
    root_ = new RootView(app, std::move(screens), this);
    setCentralWidget(root_);

    applicationMenu_ = menuBar()->addMenu("Pelmora");
    quit_ = applicationMenu_->addAction("Quit Pelmora");
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Works from each window of the application, not just while this one has the focus.
    quit_->setShortcutContext(Qt::ApplicationShortcut);
    quit_->setMenuRole(QAction::QuitRole);
    // Quitting ends the event loop; the project is saved on the way out like every other quit.
    connect(quit_, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // Quit, a signal or the last window closing: the place is kept whatever ends the run.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::rememberFrame);
}

std::optional<QRect> MainWindow::parseFrame(std::string_view text) {
    int values[4];
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int& value : values) {
        while (at < end && *at == ' ') ++at;
        // from_chars() skips no spaces and takes no plus sign, hence the loop before it; a number
        // too large for int is an error as well.
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc()) return std::nullopt;
        at = next;
    }
    while (at < end && *at == ' ') ++at;
    // The stored text comes from a file anyone can edit: beyond any screen's reach, the corner
    // sums would overflow.
    constexpr int reach = 1'000'000;
    for (const int value : values)
        if (value < -reach || value > reach) return std::nullopt;
    // Anything left after the fourth number refuses the text: "10 20 1480 920" passes, "10 20 1480
    // 920 5" does not.
    if (at != end || values[2] <= 0 || values[3] <= 0) return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

std::string MainWindow::frameText(const QRect& frame) {
    return std::to_string(frame.x()) + " " + std::to_string(frame.y()) + " " +
           std::to_string(frame.width()) + " " + std::to_string(frame.height());
}

std::optional<QRect> MainWindow::placeFor(std::optional<QRect> stored,
                                          const std::vector<QRect>& screens) {
    if (!stored) return std::nullopt;
    QRect kept = *stored;
    kept.setSize(kept.size().expandedTo(smallestSize));
    // One screen alone must show enough: on a screen 1920 wide from x 0, a frame starting at 1800
    // shows 120 columns and can be kept, one at 1801 shows 119 and is not.
    for (const QRect& screen : screens) {
        const QRect shown = screen.intersected(kept);
        if (shown.width() >= visibleEnough.width() && shown.height() >= visibleEnough.height())
            return kept;
    }
    QRect frame(QPoint(0, 0), defaultSize);
    if (!screens.empty()) frame.moveCenter(screens.front().center());
    return frame;
}

void MainWindow::rememberFrame() {
    // Neither maximised nor full screen: the size the user gave it.
    const QRect frame = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    if (frame.isValid()) app_.getSettings().setMainWindowFrame(frameText(frame));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    rememberFrame();
    QMainWindow::closeEvent(event);
}

}  // namespace pelmora
