#pragma once
// The background work of the raster tool overlay: committing a finished painting stroke, the
// liquify hold that keeps dabbing while the pointer rests, and the paint bucket. No view here;
// the overlay's gestures call these. Main thread only; the encoding and the bucket fill run on
// workers and come back to the main thread. Work finishing after the editor was closed changes
// nothing, nor does a result made from a picture the layer no longer shows.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QImage>
#include <QPointF>
#include <QPointer>

#include "editor/ProjectEditor.h"
#include "render/RasterSession.h"

namespace pelmora {

class ProToolJobs {
public:
    static constexpr std::string_view maskStrokeName = "Paint the mask";
    static constexpr std::string_view paintBucketName = "Paint bucket";
    // A resting liquify drag dabs this often on the continuous clock.
    static constexpr Scheduler::Clock::duration holdInterval = std::chrono::milliseconds(33);

    // A finished stroke waiting to be committed.
    struct PendingStroke {
        Uuid layerID;
        RasterSession::Target target = RasterSession::Target::pixels;
        std::optional<Uuid> base;  // the asset the layer showed when the stroke began
        QImage image;
    };

    explicit ProToolJobs(ProjectEditor& editor);
    ~ProToolJobs();

    // The stroke kept as pending and committed: its picture encoded off the main thread, stored
    // in the library, and shown by the layer (pixels) or made its mask, under `undoName` ("Paint
    // the mask" for the mask). Nothing encoded: the live preview is cleared. `done` gets whether
    // the layer changed.
    void commitStroke(PendingStroke stroke, std::string undoName,
                      std::function<void(bool)> done = {});
    const std::optional<PendingStroke>& pending() const { return pending_; }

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

private:
    void scheduleDab();

    QPointer<ProjectEditor> editor_;
    std::optional<PendingStroke> pending_;
    std::function<void()> dab_;
    std::unique_ptr<ScheduledTask> holdTask_;
};

}  // namespace pelmora
