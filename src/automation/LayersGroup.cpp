// The "layers" group: on the demo design page, a gradient wash clipped to the picture, the
// texts grouped as "Headline" with a Gradient Map inside, and a Color Balance on top; the pro
// panel captured on its Layers and Adjust tabs, then the page rendered.

#include <array>
#include <memory>
#include <optional>

#include "appmodel/AppModel.h"
#include "automation/SceneLookups.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "automation/UITestDriver.h"
#include "editor/AdjustmentChanges.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorLayerSettings.h"
#include "editor/ProjectEditorLayerTree.h"
#include "render/RenderScope.h"

namespace pelmora {

namespace Shots {

namespace {

// The wash takes the picture's own frame and is marked as clipped, so it has to be inserted
// directly above that picture to colour it and not some other layer.
Layer makeSunsetWash(const Layer& picture) {
    Layer wash;
    wash.name = "Sunset wash";
    wash.content = LayerContent::color(Fill::linear(
        {GradientStop{RGBA{1.0, 94.0 / 255, 126.0 / 255, 1.0}, 0.0},
         GradientStop{RGBA{109.0 / 255, 40.0 / 255, 217.0 / 255, 1.0}, 1.0}},
        90));
    wash.frame = picture.frame;
    wash.blend = BlendMode::screen;
    wash.clipped = true;
    return wash;
}

}  // namespace

// Each awaited task is named: GCC 12 destroys temporaries of a co_await expression twice.
Task<void> runLayersScenes(std::shared_ptr<ShotSession> session, Project project) {
    AppModel& app = session->app();
    app.openEditor(std::move(project));
    {
        auto settle = UITest::wait(session->clock(), 1.5);
        co_await settle;
    }
    std::shared_ptr<ProjectEditor> editor = app.shareEditor();
    if (!editor) co_return;
    const Design& page = editor->getCurrentDesign();
    // A copy, taken before the first edit. The text lookup further down therefore works on the
    // page as it was opened, without the wash, and the insertion cannot disturb the list being
    // searched.
    const std::vector<Layer> layers(page.layers.begin(), page.layers.end());

    if (const std::optional<Layer> picture = firstImageLayer(layers)) {
        insertLayerAbove(*editor, picture->id, makeSunsetWash(*picture), "shot");
    }

    const std::vector<Uuid> texts = collectLayerIDs(collectSparkleLayers(layers));
    editor->setSelection(std::set<Uuid>(texts.begin(), texts.end()));
    // The steps that follow find their target through the selection: the new group is expected to
    // be selected after this call, as is each new adjustment layer. The empty checks matter
    // because begin() of an empty set must not be dereferenced.
    editor->groupLayers();
    if (!editor->getSelection().empty())
        setLayerFields(*editor, *editor->getSelection().begin(), headlineName(), "shot");

    // Added while the group is still selected, which is what places the Gradient Map inside
    // "Headline".
    editor->addAdjustmentLayer(AdjustmentKind::gradientMap);
    if (!editor->getSelection().empty()) {
        const Uuid map = *editor->getSelection().begin();
        editor->adjustLayerLive(map, "shot", AdjustmentLayerChanges::setGradient(gradientMapStops()));
        // Ends the live change before the next field edit, so that the two do not run into one
        // gesture.
        editor->endGesture();
        setLayerFields(*editor, map, softLightOpacity(), "shot");
    }

    // With the group still selected the Color Balance would join it; an empty selection puts it on
    // top of the page instead.
    editor->setSelection({});
    editor->addAdjustmentLayer(AdjustmentKind::colorBalance);
    if (!editor->getSelection().empty()) {
        const Uuid balance = *editor->getSelection().begin();
        const std::array<double, 3> midtones = midtoneBalance();
        // The three components of the midtones (range 1) are set one by one, and the gesture is
        // closed once after the loop, so they count as a single change.
        for (int component = 0; component < 3; ++component)
            editor->adjustLayerLive(balance, "shot",
                                    AdjustmentLayerChanges::setColorBalance(1, component, midtones[component]));
        editor->endGesture();
    }

    editor->setShowsPro(true);
    editor->setProTab(ProTab::layers);
    {
        auto shot = snapWindow(session, "30-layers-panel", 1.5);
        co_await shot;
    }
    editor->setProTab(ProTab::adjust);
    {
        auto shot = snapWindow(session, "31-color-balance", 1.0);
        co_await shot;
    }
    // Copied after the last capture, so the render shows the page with all the edits above. A
    // render that fails writes no picture, and the scene still closes the panel.
    const Design finished = editor->getCurrentDesign();
    if (const std::optional<QImage> render =
            RenderScope::renderDesign(finished, editor->makeRenderScope(), 1080))
        writeShot(*session, *render, "32-layers-render");
    editor->setShowsPro(false);
}

Task<void> runLayersGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo) {
    // Hands over a copy of the demo project, so the layers added here do not reach the shared demo
    // content.
    auto scenes = runLayersScenes(session, demo->designProject);
    co_await scenes;
}

}  // namespace Shots

}  // namespace pelmora
