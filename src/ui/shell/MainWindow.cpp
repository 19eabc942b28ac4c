#include "ui/shell/MainWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenuBar>

#include "appmodel/AppModel.h"

namespace pelmora {

MainWindow::MainWindow(AppModel& app, RootView::Screens screens, QWidget* parent)
    : QMainWindow(parent) {
    setObjectName("main");
    setWindowTitle("Pelmora");
    setMinimumSize(smallestSize);
    resize(defaultSize);
    root_ = new RootView(app, std::move(screens), this);
    setCentralWidget(root_);

    applicationMenu_ = menuBar()->addMenu("Pelmora");
    quit_ = applicationMenu_->addAction("Quit Pelmora");
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit_->setShortcutContext(Qt::ApplicationShortcut);
    quit_->setMenuRole(QAction::QuitRole);
    // Quitting ends the event loop; the project is saved on the way out like every other quit.
    connect(quit_, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace pelmora
