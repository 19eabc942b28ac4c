#pragma once
// The main window "Pelmora": the root view under a menu bar whose first menu, "Pelmora", holds
// Quit Pelmora (Ctrl+Q). It opens at 1480 × 920 and cannot be made smaller than 1180 × 720.
// Its size and place are not restored from an earlier run.

#include <QMainWindow>

#include "ui/shell/RootView.h"

class QAction;
class QMenu;

namespace pelmora {

class AppModel;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1480, 920};
    static constexpr QSize smallestSize{1180, 720};

    MainWindow(AppModel& app, RootView::Screens screens, QWidget* parent = nullptr);

    RootView* rootView() const { return root_; }
    // The first menu, "Pelmora", for the menus that add to it.
    QMenu* applicationMenu() const { return applicationMenu_; }
    QAction* quitAction() const { return quit_; }

private:
    RootView* root_;
    QMenu* applicationMenu_;
    QAction* quit_;
};

}  // namespace pelmora
