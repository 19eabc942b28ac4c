/*
 * Shows five numbers of a layer in text fields and sends what the user types as named changes. A
 * field never writes to the layer held here: commit passes the change to editing_.edit, and the
 * result comes in through setLayer, which refreshes the fields. The modified flag of a line edit
 * tells typed text from text set by code, and commit and showLayer both depend on it. The distort
 * mode lives in the editor: the chips ask for it, and showMode copies it back when the editor
 * reports a change.
 */
#include "ui/design/TransformEditor.h"

#include <cmath>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

constexpr const char* distortHint = "Drag each corner where it should go. Esc when done.";
constexpr const char* perspectiveHint =
    "Drag a corner: the one sharing its edge goes the other way. Esc when done.";

// The field's enum value is its place in fields_. showLayer fills the same array by position, so
// x, y, width, height and rotation must be 0 to 4 in that order.
std::size_t fieldIndex(TransformEditor::Field field) { return static_cast<std::size_t>(field); }

}  // namespace

// In a US English locale 1234.5 reads "1,235". An infinite or undefined value reads 0 rather than
// a word.
QString TransformEditor::formatNumber(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    // Rounded half away from zero; a rounded −0 reads 0. Written as a double: a typed size may
    // pass what a 64-bit integer holds.
    const double rounded = std::round(value);
    return QLocale().toString(rounded == 0 ? 0.0 : rounded, 'f', 0);
}

std::optional<double> TransformEditor::parseNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    // The user's locale comes first because a point can mean grouping: in a German locale "1.234"
    // is 1234. "1234.56", which that locale refuses, is then read by the C locale as 1234.56.
    // Empty text fails in both and gives none.
    double value = QLocale().toDouble(trimmed, &ok);
    if (!ok) value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

