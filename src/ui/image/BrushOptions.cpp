/*
 * Builds the option rows for the editor's current tool and keeps them in step with the brush the
 * editor holds. A slider or the colour well calls change(), which copies the editor's brush,
 * alters one field and hands the whole brush back. follow() reads the brush again once the editor
 * reports that field as settled. The tool is read only in the constructor, so the well and the
 * hint are fixed for the widget's life.
 */
#include "ui/image/BrushOptions.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "ui/image/EditorParts.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

// The cut is toward zero, not to the nearest: 12.9 gives "12 px". The cast needs a finite size.
std::string BrushOptions::sizeText(double size) {
    return std::to_string(static_cast<long long>(std::trunc(size))) + " px";
}

BrushOptions::BrushOptions(ProjectEditor& editor, QWidget* parent)
    : ProOptionBar(parent), editor_(&editor) {
    setObjectName("brushOptions");
    const CanvasTool tool = editor.getTool();
    const BrushSettings& brush = editor.getBrush();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->addWidget(makeLabel(QString::fromUtf8(getHelp(tool).data(), int(getHelp(tool).size())),
                              Theme::bodyMedium(), Theme::textPrimary(), this));
    head->addStretch(1);
    if (tool == CanvasTool::brush) {
        // For other tools well_ stays null, which is why follow() tests it.
        well_ = new ColorWell(brush.color,
                              [this](RGBA color) { change([&](BrushSettings& b) { b.color = color; }); },
                              true, this);
        well_->setObjectName("brushColor");
        head->addWidget(well_);
    }
    column->addLayout(head);

    size_ = new SliderRow(
        "Size", brush.size, {smallestSize, largestSize},
        [this](double v) {
            // std::clamp would let a NaN through, so non-finite values are dropped first. A finite
            // 700 is stored as 600.
            if (std::isfinite(v)) change([&](BrushSettings& b) { b.size = std::clamp(v, smallestSize, largestSize); });
        },
        [] {}, &BrushOptions::sizeText, this);
    size_->setObjectName("brushSize");
    hardness_ = new SliderRow(
        "Hardness", brush.hardness, {0, 1},
        [this](double v) {
            if (std::isfinite(v)) change([&](BrushSettings& b) { b.hardness = std::clamp(v, 0.0, 1.0); });
        },
        [] {}, &SliderRow::percentFormat, this);
    hardness_->setObjectName("brushHardness");
    opacity_ = new SliderRow(
        "Opacity", brush.opacity, {lowestOpacity, 1},
        [this](double v) {
            // The floor is 0.05, so a value of 0 is stored as 0.05.
            if (std::isfinite(v))
                change([&](BrushSettings& b) { b.opacity = std::clamp(v, lowestOpacity, 1.0); });
        },
        [] {}, &SliderRow::percentFormat, this);
    opacity_->setObjectName("brushOpacity");
    column->addWidget(size_);
    column->addWidget(hardness_);
    column->addWidget(opacity_);

    std::string_view hint;
    if (tool == CanvasTool::maskBrush) hint = maskHint;
    if (tool == CanvasTool::clone) hint = cloneHint;
    if (tool == CanvasTool::heal) hint = healHint;
    if (!hint.empty()) {
        hint_ = makeEditorNote(QString::fromUtf8(hint.data(), int(hint.size())), Theme::textSecondary(), this);
        hint_->setObjectName("brushHint");
        column->addWidget(hint_);
    }
    // Connected last, because follow() uses the three rows without a null test.
    connect(&editor, &ProjectEditor::settled, this, &BrushOptions::follow);
}

// The edit runs before this returns, so the callers' lambdas may capture their arguments by
// reference.
void BrushOptions::change(const std::function<void(BrushSettings&)>& edit) {
    if (!editor_ || !editor_->isAlive()) return;
    BrushSettings brush = editor_->getBrush();
    edit(brush);
    editor_->setBrush(brush);
}

void BrushOptions::follow(EditorField field) {
    if (field != EditorField::brush || !editor_ || !editor_->isAlive()) return;
    const BrushSettings& brush = editor_->getBrush();
    size_->setValue(brush.size);
    hardness_->setValue(brush.hardness);
    opacity_->setValue(brush.opacity);
    if (well_) well_->setColor(brush.color);
}

}  // namespace pelmora
