// The montage player's preview: following the editor, rebuilds and restyles, the transport and
// the stills. Everything here runs on the main thread.

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "platform/core/MainQueue.h"
#include "platform/core/Task.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

// How many times the still's hiding looks for the new item's frame, and how often.
constexpr int kStillChecks = 60;
constexpr double kStillCheckInterval = 0.01;
// Added after the last check. The first check is immediate, so a frame that doesn't come costs 59
// waits of 0.01 s plus this 0.04 s: the still goes after about 0.63 s.
constexpr double kStillLinger = 0.04;

// The earliest date the platform's calendar counts from (0001-01-01), the picture's dates.
constexpr double kDistantPast = -62135596800.0;

}  // namespace

// Carries one build from the main thread to the worker and back. startRebuild fills structure,
// shaping and picture from the project it hands over; the worker sets output or error. So install
// records what was really built, even if the editor's project has changed since.
struct MontagePlayer::BuildResult {
    std::optional<CompositionBuilder::Output> output;
    std::optional<std::string> error;
    std::optional<CompositionStructure> structure;
    std::vector<ClipShaping> shaping;
    Project picture;
};

namespace {

Task<void> runBuild(std::weak_ptr<char> alive,
                    std::function<void(std::shared_ptr<MontagePlayer::BuildResult>)> done,
                    std::shared_ptr<MontagePlayer::BuildResult> result, Project project,
                    std::shared_ptr<FrameSink> sink, double scale);

}  // namespace

MontagePlayer::MontagePlayer(Scheduler& scheduler, QObject* parent)
    : QObject(parent), scheduler_(scheduler), player_(scheduler) {
    // views_ is walked directly, here and in pushStill, so a view must not add or remove views
    // from inside these callbacks.
    player_.setFrameHandler([this] {
        for (PlayerView* view : views_) view->frameArrived();
    });
}

MontagePlayer::~MontagePlayer() {
    // Work still on its way (a build, a frame report) finds the player gone.
    alive_.reset();
}

// The editor to use now, or null; callers ask again each time instead of keeping the pointer. Only
// an editor that is a QObject is noticed when it is destroyed. For one that is not, the raw
// pointer is returned as it stands, so that editor must outlive its use here.
PlayerEditor* MontagePlayer::liveEditor() const {
    if (!editor_) return nullptr;
    if (hasEditorObject_ && !editorObject_) return nullptr;  // released
    return editor_;
}

// Without an editor, or when the computed length is negative, infinite or NaN, the result is 0, so
// seek and togglePlayback can clamp against it without further checks.
double MontagePlayer::duration() const {
    const PlayerEditor* editor = liveEditor();
    if (!editor) return 0;
    const double d = editor->getProject().timeline.computeDuration();
    return std::isfinite(d) ? std::max(d, 0.0) : 0.0;
}

// A 1920 x 1080 canvas gives 1280 / 1920, about 0.667, so a 1280 x 720 preview; a 1000 x 500
// canvas would give 1.28 and is held at 1. A longer side that is zero, negative or not finite also
// gives 1.
double MontagePlayer::previewScale(const Size& canvas) {
    const double longest = std::max(canvas.width, canvas.height);
    if (!std::isfinite(longest) || longest <= 0) return 1;
    return std::min(kMaxPreviewSide / longest, 1.0);
}

// update() compares two of these for equality, so an edit to a member reset here leaves the
// current item alone. A member that cannot change a frame but is not reset here makes its edits
// count as changes of the picture.
Project MontagePlayer::makePicture(const Project& project) {
    Project picture = project;
    picture.name.clear();
    picture.workspace = Workspace::montage;
    picture.createdAt = Date{kDistantPast};
    picture.updatedAt = Date{kDistantPast};
    picture.palette.clear();
    picture.timeline.markers.clear();
    for (std::size_t i = 0; i < picture.timeline.tracks.size(); ++i)
        if (picture.timeline.tracks[i].isLocked) picture.timeline.tracks.mutableAt(i).isLocked = false;
    return picture;
}

// --- Following the editor ----------------------------------------------------------------

void MontagePlayer::setEditor(PlayerEditor& editor) {
    // The QPointer behind editorObject_ turns null when the object is destroyed; hasEditorObject_
    // tells that case from an editor that never was a QObject.
    editor_ = &editor;
    QObject* object = dynamic_cast<QObject*>(&editor);
    hasEditorObject_ = object != nullptr;
    editorObject_ = object;
}

