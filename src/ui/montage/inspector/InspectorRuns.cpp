/*
 * Starts tracking, reframing and beat detection for a clip, and keeps who is busy and what each
 * run left behind. Every start passes through `begin`, which turns down a second run of the same
 * kind for the same clip, and each callback that still finds this object ends in `finish`. Results
 * are stored before `finish`, because its signal is what tells the tabs to read them. The
 * callbacks hold a QPointer, since a run can end after the editor has deleted this child object.
 */
#include "ui/montage/inspector/InspectorRuns.h"

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include <QPointer>

#include "appmodel/AppModel.h"
#include "editor/AutoReframeAction.h"
#include "editor/MotionTrackerAction.h"
#include "editor/ProjectEditor.h"
#include "platform/core/Task.h"

namespace pelmora {

InspectorRuns::InspectorRuns(ProjectEditor& editor) : QObject(&editor), editor_(editor) {
    setObjectName("inspectorRuns");
}

// A new model becomes a direct child of the editor, which both owns it and lets the next call find
// it.
InspectorRuns& InspectorRuns::of(ProjectEditor& editor) {
    if (auto* found = editor.findChild<InspectorRuns*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new InspectorRuns(editor);
}

std::optional<std::string> InspectorRuns::makeTrackingNote(double seenShare,
                                                          std::optional<SubjectKind> followed) {
    // The warning comes first, even when a followed subject is known: a share of 0.59 warns,
    // exactly 0.6 does not.
    if (seenShare < leastSeenShare) return std::string(lostSubjectNote);
    if (followed) return "Follows " + std::string(describeSubject(*followed)) + ".";
    return std::nullopt;
}

bool InspectorRuns::isBusy(Kind kind, const Uuid& clipID) const {
    const auto found = busy_.find(kind);
    return found != busy_.end() && found->second.contains(clipID);
}

// An entry can itself be empty, left by a tracking with nothing to say; it reads the same as no
// entry.
std::optional<std::string> InspectorRuns::getNote(const Uuid& clipID) const {
    const auto found = notes_.find(clipID);
    return found == notes_.end() ? std::nullopt : found->second;
}

std::optional<double> InspectorRuns::getTempo(const Uuid& clipID) const {
    const auto found = tempos_.find(clipID);
    return found == tempos_.end() ? std::nullopt : found->second;
}

bool InspectorRuns::begin(Kind kind, const Uuid& clipID) {
    // Busy sets are separate per kind, so one clip can be tracked and reframed at the same time.
    if (!busy_[kind].insert(clipID).second) return false;
    emit changed(clipID);
    return true;
}

void InspectorRuns::finish(Kind kind, const Uuid& clipID) {
    busy_[kind].erase(clipID);
    emit changed(clipID);
}

void InspectorRuns::startTracking(const Uuid& clipID, const Uuid& videoClipID) {
    // The tracker shares the editor with its run; only the open editor can be shared.
    auto* app = dynamic_cast<AppModel*>(&editor_.getApp());
    std::shared_ptr<ProjectEditor> shared = app ? app->shareEditor() : nullptr;
    // Checked before `begin`, so that giving up here leaves no clip marked busy.
    if (!shared || shared.get() != &editor_) return;
    if (!begin(Kind::tracking, clipID)) return;
    const QPointer<InspectorRuns> self(this);
    startTask(MotionTracker::trackMotion(std::move(shared), videoClipID, std::nullopt, clipID,
                                         std::nullopt, std::nullopt, false),
              std::function<void(TaskResult<MotionTracker::Result>)>(
                  [self, clipID](TaskResult<MotionTracker::Result> result) {
                      // The editor went, and this model with it: nobody to tell.
                      if (!self) return;
                      std::optional<std::string> note;
                      // A failed run throws from `get()`; its text becomes the note, and `finish`
                      // is still reached.
                      try {
                          const MotionTracker::Result& tracked = result.get();
                          note = makeTrackingNote(tracked.foundShare, tracked.followed);
                      } catch (const std::exception& failure) {
                          note = std::string(failure.what());
                      }
                      self->notes_[clipID] = std::move(note);
                      self->finish(Kind::tracking, clipID);
                  }));
}

void InspectorRuns::startReframing(const Uuid& clipID) {
    // Marked busy before the call: if the outcome came first, a later mark would never be cleared.
    if (!begin(Kind::reframing, clipID)) return;
    const QPointer<InspectorRuns> self(this);
    // The reframer tells its outcome in its own toasts; `done` may come at once.
    AutoReframe::reframeClip(clipID, editor_, [self, clipID](const AutoReframe::Report&) {
        if (self) self->finish(Kind::reframing, clipID);
    });
}

void InspectorRuns::startBeatDetection(const Uuid& clipID) {
    if (!begin(Kind::beats, clipID)) return;
    const QPointer<InspectorRuns> self(this);
    editor_.detectBeats(clipID, [self, clipID](std::optional<double> bpm) {
        if (!self) return;
        // A detection that found nothing takes the tempo away; the marks stay as they are.
        self->tempos_[clipID] = bpm;
        self->finish(Kind::beats, clipID);
    });
}

}  // namespace pelmora
