/*
 * Builds the rows that tune one motion and reports each change as a MotionOptionsEdit through the
 * edit callback. The handlers do not change options_ themselves: the owner applies the edit and
 * hands the new options back through setOptions, which updates the rows in place. Options left
 * unset are shown with a default value but stay unset until an edit sets them. The rows for unit,
 * order and overlap exist only for a text preset on a text clip, which is settled once in the
 * constructor.
 */
#include "ui/montage/inspector/MotionTuningCard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "model/JsonRecord.h"
#include "motion/MotionState.h"
#include "platform/ui/InterfaceFonts.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/TimingCurveEditor.h"
#include "ui/montage/inspector/AnimationEditor.h"
#include "ui/montage/inspector/ClipInspector.h"
#include "ui/kit/PagePicker.h"

namespace pelmora {

namespace {

// The text defaults are asked for a text of ten letters, whatever the clip's real length. The
// constructor and setOptions must use the same number, or the rows would show other defaults after
// a refresh.
constexpr int tuningLetters = 10;

// Passes the length along because a string_view need not end in a null character.
QString tuningString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string tuningPercent(double value) { return ClipInspector::formatPercent(value); }

}  // namespace

QString MotionTuningCard::makeTitle(MotionPreset preset) {
    return QStringLiteral("Tune ") + tuningString(getTitle(preset)).toLower();
}

// Both conditions have to hold: a text preset on a clip without text gets only the curve and the
// intensity.
bool MotionTuningCard::showsTextRows(MotionPreset preset, bool textClip) {
    return textClip && MotionState::isTextPreset(preset);
}

// The widgets take their first values from options_, so it has to be set before the body runs. The
// handlers capture this and call edit_, which may be empty; an edit is then dropped.
MotionTuningCard::MotionTuningCard(MotionPreset preset, MotionSide side, bool textClip,
                                   const std::optional<MotionOptions>& options, Edit edit,
                                   std::function<void()> endGesture, Scheduler& scheduler,
                                   QWidget* parent)
    : QWidget(parent),
      preset_(preset),
      side_(side),
      textClip_(textClip),
      options_(options.value_or(MotionOptions{})),
      edit_(std::move(edit)) {
    setObjectName(QStringLiteral("motionTuningCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    title_ = makeLabel(makeTitle(preset), makeInterfaceFont(13, QFont::DemiBold), Theme::textPrimary(), this);
    header->addWidget(title_);
    header->addStretch(1);
    reset_ = new QuietButton(QStringLiteral("Reset"), this);
    connect(reset_, &QAbstractButton::clicked, this, [this] {
        if (edit_) edit_(MotionOptionsEdit{MotionOptionsEdit::Reset{}});
    });
    header->addWidget(reset_);
    column->addLayout(header);

    curve_ = new TimingCurveEditor(
        options_.curve, AnimationEditor::defaultCurve(preset, side), true,
        [this](const std::optional<Curve>& curve) {
            // The curve is optional here too: a report without a curve is passed on as such, which
            // leaves it to the receiver to clear the stored one.
            if (edit_) edit_(MotionOptionsEdit{MotionOptionsEdit::SetCurve{curve}});
        },
        std::move(endGesture), scheduler, this);
    column->addWidget(curve_);

    intensity_ = new SliderRow(
        QStringLiteral("Intensity"), options_.intensity.value_or(1), {0.2, 2.5},
        [this](double value) {
            if (edit_) edit_(MotionOptionsEdit{MotionOptionsEdit::SetIntensity{value}});
        },
        [] {}, &tuningPercent, this);
    column->addWidget(intensity_);

    if (showsTextRows(preset, textClip)) {
        const TextDefaults defaults = MotionState::getTextDefaults(preset, tuningLetters);
        auto* unitRow = new QHBoxLayout;
        unitRow->addWidget(makeLabel(QStringLiteral("Moves by"), Theme::body(), Theme::textSecondary(), this));
        unitRow->addStretch(1);
        std::vector<QString> units;
        // The segments are added in the order of allCases, while selection and edits cast between
        // index and enum value. The two agree only as long as the cases are listed in the order of
        // their values, starting at 0. The order picker below relies on the same.
        for (TextUnit unit : allCases<TextUnit>()) units.push_back(tuningString(getTitle(unit)));
        unit_ = new SegmentedControl(
            SegmentedControl::titled(units), static_cast<int>(options_.unit.value_or(defaults.unit)),
            [this](int index) {
                if (edit_) edit_(MotionOptionsEdit{MotionOptionsEdit::SetUnit{static_cast<TextUnit>(index)}});
            },
            this);
        unit_->setAccessibleName(QStringLiteral("Moves by"));
        unitRow->addWidget(unit_);
        column->addLayout(unitRow);

        auto* orderRow = new QHBoxLayout;
        orderRow->addWidget(makeLabel(QStringLiteral("Order"), Theme::body(), Theme::textSecondary(), this));
        orderRow->addStretch(1);
        order_ = new PagePicker(this);
        order_->setAccessibleName(QStringLiteral("Order"));
        for (TextOrder order : allCases<TextOrder>()) order_->addItem(tuningString(getTitle(order)));
        order_->setCurrentIndex(static_cast<int>(options_.order.value_or(defaults.order)));
        // QComboBox sends activated only when the user picks an entry, not on setCurrentIndex. A
        // refresh through setOptions therefore sends no edit back.
        connect(order_, &QComboBox::activated, this, [this](int index) {
            if (edit_) edit_(MotionOptionsEdit{MotionOptionsEdit::SetOrder{static_cast<TextOrder>(index)}});
        });
        orderRow->addWidget(order_);
        column->addLayout(orderRow);

        overlap_ = new SliderRow(
            QStringLiteral("Overlap"), options_.overlap.value_or(defaults.window), {0, 1},
            [this](double value) {
                if (edit_) edit_(MotionOptionsEdit{MotionOptionsEdit::SetOverlap{value}});
            },
            [] {}, &tuningPercent, this);
        column->addWidget(overlap_);
    }
    // Brings the finished card into the same state as a later refresh; above all, it hides Reset
    // when there is nothing to reset.
    setOptions(options);
}

// Missing options count as a default MotionOptions, so clearing them puts each row back to its
// default and hides Reset.
void MotionTuningCard::setOptions(const std::optional<MotionOptions>& options) {
    options_ = options.value_or(MotionOptions{});
    reset_->setVisible(!options_.isDefault());
    curve_->setCurve(options_.curve);
    intensity_->setValue(options_.intensity.value_or(1));
    // The three text rows are created together, so this one check covers order_ and overlap_ as
    // well.
    if (unit_) {
        const TextDefaults defaults = MotionState::getTextDefaults(preset_, tuningLetters);
        unit_->setSelected(static_cast<int>(options_.unit.value_or(defaults.unit)));
        order_->setCurrentIndex(static_cast<int>(options_.order.value_or(defaults.order)));
        overlap_->setValue(options_.overlap.value_or(defaults.window));
    }
}

void MotionTuningCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the 1-pixel outline, centred on its path, lies fully inside
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    p.fillPath(shape, whiteAt(0.035));
    p.setPen(QPen(QBrush(Theme::strokeGradient()), 1));
    p.drawPath(shape);
}

}  // namespace pelmora
