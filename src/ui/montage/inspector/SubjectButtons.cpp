/*
 * Two buttons that each start a job for one clip: following a video's subject, and reframing. They
 * keep ids, not clips, and hold no job state; that lives in the editor's InspectorRuns, which both
 * ask in follow. A click passes the model gate first and then starts the run, whose changed signal
 * brings the button up to date.
 */
#include "ui/montage/inspector/SubjectButtons.h"

#include <QLabel>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/inspector/BusyButton.h"
#include "ui/montage/inspector/InspectorRuns.h"
#include "ui/shell/SubjectModelGate.h"

namespace pelmora {

namespace {

// Work on this computer costs no credits.
const QString freeBadge = QStringLiteral("FREE");

// A clip's start plus this must fall within the video it follows.
constexpr double trackStartNudge = 0.01;

}  // namespace

// --- TrackButton -----------------------------------------------------------------------------

std::optional<Uuid> TrackButton::findVideoToTrack(const Timeline& timeline, const Clip& clip) {
    // Only other kinds of layer can follow a video, so video and audio clips end here with no
    // answer.
    const LayerContent& content = clip.layer.content;
    if (content.is<LayerContent::Video>() || content.is<LayerContent::Audio>()) return std::nullopt;
    // An index past the end stands for no main track and must be caught before it is used below.
    const std::size_t main = timeline.findMainTrackIndex();
    if (main >= timeline.tracks.size()) return std::nullopt;
    // With videos from 0 to 5 and 5 to 9, a clip starting at 5 is looked up at 5.01 and gets the
    // second. The nudge also helps a clip that starts a hair before its video through rounding.
    const double t = clip.start + trackStartNudge;
    for (const Clip& candidate : timeline.tracks[main].clips) {
        if (candidate.id == clip.id || !candidate.layer.content.is<LayerContent::Video>()) continue;
        // The end is excluded, so at a cut between two touching videos only the later one matches.
        if (candidate.start <= t && t < candidate.start + candidate.duration) return candidate.id;
    }
    return std::nullopt;
}

TrackButton::TrackButton(ProjectEditor& editor, const Uuid& clipID, const Uuid& videoID,
                         QWidget* parent)
    : QWidget(parent), editor_(editor), clipID_(clipID), videoID_(videoID) {
    setObjectName("trackButton");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    button_ = new BusyButton({"scope", title, busyTitle, true, freeBadge}, this);
    button_->setToolTip(help);
    // Without the subject model it is fetched first, its progress in this button.
    connect(button_, &QAbstractButton::clicked, this, [this] {
        SubjectModelGate::throughButton(button_, SubjectModelGate::Kind::frame,
                                        [this] { InspectorRuns::of(editor_).startTracking(clipID_, videoID_); });
    });
    column->addWidget(button_);
    note_ = makeLabel(QString(), Theme::caption(), Theme::textSecondary(), this);
    note_->setObjectName("trackNote");
    note_->setWordWrap(true);
    column->addWidget(note_);
    // The signal reports runs of any clip; the id check leaves out the others.
    connect(&InspectorRuns::of(editor_), &InspectorRuns::changed, this, [this](const Uuid& id) {
        if (id == clipID_) follow();
    });
    // A run may already be under way when the button is built, so its state is read once without
    // waiting for a signal.
    follow();
}

// Reads the whole state each time, so a missed or repeated signal does no harm. Without a note the
// label is hidden, not just emptied, and takes no room under the button.
void TrackButton::follow() {
    const InspectorRuns& runs = InspectorRuns::of(editor_);
    button_->setBusy(runs.isBusy(InspectorRuns::Kind::tracking, clipID_));
    const std::optional<std::string> note = runs.getNote(clipID_);
    note_->setText(note ? QString::fromStdString(*note) : QString());
    note_->setVisible(note.has_value());
}

// --- ReframeButton ---------------------------------------------------------------------------

ReframeButton::ReframeButton(ProjectEditor& editor, const Uuid& clipID, QWidget* parent)
    : QWidget(parent), editor_(editor), clipID_(clipID) {
    setObjectName("reframeButton");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    button_ = new BusyButton({"viewfinder", title, busyTitle, true, freeBadge}, this);
    button_->setToolTip(help);
    // Same path as tracking, but with no second clip: the run gets only this clip's id.
    connect(button_, &QAbstractButton::clicked, this, [this] {
        SubjectModelGate::throughButton(button_, SubjectModelGate::Kind::frame,
                                        [this] { InspectorRuns::of(editor_).startReframing(clipID_); });
    });
    column->addWidget(button_);
    connect(&InspectorRuns::of(editor_), &InspectorRuns::changed, this, [this](const Uuid& id) {
        if (id == clipID_) follow();
    });
    follow();
}

void ReframeButton::follow() {
    // Asks for the reframing kind alone, so a tracking run is not what this button reports.
    button_->setBusy(InspectorRuns::of(editor_).isBusy(InspectorRuns::Kind::reframing, clipID_));
}

}  // namespace pelmora
