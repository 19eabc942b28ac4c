#include "editor/ProToolJobs.h"

#include "editor/LayerChanges.h"
#include "editor/LayerPixels.h"
#include "render/ImageEncoders.h"
#include "render/SelectionMasks.h"
#include "render/SelectionMode.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

std::optional<Uuid> shownTargetAsset(const Layer& layer, RasterSession::Target target) {
    if (target == RasterSession::Target::mask) {
        if (!layer.mask) return std::nullopt;
        return layer.mask->assetID;
    }
    const ImageContent* image = layer.content.get<LayerContent::Image>();
    if (!image) return std::nullopt;
    return image->assetID;
}

// Stores the PNG and shows it on the layer or as its mask, when the layer still shows `base`.
bool commitPicture(ProjectEditor& editor, const std::string& png, const Uuid& layerID,
                   RasterSession::Target target, const std::optional<Uuid>& base,
                   const std::string& undoName) {
    const std::optional<Layer> layer = editor.getCurrentDesign().findLayer(layerID);
    // A stroke over a picture that changed meanwhile would throw that change away.
    if (!layer || shownTargetAsset(*layer, target) != base) return false;
    const bool mask = target == RasterSession::Target::mask;
    const std::optional<Asset> asset = editor.getApp().getLibrary().addData(
        png, AssetKind::image, mask ? "Mask" : undoName, "png",
        AssetOrigin::edited(mask ? "maskBrush" : "paint"), {});
    if (!asset) return false;
    editor.updateLayer(layerID, undoName, [&](Layer& changed) {
        if (mask) {
            LayerMask painted = changed.mask.value_or(LayerMask{});
            painted.assetID = asset->id;
            changed.mask = painted;
        } else {
            useEditedPicture(changed, asset->id);
        }
    });
    return true;
}

}  // namespace

ProToolJobs::ProToolJobs(ProjectEditor& editor) : editor_(&editor) {}

ProToolJobs::~ProToolJobs() = default;

void ProToolJobs::commitStroke(PendingStroke stroke, std::string undoName,
                               std::function<void(bool)> done) {
    if (!editor_) return;
    pending_ = stroke;
    editor_->runInBackground(
        [image = stroke.image] { return encodePNG(image); },
        // Runs only while the editor lives.
        // Holds neither the overlay (it may be gone by then) nor more than the editor's handle.
        [editor = editor_, stroke,
         undoName = std::move(undoName), done = std::move(done)](std::optional<std::string> png) {
            bool changed = false;
            if (editor && !png) {
                editor->setRasterPreview(std::nullopt);
            } else if (editor) {
                changed = commitPicture(*editor, *png, stroke.layerID, stroke.target, stroke.base,
                                        undoName);
            }
            if (done) done(changed);
        });
}

void ProToolJobs::startHold(std::function<void()> dab) {
    cancelHold();
    if (!editor_ || editor_->getLiquifyMode() == LiquifyMode::forward) return;
    dab_ = std::move(dab);
    scheduleDab();
}

void ProToolJobs::scheduleDab() {
    holdTask_ = editor_->getApp().getScheduler().after(holdInterval, [this] {
        if (!editor_ || !editor_->isAlive()) return cancelHold();
        if (dab_) dab_();
        scheduleDab();
    });
}

void ProToolJobs::cancelHold() {
    if (holdTask_) holdTask_->cancel();
    holdTask_.reset();
    dab_ = nullptr;
}

void ProToolJobs::paintBucket(const Layer& layer, QPointF pixel, std::function<void(bool)> done) {
    if (!editor_) return;
    const std::optional<LayerPixels> pixels = loadLayerPicture(layer);
    if (!pixels) return;
    std::optional<QImage> mask =
        makeMagicWandMask(pixels->picture, int(editor_->getWandTolerance()),
                          editor_->getWandContiguous(), pixel.x(), pixel.y());
    const std::optional<PixelSelection>& selection = editor_->getPixelSelection();
    if (mask && selection && selection->layerID == layer.id && selection->mask)
        mask = combine(SelectionMode::intersect, *selection->mask, *mask);
    if (!mask || !findMaskBounds(*mask)) return;
    const RGBA color = editor_->getBrush().color;
    editor_->runInBackground(
        [picture = pixels->picture, mask = *mask, color]() -> std::optional<std::string> {
            const std::optional<QImage> filled =
                fillSelection(picture, mask, color.r, color.g, color.b, color.a);
            return filled ? encodePNG(*filled) : std::nullopt;
        },
        [editor = editor_, layerID = layer.id,
         base = shownTargetAsset(layer, RasterSession::Target::pixels),
         done = std::move(done)](std::optional<std::string> png) {
            const bool changed = editor && png &&
                                 commitPicture(*editor, *png, layerID,
                                               RasterSession::Target::pixels, base,
                                               std::string(paintBucketName));
            if (done) done(changed);
        });
}

}  // namespace pelmora
