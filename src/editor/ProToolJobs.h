#pragma once
// The background work of the raster tool overlay: committing finished painting strokes, the
// liquify hold that keeps dabbing while the pointer rests, and the paint bucket. No view here;
// the overlay's gestures call these. Main thread only; the encoding and the bucket fill run on
// workers and come back to the main thread. Work finishing after the editor was closed changes
// nothing, nor does a result made from a picture the layer no longer shows.
//
// Strokes commit one after another on one serial queue per editor (shared by every ProToolJobs
// of that editor, and outliving them): a stroke begun while an earlier one of the same layer and
// target is still committing starts from that stroke's picture, and is laid over that stroke's
// result, never dropped as "changed meanwhile" and never overtaken by it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QImage>
#include <QPointF>
#include <QPointer>

#include "editor/RasterPreview.h"
#include "model/Layer.h"
#include "model/Uuid.h"
#include "platform/core/Scheduler.h"
#include "render/RasterSession.h"

namespace pelmora {

class ProjectEditor;
class StrokeCommitQueue;
struct StrokeCommit;

class ProToolJobs {
public:
    static constexpr std::string_view maskStrokeName = "Paint the mask";
    static constexpr std::string_view paintBucketName = "Paint bucket";
    // A resting liquify drag dabs this often on the continuous clock.
    static constexpr Scheduler::Clock::duration holdInterval = std::chrono::milliseconds(33);
    // How long a committed stroke's preview stays after the layer shows the new picture.
    static constexpr Scheduler::Clock::duration previewLinger = std::chrono::milliseconds(250);

    // The newest picture of a layer's target still on its way into the project, and the stroke
    // that makes it: a new stroke starts from it and commits after it.
    struct Continuation {
        QImage image;
        std::shared_ptr<StrokeCommit> after;
    };

    // A finished stroke waiting to be committed.
    struct PendingStroke {
        Uuid layerID;
        RasterSession::Target target = RasterSession::Target::pixels;
        // The asset the layer showed for the target when the stroke's session opened (used when
        // the stroke continues no earlier stroke).
        std::optional<Uuid> base;
        QImage image;
        // The stroke it started from (its session opened on that stroke's picture), if any.
        std::shared_ptr<StrokeCommit> after;
        // The tool's raw value, kept as the new asset's origin ("brush", "maskBrush", ...).
        std::string tool;
        // The stored picture's name; "Mask" or "Retouch" by the target when empty.
        std::string assetName;
        // The preview the stroke left on screen: cleared when the stroke ends, unless another
        // preview replaced it.
        std::optional<RasterPreview> preview;
    };

    // Turns a picture into the bytes stored; PNG unless a test slows it down.
    using Encoder = std::function<std::optional<std::string>(const QImage&)>;

    explicit ProToolJobs(ProjectEditor& editor);
    ~ProToolJobs();

    // Queues the stroke: its picture encoded off the main thread, stored in the library as
    // "Mask" (mask) or "Retouch" (pixels), and shown by the layer (pixels) or made its mask,
    // under `undoName`. Nothing stored (no encoding, a read-only library, a layer gone or
    // showing another picture): its preview is cleared at once; otherwise 0.25 s after the
    // layer changed. `done` gets whether the layer changed.
    void commitStroke(PendingStroke stroke, std::string undoName,
                      std::function<void(bool)> done = {});
    // The picture a new session on the layer's target starts from instead of its stored asset:
    // the newest queued stroke of that layer and target, while the layer still shows what that
    // stroke will be laid over.
    std::optional<Continuation> pendingImage(const Layer& layer, RasterSession::Target target) const;
    // Strokes queued and not yet committed or dropped.
    std::size_t queuedStrokes() const;
    // The queue's encoder, for every ProToolJobs of this editor.
    void setEncoder(Encoder encoder);

    // While a liquify drag rests: unless the editor's liquify mode is forward, `dab` runs every
    // 33 ms, the first 33 ms after the call, until the hold is replaced or cancelled.
    void startHold(std::function<void()> dab);
    void cancelHold();
    bool isHolding() const { return holdTask_ != nullptr; }

    // A paint-bucket click at a pixel of the layer's picture: the magic-wand region there (the
    // editor's tolerance and contiguity), limited to the pixel selection when it lies on the same
    // layer, filled with the brush colour off the main thread and committed as "Paint bucket".
    // Nothing when the region is empty or the picture does not load.
    void paintBucket(const Layer& layer, QPointF pixel, std::function<void(bool)> done = {});
    // The same click at a page point, mapped onto the picture through the layer's placement.
    void paintBucketAt(const Layer& layer, QPointF page, std::function<void(bool)> done = {});

    // The asset a layer shows for a target: its picture or its mask's picture.
    static std::optional<Uuid> shownAsset(const Layer& layer, RasterSession::Target target);

private:
    void scheduleDab();
    void fillRegion(const Layer& layer, const QImage& picture, QPointF pixel,
                    std::function<void(bool)> done);

    QPointer<ProjectEditor> editor_;
    QPointer<StrokeCommitQueue> queue_;
    std::function<void()> dab_;
    std::unique_ptr<ScheduledTask> holdTask_;
};

}  // namespace pelmora
