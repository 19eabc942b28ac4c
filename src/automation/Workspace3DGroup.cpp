// The "3dui" group: a small 3D title (a spinning, floating crown over the outlined word
// "KING") built in the demo video's 3D workspace through the editor's own operations, as a
// person would, and the window shot with the text selected, then with the crown selected.

#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "appmodel/AppModel.h"
#include "automation/OptInOpening.h"
#include "automation/Sheets3D.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorPlacement3D.h"
#include "ui/scene3d/Viewport3D.h"

namespace pelmora::Shots {

namespace {

constexpr double kWorkspaceTime3D = 0.9;  // s: the motions shown frozen this far in
const RGBA kTitleGold{1, 0.82, 0.2, 1};
// A slow renderer (no GPU, a checked build) may still be drawing when the settle is over: the
// shot waits this much longer at most for the viewport's latest picture.
constexpr double kLongestRenderWait = 30;  // s
constexpr double kRenderPoll = 0.25;       // s

// Waits `delay`, then for the 3D viewport's latest picture (bounded), then shoots the window.
Task<void> snapWorkspace(std::shared_ptr<ShotSession> session, std::string name, double delay) {
    {
        auto wait = settle(session, delay);
        co_await wait;
    }
    QWidget* window = findMainWindow(session.get());
    QPointer<Viewport3D> viewport(window ? window->findChild<Viewport3D*>() : nullptr);
    for (double waited = 0; viewport && !viewport->isPictureCurrent() && waited < kLongestRenderWait;
         waited += kRenderPoll) {
        auto wait = settle(session, kRenderPoll);
        co_await wait;
    }
    auto shot = snapWindow(session, std::move(name), 0);
    co_await shot;
}

// The object as the pose edit leaves it, placed by the editor under "Place".
void placeAsPosed(ProjectEditor& editor, const Object3D& added, void (*pose)(Object3D&)) {
    Object3D posed = added;
    pose(posed);
    const std::optional<bool> outline =
        posed.outline != added.outline ? std::optional<bool>(posed.outline) : std::nullopt;
    placeObject3D(editor, added.id, posed.position, posed.scale, outline);
}

}  // namespace

Task<void> runWorkspace3DGroup(std::shared_ptr<ShotSession> session,
                               std::shared_ptr<const Seed::Result> demo) {
    session->app().openEditor(demo->videoProject);
    {
        auto wait = settle(session, 2);
        co_await wait;
    }
    std::shared_ptr<ProjectEditor> editor = session->app().shareEditor();
    if (!editor) co_return;
    editor->setWorkspace(Workspace::scene3D);
    editor->newScene3D(std::string("King"));

    const Object3D crown = editor->addObject3D(MeshSource::primitive(Primitive3D::crown),
                                               std::nullopt, std::nullopt,
                                               {Motion3D::spin, Motion3D::float_});
    placeAsPosed(*editor, crown, Seed::raiseObject3D);
    const Object3D text = editor->addObject3D(
        MeshSource::text("KING", "Avenir Next Heavy", 0.35f), std::nullopt,
        Material3D::makePreset(MaterialLook::toon, kTitleGold), {Motion3D::wobble});
    placeAsPosed(*editor, text, Seed::frontObject3D);
    if (std::optional<Scene3D> scene = editor->getCurrentScene()) {
        Seed::pullBackCamera3D(*scene);
        setScene3DCameraDistance(*editor, scene->camera.distance);
    }
    editor->setTime3D(kWorkspaceTime3D);
    {
        auto shot = snapWorkspace(session, "73-3d-workspace", 3.0);
        co_await shot;
    }
    // Another group or the user may have closed the editor meanwhile.
    if (!editor->isAlive()) co_return;
    editor->setSelected3D(crown.id);
    auto shot = snapWorkspace(session, "74-3d-crown-selected", 2.0);
    co_await shot;
}

}  // namespace pelmora::Shots
