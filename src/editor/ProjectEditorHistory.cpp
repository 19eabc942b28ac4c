// Committed edits, live gestures, undo and redo.

#include "editor/ProjectEditor.h"

#include <algorithm>
#include <cmath>

#include "editor/FiniteGuard.h"
#include "video/MontagePlayer.h"

namespace pelmora {

void ProjectEditor::mutateProject(const ProjectChange& mutation) {
    mutation(project_);
    announce(EditorField::project);
}

void ProjectEditor::pushUndo(UndoEntry entry) {
    const bool full = undoStack_.size() >= maxUndoEntries;
    undoStack_.push_back(std::move(entry));
    if (full) undoStack_.pop_front();
}

std::optional<Project> ProjectEditor::prepareChange(const ProjectChange& mutation) {
    // Copying shares every page, layer, track and clip, so the change copies only what it
    // touches, and the guard looks only at that.
    Project next = project_;
    mutation(next);
    if (!FiniteGuard::admits(project_, next)) {
        refuseNonFinite();
        return std::nullopt;
    }
    return next;
}

void ProjectEditor::refuseNonFinite() {
    app_.showToast(std::string(nonFiniteMessage), Toast::Style::error);
}

void ProjectEditor::commitProject(Project next) {
    const double durationBefore = project_.timeline.computeDuration();
    project_ = std::move(next);
    announce(EditorField::project);
    keepPlayheadWithinTimeline(durationBefore);
}

void ProjectEditor::keepPlayheadWithinTimeline(double durationBefore) {
    const double end = std::max(project_.timeline.computeDuration(), 0.0);
    // Only a change that shortened the timeline moves the playhead; one set past the end on
    // purpose (where a new clip is about to go) stays.
    if (!(end < durationBefore) || !(playhead_ >= end)) return;
    // The last frame that starts before the end: at the end itself no clip shows any more.
    const double fps = std::max(project_.timeline.fps, 1);
    const double last = std::max(std::ceil(end * fps - 1e-6) - 1, 0.0) / fps;
    if (loadedPlayer_) loadedPlayer_->seek(last);
    if (playhead_ != last) setPlayhead(last);
}

bool ProjectEditor::editProject(std::string_view name, const ProjectChange& mutation) {
    std::optional<Project> next = prepareChange(mutation);
    if (!next) return false;
    lastRepeat_.reset();
    // While a gesture is open, its own entry covers this change.
    if (!gestureSnapshot_) {
        pushUndo({std::string(name), project_});
        redoStack_.clear();
    }
    commitProject(std::move(*next));
    didChange(true);
    return true;
}

void ProjectEditor::commitEdit(std::string_view name, const Uuid& clipID,
                               const ClipChange& change) {
    editProject(name, [&](Project& p) {
        const std::optional<ClipLocation> at = p.timeline.locateClip(clipID);
        if (!at) return;
        p.timeline.tracks.edit(at->trackIndex,
                               [&](Track& track) { track.clips.edit(at->clipIndex, change); });
    });
}

void ProjectEditor::editClips(std::string_view name, const std::set<Uuid>& clipIDs,
                              const ClipChange& change) {
    editProject(name, [&](Project& p) {
        for (std::size_t t = 0; t < p.timeline.tracks.size(); ++t) {
            const std::size_t count = p.timeline.tracks[t].clips.size();
            // Only the tracks and clips that change stop sharing with the snapshots.
            for (std::size_t c = 0; c < count; ++c) {
                if (!clipIDs.contains(p.timeline.tracks[t].clips[c].id)) continue;
                p.timeline.tracks.mutableAt(t).clips.edit(c, change);
            }
        }
    });
}

void ProjectEditor::editCanvasFill(std::string_view name, const CanvasFill& fill) {
    editProject(name, [&](Project& p) {
        if (fill == CanvasFill::black()) {
            p.timeline.canvas.reset();  // the timeline's default
        } else {
            p.timeline.canvas = fill;
        }
    });
}

void ProjectEditor::setFrameRate(std::string_view name, int fps) {
    editProject(name, [&](Project& p) { p.timeline.fps = fps; });
}

void ProjectEditor::renameProject(std::string_view name) {
    const auto first = name.find_first_not_of(" \t");
    if (first == std::string_view::npos) return;
    const auto last = name.find_last_not_of(" \t");
    const std::string trimmed(name.substr(first, last - first + 1));
    editProject("Rename", [&](Project& p) { p.name = trimmed; });
}

void ProjectEditor::applyWithoutUndo(const ProjectChange& mutation) {
    std::optional<Project> next = prepareChange(mutation);
    if (!next) return;
    commitProject(std::move(*next));
    didChange(true);
}

void ProjectEditor::beginGesture(std::string_view name) {
    if (gestureSnapshot_) return;
    gestureSnapshot_ = project_;
    pushUndo({std::string(name), project_});
    redoStack_.clear();
}

void ProjectEditor::endGesture() {
    if (liveEndTask_) liveEndTask_->cancel();
    if (!gestureSnapshot_) return;
    const Project snapshot = std::move(*gestureSnapshot_);
    gestureSnapshot_.reset();
    // A gesture that changed nothing, or changed things back, leaves no step to undo.
    if (project_ == snapshot && !undoStack_.empty()) undoStack_.pop_back();
    setSnapGuides({});
    setCanvasReadout(std::nullopt);
    setTimelineGuide(std::nullopt);
    setClipReadout(std::nullopt);
    didChange(true);
}

void ProjectEditor::stepHistory(std::deque<UndoEntry>& source, std::deque<UndoEntry>& destination) {
    lastRepeat_.reset();
    endGesture();
    if (source.empty()) return;
    UndoEntry entry = std::move(source.back());
    source.pop_back();
    // The entry keeps its name on the other stack: one action, one name, both ways.
    destination.push_back({entry.name, project_});
    const double durationBefore = project_.timeline.computeDuration();
    setProject(std::move(entry.project));
    reconcileAfterRestore();
    keepPlayheadWithinTimeline(durationBefore);
    didChange(true);
}

void ProjectEditor::undo() {
    stepHistory(undoStack_, redoStack_);
}

void ProjectEditor::redo() {
    stepHistory(redoStack_, undoStack_);
}

void ProjectEditor::undoToEntry(int index) {
    const long long keep = index < 0 ? 0 : static_cast<long long>(index) + 1;
    while (static_cast<long long>(undoStack_.size()) > keep) {
        const std::size_t before = undoStack_.size();
        undo();
        if (undoStack_.size() >= before) break;
    }
}

void ProjectEditor::redoThroughEntry(int index) {
    // Steps beyond the redo history do nothing, so they need not be counted out one by one
    // (an index from a stale panel may be as large as an int goes).
    const long long steps = (index < 0 ? 0LL : static_cast<long long>(index)) + 1;
    for (long long i = 0; i < steps && !redoStack_.empty(); ++i) redo();
}

std::optional<std::string> ProjectEditor::getUndoName() const {
    if (undoStack_.empty()) return std::nullopt;
    return undoStack_.back().name;
}

void ProjectEditor::reconcileAfterRestore() {
    if (!project_.designs.empty()) {
        bool found = false;
        for (const Design& page : project_.designs) found = found || page.id == currentDesignID_;
        if (!found) setCurrentDesignID(project_.designs.front().id);
    }

    std::set<Uuid> selection;
    if (!project_.designs.empty()) {
        const Design& page = getCurrentDesign();
        for (const Layer& layer : page.layers)
            if (selection_.contains(layer.id)) selection.insert(layer.id);
    }
    setSelection(std::move(selection));  // notifies only when it differs

    std::set<Uuid> clips;
    for (const Track& track : project_.timeline.tracks)
        for (const Clip& clip : track.clips)
            if (selectedClips_.contains(clip.id)) clips.insert(clip.id);
    setSelectedClips(std::move(clips));
}

void ProjectEditor::didChange(bool save) {
    unsaved_ = true;
    setRevision(static_cast<std::int64_t>(static_cast<std::uint64_t>(revision_) + 1));
    if (save) scheduleSave();
    tellTimelineChanged();
    followDuckedSounds();
}

}  // namespace pelmora
