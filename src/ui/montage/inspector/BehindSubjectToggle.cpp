/*
 * Wraps one switch that puts clips behind the subject or back in front. Switching off is a plain
 * edit, while switching on passes through the subject model gate and then placeBehind, which may
 * end without placing anything. The switch is set from the stored clip in refresh, which also
 * undoes a click that came to nothing.
 */
#include "ui/montage/inspector/BehindSubjectToggle.h"

#include <QPointer>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "editor/BehindSubjectAction.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipLooks.h"
#include "ui/montage/inspector/SwitchRow.h"
#include "ui/shell/SubjectModelGate.h"

namespace pelmora {

BehindSubjectToggle::BehindSubjectToggle(ProjectEditor& editor, const Clip& clip, bool allCaptions,
                                         QWidget* parent)
    : QWidget(parent), editor_(editor), clip_(clip), allCaptions_(allCaptions) {
    setObjectName("behindSubjectToggle");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    row_ = new SwitchRow(title, description, [this](bool on) { toggle(on); }, this);
    layout->addWidget(row_);
    refresh(clip);
}

void BehindSubjectToggle::refresh(const Clip& clip) {
    clip_ = clip;
    // A clip with no value set counts as off.
    row_->setOn(clip.behindSubject.value_or(false));
}

void BehindSubjectToggle::toggle(bool on) {
    // Resolved at the click and copied into the callback, so a selection changed during a download
    // does not change which clips are edited.
    const std::set<Uuid> targets = editor_.resolveEditTargets(clip_.id, allCaptions_);
    if (!on) return setBehindSubject(editor_, targets, false, "In front");
    // A switch shows no text of its own: a download of the subject model shows in the toast.
    auto* app = dynamic_cast<AppModel*>(&editor_.getApp());
    // Without an AppModel there is no toast to report through, so the gate is skipped.
    if (!app) return placeBehind(targets);
    SubjectModelGate::throughToast(*app, this, SubjectModelGate::Kind::frame,
                                   [this, targets] { placeBehind(targets); });
}

void BehindSubjectToggle::placeBehind(const std::set<Uuid>& targets) {
    // The footage beneath is looked at first: without a subject the switch goes back off.
    BehindSubject::placeBehindSubject(
        editor_, targets, "Behind the subject",
        [self = QPointer<BehindSubjectToggle>(this)](BehindSubject::Outcome outcome) {
            // The answer may come after this widget is gone, which the QPointer detects.
            if (self && outcome != BehindSubject::Outcome::placed) self->refresh(self->clip_);
        });
}

}  // namespace pelmora