void MontagePlayer::attach(PlayerEditor& editor) {
    setEditor(editor);
    // The editor keeps this callback and may outlive the player; the weak pointer makes a late
    // call do nothing.
    editor.setTimelineDidChange([this, watch = std::weak_ptr<char>(alive_)] {
        if (!watch.expired()) timelineChanged();
    });
    // Attaching again without a stop keeps the one observer. It moves the playhead only while the
    // editor says it is playing, so a playhead set during a pause is not overwritten.
    if (!timeObserver_) {
        timeObserver_ = player_.addPeriodicTimeObserver(kPlayheadInterval, [this](double t) {
            PlayerEditor* current = liveEditor();
            if (current && current->getIsPlaying()) current->setPlayhead(t);
        });
    }
    scheduleRebuild(true);
}

void MontagePlayer::timelineChanged() {
    // A match also drops a rebuild already on its way. If a clip is cut and the cut undone 0.05 s
    // later, the undo finds the built picture again, and the build for the cut must not be
    // installed.
    if (update()) {
        cancelRebuild();  // the current item already matches
    } else {
        scheduleRebuild(false);
    }
}

// Work already on the worker is not interrupted. Moving the generation on is what makes install
// discard its result later.
void MontagePlayer::cancelRebuild() {
    ++rebuildGeneration_;
    rebuildTimer_.reset();
    runningGeneration_.reset();
}

bool MontagePlayer::isRebuildPending() const {
    return (rebuildTimer_ && rebuildTimer_->isPending()) ||
           (runningGeneration_ && *runningGeneration_ == rebuildGeneration_);
}

void MontagePlayer::scheduleRebuild(bool immediate) {
    cancelRebuild();
    const std::uint64_t generation = rebuildGeneration_;
    auto start = [this, watch = std::weak_ptr<char>(alive_), generation] {
        if (!watch.expired()) startRebuild(generation);
    };
    if (immediate) {
        runOnMain(std::move(start));
    } else {
        rebuildTimer_ = scheduler_.after(seconds(kRebuildDelay), std::move(start));
    }
}

// Clips without a ramp, duck or voice setting are left out, so adding or removing a plain clip
// doesn't alter the list. Order counts in the comparison: shaped clips that change places are a
// difference too.
std::vector<MontagePlayer::ClipShaping> MontagePlayer::clipShaping(const Project& project) {
    std::vector<ClipShaping> shaping;
    for (const Track& track : project.timeline.tracks)
        for (const Clip& clip : track.clips)
            if (clip.speedRamp || clip.duck || clip.voice)
                shaping.push_back({clip.id, clip.speedRamp, clip.duck, clip.voice});
    return shaping;
}

// Tests run from the cheapest to the dearest: revision, picture, then structure and shaping. False
// means that the caller has to rebuild, or that there is no editor, build or item to compare with.
bool MontagePlayer::update() {
    PlayerEditor* editor = liveEditor();
    if (!editor || !built_ || !player_.currentItem()) return false;
    const std::int64_t revision = editor->getRevision();
    if (revision == builtRevision_) return true;

    const Project& project = editor->getProject();
    Project picture = makePicture(project);
    // Something such as the name or a marker was edited. Noting the revision lets the next call
    // return at the first test.
    if (picture == built_->picture) {
        lastUpdate_ = Update::none;
        builtRevision_ = revision;
        return true;
    }
    // The restyle below reuses the segments and duration of the last build, which hold only while
    // structure and shaping are the same. Both tests must therefore come before it.
    if (!(CompositionStructure(project) == built_->structure)) return false;
    if (clipShaping(project) != built_->shaping) return false;

    // Only how frames look changed: a new video composition on the live item.
    std::shared_ptr<const RenderPlan> plan = built_->output.plan->replacingProject(project);
    std::shared_ptr<const VideoComposition> composition = CompositionBuilder::makeVideoComposition(
        plan, built_->output.segments, built_->output.duration);
    // liveEdit reads the picture, so this has to come before the picture is moved into built_.
    player_.setVideoComposition(std::move(composition), liveEdit(picture));
    currentPlan_ = std::move(plan);
    built_->picture = std::move(picture);
    lastUpdate_ = Update::restyled;
    builtRevision_ = revision;
    return true;
}

