// Changes inside live gestures, and keyed edits that fold repeats into one undo entry.

#include "editor/ProjectEditor.h"
#include "editor/TimedClipCarry.h"
#include "model/Json.h"
#include "motion/MotionPlan.h"

namespace pelmora {

void ProjectEditor::editProjectLive(const ProjectChange& mutation) {
    // A refused change opens no gesture, so it leaves no entry behind.
    std::optional<Project> next = prepareChange(mutation);
    if (!next) return;
    if (!gestureSnapshot_) beginGesture("Edit");
    commitProject(std::move(*next));
    didChange(false);  // the save follows when the gesture ends
}

void ProjectEditor::editDesignLive(std::size_t index, const DesignChange& change) {
    editProjectLive([&](Project& p) {
        if (index < p.designs.size()) p.designs.edit(index, change);
    });
}

void ProjectEditor::packMainTrackLive() {
    // From where everything stood when the gesture began: a drag back leaves all as it was.
    const Timeline origin = gestureSnapshot_ ? gestureSnapshot_->timeline : project_.timeline;
    editProjectLive([&](Project& p) {
        const TimedClipCarry carry(origin);
        p.timeline.packMainTrack();
        carry.apply(p.timeline, true, &origin);
    });
}

int ProjectEditor::applyMotionPlanLive(const Json& plan, const std::vector<Json>& entries) {
    int applied = 0;
    editProjectLive([&](Project& p) {
        applied = 0;
        MotionDirector::decodePlan(p, plan, entries, applied);
    });
    return applied;
}

bool ProjectEditor::applyMotionPlan(std::string_view name, const Json& plan, bool joinLastEntry) {
    const std::vector<Json> entries = MotionDirector::readPlanEntries(plan);
    const ProjectChange change = [&](Project& p) {
        int applied = 0;
        MotionDirector::decodePlan(p, plan, entries, applied);
    };
    if (joinLastEntry && !gestureSnapshot_ && !undoStack_.empty() &&
        undoStack_.back().name == name) {
        // The last entry still holds the project from before the first plan.
        std::optional<Project> next = prepareChange(change);
        if (!next) return false;
        commitProject(std::move(*next));
        redoStack_.clear();
        didChange(true);
        return true;
    }
    // A gesture left open (a drag) keeps its own entry.
    endGesture();
    beginGesture(name);
    editProjectLive(change);
    const bool changed = gestureSnapshot_ && !(project_ == *gestureSnapshot_);
    endGesture();
    return changed;
}

void ProjectEditor::applyLiveEdit(std::string_view name, const ProjectChange& mutation) {
    std::optional<Project> next = prepareChange(mutation);
    if (!next) return;
    if (!gestureSnapshot_) beginGesture(name);
    commitProject(std::move(*next));
    didChange(false);
    if (liveEndTask_) liveEndTask_->cancel();
    // The handle belongs to the editor: the end never runs on an editor that is gone.
    liveEndTask_ = scheduler_.after(liveEndDelay, [this] { endGesture(); });
}

void ProjectEditor::commitKeyedEdit(std::string_view name, const EditKey& key,
                                    const ProjectChange& mutation) {
    const Scheduler::Clock::time_point now = scheduler_.now();
    const bool joins = lastRepeat_ && lastRepeat_->key == key &&
                       now - lastRepeat_->at < keyedJoinWindow && !gestureSnapshot_ &&
                       !undoStack_.empty() && undoStack_.back().name == name;
    if (joins) {
        // The last entry still holds the project from before the first edit of the run.
        std::optional<Project> next = prepareChange(mutation);
        if (!next) return;
        commitProject(std::move(*next));
        redoStack_.clear();
        didChange(true);
    } else if (!editProject(name, mutation)) {
        return;
    }
    lastRepeat_ = KeyedEdit{key, now};
}

}  // namespace pelmora
