#pragma once
// The one serial queue on which an editor's painting strokes are committed, in the order they
// ended: each stroke's picture is encoded on a worker, stored in the media library and shown by
// its layer before the next stroke starts. A stroke that began on an earlier stroke's picture is
// laid over that stroke's result. A child of the editor: it goes when the editor goes, and its
// work ends with it.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "editor/ProToolJobs.h"

namespace pelmora {

// One queued stroke, and once it was decided, what its layer showed after it.
struct StrokeCommit {
    ProToolJobs::PendingStroke stroke;
    std::string undoName;
    std::function<void(bool)> done;
    bool resolved = false;
    // Decided: the asset the layer shows for the target after this stroke (its new asset when it
    // was laid, else what it would have been laid over).
    std::optional<Uuid> result;

    // What the stroke must find on its layer to be laid: its predecessor's result, or the asset
    // its session opened on.
    std::optional<Uuid> requiredBase() const;
};

class StrokeCommitQueue : public QObject {
    Q_OBJECT

public:
    // The editor's queue, made on first use.
    static StrokeCommitQueue& of(ProjectEditor& editor);

    void enqueue(std::shared_ptr<StrokeCommit> commit);
    // The newest queued stroke of the layer's target whose chain is laid over what the layer
    // shows now.
    std::optional<ProToolJobs::Continuation> continuation(const Layer& layer,
                                                          RasterSession::Target target) const;
    std::size_t size() const { return queue_.size(); }
    void setEncoder(ProToolJobs::Encoder encoder) { encoder_ = std::move(encoder); }

private:
    explicit StrokeCommitQueue(ProjectEditor& editor);
    void startNext();
    void finish(const std::shared_ptr<StrokeCommit>& commit, std::optional<std::string> png);
    // Clears the stroke's preview when it is still the one shown.
    void clearPreview(const StrokeCommit& commit);

    ProjectEditor& editor_;
    std::deque<std::shared_ptr<StrokeCommit>> queue_;
    bool running_ = false;
    ProToolJobs::Encoder encoder_;
    std::vector<std::unique_ptr<ScheduledTask>> lingering_;
};

}  // namespace pelmora
