#include "app/ApplicationWindow.h"

#include "app/AppCommands.h"
#include "agent/AgentBridge.h"
#include "factory/YouTubeAuth.h"
#include "appmodel/AppModel.h"
#include "editor/LayerCutouts.h"
#include "ui/design/ImageControls.h"
#include "ui/home/CreateOverlay.h"
#include "ui/home/HomeView.h"
#include "ui/montage/CreditsChip.h"
#include "ui/montage/DesignViews.h"
#include "ui/montage/EditorView.h"
#include "ui/montage/MontageWorkspace.h"
#include "ui/settings/SettingsView.h"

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
    installDesignViews();
    auto window = std::make_unique<MainWindow>(app, makeScreens());
    auto* commands = new AppCommands(*window, app);
    commands->setSubjectSelector(
        [](ProjectEditor& editor) { editor.selectSubject(SelectionMode::replace); });
    ImageControls::setBackgroundRemover(
        [](ProjectEditor& editor, const Uuid& layerID, std::function<void()> done) {
            removeBackground(editor, layerID, std::move(done));
        });
    // The one settings window, on the application's MCP server and YouTube connection.
    commands->setSettingsOpener([&app] {
        SettingsView::open(app, AgentBridge::shared(), YouTubeAuth::shared());
    });
    CreditsChip::setSettingsOpener([&app](std::string_view pane) {
        SettingsView& settings = SettingsView::open(app, AgentBridge::shared(), YouTubeAuth::shared());
        settings.setTab(QString::fromUtf8(pane.data(), static_cast<qsizetype>(pane.size())));
    });
    return window;
}

}  // namespace pelmora
