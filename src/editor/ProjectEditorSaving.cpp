// The debounced save, the thumbnail handed to the project store, and the teardown on closing.

#include <algorithm>
#include <cmath>
#include <mutex>

#include <QPointer>

#include "editor/ProjectEditor.h"
#include "editor/StrokePictures.h"
#include "video/MontagePlayer.h"
#include "state/ProjectStore.h"

namespace pelmora {
namespace {

// Sides a thumbnail picture may have.
constexpr int kLargestSide = 20000;

std::mutex& renderersMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const ProjectEditor::ThumbnailRenderers>& installedRenderers() {
    static std::shared_ptr<const ProjectEditor::ThumbnailRenderers> renderers;
    return renderers;
}

std::shared_ptr<const ProjectEditor::ThumbnailRenderers> currentRenderers() {
    std::lock_guard lock(renderersMutex());
    return installedRenderers();
}

// While changes keep coming, a save starts at most this long after the first of them that is
// not yet handed to the store; a single change is saved after ProjectEditor::saveDelay.
constexpr Scheduler::Clock::duration saveMaxWait = std::chrono::milliseconds(2200);

// The pending debounced save, with the first change of the burst it will save.
class BoundedSave final : public ScheduledTask {
public:
    BoundedSave(std::unique_ptr<ScheduledTask> task, Scheduler::Clock::time_point first)
        : firstChange(first), task_(std::move(task)) {}
    void cancel() override { task_->cancel(); }
    bool isCancelled() const override { return task_->isCancelled(); }
    bool isPending() const override { return task_->isPending(); }

    const Scheduler::Clock::time_point firstChange;

private:
    std::unique_ptr<ScheduledTask> task_;
};

bool isUsable(const std::optional<QImage>& picture) {
    return picture && !picture->isNull() && picture->width() > 0 && picture->height() > 0 &&
           picture->width() < kLargestSide && picture->height() < kLargestSide;
}

}  // namespace

void ProjectEditor::scheduleSave() {
    unsaved_ = true;
    // A closed editor never writes again: its project may be open in a newer editor by now.
    if (!*alive_) return;
    ++changesToSave_;
    const Scheduler::Clock::time_point now = scheduler_.now();
    // The pending save remembers the first change it covers; a save that ran or was cancelled
    // (by a save at once) leaves the next change to start a new burst.
    auto* pending = dynamic_cast<BoundedSave*>(saveTask_.get());
    const Scheduler::Clock::time_point firstChange =
        pending && pending->isPending() ? pending->firstChange : now;
    // Each change pushes the save back, but never past the longest wait: an agent or a drag
    // that changes the project more often than the delay still gets saved every few seconds.
    const Scheduler::Clock::time_point due = std::min(now + saveDelay, firstChange + saveMaxWait);
    if (saveTask_) saveTask_->cancel();
    // The handle belongs to the editor: a save never runs for an editor that is gone.
    saveTask_ = std::make_unique<BoundedSave>(
        scheduler_.after(std::max(due - now, Scheduler::Clock::duration::zero()),
                         [this] { save(); }),
        firstChange);
}

void ProjectEditor::save(std::function<void(bool written)> done) {
    if (saveTask_) saveTask_->cancel();
    if (!*alive_) return;
    // The window never waits for the disk: the store's writer encodes and writes this snapshot
    // (a copy sharing the project's elements) and the outcome comes back to the main thread.
    QPointer<ProjectStore> store(&app_.getProjects());
    store->saveInBackground(project_, [this, alive = alive_, upTo = changesToSave_, store,
                                       done = std::move(done)](
                                          const ProjectStore::SaveOutcome& outcome) {
        // The thumbnail goes to the store, not to the editor, so it completes after a
        // close too.
        if (outcome.written && store)
            store->setThumbnailInBackground(outcome.project.id, [project = outcome.project] {
                return renderThumbnail(project);
            });
        if (!*alive) return;  // the store has its file; a closed editor hears nothing
        if (!outcome.written) {
            // Still unsaved: the next change schedules another try.
            unsaved_ = true;
            app_.showToast(std::string(saveFailedMessage), Toast::Style::error);
            if (done) done(false);
            return;
        }
        // Changes made while the write ran are still to be saved.
        if (upTo == changesToSave_) unsaved_ = false;
        // What the disk holds now is known: stroke pictures nothing needs can go.
        if (StrokePictures* pictures = StrokePictures::find(*this)) {
            pictures->written(outcome.project);
            pictures->dropUnused();
        }
        setLastSaved(Date::now());
        if (done) done(true);
    });
}

void ProjectEditor::teardown() {
    // The montage player, once there is one, is unloaded and released first.
    if (loadedPlayer_) {
        loadedPlayer_->teardown();
        loadedPlayer_.reset();
    }
    undoStack_.clear();
    redoStack_.clear();
    gestureSnapshot_.reset();  // abandoned, not ended
    // Without a history only the pictures the project (or its last written file) shows stay.
    if (StrokePictures* pictures = StrokePictures::find(*this)) pictures->dropUnused();
    setRasterPreview(std::nullopt);
    setPixelSelection(std::nullopt);
    setCutoutRefineID(std::nullopt);
    for (auto* task : {&saveTask_, &liveEndTask_, &readoutTask_})
        if (*task) (*task)->cancel();
    *alive_ = false;
}

void ProjectEditor::setThumbnailRenderers(ThumbnailRenderers renderers) {
    auto installed = std::make_shared<const ThumbnailRenderers>(std::move(renderers));
    std::lock_guard lock(renderersMutex());
    installedRenderers() = std::move(installed);
}

double ProjectEditor::getThumbnailScale(const Size& page) {
    return std::min(thumbnailSize / page.width, thumbnailSize / page.height);
}

std::pair<int, int> ProjectEditor::getThumbnailPixelSize(const Size& page) {
    const double s = getThumbnailScale(page);
    return {static_cast<int>(std::lround(page.width * s)),
            static_cast<int>(std::lround(page.height * s))};
}

double ProjectEditor::getThumbnailFrameTime(double duration) {
    return std::min(duration * 0.5, 1.0);
}

std::optional<QImage> ProjectEditor::renderThumbnail(const Project& project) {
    const std::shared_ptr<const ThumbnailRenderers> renderers = currentRenderers();
    if (!renderers) return std::nullopt;

    std::optional<QImage> picture;
    if (project.workspace == Workspace::montage && !project.timeline.isEmpty()) {
        if (!renderers->renderStill) return std::nullopt;
        const double time = getThumbnailFrameTime(project.timeline.computeDuration());
        picture = renderers->renderStill(project, time, thumbnailSize);
    } else {
        // The first page, whichever page the editor shows.
        if (project.designs.empty() || !renderers->renderPage) return std::nullopt;
        const Design& page = project.designs.front();
        if (!(page.size.width > 0) || !(page.size.height > 0)) return std::nullopt;
        picture = renderers->renderPage(project, page, getThumbnailScale(page.size));
    }
    if (!isUsable(picture)) return std::nullopt;
    return picture;
}

}  // namespace pelmora