// --- Dragging a clip ---------------------------------------------------------------------------

void MontagePlayer::beginClipDrag(const Uuid& clip) {
    // A new drag starts with no rest, so its first edit gets a new key even if the same clip was
    // dragged before.
    drag_.emplace();
    drag_->clip = clip;
}

void MontagePlayer::endClipDrag() {
    if (!drag_) return;
    drag_.reset();
    // The last moves were drawn over kept parts: the paused frame is composed in full.
    if (const std::shared_ptr<PlayerItem>& item = player_.currentItem())
        player_.setVideoComposition(item->videoComposition);
}

std::optional<Uuid> MontagePlayer::draggedClip() const {
    return drag_ ? std::optional<Uuid>(drag_->clip) : std::nullopt;
}

// Blanks the dragged clip and compares what remains with the previous edit. Moving only that clip
// leaves the rest equal and the key stays, say, 4; if another clip changes as well, the key
// becomes 5. Without a drag, or when the clip is no longer in the project, there is no live edit.
std::optional<LiveClipEdit> MontagePlayer::liveEdit(const Project& picture) {
    if (!drag_) return std::nullopt;
    Project rest = picture;
    bool found = false;
    for (std::size_t i = 0; i < rest.timeline.tracks.size() && !found; ++i) {
        const Track& track = rest.timeline.tracks[i];
        for (std::size_t j = 0; j < track.clips.size(); ++j) {
            if (track.clips[j].id != drag_->clip) continue;
            // Blanked in its slot, not erased, so a clip that moves past a neighbour in the track
            // changes the rest and gets a new key.
            rest.timeline.tracks.mutableAt(i).clips.mutableAt(j) = Clip{};
            found = true;
            break;
        }
    }
    if (!found) return std::nullopt;
    // dragKeys_ runs on across drags, so a key from an earlier drag is not handed out again.
    if (!drag_->rest || !(*drag_->rest == rest)) {
        drag_->rest = std::move(rest);
        drag_->key = ++dragKeys_;
    }
    return LiveClipEdit{drag_->clip, drag_->key};
}

void MontagePlayer::startRebuild(std::uint64_t generation) {
    // An immediate start may already be queued when a newer schedule or a stop comes; it ends
    // here.
    if (generation != rebuildGeneration_) return;
    rebuildTimer_.reset();
    PlayerEditor* editor = liveEditor();
    if (!editor) return;
    if (editor->getRevision() == builtRevision_) return;
    // Edits made during the wait may have left only a change of looks, for which a restyle is
    // enough.
    if (update()) return;

    const std::int64_t revision = editor->getRevision();
    const Project& project = editor->getProject();
    auto result = std::make_shared<BuildResult>();
    result->picture = makePicture(project);
    result->structure.emplace(project);
    result->shaping = clipShaping(project);
    const double scale = previewScale(project.format.size);
    runningGeneration_ = generation;
    // The project and the sink are passed by value, so the worker uses its own copy while the
    // editor goes on changing. The callback holds a bare `this`, which runBuild protects by
    // checking alive_ first.
    startTask(runBuild(alive_, [this, generation, revision](std::shared_ptr<BuildResult> r) {
        install(generation, revision, std::move(r));
    }, std::move(result), project, sink_, scale));
}

namespace {

Task<void> runBuild(std::weak_ptr<char> alive,
                    std::function<void(std::shared_ptr<MontagePlayer::BuildResult>)> done,
                    std::shared_ptr<MontagePlayer::BuildResult> result, Project project,
                    std::shared_ptr<FrameSink> sink, double scale) {
    // The build reports its own failure: nothing is thrown across the suspension.
    auto build = [result, project, sink, scale] {
        try {
            result->output = CompositionBuilder::build(project, sink, scale);
        } catch (const std::exception& error) {
            result->error = error.what();
        } catch (...) {
            result->error = "The video couldn't be prepared";
        }
        return 0;
    };
    co_await onWorker(std::move(build));
    // The player can be destroyed while the worker builds, so this check must stand between the
    // wait and the call to done.
    if (alive.expired()) co_return;  // the player is gone
    done(std::move(result));
}

}  // namespace

