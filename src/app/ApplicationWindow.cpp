#include "app/ApplicationWindow.h"

#include "app/AppCommands.h"
#include "appmodel/AppModel.h"
#include "ui/home/CreateOverlay.h"
#include "ui/home/HomeView.h"
#include "ui/montage/EditorView.h"
#include "ui/montage/MontageWorkspace.h"

namespace pelmora {

RootView::Screens makeScreens() {
    RootView::Screens screens;
    screens.home = [](AppModel& app, QWidget* parent) -> QWidget* {
        return new HomeView(app, parent);
    };
    screens.create = [](AppModel& app, QWidget* parent) -> QWidget* {
        return new CreateOverlay(app, parent);
    };
    screens.editor = [](AppModel& app, ProjectEditor& editor, QWidget* parent) -> QWidget* {
        return new EditorView(app, editor, parent);
    };
    return screens;
}

std::unique_ptr<MainWindow> makeMainWindow(AppModel& app) {
    installMontageViews();
    auto window = std::make_unique<MainWindow>(app, makeScreens());
    new AppCommands(*window, app);
    return window;
}

}  // namespace pelmora
