/*
 * Shows the mask controls for one layer, with one set of rows for a layer without a mask and
 * another for a layer that has one. A Shape sums up what decides which rows exist; setLayer
 * rebuilds them when it changes and otherwise only refreshes the values. Controls act on the
 * project editor and don't touch layer_, so a new mask state shows once setLayer brings the
 * changed layer in. The subject job runs on its own, with busy_ carrying its state across
 * rebuilds.
 */
#include "ui/image/MaskEditor.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "editor/LayerMasks.h"
#include "editor/ProjectEditor.h"
#include "ui/image/EditorParts.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"
#include "ui/shell/SubjectModelGate.h"

namespace pelmora {
namespace {

constexpr int kMaskRowSpacing = 6;
constexpr double kMaskLargestFeather = 80;

QString maskText(std::string_view text) { return QString::fromUtf8(text.data(), int(text.size())); }

}  // namespace

std::string MaskEditor::hintFor(const Layer& layer) {
    if (layer.isGroupLayer())
        return "The mask covers the whole page: paint where the group shows.";
    if (layer.isAdjustmentLayer())
        return "The mask covers the whole page: paint where the adjustment applies.";
    return std::string(plainHint);
}

// Drops the fraction instead of rounding, so 12.9 reads "12 px". NaN and infinity become 0 first,
// because converting them to an integer is undefined.
std::string MaskEditor::featherText(double value) {
    if (!std::isfinite(value)) value = 0;
    return std::to_string(static_cast<long long>(std::trunc(value))) + " px";
}

MaskEditor::MaskEditor(ProjectEditor& editor, const Layer& layer, QWidget* parent)
    : QWidget(parent), editor_(&editor), layer_(layer) {
    setObjectName("maskEditor");
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(12);
    stack_->addWidget(new SectionTitle("Layer mask", std::nullopt, this));
    connect(&editor, &ProjectEditor::settled, this, &MaskEditor::follow);
    // rebuild reads shape_, so it has to be set first.
    shape_ = shapeFor(layer_);
    rebuild();
}

MaskEditor::Shape MaskEditor::shapeFor(const Layer& layer) const {
    Shape shape;
    shape.hasMask = layer.mask.has_value();
    shape.image = layer.isImageLayer();
    if (editor_ && editor_->isAlive()) {
        // A selection made on another layer doesn't count, so the "From the selection" button
        // shows only for the layer the pixels were picked on.
        const std::optional<PixelSelection>& selection = editor_->getPixelSelection();
        shape.fromSelection = selection && selection->layerID == layer.id;
    }
    shape.hint = shape.hasMask ? std::string(maskHint) : hintFor(layer);
    return shape;
}

void MaskEditor::setLayer(const Layer& layer) {
    layer_ = layer;
    const Shape shape = shapeFor(layer_);
    // Moving the feather or switching Invert leaves the shape equal, so the slider under the
    // pointer survives its own change. Adding or deleting the mask alters hasMask and replaces the
    // rows.
    if (shape != shape_) {
        shape_ = shape;
        rebuild();
    } else {
        showValues();
    }
}

void MaskEditor::follow(EditorField field) {
    // The selection's button comes and goes with the pixel selection.
    if (field == EditorField::pixelSelection) setLayer(layer_);
}

QuietButton* MaskEditor::addButton(const QString& title, QWidget* parent) {
    auto* button = new QuietButton(title, parent);
    button->setObjectName(title);
    return button;
}

// Looks through the child widgets at each call, as rebuild replaces the buttons; don't keep the
// result past a rebuild. Null when no button matches.
QuietButton* MaskEditor::button(std::string_view title) const {
    for (QuietButton* found : findChildren<QuietButton*>())
        if (found->text() == maskText(title) && !found->isHidden()) return found;
    return nullptr;
}

void MaskEditor::rebuild() {
    if (rows_) {
        rows_->hide();
        // A click in one of these rows can lead back here while its button is still sending the
        // signal, so deletion waits for the event loop. Hiding takes the old rows off the screen
        // until then.
        rows_->deleteLater();
    }
    // These point into the old rows, and each branch below creates only some of them. showValues
    // and setBusy take null to mean that the control isn't there.
    enabled_ = nullptr;
    inverted_ = nullptr;
    feather_ = nullptr;
    spinner_ = nullptr;
    hint_ = nullptr;
    rows_ = new QWidget(this);
    auto* column = new QVBoxLayout(rows_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const Uuid layerID = layer_.id;
    const QPointer<ProjectEditor> editor = editor_;
    // Wraps an action for a button so that it does nothing once the editor is gone or no longer
    // alive. The QPointer is captured by value and outlasts this call.
    const auto run = [editor](auto action) {
        return [editor, action] {
            if (editor && editor->isAlive()) action(*editor);
        };
    };

    if (!shape_.hasMask) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(kMaskRowSpacing);
        QuietButton* reveal = addButton("Reveal all", rows_);
        QuietButton* hide = addButton("Hide all", rows_);
        connect(reveal, &QAbstractButton::clicked, this,
                run([layerID](ProjectEditor& e) { fillMask(e, layerID, true); }));
        connect(hide, &QAbstractButton::clicked, this,
                run([layerID](ProjectEditor& e) { fillMask(e, layerID, false); }));
        pair->addWidget(reveal, 1);
        pair->addWidget(hide, 1);
        column->addLayout(pair);
        if (shape_.fromSelection) {
            QuietButton* selection = addButton("From the selection", rows_);
            connect(selection, &QAbstractButton::clicked, this,
                    run([layerID](ProjectEditor& e) { maskFromSelection(e, layerID); }));
            column->addWidget(selection);
        }
        if (shape_.image) {
            QuietButton* subject = addButton("Hide everything but the subject", rows_);
            subject->setToolTip(maskText(subjectHelp));
            // The spinner stands before the title while the subject is looked for.
            spinner_ = new Spinner(14, subject);
            // Centres the 14 pixel spinner by height: a button 34 high puts it at y = 10.
            spinner_->move(10, (subject->sizeHint().height() - 14) / 2);
            // A rebuild during a running job makes a new spinner, which picks up the state from
            // busy_.
            spinner_->setVisible(busy_);
            // Without the subject model it is fetched first, its progress in this button.
            connect(subject, &QAbstractButton::clicked, this, [this, subject, layerID] {
                SubjectModelGate::throughButton(subject, SubjectModelGate::Kind::still, [this, layerID] {
                    // Checked again because fetching the model can take a while, and the editor
                    // may have closed since the click.
                    if (!editor_ || !editor_->isAlive()) return;
                    setBusy(true);
                    // The search can finish after this widget is destroyed, so the callback goes
                    // through a QPointer instead of this.
                    makeSubjectMask(*editor_, layerID, [self = QPointer<MaskEditor>(this)](bool) {
                        if (self) self->setBusy(false);
                    });
                });
            });
            column->addWidget(subject);
        }
    } else {
        // The switches, the slider and Delete mask pass no layer id, unlike fillMask and
        // applyMask, so the editor settles which layer they change.
        enabled_ = new Switch("Mask on", layer_.mask->enabled,
                              [editor](bool on) {
                                  if (editor && editor->isAlive()) setMaskEnabled(*editor, on);
                              },
                              Switch::Size::small, rows_);
        column->addWidget(enabled_);
        inverted_ = new Switch("Invert", layer_.mask->inverted,
                               [editor](bool on) {
                                   if (editor && editor->isAlive()) setMaskInverted(*editor, on);
                               },
                               Switch::Size::small, rows_);
        column->addWidget(inverted_);
        feather_ = new SliderRow(
            "Feather", layer_.mask->feather, {0, kMaskLargestFeather},
            [editor](double value) {
                if (editor && editor->isAlive()) setMaskFeatherLive(*editor, value);
            },
            [] {}, &MaskEditor::featherText, rows_);
        column->addWidget(feather_);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(kMaskRowSpacing);
        QuietButton* paint = addButton("Paint the mask", rows_);
        // Only changes the canvas tool; the mask stays as it is until something is painted.
        connect(paint, &QAbstractButton::clicked, this,
                run([](ProjectEditor& e) { e.setTool(CanvasTool::maskBrush); }));
        pair->addWidget(paint, 1);
        if (shape_.image) {
            QuietButton* apply = addButton("Apply", rows_);
            apply->setToolTip(maskText(applyHelp));
            connect(apply, &QAbstractButton::clicked, this,
                    run([layerID](ProjectEditor& e) { applyMask(e, layerID); }));
            pair->addWidget(apply, 1);
        }
        column->addLayout(pair);
        QuietButton* remove = addButton("Delete mask", rows_);
        remove->setTint(Theme::red());
        connect(remove, &QAbstractButton::clicked, this, run([](ProjectEditor& e) { deleteMask(e); }));
        column->addWidget(remove);
    }
    hint_ = makeEditorNote(QString::fromStdString(shape_.hint), Theme::textSecondary(), rows_);
    hint_->setObjectName("maskHint");
    column->addWidget(hint_);
    stack_->addWidget(rows_);
    // A child created after its parent is on screen stays hidden until it is shown.
    rows_->show();
}

void MaskEditor::showValues() {
    if (!layer_.mask) return;
    if (enabled_) enabled_->setOn(layer_.mask->enabled);
    if (inverted_) inverted_->setOn(layer_.mask->inverted);
    if (feather_) feather_->setValue(layer_.mask->feather);
}

// The flag is kept even when there is no spinner, for the next rebuild to read.
void MaskEditor::setBusy(bool busy) {
    busy_ = busy;
    if (spinner_) spinner_->setVisible(busy);
}

}  // namespace pelmora