void MontagePlayer::install(std::uint64_t generation, std::int64_t revision,
                            std::shared_ptr<BuildResult> result) {
    // Overtaken by a newer edit, a stop or a teardown: nothing is installed.
    if (generation != rebuildGeneration_) return;
    // Cleared before the error test, so a failed build no longer counts as pending.
    runningGeneration_.reset();
    // On failure the previous item, built_ and builtRevision_ stay as they were: the old preview
    // remains usable, and the next edit is compared with it.
    if (result->error || !result->output) {
        setLastError(result->error.value_or("The video couldn't be prepared"));
        return;
    }
    PlayerEditor* editor = liveEditor();
    if (!editor) return;

    const CompositionBuilder::Output& output = *result->output;
    auto item = std::make_shared<PlayerItem>();
    item->composition = output.composition;
    item->videoComposition = output.videoComposition;
    item->audioMix = output.audioMix;
    item->duration = secondsFromTicks(output.duration);

    const bool wasPlaying = editor->getIsPlaying();
    double returnTime = editor->getPlayhead();
    // The playhead is updated only 30 times a second, so the current item's own clock is closer to
    // the frame on screen. The playhead serves for the first item or a time that is not finite.
    if (player_.currentItem()) {
        const double t = player_.currentTime();
        if (std::isfinite(t)) returnTime = t;
    }
    // The sink's last frame must be read before the item is replaced; it covers the gap until the
    // new item has drawn. With no earlier item, or an empty buffer, no generation is returned and
    // no hiding is scheduled.
    std::optional<int> stillGeneration;
    if (player_.currentItem()) {
        stillGeneration = pushStill(sink_->readBuffer());
    } else {
        pushStill(std::nullopt);
    }

    player_.pause();
    player_.replaceCurrentItem(item);
    observeEnd(item);
    built_.emplace(Built{output, std::move(*result->structure), std::move(result->shaping),
                         std::move(result->picture)});
    currentPlan_ = output.plan;
    builtRevision_ = revision;
    lastUpdate_ = Update::rebuilt;
    // The signals go out after the build, plan and revision are stored, so a directly connected
    // slot reads the new state.
    setIsReady(true);
    setLastError(std::nullopt);

    std::shared_ptr<const RenderPlan> plan = output.plan;
    player_.seek(returnTime, [this, watch = std::weak_ptr<char>(alive_), item, wasPlaying, plan,
                              returnTime, stillGeneration] {
        // The item may have been replaced or dropped during the seek; its late completion must not
        // start playback or hide a still that belongs to another item.
        if (watch.expired() || player_.currentItem() != item) return;
        if (wasPlaying) player_.play();
        if (stillGeneration) hideStillWhenReady(plan, returnTime, *stillGeneration);
    });
}

void MontagePlayer::setLastError(std::optional<std::string> error) {
    if (lastError_ == error) return;
    lastError_ = std::move(error);
    emit lastErrorChanged(lastError_);
}

void MontagePlayer::setIsReady(bool ready) {
    if (isReady_ == ready) return;
    isReady_ = ready;
    emit isReadyChanged(ready);
}

void MontagePlayer::observeEnd(const std::shared_ptr<PlayerItem>& item) {
    endObserved_ = item;
    player_.setEndHandler([this] {
        PlayerEditor* editor = liveEditor();
        if (!editor) return;
        // The last periodic update can lie up to 1/30 s before the end, so the final time is
        // written here, before isPlaying turns false and the observer stops moving the playhead.
        editor->setPlayhead(player_.currentTime());
        editor->setIsPlaying(false);
    });
}

void MontagePlayer::stop() {
    player_.pause();
    if (PlayerEditor* editor = liveEditor()) editor->setTimelineDidChange({});
    if (timeObserver_) player_.removeTimeObserver(*timeObserver_);
    // Must be emptied, or a later attach would take the observer as still installed and the
    // playhead would stand still.
    timeObserver_.reset();
    cancelRebuild();
    hideStill();
}

void MontagePlayer::endRendering() {
    stop();
    player_.endRendering();
}

void MontagePlayer::teardown() {
    // Comes first: it moves the generation on, so a build still running cannot put an item back
    // after the teardown.
    stop();
    drag_.reset();
    player_.replaceCurrentItem(nullptr);
    built_.reset();
    // Reset so that a later attach builds again even when the editor's revision has not changed.
    builtRevision_ = -1;
    currentPlan_.reset();
    endObserved_.reset();
    player_.setEndHandler({});
}

// --- Transport -------------------------------------------------------------------------------

