#pragma once
// The one-press runs the clip inspector starts (following a subject, reframing, finding the
// beat) and what they left to show, keyed by the clip they were started for. One model per
// editor, going with it: a tab built again while a run goes on shows it busy, and a run that
// ends after another clip was inspected writes only under its own clip's id.

#include <map>
#include <optional>
#include <set>
#include <string>

#include <QObject>

#include "model/Uuid.h"
#include "video/SubjectKind.h"

namespace pelmora {

class ProjectEditor;

class InspectorRuns : public QObject {
    Q_OBJECT

public:
    enum class Kind { tracking, reframing, beats };

    // Below this share of frames with the subject found, a finished tracking warns.
    static constexpr double leastSeenShare = 0.6;
    static constexpr const char* lostSubjectNote =
        "Lost the subject for part of it: check the keyframes.";

    // The editor's model, made on first use.
    static InspectorRuns& of(ProjectEditor& editor);

    // The note a tracking that succeeded leaves for the share of frames it found the subject in
    // and what its search settled on ("Follows a face.", "Follows what stands out."), so that
    // a wrong subject shows; none for a box it was given and saw well enough.
    static std::optional<std::string> makeTrackingNote(
        double seenShare, std::optional<SubjectKind> followed = std::nullopt);

    bool isBusy(Kind kind, const Uuid& clipID) const;
    // The note under "Follow the subject" after the clip's last tracking; none before one.
    std::optional<std::string> getNote(const Uuid& clipID) const;
    // The tempo the clip's last beat detection returned; none before one or when it found none.
    std::optional<double> getTempo(const Uuid& clipID) const;

    // Each starts a run for the clip unless one of its kind is going for it. The outcome is
    // kept under the clip's id whatever is inspected when it ends.
    // The clip follows the subject of the video clip (the tracker writes "Track motion").
    void startTracking(const Uuid& clipID, const Uuid& videoClipID);
    // The video clip fills the frame and follows its subject ("Auto reframe", with its toasts).
    void startReframing(const Uuid& clipID);
    // The beats of the clip's sound become the timeline's beat marks ("Beats", with its toasts).
    void startBeatDetection(const Uuid& clipID);

signals:
    // Something of the clip changed: a run began or ended, a note or a tempo was kept.
    void changed(const pelmora::Uuid& clipID);

private:
    explicit InspectorRuns(ProjectEditor& editor);
    bool begin(Kind kind, const Uuid& clipID);
    void finish(Kind kind, const Uuid& clipID);

    ProjectEditor& editor_;
    std::map<Kind, std::set<Uuid>> busy_;
    std::map<Uuid, std::optional<std::string>> notes_;
    std::map<Uuid, std::optional<double>> tempos_;
};

}  // namespace pelmora
