#include "app/ApplicationWindow.h"

#include <QPointer>

#include "agent/AgentBridge.h"
#include "app/AppCommands.h"
#include "appmodel/AppModel.h"
#include "editor/LayerCutouts.h"
#include "editor/ProjectEditor.h"
#include "factory/YouTubeAuth.h"
#include "ui/design/ImageControls.h"
#include "ui/frame/EditorView.h"
#include "ui/frame/EditorViews.h"
#include "ui/frame/ExportSheet.h"
#include "ui/home/CarouselSheet.h"
#include "ui/home/CreateOverlay.h"
#include "ui/home/HomeView.h"
#include "ui/montage/TranscriptSheet.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/SubjectModelGate.h"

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
    screens.transcriptSheet = [](AppModel& app, const TranscriptRequest& request,
                                 QWidget* parent) -> QWidget* {
        return new TranscriptSheet(app, request, parent);
    };
    screens.carouselSheet = [](AppModel& app, const CarouselRequest& request,
                               QWidget* parent) -> QWidget* {
        return new CarouselSheet(app, request, parent);
    };
    return screens;
}

std::unique_ptr<MainWindow> makeMainWindow(AppModel& app) {
    installEditorViews();
    // The export sheet's checks: the open editor reviews its montage, listening to the mix.
    ExportChecks::setReviewer(
        [&app](const Project&, std::function<void(std::vector<VideoCheck>)> done) {
            if (const std::shared_ptr<ProjectEditor> editor = app.shareEditor())
                editor->reviewVideo(true, std::move(done));
        });
    // Before the window: a window made over an open editor builds its image toolbar at once.
    ImageControls::setBackgroundRemover(
        [](ProjectEditor& editor, const Uuid& layerID, std::function<void()> done) {
            removeBackground(editor, layerID, std::move(done));
        });
    auto window = std::make_unique<MainWindow>(app, makeScreens());
    auto* commands = new AppCommands(*window, app);
    // A menu item has no button of its own: a download of the subject model shows in the toast.
    commands->setSubjectSelector([&app](ProjectEditor& editor) {
        const QPointer<ProjectEditor> target(&editor);
        SubjectModelGate::throughToast(app, &editor, SubjectModelGate::Kind::still, [target] {
            if (target && target->isAlive()) target->selectSubject(SelectionMode::replace);
        });
    });
    // The one settings window, on the application's MCP server and YouTube connection.
    commands->setSettingsOpener([&app] {
        SettingsView::open(app, AgentBridge::shared(), YouTubeAuth::shared());
    });
    return window;
}

}  // namespace pelmora
