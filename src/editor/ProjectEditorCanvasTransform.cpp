// The step shared by every change of the canvas: page-wide masks drawn again through the
// change, then one edit of the page the change started on.

#include <memory>
#include <vector>

#include <QPointer>

#include "editor/ProjectEditor.h"
#include "editor/TransformedMask.h"
#include "render/AssetImageCache.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

// The largest size bucket a mask picture is loaded at.
constexpr double kMaskBucket = 8192;

struct MaskStep {
    struct Mask {
        Uuid layerID;
        Uuid assetID;
        bool fillWhite = true;
    };
    std::vector<Mask> masks;
    std::size_t next = 0;
    CanvasTransform transform;
    Size oldSize;
    Size newSize;
    MaskReplacements replacements;
    ProjectEditor::CanvasCommit commit;
};

// Draws the next mask off the main thread and stores it on the main thread, one at a time,
// then commits. The chain stops when the editor is torn down: runInBackground drops it.
void drawNextMask(ProjectEditor& editor, std::shared_ptr<MaskStep> step) {
    if (step->next >= step->masks.size()) {
        step->commit(step->replacements);
        return;
    }
    const MaskStep::Mask mask = step->masks[step->next++];
    editor.runInBackground(
        [mask, transform = step->transform, oldSize = step->oldSize, newSize = step->newSize] {
            const std::optional<QImage> picture = loadAssetImage(mask.assetID, kMaskBucket);
            if (!picture) return std::optional<std::string>();
            return renderTransformedMask(*picture, transform, mask.fillWhite, oldSize, newSize);
        },
        [&editor, step, layerID = mask.layerID](std::optional<std::string> png) {
            if (png) {
                const std::optional<Asset> asset = editor.getApp().getLibrary().addData(
                    *png, AssetKind::image, "Mask", "png", AssetOrigin::edited("mask"), {});
                if (asset) step->replacements[layerID] = asset->id;
            }
            drawNextMask(editor, step);
        });
}

}  // namespace

void ProjectEditor::transformCanvas(const CanvasTransform& transform, double newWidth,
                                    double newHeight, CanvasCommit commit) {
    const Design& page = getCurrentDesign();
    auto step = std::make_shared<MaskStep>();
    for (const Layer& layer : page.layers)
        if ((layer.isGroupLayer() || layer.isAdjustmentLayer()) && layer.mask)
            step->masks.push_back({layer.id, layer.mask->assetID, !layer.mask->inverted});
    if (step->masks.empty()) {
        commit({});
        return;
    }
    step->transform = transform;
    step->oldSize = page.size;
    step->newSize = {newWidth, newHeight};
    step->commit = std::move(commit);
    drawNextMask(*this, std::move(step));
}

ProjectEditor::CanvasCommit ProjectEditor::makeCanvasCommit(std::string name, CanvasChange change,
                                                            bool fit,
                                                            std::function<void()> done) {
    return [editor = QPointer<ProjectEditor>(this), pageID = getCurrentDesign().id,
            name = std::move(name), change = std::move(change), fit,
            done = std::move(done)](const MaskReplacements& replacements) {
        // A closed editor's project is no longer the user's: its commit is dropped.
        if (!editor || !editor->isAlive()) return;
        const bool applied =
            editor->editDesign(pageID, name, [&](Design& page) { change(page, replacements); });
        if (applied && fit) editor->setFitRequest(editor->getFitRequest() + 1);
        if (done) done();
    };
}

bool ProjectEditor::editDesign(const Uuid& pageID, std::string_view name,
                               const DesignChange& change) {
    for (std::size_t index = 0; index < project_.designs.size(); ++index) {
        if (project_.designs[index].id != pageID) continue;
        return editProject(name, [&](Project& p) { p.designs.edit(index, change); });
    }
    return false;
}

}  // namespace pelmora
