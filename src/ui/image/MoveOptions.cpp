/*
 * Offers a two-way choice and keeps it in step with the editor in both directions. A click on the
 * picker writes the setting, and the editor's settled signal brings a change made elsewhere back
 * into the picker. Both paths first check that the editor still exists and is alive.
 */
#include "ui/image/MoveOptions.h"

#include <QHBoxLayout>

#include "editor/ProjectEditor.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

MoveOptions::MoveOptions(ProjectEditor& editor, QWidget* parent)
    : ProOptionBar(parent), editor_(&editor) {
    setObjectName("moveOptions");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(makeLabel("Click selects", Theme::body(), Theme::textSecondary(), this));
    row->addStretch(1);
    // Segment 0 is "Layer" and 1 is "Group", so the same mapping must hold here, in the callback
    // and in the settled handler.
    picker_ = new SegmentedControl(SegmentedControl::titled({"Layer", "Group"}),
                                   editor.getAutoSelectGroup() ? 1 : 0,
                                   [this](int i) {
                                       if (editor_ && editor_->isAlive())
                                           editor_->setAutoSelectGroup(i == 1);
                                   },
                                   this);
    picker_->setObjectName("clickSelects");
    picker_->setFixedWidth(pickerWidth);
    row->addWidget(picker_);
    connect(&editor, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::autoSelectGroup && editor_ && editor_->isAlive())
            picker_->setSelected(editor_->getAutoSelectGroup() ? 1 : 0);
    });
}

}  // namespace pelmora