void MontagePlayer::seek(double time) {
    PlayerEditor* editor = liveEditor();
    if (!editor) return;
    const int fps = editor->getProject().timeline.fps;
    const double f = fps > 1 ? double(fps) : 1.0;
    // At 30 fps, 1.02 s is 30.6 frames, rounds to 31 and gives about 1.033 s. The clamp follows
    // the rounding, so a time past the end lands on the exact duration even if that is between
    // frames. NaN gives 0.
    const double snapped = std::round(time * f) / f;
    double t = 0;
    if (!std::isnan(snapped)) t = std::max(std::min(duration(), snapped), 0.0);
    editor->setPlayhead(t);
    player_.seek(t);
}

void MontagePlayer::pause() {
    player_.pause();
    if (PlayerEditor* editor = liveEditor()) editor->setIsPlaying(false);
}

void MontagePlayer::togglePlayback() {
    PlayerEditor* editor = liveEditor();
    if (!editor) return;
    if (editor->getIsPlaying()) {
        player_.pause();
        editor->setIsPlaying(false);
        return;
    }
    // Within 0.05 s of the end, play starts over: in a 10 s montage a playhead at 9.96 goes back
    // to 0, one at 9.94 plays on. An empty timeline also takes this branch.
    if (editor->getPlayhead() >= duration() - 0.05) {
        seek(0);
    } else if (std::abs(player_.currentTime() - editor->getPlayhead()) > 1e-6) {
        // The playhead was moved without the player (a view set it): play from there.
        player_.seek(editor->getPlayhead());
    }
    player_.play();
    editor->setIsPlaying(true);
}

void MontagePlayer::stepFrames(int count) {
    PlayerEditor* editor = liveEditor();
    if (!editor) return;
    // Pausing first keeps the periodic observer from moving the playhead away from the step.
    pause();
    // A frame rate of 0 (a file written elsewhere) steps by whole seconds.
    const int fps = std::max(editor->getProject().timeline.fps, 1);
    seek(editor->getPlayhead() + double(count) / double(fps));
}

void MontagePlayer::setMuted(bool muted) {
    player_.setMuted(muted);
}

// --- Stills and views ----------------------------------------------------------------------

std::optional<int> MontagePlayer::pushStill(const std::optional<QImage>& buffer) {
    // Raised for hiding too, so a delayed hide meant for an earlier still finds another number and
    // does nothing.
    ++stillGeneration_;
    if (buffer && !buffer->isNull()) {
        still_ = *buffer;
    } else {
        still_.reset();
    }
    for (PlayerView* view : views_) view->showStill(still_);
    if (!still_) return std::nullopt;
    return stillGeneration_;
}

void MontagePlayer::hideStillWhenReady(std::shared_ptr<const RenderPlan> plan, double time,
                                       int generation) {
    checkStill(std::move(plan), time, generation, 1);
}

void MontagePlayer::checkStill(std::shared_ptr<const RenderPlan> plan, double time,
                               int generation, int checks) {
    // Reaching the last check counts as ready, so a frame that never arrives cannot leave the
    // still up for good.
    if (sink_->hasFrame(plan, time) || checks >= kStillChecks) {
        stillTask_ = scheduler_.after(seconds(kStillLinger), [this, generation] {
            if (stillGeneration_ == generation) hideStill();  // a newer still wins
        });
        return;
    }
    stillTask_ = scheduler_.after(seconds(kStillCheckInterval),
                                  [this, plan = std::move(plan), time, generation, checks] {
                                      checkStill(plan, time, generation, checks + 1);
                                  });
}

std::vector<std::pair<bool, bool>> MontagePlayer::checkReadyForDisplay() const {
    std::vector<std::pair<bool, bool>> states;
    states.reserve(views_.size());
    for (const PlayerView* view : views_)
        states.emplace_back(view->isStillShown(), view->isReadyForDisplay());
    return states;
}

// Null and a view already present are ignored. Views are not owned: each must be removed before it
// is destroyed. A view added while a still is up gets it at once instead of waiting for the next
// pushStill.
void MontagePlayer::addView(PlayerView* view) {
    if (!view || std::find(views_.begin(), views_.end(), view) != views_.end()) return;
    views_.push_back(view);
    view->showStill(still_);
}

void MontagePlayer::removeView(PlayerView* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

}  // namespace pelmora
