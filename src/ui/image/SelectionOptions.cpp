/*
 * Builds the option rows for the tool the editor holds when the bar is made, and keeps them in
 * step with the editor. Clicks and drags write straight to the editor. Its settled signal then
 * comes back through follow(), which passes the fields shown here to refresh(), and that re-reads
 * every value. The bar stores no setting of its own, so the editor's state is the single source
 * for what is lit or enabled. The tool is read once, in the constructor, and the pickers of the
 * other tools stay null for the bar's whole life.
 */
#include "ui/image/SelectionOptions.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "ui/image/ProToolButton.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/SubjectModelGate.h"

namespace pelmora {

namespace {

// The length is passed because a string_view need not end in a zero byte.
QString optionText(std::string_view text) { return QString::fromUtf8(text.data(), int(text.size())); }

}  // namespace

// The order here is also an index: the constructor stores button i in modes_[i], while
// modeButton() looks it up by the enum's numeric value. An entry must therefore stand at the
// position equal to its mode's value, or the wrong button lights up.
const std::array<SelectionOptions::ModeButton, 4>& SelectionOptions::modeButtons() {
    static const std::array<ModeButton, 4> buttons = {{
        {SelectionMode::replace, "square", "New selection"},
        {SelectionMode::add, "plus.square.on.square", "Add to selection (Shift)"},
        {SelectionMode::subtract, "minus.square", "Subtract from selection (Alt)"},
        {SelectionMode::intersect, "square.on.square.intersection.dashed",
         "Intersect with selection (Shift+Alt)"},
    }};
    return buttons;
}

// commands_ runs parallel to this list. The titles are keys as well as labels: commandButton() and
// run() compare against them, so a renamed title must be changed there too.
const std::array<SelectionOptions::Command, 4>& SelectionOptions::commands() {
    static const std::array<Command, 4> list = {{
        {"Subject", subjectTooltip},
        {"All", "Ctrl+A"},
        {"Inverse", "Ctrl+Shift+I"},
        {"None", "Ctrl+D"},
    }};
    return list;
}

// 31.5 is stored as 32, and 260 as 255. A NaN would pass through the clamp unchanged, so the
// slider's callback tests for finite values before it calls this.
double SelectionOptions::storedTolerance(double value) {
    return std::clamp(std::round(value), 0.0, 255.0);  // halves away from zero
}

// Cuts where storedTolerance() rounds: 31.9 reads "31" here but is stored as 32. A stored value is
// already whole, so its text is exact.
std::string SelectionOptions::toleranceText(double value) {
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

SelectionOptions::SelectionOptions(ProjectEditor& editor, QWidget* parent)
    : ProOptionBar(parent), editor_(&editor) {
    setObjectName("selectionOptions");
    const CanvasTool tool = editor.getTool();
    const QPointer<ProjectEditor> target(&editor);
    // The callbacks capture this test by value, so they hold a QPointer, which turns null when the
    // editor is destroyed, and not a bare reference that would dangle.
    const auto alive = [target] { return target && target->isAlive(); };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(4);
    for (std::size_t i = 0; i < modeButtons().size(); ++i) {
        const ModeButton& m = modeButtons()[i];
        auto* button = new ProToolButton(std::string(m.symbol), {}, {30, 24}, 6, this);
        button->setObjectName(QString("mode-") + optionText(getRawValue(m.mode)));
        button->setToolTip(optionText(m.tooltip));
        button->setAccessibleName(optionText(m.tooltip));
        // The mode is copied out of the table entry, so each button carries its own value and the
        // loop variable is not needed after this pass.
        connect(button, &QAbstractButton::clicked, this, [target, alive, mode = m.mode] {
            if (alive()) target->setSelectionMode(mode);
        });
        modes_[i] = button;
        head->addWidget(button);
    }
    head->addStretch(1);
    // At most one of the tool sections below is built. For a tool with none of them, the bar has
    // just the modes, the commands and the hint.
    if (tool == CanvasTool::marquee) {
        // Segment 0 is the rectangle and 1 the ellipse. refresh() uses the same numbering, so the
        // two must change together.
        shape_ = new SegmentedControl({{"Rectangle", "rectangle.dashed"}, {"Ellipse", "circle.dashed"}},
                                      editor.getMarqueeEllipse() ? 1 : 0,
                                      [target, alive](int i) {
                                          if (alive()) target->setMarqueeEllipse(i == 1);
                                      },
                                      this);
        shape_->setObjectName("marqueeShape");
        shape_->setFixedWidth(74);
        shape_->setToolTip(optionText(marqueeTooltip));
        head->addWidget(shape_);
    }
    if (tool == CanvasTool::lasso) {
        // Segment 0 is freehand and 1 polygonal, as refresh() also assumes.
        lasso_ = new SegmentedControl({{"Freehand", "lasso"}, {"Polygonal", "pentagon"}},
                                      editor.getPolygonLasso() ? 1 : 0,
                                      [target, alive](int i) {
                                          if (alive()) target->setPolygonLasso(i == 1);
                                      },
                                      this);
        lasso_->setObjectName("lassoKind");
        lasso_->setFixedWidth(74);
        lasso_->setToolTip(optionText(lassoTooltip));
        head->addWidget(lasso_);
    }
    column->addLayout(head);

    if (tool == CanvasTool::wand) {
        tolerance_ = new SliderRow(
            "Tolerance", editor.getWandTolerance(), {0, 255},
            [target, alive](double v) {
                // Fractions from the drag are rounded before they reach the editor, and a value
                // that is not finite is dropped, leaving the old tolerance in place.
                if (alive() && std::isfinite(v)) target->setWandTolerance(storedTolerance(v));
            },
            [] {}, &SelectionOptions::toleranceText, this);
        tolerance_->setObjectName("wandTolerance");
        column->addWidget(tolerance_);
        contiguous_ = new Switch("Contiguous", editor.getWandContiguous(),
                                 [target, alive](bool on) {
                                     if (alive()) target->setWandContiguous(on);
                                 },
                                 Switch::Size::small, this);
        contiguous_->setObjectName("wandContiguous");
        contiguous_->setToolTip(optionText(contiguousTooltip));
        column->addWidget(contiguous_);
    }

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (std::size_t i = 0; i < commands().size(); ++i) {
        const Command& c = commands()[i];
        auto* button = new QuietButton(optionText(c.title), this);
        button->setObjectName(QString("select-") + optionText(c.title));
        button->setToolTip(optionText(c.tooltip));
        // The title is a view of a string literal in the static list, so it stays valid for as
        // long as the button can be clicked.
        connect(button, &QAbstractButton::clicked, this, [this, title = c.title] { run(title); });
        commands_[i] = button;
        row->addWidget(button);
    }
    row->addStretch(1);
    column->addLayout(row);
    hint_ = makeLabel(optionText(noLayerHint), Theme::caption(), Theme::textSecondary(), this);
    hint_->setObjectName("selectionHint");
    hint_->setWordWrap(true);
    column->addWidget(hint_);

    // This comes after all the controls exist, since refresh() uses the mode and command buttons
    // and the hint without a null test. The direct call below sets the first state, as no signal
    // has arrived yet.
    connect(&editor, &ProjectEditor::settled, this, &SelectionOptions::follow);
    refresh();
}

ProToolButton* SelectionOptions::modeButton(SelectionMode mode) const {
    return modes_[static_cast<std::size_t>(mode)];
}

// Compares titles exactly, case included; an unknown title gives null.
QAbstractButton* SelectionOptions::commandButton(std::string_view title) const {
    for (std::size_t i = 0; i < commands().size(); ++i)
        if (commands()[i].title == title) return commands_[i];
    return nullptr;
}

// Does nothing once the editor is gone or no longer alive, and ignores a title it does not know.
void SelectionOptions::run(std::string_view command) {
    if (!editor_ || !editor_->isAlive()) return;
    ProjectEditor& e = *editor_;
    if (command == "Subject") {
        // Without the subject model it is fetched first, its progress in this button.
        const QPointer<ProjectEditor> target = editor_;
        // The callback tests the editor again because it may have closed while the model was being
        // fetched. The selection mode is read inside it too, so a mode picked during the wait is
        // the one that applies.
        SubjectModelGate::throughButton(commandButton("Subject"), SubjectModelGate::Kind::still, [target] {
            if (target && target->isAlive()) target->selectSubject(target->getSelectionMode());
        });
    } else if (command == "All") {
        e.selectAllPixels();
    } else if (command == "Inverse") {
        e.invertSelection();
    } else if (command == "None") {
        // An empty optional takes the selection away.
        e.setPixelSelection(std::nullopt);
    }
}

// Besides the settings themselves, the selected layer, the project and the current design matter,
// because each can change whether there is a layer to select pixels on. A new setting shown in the
// bar needs its field added here, or it will go stale.
void SelectionOptions::follow(EditorField field) {
    switch (field) {
        case EditorField::selectionMode:
        case EditorField::marqueeEllipse:
        case EditorField::polygonLasso:
        case EditorField::wandTolerance:
        case EditorField::wandContiguous:
        case EditorField::pixelSelection:
        case EditorField::selection:
        case EditorField::project:
        case EditorField::currentDesignID:
            refresh();
            break;
        default:
            break;
    }
}

// Safe to repeat at any time: it reads everything from the editor and sets every control,
// whichever field changed.
void SelectionOptions::refresh() {
    if (!editor_ || !editor_->isAlive()) return;
    const ProjectEditor& e = *editor_;
    for (const ModeButton& m : modeButtons()) modeButton(m.mode)->setCurrent(e.getSelectionMode() == m.mode);
    // The pickers, the slider and the switch are null unless their tool built them.
    if (shape_) shape_->setSelected(e.getMarqueeEllipse() ? 1 : 0);
    if (lasso_) lasso_->setSelected(e.getPolygonLasso() ? 1 : 0);
    if (tolerance_) tolerance_->setValue(e.getWandTolerance());
    if (contiguous_) contiguous_->setOn(e.getWandContiguous());
    // Without a target layer the four commands are disabled and the hint shows in their support;
    // the mode buttons and tool settings stay usable, since they are the editor's and need no
    // layer.
    const bool hasLayer = e.findPixelTargetLayer().has_value();
    for (QAbstractButton* button : commands_) button->setEnabled(hasLayer);
    hint_->setVisible(!hasLayer);
}

}  // namespace pelmora
