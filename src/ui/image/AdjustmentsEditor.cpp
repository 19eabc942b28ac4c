/*
 * Builds a column of controls once, then keeps it in step with a copy of the layer. A control's
 * callback wraps its new value in a change and hands it to live() or edit(), which pass it on to
 * the host's functions; no callback writes to layer_ itself. The result comes back through
 * setLayer(), which replaces the copy and has refresh() write it into the controls. channel_ ties
 * the picker, the curve's callback and refresh() together, so all three mean the same curve.
 */
#include "ui/image/AdjustmentsEditor.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/image/ColorGradingControls.h"
#include "ui/image/ColorMixerControls.h"
#include "ui/image/CurveEditor.h"
#include "ui/image/EditorParts.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/ValueFormats.h"

namespace pelmora {
namespace {

// Keys without a case get the symmetric -1 to 1, so contrast can go either way from 0, while grain
// stops at 0. A new key whose values run wider needs a case here, or its slider ends at 1.
SliderRow::Range basicRange(AdjustmentKey key) {
    switch (key) {
        case AdjustmentKey::exposure: return {-3, 3};
        case AdjustmentKey::hue: return {-180, 180};
        case AdjustmentKey::sharpen:
        case AdjustmentKey::grain:
        case AdjustmentKey::blur:
        case AdjustmentKey::fade: return {0, 1};
        default: return {-1, 1};
    }
}

SliderRow::Format basicFormat(AdjustmentKey key) {
    if (key == AdjustmentKey::exposure) return ValueFormats::signedOneDecimal;
    if (key == AdjustmentKey::hue) return ValueFormats::degrees;
    return ValueFormats::hundredths;
}

// The size is passed along because a string_view need not end in a null character.
QString keyTitle(AdjustmentKey key) {
    const std::string_view title = getTitle(key);
    return QString::fromUtf8(title.data(), int(title.size()));
}

}  // namespace

const std::array<AdjustmentKey, 18>& AdjustmentsEditor::sliderKeys() {
    using K = AdjustmentKey;
    // Static, so the returned reference stays valid. The count and the list must agree: with too
    // few names the array would be filled up with zero-valued keys.
    static const std::array<AdjustmentKey, 18> keys{
        K::exposure, K::brightness, K::contrast, K::saturation, K::temperature, K::tint,
        K::highlights, K::shadows, K::whites, K::blacks, K::vibrance, K::clarity,
        K::sharpen, K::vignette, K::blur, K::grain, K::fade, K::hue};
    return keys;
}

// The controls start with placeholders (0, no points, nullopt), and the closing refresh() writes
// the layer's values. It has to come last, since it uses every control made above it.
AdjustmentsEditor::AdjustmentsEditor(const Layer& layer, LayerEditing editing, QWidget* parent)
    : QWidget(parent), layer_(layer), editing_(std::move(editing)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(new SectionTitle("Adjustments", std::nullopt, this), 1);
    reset_ = new AccentLink("Reset", this);
    connect(reset_, &QAbstractButton::clicked, this,
            [this] { edit("Reset adjustments", AdjustmentChanges::reset()); });
    header->addWidget(reset_);
    column->addLayout(header);

    for (AdjustmentKey key : sliderKeys()) {
        const QString title = keyTitle(key);
        // key and title are captured by value because the callback outlives the loop. The name
        // reaches live() as a view of a temporary string, valid just until that call returns.
        auto* row = new SliderRow(title, 0, basicRange(key), [this, key, title](double v) {
            live(title.toStdString(), AdjustmentChanges::setValue(key, v));
        }, {}, basicFormat(key), this);
        rows_[key] = row;
        column->addWidget(row);
    }

    invert_ = new CheckBox("Invert colors", this);
    // By the time clicked arrives the box has already flipped itself. If edit() leads to
    // setLayer() before it returns, layer_ holds the new state; if not, a click from false to true
    // is put back to false.
    connect(invert_, &QAbstractButton::clicked, this, [this](bool on) {
        edit("Invert", AdjustmentChanges::setInvert(on));
        // The box shows the stored state: the new one when the edit landed.
        const QSignalBlocker quiet(invert_);
        invert_->setChecked(layer_.adjustments.invert);
    });
    column->addWidget(invert_);

    column->addWidget(makeEditorDivider(this));
    column->addWidget(new SectionTitle("Curves", std::nullopt, this));
    picker_ = new SegmentedControl(SegmentedControl::titled({"RGB", "R", "G", "B"}), channel_,
                                   [this](int channel) { chooseChannel(channel); }, this);
    column->addWidget(picker_);
    // channel_ is read when the points arrive, not when the callback is made, so one curve editor
    // serves all four channels.
    curve_ = new CurveEditor({}, [this](CurveEditor::Points points) {
        live("Curves", AdjustmentChanges::setCurve(channel_, std::move(points)));
    }, this);
    curve_->setFixedHeight(curveHeight);
    column->addWidget(curve_);

    column->addWidget(makeEditorDivider(this));
    column->addWidget(new SectionTitle("Levels", std::nullopt, this));
    struct LevelRow {
        const char* label;
        LevelsField field;
        SliderRow::Range range;
    };
    for (const LevelRow& r : {LevelRow{"Input black", LevelsField::inBlack, {0, 0.9}},
                              LevelRow{"Gamma", LevelsField::gamma, {0.2, 3.0}},
                              LevelRow{"Input white", LevelsField::inWhite, {0.1, 1.0}},
                              LevelRow{"Output black", LevelsField::outBlack, {0, 0.9}},
                              LevelRow{"Output white", LevelsField::outWhite, {0.1, 1.0}}}) {
        // Copied out of r, which refers to a list that is gone after the loop. The five rows share
        // the name "Levels", where each basic slider sends its own title.
        const LevelsField field = r.field;
        auto* row = new SliderRow(r.label, 0, r.range, [this, field](double v) {
            live("Levels", AdjustmentChanges::setLevels(field, v));
        }, {}, field == LevelsField::gamma ? ValueFormats::twoDecimals : ValueFormats::levelsTruncated,
                                  this);
        levels_[field] = row;
        column->addWidget(row);
    }

    column->addWidget(makeEditorDivider(this));
    mixer_ = new ColorMixerControls(std::nullopt, [this](ColorMixer mixer) {
        live("Color Mixer", AdjustmentChanges::setMixer(std::move(mixer)));
    }, this);
    column->addWidget(mixer_);
    column->addWidget(makeEditorDivider(this));
    grading_ = new ColorGradingControls(std::nullopt, [this](ColorGrading grading) {
        live("Color Grading", AdjustmentChanges::setGrading(std::move(grading)));
    }, this);
    column->addWidget(grading_);
    refresh();
}

// An empty function drops the change; calling it untested would throw std::bad_function_call.
void AdjustmentsEditor::live(std::string_view name, const LayerEditing::Change& change) const {
    if (editing_.live) editing_.live(name, change);
}

void AdjustmentsEditor::edit(std::string_view name, const LayerEditing::Change& change) const {
    if (editing_.edit) editing_.edit(name, change);
}

void AdjustmentsEditor::setLayer(const Layer& layer) {
    layer_ = layer;
    refresh();
}

// Switches the view without making an edit. An index outside 0 to 3, such as 4, leaves everything
// as it was. The picker is set too, because the call may come from code and not from a click on
// it.
void AdjustmentsEditor::chooseChannel(int channel) {
    if (channel < 0 || channel > 3) return;
    channel_ = channel;
    picker_->setSelected(channel);
    curve_->setPoints(curveChannel(layer_.adjustments.curves, channel_));
}

void AdjustmentsEditor::refresh() {
    const Adjustments& a = layer_.adjustments;
    // One differing field is enough to show the link, be it a slider, the curves or the grading.
    reset_->setVisible(!(a == Adjustments::makeDefault()));
    // getKeyPath() gives a pointer to member, so a single line reads the right field for each key.
    for (const auto& [key, row] : rows_) row->setValue(a.*getKeyPath(key));
    {
        // setChecked() emits toggled when the state changes; the blocker keeps a refresh from
        // looking like user input.
        const QSignalBlocker quiet(invert_);
        invert_->setChecked(a.invert);
    }
    picker_->setSelected(channel_);
    curve_->setPoints(curveChannel(a.curves, channel_));
    for (const auto& [field, row] : levels_) row->setValue(levelsField(a.levels, field));
    mixer_->setMixer(a.mixer);
    grading_->setGrading(a.grading);
}

}  // namespace pelmora
