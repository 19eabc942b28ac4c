// The "design" group: the design workspace on the demo design project (the picture selected,
// the elements and text panels), the photo editor and the pro panel on the page's first
// picture (adjusted, shadowed, the brush tool chosen), then the cut-out refinement of a
// portrait placed on the page. Captures of the main window only.

#include <memory>
#include <optional>

#include "appmodel/AppModel.h"
#include "automation/SceneLookups.h"
#include "automation/SelfTest.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "automation/UITestDriver.h"
#include "editor/LayerCutouts.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorLayerSettings.h"
#include "platform/core/AwaitCompletion.h"
#include "render/ImageEncoders.h"
#include "state/MediaLibrary.h"

namespace pelmora {

namespace Shots {

namespace {

// Copies the page's layers into a plain vector for the scene lookups. The copy is a snapshot:
// later edits of the page do not show in it, so it is taken again before each lookup.
std::vector<Layer> currentLayers(const ProjectEditor& editor) {
    const Design& page = editor.getCurrentDesign();
    return std::vector<Layer>(page.layers.begin(), page.layers.end());
}

// Turns the callback form of cutOutSubject into something a coroutine can await. The callback's
// flag is stored as alternative 1 of the outcome, the one that holds the value, and `done` then
// resumes the waiting scene. The starter returns an empty Stop, so it offers no way to break off a
// cut-out under way. Its lambda holds the editor by shared pointer, which keeps the editor alive
// as long as the starter.
AwaitCompletion<bool> cutOut(std::shared_ptr<ProjectEditor> editor, Uuid layerID) {
    return AwaitCompletion<bool>(
        [editor, layerID](AwaitCompletion<bool>::Done done) -> AwaitCompletion<bool>::Stop {
            cutOutSubject(*editor, layerID, [done](bool cut) {
                TaskResult<bool> result;
                result.outcome.emplace<1>(cut);
                done(std::move(result));
            });
            return {};
        });
}

// The photo editor and the pro panel on the page's first picture ("05" to "08").
Task<void> runProPanelScenes(std::shared_ptr<ShotSession> session,
                             std::shared_ptr<ProjectEditor> editor) {
    // A page without a picture skips captures "05" to "08"; the caller still goes on to the
    // cut-out scene. After this lookup just the id is used, so the edits below cannot leave a
    // stale layer in play.
    const std::optional<Layer> picture = firstImageLayer(currentLayers(*editor));
    if (!picture) co_return;
    const Uuid id = picture->id;
    editor->setSelection({id});
    editor->setImageEditLayerID(id);
    {
        auto shot = snapWindow(session, "05-image-edit", 2.0);
        co_await shot;
    }
    // The photo editor is closed before the pro panel opens, so that capture "06" does not show
    // both.
    editor->setImageEditLayerID(std::nullopt);
    editor->setShowsPro(true);
    editor->setProTab(ProTab::adjust);
    setLayerFields(*editor, id, proAdjustments(), "shot");
    {
        auto shot = snapWindow(session, "06-pro-adjust", 1.5);
        co_await shot;
    }
    editor->setProTab(ProTab::layers);
    setLayerFields(*editor, id, softShadow(), "shot");
    {
        auto shot = snapWindow(session, "07-pro-layers", 1.0);
        co_await shot;
    }
    editor->setTool(CanvasTool::brush);
    {
        auto shot = snapWindow(session, "08-pro-brush", 1.0);
        co_await shot;
    }
    // The tool and the panel are put back here because the cut-out scene runs next on the same
    // editor.
    editor->setTool(CanvasTool::move);
    editor->setShowsPro(false);
}

// The portrait placed, cut out, centred and opened for refinement ("08b").
Task<void> runCutoutRefineScene(std::shared_ptr<ShotSession> session,
                                std::shared_ptr<ProjectEditor> editor, QImage portrait) {
    // Encoding, storing and cutting out can each fail; any of them ends the scene without capture
    // "08b" and without an error to the caller. A portrait that was placed but not cut stays on
    // the page.
    const std::optional<std::string> png = encodePNG(portrait);
    if (!png) co_return;
    const std::optional<Asset> asset = session->app().getLibrary().addData(
        *png, AssetKind::image, "Portrait", "png", AssetOrigin::imported(), {});
    if (!asset) co_return;
    const Uuid id = editor->addImageLayer(*asset, std::nullopt, false).id;
    bool cut = false;
    {
        auto cutting = cutOut(editor, id);
        cut = co_await cutting;
    }
    if (!cut) co_return;
    const Size page = editor->getCurrentDesign().size;
    const Point centre{page.width * 0.5, page.height * 0.5};
    // The layer is looked up again by id once the cut-out is done, since the layer returned by
    // addImageLayer dates from before it. On a 1080 × 1920 page the centre is (540, 960).
    if (const std::optional<Layer> placed = editor->getCurrentDesign().findLayer(id)) {
        // Just the frame is set in the change, taken from the centred copy; the rest of that copy
        // is dropped.
        LayerFieldsChange centred;
        centred.frame = centreFrameOn(*placed, centre).frame;
        setLayerFields(*editor, id, centred, "Place");
    }
    // The brush is read, changed and written back, so that its other settings keep their values.
    CutoutBrush brush = editor->getCutoutBrush();
    brush.size = 34;
    editor->setCutoutBrush(brush);
    openCutoutRefine(*editor, id);
    {
        auto shot = snapWindow(session, "08b-refine-cutout", 2.0);
        co_await shot;
    }
    editor->setCutoutRefineID(std::nullopt);
}

}  // namespace

// Each awaited task is named: GCC 12 destroys temporaries of a co_await expression twice.
Task<void> runDesignScenes(std::shared_ptr<ShotSession> session, Project project,
                           QImage portrait) {
    AppModel& app = session->app();
    app.openEditor(std::move(project));
    {
        auto settle = UITest::wait(session->clock(), 1.5);
        co_await settle;
    }
    // The plain pointer is used and dropped before the next co_await, so it is never held over a
    // suspension.
    if (ProjectEditor* opened = app.getEditor())
        if (const std::optional<Layer> picture = firstImageLayer(currentLayers(*opened)))
            opened->setSelection({picture->id});
    {
        auto shot = snapWindow(session, "02-design", 1.5);
        co_await shot;
    }
    // From here on the editor is needed across several captures, so the scene shares its
    // ownership. Without an open editor the group ends after "02-design".
    std::shared_ptr<ProjectEditor> editor = app.shareEditor();
    if (!editor) co_return;
    editor->setPanel(DesignPanel::elements);
    editor->setSelection({});
    {
        auto shot = snapWindow(session, "03-elements", 1.0);
        co_await shot;
    }
    // A page without text leaves the selection empty, and the text panel is captured all the same.
    if (const std::optional<Layer> text = firstTextLayer(currentLayers(*editor)))
        editor->setSelection({text->id});
    editor->setPanel(DesignPanel::text);
    {
        auto shot = snapWindow(session, "04-text", 1.0);
        co_await shot;
    }
    {
        auto scenes = runProPanelScenes(session, editor);
        co_await scenes;
    }
    {
        auto scene = runCutoutRefineScene(session, editor, std::move(portrait));
        co_await scene;
    }
}

Task<void> runDesignGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo) {
    // The demo project is copied, because `demo` is shared and const; the edits of these scenes go
    // to the editor's own copy.
    auto scenes = runDesignScenes(session, demo->designProject, SelfTest::makePortraitPicture());
    co_await scenes;
}

}  // namespace Shots

}  // namespace pelmora
