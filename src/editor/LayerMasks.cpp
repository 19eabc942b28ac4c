/*
 * Gives layers a raster mask, adjusts it, and bakes it into the picture. Each new mask ends in
 * useMaskPicture, which puts fresh settings over a library picture; setMask stores PNG data first
 * and then goes there. The subject search and the bake compute on a worker and return to the
 * editor in a callback, which compares the picture the layer shows now with the one they started
 * from before changing anything. The remaining functions change single mask settings, either on
 * the selected layers or on one layer by id.
 */
#include "editor/LayerMasks.h"

#include <algorithm>
#include <cmath>

#include <QImage>

#include "editor/LayerChanges.h"
#include "editor/ProjectEditor.h"
#include "render/AssetImageCache.h"
#include "render/ImageEncoders.h"
#include "render/MaskBake.h"
#include "render/SubjectMatte.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"

namespace pelmora {
namespace {

LayerMask makeFreshMask(const Uuid& assetID) {
    LayerMask mask;
    mask.assetID = assetID;
    mask.inverted = false;
    mask.feather = 0;
    mask.enabled = true;
    return mask;
}

// The picture an image layer of the current page shows now; none for any other layer.
std::optional<Uuid> maskedLayerPicture(const ProjectEditor& editor, const Uuid& layerID) {
    const std::optional<Layer> layer = editor.getCurrentDesign().findLayer(layerID);
    if (!layer) return std::nullopt;
    const ImageContent* image = layer->content.get<LayerContent::Image>();
    return image ? std::optional<Uuid>(image->assetID) : std::nullopt;
}

}  // namespace

bool setMask(ProjectEditor& editor, const Uuid& layerID, const std::optional<std::string>& png,
             std::string_view undoName) {
    if (!png) return false;
    const std::optional<Asset> asset = editor.getApp().getLibrary().addData(
        *png, AssetKind::image, "Mask", "png", AssetOrigin::edited("mask"), {});
    if (!asset) return false;
    return useMaskPicture(editor, layerID, asset->id, undoName);
}

bool useMaskPicture(ProjectEditor& editor, const Uuid& layerID, const Uuid& maskAssetID,
                    std::string_view undoName) {
    bool changed = false;
    // `changed` is set inside the change itself, so it stays false when updateLayer finds no layer
    // to run it on.
    editor.updateLayer(layerID, undoName, [&](Layer& layer) {
        layer.mask = makeFreshMask(maskAssetID);
        changed = true;
    });
    return changed;
}

std::optional<std::string> makeFillMaskPNG(bool reveal) {
    QImage grey(kFillMaskSide, kFillMaskSide, QImage::Format_Grayscale8);
    // QImage is null when its pixels could not be allocated, and there would be nothing to encode.
    if (grey.isNull()) return std::nullopt;
    grey.fill(reveal ? 255 : 0);
    return encodePNG(grey);
}

void fillMask(ProjectEditor& editor, const Uuid& layerID, bool reveal) {
    setMask(editor, layerID, makeFillMaskPNG(reveal), reveal ? "Reveal all" : "Hide all");
    editor.setTool(CanvasTool::maskBrush);
}

void maskFromSelection(ProjectEditor& editor, const Uuid& layerID) {
    const std::optional<PixelSelection> selection = editor.getPixelSelection();
    if (!selection || selection->layerID != layerID) return;
    std::optional<std::string> png;
    if (selection->mask) png = encodePNG(*selection->mask);
    // The selection and its ants go even when no picture came of it.
    editor.setPixelSelection(std::nullopt);
    // When the selection had no mask or encoding failed, `png` is empty and setMask returns before
    // it touches the layer, so an existing mask stays.
    setMask(editor, layerID, png, "Mask from selection");
}

void makeSubjectMask(ProjectEditor& editor, const Uuid& layerID, std::function<void(bool)> done) {
    const std::optional<Uuid> picture = maskedLayerPicture(editor, layerID);
    std::optional<std::filesystem::path> file;
    if (picture) file = AssetFiles::shared().lookupURL(*picture);
    // Covers both a layer that is not an image layer and a picture whose file is not found; `done`
    // then runs before this function returns.
    if (!file) {
        if (done) done(false);
        return;
    }
    editor.runInBackground(
        [file = *file]() -> std::optional<std::string> {
            const std::optional<QImage> loaded = loadImageFile(file, kMaskPictureSide);
            if (!loaded) return std::nullopt;
            return makeSubjectMaskPNG(*loaded, false);
        },
        // Runs only while the editor lives.
        [&editor, layerID, picture, done = std::move(done)](std::optional<std::string> png) {
            bool changed = false;
            // A missing mask is reported even if the layer has changed meanwhile. A layer that
            // moved on gets no toast, just `done(false)`. A deleted layer counts as moved on too:
            // its lookup gives nullopt, which never equals the picture held here.
            if (!png) {
                editor.getApp().showToast(std::string(kNoSubjectToast), Toast::Style::error);
            } else if (maskedLayerPicture(editor, layerID) == picture) {
                // A mask of a picture the layer no longer shows would hide the wrong parts.
                changed = setMask(editor, layerID, png, "Subject mask");
            }
            if (done) done(changed);
        });
}

double maskBakeScale(const Layer& layer, int pictureWidth) {
    const ImageContent* image = layer.content.get<LayerContent::Image>();
    const double crop = image ? image->crop.size.width : 1;
    // Half of a picture 2000 pixels wide, shown in a frame 500 wide, gives 0.5 * 2000 / 500 = 2
    // picture pixels per frame unit. The lower bound of 1 keeps a frame without width from
    // dividing by zero.
    return crop * pictureWidth / std::max(layer.frame.size.width, 1.0);
}

void applyMask(ProjectEditor& editor, const Uuid& layerID, std::function<void(bool)> done) {
    // Serves only the early exits. It refers to `done`, which is moved into the completion
    // callback further down, so it must not be called after that.
    const auto finish = [&done](bool changed) {
        if (done) done(changed);
    };
    const std::optional<Layer> layer = editor.getCurrentDesign().findLayer(layerID);
    const ImageContent* image = layer ? layer->content.get<LayerContent::Image>() : nullptr;
    if (!image || !layer->mask) return finish(false);
    // Both pictures are loaded here, before the worker starts; the worker then gets the two
    // images, a copy of the mask settings and the scale, and needs nothing of the editor.
    std::optional<QImage> picture = loadAssetImage(image->assetID, kMaskPictureSide);
    if (!picture || picture->isNull()) return finish(false);
    // The mask needs no more detail than the picture it is baked into: for a picture of 3000 x
    // 2000 the limit is 3000.
    std::optional<QImage> mask =
        loadAssetImage(layer->mask->assetID, std::max(picture->width(), picture->height()));
    if (!mask || mask->isNull()) return finish(false);
    // Uses the width of the picture as loaded, which may be smaller than the stored one, so the
    // scale fits the pixels that are really baked.
    const double scale = maskBakeScale(*layer, picture->width());
    editor.runInBackground(
        [picture = std::move(*picture), mask = std::move(*mask), settings = *layer->mask, scale] {
            return bakeMask(picture, mask, settings, scale);
        },
        [&editor, layerID, shown = image->assetID, name = layer->name,
         done = std::move(done)](std::optional<std::string> png) {
            bool changed = false;
            // Baked from a picture the layer no longer shows, it would undo the later change.
            if (png && maskedLayerPicture(editor, layerID) == shown) {
                const std::optional<Asset> asset = editor.getApp().getLibrary().addData(
                    *png, AssetKind::image, name, "png", AssetOrigin::edited("apply-mask"), {});
                if (asset) {
                    editor.updateLayer(layerID, "Apply mask", [&](Layer& target) {
                        if (!target.isImageLayer()) return;
                        // Going through useEditedPicture keeps the first original, so
                        // restoreOriginalPicture can still bring it back after several bakes.
                        useEditedPicture(target, asset->id);
                        // The baked picture already carries the mask's effect, and a mask left in
                        // place would apply it a second time. Both happen in one change, so a
                        // single undo brings back picture and mask together.
                        target.mask.reset();
                        changed = true;
                    });
                }
            }
            if (done) done(changed);
        });
}

void setMaskEnabled(ProjectEditor& editor, bool enabled) {
    editor.updateDesign("Mask", [enabled](Layer& layer) {
        if (layer.mask) layer.mask->enabled = enabled;
    });
}

void setMaskInverted(ProjectEditor& editor, bool inverted) {
    editor.updateDesign("Invert mask", [inverted](Layer& layer) {
        if (layer.mask) layer.mask->inverted = inverted;
    });
}

void setMaskFeatherLive(ProjectEditor& editor, double feather) {
    // Turned away before the clamp, which would let NaN through unchanged and turn positive
    // infinity into 80.
    if (!std::isfinite(feather)) return;
    // A feather of -5 becomes 0 and one of 95 becomes 80.
    const double f = std::clamp(feather, 0.0, 80.0);
    editor.updateSelectedLayersLive("Feather", [f](Layer& layer) {
        if (layer.mask) layer.mask->feather = f;
    });
}

void deleteMask(ProjectEditor& editor) {
    // The layer only drops its mask settings; nothing here removes the mask picture from the
    // library.
    editor.updateDesign("Delete mask", [](Layer& layer) { layer.mask.reset(); });
}

void invertLayerMask(ProjectEditor& editor, const Uuid& layerID) {
    editor.updateLayer(layerID, "Invert mask", [](Layer& layer) {
        // Flips the current state, unlike setMaskInverted, which sets a given one; two calls bring
        // the mask back to where it was.
        if (layer.mask) layer.mask->inverted = !layer.mask->inverted;
    });
}

void setLayerMaskEnabled(ProjectEditor& editor, const Uuid& layerID, bool on) {
    // The undo name follows the requested state, not the one before: switching on a mask that is
    // already on is still entered as "Mask on".
    editor.updateLayer(layerID, on ? "Mask on" : "Mask off", [on](Layer& layer) {
        if (layer.mask) layer.mask->enabled = on;
    });
}

void deleteLayerMask(ProjectEditor& editor, const Uuid& layerID) {
    editor.updateLayer(layerID, "Delete mask", [](Layer& layer) { layer.mask.reset(); });
}

void setLayerMaskFeather(ProjectEditor& editor, const Uuid& layerID, double feather) {
    editor.updateLayer(layerID, "Feather", [feather](Layer& layer) {
        if (layer.mask) layer.mask->feather = feather;
    });
}

}  // namespace pelmora
