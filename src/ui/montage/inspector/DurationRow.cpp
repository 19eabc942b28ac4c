/*
 * Shows a duration as a slider, a typed field and a small stepper that share one value and one
 * range. Each input is settled to hundredths within the range and handed to onChange_; value_
 * itself changes only through setValue. The owner is therefore expected to pass the accepted value
 * back, and until then the slider returns to the old one. showValue redraws the controls from
 * value_ and range_, with placing_ set so that moving the slider from code does not count as an
 * edit.
 */
#include "ui/montage/inspector/DurationRow.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include "platform/ui/Symbols.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

// One half of the mini stepper: a chevron in a small rounded cell.
class DurationStepButton : public QAbstractButton {
public:
    DurationStepButton(bool up, QWidget* parent) : QAbstractButton(parent), up_(up) {
        setFixedSize(14, 10);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(up ? QStringLiteral("Increment") : QStringLiteral("Decrement"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Pressed wins over hovered, and hovered over the resting shade.
        p.setBrush(whiteAt(isDown() ? 0.2 : underMouse() ? 0.14 : 0.08));
        p.drawRoundedRect(QRectF(rect()), 3, 3);
        p.setPen(QPen(isEnabled() ? Theme::textPrimary() : Theme::textTertiary(), 1.2, Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(rect()).center();
        // The y axis points down, so a positive dy puts the chevron's ends below its middle and it
        // points up.
        const double dy = up_ ? 1.2 : -1.2;
        p.drawPolyline(QPolygonF({c + QPointF(-3, dy), c + QPointF(0, -dy), c + QPointF(3, dy)}));
    }

private:
    bool up_;
};

QString durationQString(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Two decimals with one trailing zero dropped, so at least one decimal stays: 2.5 reads "2.5", 2
// reads "2.0" and 0.25 reads "0.25".
std::string DurationRow::format(double seconds) {
    std::string text = fmt::format("{:.2f}", seconds);
    if (!text.empty() && text.back() == '0') text.pop_back();
    return text;
}

// Rounds first and clamps last, so a bound finer than hundredths is kept exactly: with an upper
// bound of 3.333, 3.34 gives 3.333. An upper bound below the lower one counts as equal to it,
// since std::clamp requires ordered bounds.
double DurationRow::settle(double value, Range range) {
    const double hundredths = std::round(value * 100) / 100;
    return std::clamp(hundredths, range.lower, std::max(range.lower, range.upper));
}

// Reads a number with a comma or a point and an optional "s": "1,5 S" becomes "1.5" and gives 1.5,
// settled into the range. Empty or unreadable text gives nullopt, which tells the caller to keep
// the old value.
std::optional<double> DurationRow::readTyped(const QString& typed, Range range) {
    QString text = typed.toLower();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    text.remove(QLatin1Char('s'));
    const std::string trimmed = text.trimmed().toStdString();
    if (trimmed.empty()) return std::nullopt;
    double number = 0;
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    // std::from_chars does not accept a leading plus, so it is skipped here.
    if (*first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, number, std::chars_format::fixed);
    // The whole text must be used up: "1e3" stops at the "e" in fixed format and is refused. The
    // finite check is needed because from_chars also reads "inf" and "nan".
    if (error != std::errc() || end != last || !std::isfinite(number)) return std::nullopt;
    return settle(number, range);
}

DurationRow::DurationRow(const QString& label, double value, Range range,
                         std::function<void(double)> onChange, QWidget* parent)
    : QWidget(parent), value_(value), range_(range), onChange_(std::move(onChange)) {
    setObjectName(QStringLiteral("durationRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(makeLabel(label, Theme::body(), Theme::textSecondary(), this));
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, sliderSteps);
    slider_->setAttribute(Qt::WA_MacSmallSize);
    slider_->setAccessibleName(label);
    slider_->setFocusPolicy(Qt::NoFocus);
    QPalette palette = slider_->palette();
    palette.setColor(QPalette::Highlight, Theme::blue());
    slider_->setPalette(palette);
    row->addWidget(slider_, 1);

    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("durationBox"));
    box->setFixedHeight(24);
    box->setAttribute(Qt::WA_StyledBackground);
    // The rule names the box by id, so the field and label inside do not take on the plate.
    box->setStyleSheet(QStringLiteral("#durationBox { background: rgba(255,255,255,15); border-radius: 7px; }"));
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(6, 0, 2, 0);
    boxRow->setSpacing(1);
    field_ = new QLineEdit(box);
    field_->setFrame(false);
    field_->setFixedWidth(34);
    field_->setFont(makeFixedDigitsFont(12, QFont::Medium));
    field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field_->setAccessibleName(label + QStringLiteral(" in seconds"));
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: rgb(237,242,255); }"));
    // Lets eventFilter see the field lose focus, which commits the text just as Return does.
    field_->installEventFilter(this);
    boxRow->addWidget(field_);
    boxRow->addWidget(makeLabel(QStringLiteral("s"), makeFixedDigitsFont(12, QFont::Normal),
                                Theme::textSecondary(), box));
    auto* stepper = new QVBoxLayout;
    stepper->setContentsMargins(2, 0, 0, 0);
    stepper->setSpacing(1);
    up_ = new DurationStepButton(true, box);
    down_ = new DurationStepButton(false, box);
    up_->setAccessibleDescription(label);
    stepper->addWidget(up_);
    stepper->addWidget(down_);
    boxRow->addLayout(stepper);
    row->addWidget(box);
    column->addLayout(row);

    auto* bounds = new QHBoxLayout;
    lower_ = makeLabel({}, Theme::micro(), Theme::textTertiary(), this);
    upper_ = makeLabel({}, Theme::micro(), Theme::textTertiary(), this);
    bounds->addWidget(lower_);
    bounds->addStretch(1);
    bounds->addWidget(upper_);
    column->addLayout(bounds);

    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        // showValue also moves the slider; without this check it would send the rounded slider
        // position back as an edit.
        if (placing_) return;
        // Maps the position linearly onto the range: halfway between 1 and 5 gives 3.
        pass(range_.lower + (range_.upper - range_.lower) * position / sliderSteps);
        // Puts the handle back on value_, which is the new value only if the owner has called
        // setValue during onChange_.
        showValue();
    });
    connect(up_, &QAbstractButton::clicked, this, [this] { stepBy(1); });
    connect(down_, &QAbstractButton::clicked, this, [this] { stepBy(-1); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { commitTyped(); });
    showValue();
    field_->setText(durationQString(format(settle(value_, range_))));
}

void DurationRow::pass(double value) {
    const double settled = settle(value, range_);
    if (onChange_) onChange_(settled);
}

void DurationRow::stepBy(int steps) {
    // Steps start from the value clamped into the range, so one that lies outside moves from the
    // nearest bound.
    const double held = std::clamp(value_, range_.lower, std::max(range_.lower, range_.upper));
    pass(held + steps * step);
}

void DurationRow::setValue(double value) {
    value_ = value;
    showValue();
}

void DurationRow::setRange(Range range) {
    range_ = range;
    showValue();
}

void DurationRow::commitTyped() {
    // Good text is reported and shown in its settled form; unreadable text is replaced by the held
    // value without a report.
    const std::optional<double> typed = readTyped(field_->text(), range_);
    double shown = settle(value_, range_);
    if (typed) {
        shown = *typed;
        if (onChange_) onChange_(*typed);
    }
    // Written here directly, because showValue leaves the field alone while it has focus.
    field_->setText(durationQString(format(shown)));
}

void DurationRow::showValue() {
    const double upper = std::max(range_.lower, range_.upper);
    const double held = std::clamp(value_, range_.lower, upper);
    placing_ = true;
    const double span = upper - range_.lower;
    // An empty range has no span to divide by, so the handle rests at the start.
    slider_->setValue(span > 0 ? int(std::lround((held - range_.lower) / span * sliderSteps)) : 0);
    placing_ = false;
    // Text being typed is not overwritten by a change that arrives from outside.
    if (!field_->hasFocus()) field_->setText(durationQString(format(settle(value_, range_))));
    lower_->setText(durationQString(format(range_.lower) + " s"));
    upper_->setText(durationQString("up to " + format(range_.upper) + " s for this clip"));
}

bool DurationRow::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed and still passed on, so the field handles its own loss of focus
    // as usual.
    if (watched == field_ && event->type() == QEvent::FocusOut) commitTyped();
    return QWidget::eventFilter(watched, event);
}

}  // namespace pelmora
