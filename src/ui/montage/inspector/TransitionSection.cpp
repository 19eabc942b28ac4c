/*
 * Shows a row of chips for the transition into a clip and applies the pressed one. A press goes
 * through choose to setClipTransitions; this class moves the chips' selection only in refresh,
 * from the clip it is given.
 */
#include "ui/montage/inspector/TransitionSection.h"

#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipTransitions.h"
#include "model/JsonRecord.h"
#include "ui/kit/Controls.h"
#include "ui/kit/FlowLayout.h"

namespace pelmora {

TransitionSection::TransitionSection(ProjectEditor& editor, const Clip& clip, QWidget* parent)
    : QWidget(parent), editor_(editor), clip_(clip) {
    setObjectName("transitionSection");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(new SectionTitle("Transition in", std::nullopt, this));
    auto* row = new QWidget(this);
    auto* flow = new FlowLayout(6, row);
    chips_.push_back(new Chip("None", false, [this] { choose(std::nullopt); }, row));
    for (TransitionKind kind : allCases<TransitionKind>()) {
        const std::string_view title = getTitle(kind);
        chips_.push_back(new Chip(QString::fromUtf8(title.data(), static_cast<int>(title.size())), false,
                                  [this, kind] { choose(kind); }, row));
    }
    for (Chip* chip : chips_) flow->addWidget(chip);
    stack->addWidget(row);
    refresh(clip);
}

void TransitionSection::refresh(const Clip& clip) {
    clip_ = clip;
    // Chip 0 is "None"; the kinds follow in allCases order, as the constructor added them, so chip
    // i belongs to kind i - 1.
    chips_.front()->setSelected(!clip.transition);
    std::size_t i = 1;
    for (TransitionKind kind : allCases<TransitionKind>())
        chips_[i++]->setSelected(clip.transition && clip.transition->kind == kind);
}

// The targets are worked out at the press, from clip_'s id and the editor; an empty kind comes
// from the "None" chip.
void TransitionSection::choose(std::optional<TransitionKind> kind) {
    setClipTransitions(editor_, resolveTransitionTargets(editor_, clip_.id), kind);
}

}  // namespace pelmora