TransformEditor::TransformEditor(Layer layer, LayerEditing editing, ProjectEditor* editor,
                                 QWidget* parent)
    : QWidget(parent), layer_(std::move(layer)), editing_(std::move(editing)), editor_(editor) {
    setObjectName("transformEditor");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(new SectionTitle("Position and size", std::nullopt, this));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    const std::pair<Field, const char*> cells[] = {{Field::x, "X"},      {Field::y, "Y"},
                                                   {Field::width, "W"},  {Field::height, "H"},
                                                   {Field::rotation, "°"}};
    for (std::size_t i = 0; i < std::size(cells); ++i) {
        const auto [field, label] = cells[i];
        auto* cell = new QHBoxLayout;
        cell->setSpacing(4);
        QLabel* name = makeLabel(QString::fromUtf8(label), Theme::caption(), Theme::textSecondary(), this);
        name->setFixedWidth(14);
        name->setAlignment(Qt::AlignCenter);
        cell->addWidget(name);
        auto* input = new QLineEdit(this);
        input->setObjectName(QStringLiteral("transform-") + QString::fromUtf8(label));
        input->setAccessibleName(QString::fromUtf8(label));
        input->setAttribute(Qt::WA_MacSmallSize);
        input->setFont(Theme::caption());
        connect(input, &QLineEdit::editingFinished, this, [this, field] { commit(field); });
        cell->addWidget(input, 1);
        fields_[fieldIndex(field)] = input;
        // Two cells to a row: the rotation, at index 4, lands alone in row 2, column 0.
        grid->addLayout(cell, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    stack->addLayout(grid);

    // Read from the member, since the parameter has been moved from. The choice is made once,
    // here; setLayer does not build or remove the free transform row.
    const bool freeTransformFits = !layer_.isGroupLayer() && !layer_.isAdjustmentLayer();
    if (editor_ && freeTransformFits) {
        freeTransform_ = new QWidget(this);
        auto* block = new QVBoxLayout(freeTransform_);
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(6);
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(makeLabel("Free transform", Theme::caption(), Theme::textSecondary(), freeTransform_));
        row->addStretch(1);
        // The chips hold a guarded pointer, which turns null when the editor is deleted, so a
        // later press does nothing.
        const QPointer<ProjectEditor> target = editor_;
        auto toggle = [target](DistortMode mode) {
            if (!target || !target->isAlive()) return;
            const std::optional<DistortMode> now = target->getDistortMode();
            // Pressing the chip of the mode that is on turns it off; pressing the other one
            // switches straight over.
            target->setDistortMode(now == mode ? std::nullopt : std::optional<DistortMode>(mode));
        };
        distort_ = new Chip("Distort", false, [toggle] { toggle(DistortMode::distort); }, freeTransform_);
        perspective_ =
            new Chip("Perspective", false, [toggle] { toggle(DistortMode::perspective); }, freeTransform_);
        row->addWidget(distort_);
        row->addWidget(perspective_);
        auto* reset = new QPushButton("Reset", freeTransform_);
        reset->setFlat(true);
        reset->setCursor(Qt::PointingHandCursor);
        reset->setFont(Theme::caption());
        reset->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                                 .arg(Theme::cyan().name()));
        connect(reset, &QPushButton::clicked, this, [this] {
            if (editing_.edit) editing_.edit("Reset corners", TransformChanges::resetCorners());
        });
        reset_ = reset;
        row->addWidget(reset_);
        block->addLayout(row);
        hint_ = makeLabel(QString(), Theme::caption(), Theme::textSecondary(), freeTransform_);
        hint_->setWordWrap(true);
        block->addWidget(hint_);
        stack->addWidget(freeTransform_);
        connect(editor_.data(), &ProjectEditor::settled, this, [this](EditorField f) {
            if (f == EditorField::distortMode) showMode();
        });
    }
    // Both need the widgets built above: the fields are still empty and the chips were made
    // unselected, whatever mode the editor is in.
    showLayer();
    showMode();
}

// The line edits are children, deleted by the QWidget base after layer_ and editing_ have been
// destroyed. An editingFinished sent at that point would run commit on those dead members.
TransformEditor::~TransformEditor() {
    // The fields lose the focus as the window goes, after this part of the editor is gone.
    for (QLineEdit* input : fields_) input->disconnect(this);
}

QLineEdit* TransformEditor::field(Field field) const { return fields_[fieldIndex(field)]; }

QAbstractButton* TransformEditor::modeButton(bool perspective) const {
    return perspective ? perspective_ : distort_;
}

void TransformEditor::setLayer(const Layer& layer) {
    if (layer == layer_) return;
    layer_ = layer;
    showLayer();
}

void TransformEditor::showLayer() {
    const double values[] = {layer_.frame.minX(), layer_.frame.minY(), layer_.frame.width(),
                             layer_.frame.height(), layer_.rotation};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        QLineEdit* input = fields_[i];
        // Text being typed survives a new layer. A field that has the focus but was not changed is
        // refreshed like the others.
        if (input->hasFocus() && input->isModified()) continue;
        const QSignalBlocker quiet(input);
        // setText also clears the modified flag, so a number put in here is not taken for typing
        // when the user leaves the field.
        input->setText(formatNumber(values[i]));
    }
    // There is something to reset only while the layer has corner pins.
    if (reset_) reset_->setVisible(layer_.corners.has_value());
}

void TransformEditor::showMode() {
    if (!freeTransform_ || !editor_) return;
    const std::optional<DistortMode> mode = editor_->getDistortMode();
    // The cast holds because the constructor assigns only a Chip to either pointer. With no mode
    // set, both comparisons are false and both chips are off.
    static_cast<Chip*>(distort_)->setSelected(mode == DistortMode::distort);
    static_cast<Chip*>(perspective_)->setSelected(mode == DistortMode::perspective);
    hint_->setVisible(mode.has_value());
    if (mode) hint_->setText(mode == DistortMode::distort ? distortHint : perspectiveHint);
}

void TransformEditor::commit(Field field) {
    QLineEdit* input = fields_[fieldIndex(field)];
    // The field shows a rounded number, so merely passing through must not commit it: an x of 10.4
    // shows as 10 and would otherwise move the layer.
    if (!input->isModified()) return;
    // Cleared before showLayer runs, which would otherwise skip this field while it keeps the
    // focus after Return and leave the refused text standing. It also makes the second
    // editingFinished, sent when the focus goes, do nothing.
    input->setModified(false);
    const std::optional<double> value = parseNumber(input->text());
    // Text that is no finite number, or a number whose result is no finite frame (a width
    // whose proportional height overflows), changes nothing: the field shows the layer again.
    if (!value || !TransformChanges::applied(layer_, field, *value)) {
        showLayer();
        return;
    }
    if (editing_.edit) editing_.edit(TransformChanges::undoName(field), TransformChanges::setField(field, *value));
    // The new value comes back through setLayer; until then (or when the edit was refused) the
    // field shows the layer it has.
    showLayer();
}

}  // namespace pelmora
