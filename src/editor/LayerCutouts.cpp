/*
 * Cuts the subject out of an image layer by giving it a mask, then refines, resets or removes that
 * mask. A cut looks up the picture's file first, computes the mask PNG in the background, and
 * stores and applies it in the completion callback. Two fields carry the state: cutoutMaskID in
 * the image content marks the layer as cut and remembers the automatic mask, while the layer's own
 * mask is the one a refinement points elsewhere. Resetting works because refinement leaves
 * cutoutMaskID alone.
 */
#include "editor/LayerCutouts.h"

#include <string>

#include "editor/ProjectEditor.h"
#include "render/AssetImageCache.h"
#include "render/SubjectMatte.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"

namespace pelmora {
namespace {

// The cut-out looks at pictures at most this long on their longer side.
constexpr double kCutoutSide = 4096;

LayerMask automaticMask(const Uuid& maskID) {
    LayerMask mask;
    mask.assetID = maskID;
    mask.inverted = false;
    mask.feather = 0;
    mask.enabled = true;
    return mask;
}

// A picture that is itself the product of a destructive cut is never cut again: the cut starts
// from the picture before it.
Uuid cutSource(const ImageContent& image) {
    if (!image.originalAssetID) return image.assetID;
    const std::optional<Asset> shown = AssetFiles::shared().lookupAsset(image.assetID);
    // When the library record cannot be found, the tool behind the picture is unknown, so the
    // picture shown is used.
    if (!shown) return image.assetID;
    const auto* edited = std::get_if<AssetOrigin::Edited>(&shown->origin.value);
    // Only the tool "cutout" sends the cut back to the original. A picture made by another tool,
    // such as "apply-mask", is cut as it shows, so that edit is not lost.
    return edited && edited->tool == "cutout" ? *image.originalAssetID : image.assetID;
}

}  // namespace

std::optional<Layer> findImageLayer(const ProjectEditor& editor, const Uuid& layerID) {
    std::optional<Layer> layer = editor.getCurrentDesign().findLayer(layerID);
    if (!layer || !layer->isImageLayer()) return std::nullopt;
    return layer;
}

bool isCutOut(const ProjectEditor& editor, const Uuid& layerID) {
    const std::optional<Layer> layer = findImageLayer(editor, layerID);
    return layer && layer->content.get<LayerContent::Image>()->cutoutMaskID.has_value();
}

void removeBackground(ProjectEditor& editor, const Uuid& layerID, std::function<void()> done) {
    if (isCutOut(editor, layerID)) {
        openCutoutRefine(editor, layerID);
        if (done) done();
        return;
    }
    // A missing layer or file calls this back before cutOutSubject returns, so `done` can run
    // while the caller is still inside removeBackground.
    cutOutSubject(editor, layerID, [&editor, done = std::move(done)](bool cut) {
        if (cut)
            editor.getApp().showToast(std::string(kBackgroundRemovedMessage), Toast::Style::success);
        if (done) done();
    });
}

void cutOutSubject(ProjectEditor& editor, const Uuid& layerID, std::function<void(bool)> done) {
    const std::optional<Layer> layer = findImageLayer(editor, layerID);
    if (!layer) {
        if (done) done(false);
        return;
    }
    const Uuid source = cutSource(*layer->content.get<LayerContent::Image>());
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(source);
    if (!file) {
        if (done) done(false);
        return;
    }
    // The worker gets the file path by value and touches nothing of the editor; everything that
    // reads or changes the editor waits for the second callback.
    editor.runInBackground(
        [file = *file]() -> std::optional<std::string> {
            const std::optional<QImage> picture = loadImageFile(file, kCutoutSide);
            if (!picture) return std::nullopt;
            return makeSubjectMaskPNG(*picture, false);
        },
        // Runs only while the editor lives.
        [&editor, layerID, source, name = layer->name,
         done = std::move(done)](std::optional<std::string> png) {
            const auto finish = [&done](bool cut) {
                if (done) done(cut);
            };
            std::optional<Asset> mask;
            if (png) {
                mask = editor.getApp().getLibrary().addData(*png, AssetKind::image,
                                                            name + " · cutout", "png",
                                                            AssetOrigin::edited("cutout-mask"), {});
            }
            // One check covers three outcomes: the picture did not load, no mask came of it, or
            // the library did not store the PNG. All three show the same toast.
            if (!mask) {
                editor.getApp().showToast(std::string(kNoSubjectMessage), Toast::Style::error);
                return finish(false);
            }
            // The layer is found again by id: a layer deleted meanwhile is left alone (the
            // mask stays in the library, hidden).
            if (!findImageLayer(editor, layerID)) return finish(false);
            editor.updateLayer(layerID, "Remove background", [&](Layer& target) {
                ImageContent* image = target.content.getMutable<LayerContent::Image>();
                if (!image) return;
                // The mask was computed from `source`, so the layer has to show that picture for
                // the two to line up. After a destructive cut, `source` is the original itself;
                // once it is shown again there is no separate original to remember.
                if (image->assetID != source) {
                    image->assetID = source;
                    image->originalAssetID.reset();
                }
                // The same id goes to both places: the layer's mask may later point to a painted
                // picture, while this one stays for resetCutout.
                image->cutoutMaskID = mask->id;
                target.mask = automaticMask(mask->id);
            });
            finish(true);
        });
}

void openCutoutRefine(ProjectEditor& editor, const Uuid& layerID) {
    if (!isCutOut(editor, layerID)) return;
    editor.setSelection({layerID});
    editor.setImageEditLayerID(std::nullopt);
    editor.setTool(CanvasTool::move);
    // The brush is copied, changed and set back, so its other settings survive.
    CutoutBrush brush = editor.getCutoutBrush();
    brush.showsOriginal = false;
    editor.setCutoutBrush(brush);
    editor.setCutoutRefineID(layerID);
}

void refineCutoutMask(ProjectEditor& editor, const Uuid& layerID, const Uuid& maskAssetID) {
    editor.updateLayer(layerID, "Refine cutout", [&](Layer& target) {
        // Only the picture is exchanged: inversion, feather and the on/off state carry over, and
        // cutoutMaskID keeps naming the automatic mask.
        if (target.mask) target.mask->assetID = maskAssetID;
    });
}

void resetCutout(ProjectEditor& editor, const Uuid& layerID) {
    const std::optional<Layer> layer = findImageLayer(editor, layerID);
    if (!layer) return;
    const std::optional<Uuid> maskID = layer->content.get<LayerContent::Image>()->cutoutMaskID;
    if (!maskID) return;
    // A whole new mask is built, so a feather or inversion set since the cut goes along with the
    // painted picture.
    editor.updateLayer(layerID, "Reset cutout",
                       [&](Layer& target) { target.mask = automaticMask(*maskID); });
}

void restoreBackground(ProjectEditor& editor, const Uuid& layerID) {
    editor.updateLayer(layerID, "Restore background", [](Layer& layer) {
        ImageContent* image = layer.content.getMutable<LayerContent::Image>();
        // Without this check, a mask set by other means on a layer that was never cut would be
        // removed as well.
        if (!image || !image->cutoutMaskID) return;
        image->cutoutMaskID.reset();
        layer.mask.reset();
    });
    // The ids are compared so that the refinement of another layer goes on undisturbed.
    if (editor.getCutoutRefineID() == layerID) editor.setCutoutRefineID(std::nullopt);
}

}  // namespace pelmora
