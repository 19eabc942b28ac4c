#pragma once
// The main window as the application shows it: the shell's window with the screens of the
// home, create and editor folders handed to its root view.

#include <memory>

#include "ui/shell/MainWindow.h"

namespace pelmora {

class AppModel;

// The screens of the root view.
RootView::Screens makeScreens();

// A new main window on the model (not shown yet).
std::unique_ptr<MainWindow> makeMainWindow(AppModel& app);

}  // namespace pelmora
