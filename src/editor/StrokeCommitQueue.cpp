/*
 * Settles painted strokes strictly one after another, laying each on its layer only if the layer
 * still shows the picture the stroke was painted on. enqueue starts the work when the queue is
 * idle, startNext hands the front stroke to a background worker, and finish decides it, removes it
 * and calls startNext again. A stroke linked to an earlier one through `after` takes its base from
 * that one's result, so the order of the queue matters.
 */
#include "editor/StrokeCommitQueue.h"

#include <algorithm>

#include "editor/LayerChanges.h"
#include "editor/ProjectEditor.h"
#include "editor/StrokePictures.h"
#include "render/ImageEncoders.h"
#include "state/MediaLibrary.h"

namespace pelmora {

// Follows the chain back to the first decided stroke, or to the base of the oldest one. If A was
// painted on X and B on A, B requires X while A is pending, Y once A was laid as Y, and X again if
// A was refused.
std::optional<Uuid> StrokeCommit::requiredBase() const {
    if (!stroke.after) return stroke.base;
    if (stroke.after->resolved) return stroke.after->result;
    return stroke.after->requiredBase();
}

StrokeCommitQueue::StrokeCommitQueue(ProjectEditor& editor) : QObject(&editor), editor_(editor) {
    setObjectName("strokeCommitQueue");
    encoder_ = [](const QImage& image) { return encodePNG(image); };
}

StrokeCommitQueue& StrokeCommitQueue::of(ProjectEditor& editor) {
    // Found by object name, so this string must match the one the constructor sets.
    if (auto* found = editor.findChild<StrokeCommitQueue*>("strokeCommitQueue",
                                                           Qt::FindDirectChildrenOnly))
        return *found;
    return *new StrokeCommitQueue(editor);
}

void StrokeCommitQueue::enqueue(std::shared_ptr<StrokeCommit> commit) {
    queue_.push_back(std::move(commit));
    if (!running_) startNext();
}

std::optional<ProToolJobs::Continuation> StrokeCommitQueue::continuation(
    const Layer& layer, RasterSession::Target target) const {
    for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
        const StrokeCommit& commit = **it;
        if (commit.stroke.layerID != layer.id || commit.stroke.target != target) continue;
        // Only the newest of the layer's target counts: an older one is already in it.
        if (commit.requiredBase() != ProToolJobs::shownAsset(layer, target)) return std::nullopt;
        // The commit goes along with its image, so a stroke that continues it can still read its
        // result after it has left the queue.
        return ProToolJobs::Continuation{commit.stroke.image, *it};
    }
    return std::nullopt;
}

void StrokeCommitQueue::startNext() {
    if (queue_.empty()) {
        running_ = false;
        return;
    }
    running_ = true;
    // The stroke stays at the front while it is encoded, so continuation still finds it.
    const std::shared_ptr<StrokeCommit> next = queue_.front();
    editor_.runInBackground(
        [encoder = encoder_, image = next->stroke.image] { return encoder(image); },
        [self = QPointer<StrokeCommitQueue>(this), next](std::optional<std::string> png) {
            // If the queue went with its editor during the encoding, the stroke is not laid and
            // its `done` is not called.
            if (self) self->finish(next, std::move(png));
        });
}

void StrokeCommitQueue::finish(const std::shared_ptr<StrokeCommit>& commit,
                               std::optional<std::string> png) {
    const ProToolJobs::PendingStroke& stroke = commit->stroke;
    // Read before `after` is released below, as the chain is what yields it.
    const std::optional<Uuid> base = commit->requiredBase();
    const bool mask = stroke.target == RasterSession::Target::mask;
    bool changed = false;
    std::optional<Uuid> made;
    const std::optional<Layer> layer = editor_.getCurrentDesign().findLayer(stroke.layerID);
    // A stroke over a picture that changed meanwhile would throw that change away.
    if (png && layer && ProToolJobs::shownAsset(*layer, stroke.target) == base) {
        const std::optional<Asset> asset = editor_.getApp().getLibrary().addData(
            *png, AssetKind::image,
            !stroke.assetName.empty() ? stroke.assetName : mask ? "Mask" : "Retouch", "png",
            AssetOrigin::edited(stroke.tool), {});
        if (asset) {
            editor_.updateLayer(stroke.layerID, commit->undoName, [&](Layer& painted) {
                if (mask) {
                    // Starting from the layer's own mask keeps its other settings. This `made`
                    // hides the outer one, which holds the asset's id.
                    LayerMask made = painted.mask.value_or(LayerMask{});
                    made.assetID = asset->id;
                    painted.mask = made;
                } else {
                    useEditedPicture(painted, asset->id);
                }
            });
            // The layer is read again because only what it really shows after the update counts as
            // a change.
            const std::optional<Layer> after = editor_.getCurrentDesign().findLayer(stroke.layerID);
            changed = after && ProToolJobs::shownAsset(*after, stroke.target) == asset->id;
            made = asset->id;
            // Adopted even when the layer did not take it, so that dropUnused can find the asset
            // later.
            StrokePictures::of(editor_).adopt(asset->id);
        }
    }
    commit->result = changed ? made : base;
    commit->resolved = true;
    // Decided: a stroke that continues it reads only its result.
    commit->stroke.image = QImage();
    // Without this, each stroke would keep its whole line of predecessors in memory.
    commit->stroke.after.reset();
    if (changed) {
        // The preview stays until the canvas has drawn the new picture.
        std::erase_if(lingering_, [](const std::unique_ptr<ScheduledTask>& task) {
            return !task->isPending();
        });
        lingering_.push_back(editor_.getApp().getScheduler().after(
            ProToolJobs::previewLinger,
            [self = QPointer<StrokeCommitQueue>(this), commit] {
                if (self) self->clearPreview(*commit);
                // Reset only after clearPreview, which compares it with the preview on show.
                commit->stroke.preview.reset();
            }));
    } else {
        clearPreview(*commit);
        commit->stroke.preview.reset();
    }
    // Its picture is no longer needed by anyone but a stroke that continues it.
    queue_.erase(std::remove(queue_.begin(), queue_.end(), commit), queue_.end());
    // `running_` is still true here, so a stroke that `done` enqueues is only appended, and the
    // startNext below picks it up.
    if (commit->done) commit->done(changed);
    startNext();
}

void StrokeCommitQueue::clearPreview(const StrokeCommit& commit) {
    if (!editor_.isAlive() || !commit.stroke.preview) return;
    // A newer stroke may have put up its own preview, which has to stay.
    if (editor_.getRasterPreview() == commit.stroke.preview) editor_.setRasterPreview(std::nullopt);
}

}  // namespace pelmora
