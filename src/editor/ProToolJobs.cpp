/*
 * Runs the slower work behind the raster tools. Strokes are wrapped and handed to the editor's
 * shared commit queue, which does the rest. The liquify hold is a chain of timers kept in this
 * object. The bucket finds its region on the calling thread, fills and encodes on a worker, then
 * stores the picture and updates the layer back in the callback.
 */
#include "editor/ProToolJobs.h"

#include "editor/LayerChanges.h"
#include "editor/ProjectEditor.h"
#include "editor/StrokeCommitQueue.h"
#include "editor/LayerPixels.h"
#include "render/ImageEncoders.h"
#include "render/SelectionMasks.h"
#include "render/SelectionMode.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

// Stores the bucket's PNG and shows it on the layer, when the layer still shows `base`.
bool commitBucketPicture(ProjectEditor& editor, const std::string& png, const Uuid& layerID,
                         const std::optional<Uuid>& base) {
    const std::optional<Layer> layer = editor.getCurrentDesign().findLayer(layerID);
    // A fill over a picture that changed meanwhile would throw that change away.
    if (!layer || ProToolJobs::shownAsset(*layer, RasterSession::Target::pixels) != base)
        return false;
    // Added to the library only after the check above, so a fill that came too late leaves no
    // unused picture there.
    const std::optional<Asset> asset = editor.getApp().getLibrary().addData(
        png, AssetKind::image, std::string(ProToolJobs::paintBucketName), "png",
        AssetOrigin::edited("bucket"), {});
    if (!asset) return false;
    editor.updateLayer(layerID, ProToolJobs::paintBucketName,
                       [&](Layer& changed) { useEditedPicture(changed, asset->id); });
    return true;
}

}  // namespace

std::optional<Uuid> ProToolJobs::shownAsset(const Layer& layer, RasterSession::Target target) {
    // The mask and the picture are separate assets, so a change to one does not make work on the
    // other out of date.
    if (target == RasterSession::Target::mask) {
        if (!layer.mask) return std::nullopt;
        return layer.mask->assetID;
    }
    const ImageContent* image = layer.content.get<LayerContent::Image>();
    if (!image) return std::nullopt;
    return image->assetID;
}

ProToolJobs::ProToolJobs(ProjectEditor& editor)
    : editor_(&editor), queue_(&StrokeCommitQueue::of(editor)) {}

ProToolJobs::~ProToolJobs() = default;

void ProToolJobs::commitStroke(PendingStroke stroke, std::string undoName,
                               std::function<void(bool)> done) {
    // Once the editor or its queue is gone, the stroke is dropped without a call to done.
    if (!editor_ || !queue_) return;
    auto commit = std::make_shared<StrokeCommit>();
    commit->stroke = std::move(stroke);
    commit->undoName = std::move(undoName);
    commit->done = std::move(done);
    queue_->enqueue(std::move(commit));
}

std::optional<ProToolJobs::Continuation> ProToolJobs::pendingImage(
    const Layer& layer, RasterSession::Target target) const {
    if (!queue_) return std::nullopt;
    return queue_->continuation(layer, target);
}

std::size_t ProToolJobs::queuedStrokes() const { return queue_ ? queue_->size() : 0; }

void ProToolJobs::setEncoder(Encoder encoder) {
    if (queue_) queue_->setEncoder(std::move(encoder));
}

void ProToolJobs::startHold(std::function<void()> dab) {
    // An earlier hold ends even when the new one is refused below, so at most one runs at a time.
    cancelHold();
    if (!editor_ || editor_->getLiquifyMode() == LiquifyMode::forward) return;
    dab_ = std::move(dab);
    scheduleDab();
}

void ProToolJobs::scheduleDab() {
    // Each timer sets the next one after its dab, so a slow dab delays the following ones instead
    // of letting them pile up. A rest of 100 ms gives about three dabs, near 33, 66 and 99 ms.
    holdTask_ = editor_->getApp().getScheduler().after(holdInterval, [this] {
        if (!editor_ || !editor_->isAlive()) return cancelHold();
        if (dab_) dab_();
        scheduleDab();
    });
}

void ProToolJobs::cancelHold() {
    // isHolding looks at holdTask_ alone, so the task is both cancelled and reset. With no hold
    // running this changes nothing.
    if (holdTask_) holdTask_->cancel();
    holdTask_.reset();
    dab_ = nullptr;
}

void ProToolJobs::paintBucket(const Layer& layer, QPointF pixel, std::function<void(bool)> done) {
    if (!editor_) return;
    const std::optional<LayerPixels> pixels = loadLayerPicture(layer);
    if (!pixels) return;
    fillRegion(layer, pixels->picture, pixel, std::move(done));
}

void ProToolJobs::paintBucketAt(const Layer& layer, QPointF page, std::function<void(bool)> done) {
    if (!editor_) return;
    const std::optional<LayerPixels> pixels = loadLayerPicture(layer);
    if (!pixels) return;
    // The mapping uses the size of the picture as loaded, so the resulting pixel fits the image
    // that fillRegion searches.
    const QPointF pixel = RasterSession::mapToPixels(layer, pixels->picture.width(),
                                                     pixels->picture.height(), {page.x(), page.y()});
    fillRegion(layer, pixels->picture, pixel, std::move(done));
}

void ProToolJobs::fillRegion(const Layer& layer, const QImage& picture, QPointF pixel,
                             std::function<void(bool)> done) {
    // The region is found on what the layer shows (a cut-out's hidden pixels stop it); the
    // fill paints the picture itself.
    std::optional<QImage> mask =
        makeMagicWandMask(hideMaskedPixels(layer, picture), int(editor_->getWandTolerance()),
                          editor_->getWandContiguous(), pixel.x(), pixel.y());
    // A selection on another layer is ignored. On this layer only the overlap is filled: a region
    // over columns 10 to 50 and a selection over 30 to 80 leave 30 to 50.
    const std::optional<PixelSelection>& selection = editor_->getPixelSelection();
    if (mask && selection && selection->layerID == layer.id && selection->mask) {
        // A selection made before the picture changed size still clips the same part of it.
        if (const std::optional<QImage> clip = fitMaskToSize(*selection->mask, mask->size()))
            mask = combine(SelectionMode::intersect, *clip, *mask);
    }
    // An empty region starts no job, and done is not called.
    if (!mask || !findMaskBounds(*mask)) return;
    // Read now rather than in the worker, so changing the brush during the fill does not alter its
    // colour.
    const RGBA color = editor_->getBrush().color;
    // The worker gets its own picture, mask and colour and does not touch the editor. The asset
    // shown at the click travels along as base, which commitBucketPicture compares with what the
    // layer shows when the fill is ready.
    editor_->runInBackground(
        [picture, mask = *mask, color]() -> std::optional<std::string> {
            const std::optional<QImage> filled =
                fillSelection(picture, mask, color.r, color.g, color.b, color.a);
            return filled ? encodePNG(*filled) : std::nullopt;
        },
        [editor = editor_, layerID = layer.id,
         base = shownAsset(layer, RasterSession::Target::pixels),
         done = std::move(done)](std::optional<std::string> png) {
            // The captured editor is a QPointer and turns null when the editor is destroyed; the
            // fill is then discarded and done gets false, as it does for a failed encoding.
            const bool changed = editor && png && commitBucketPicture(*editor, *png, layerID, base);
            if (done) done(changed);
        });
}

}  // namespace pelmora
