/*
 * Keeps one number that can be changed by dragging the label or typing in the field. Both ways
 * store the new value first and then call onChange_, while setValue() stores and shows a value
 * without calling it, so an owner can write back without a loop.
 */
#include "ui/scene3d/ScrubField.h"

#include <charconv>
#include <cmath>
#include <string>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <fmt/format.h>

#include "ui/kit/Theme.h"

namespace pelmora {

ScrubField::ScrubField(const QString& label, double value, double step, int decimals,
                       std::function<void(double)> onChange, QWidget* parent)
    : QWidget(parent), value_(value), step_(step), decimals_(decimals),
      onChange_(std::move(onChange)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    label_ = new QLabel(label, this);
    label_->setFont(Theme::caption());
    label_->setCursor(Qt::SizeHorCursor);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, Theme::textSecondary());
    label_->setPalette(palette);
    label_->installEventFilter(this);
    row->addWidget(label_);
    field_ = new QLineEdit(formatValue(value), this);
    field_->setFont(Theme::caption());
    field_->setMinimumWidth(44);
    field_->setAccessibleName(label);
    row->addWidget(field_, 1);
    connect(field_, &QLineEdit::editingFinished, this, [this] { commitTyped(); });
}

QString ScrubField::formatValue(double value) const {
    // Infinity and NaN have no useful text, so they show as 0; value_ itself isn't changed.
    if (!std::isfinite(value)) return QStringLiteral("0");
    return QString::fromStdString(fmt::format("{:.{}f}", value, decimals_));
}

void ScrubField::setValue(double value) {
    value_ = value;
    // Typing in progress isn't overwritten, though value_ has already moved on.
    if (!field_->hasFocus()) field_->setText(formatValue(value));
}

void ScrubField::commitTyped() {
    // A decimal comma is accepted: "1,5" is read as 1.5.
    const std::string text = field_->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toStdString();
    double typed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), typed);
    // The whole text must be one finite number. Empty text, "12 cm" and "1,234.5" (which became
    // "1.234.5") are refused, and so are "inf" and "nan", which from_chars can parse.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(typed)) {
        field_->setText(formatValue(value_));  // not a number: the value stays
        return;
    }
    if (typed == value_) return;
    value_ = typed;
    if (onChange_) onChange_(typed);
}

bool ScrubField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != label_) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        dragging_ = mouse->button() == Qt::LeftButton;
        dragStartX_ = mouse->globalPosition().x();
        dragStartValue_ = value_;
        return true;
    }
    if (event->type() == QEvent::MouseMove && dragging_) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Counted from the press and not from the last move, so steps don't add up rounding: from
        // 1.20 with step 0.01, 35 points to the right give 1.55.
        const double next = dragStartValue_ + (mouse->globalPosition().x() - dragStartX_) * step_;
        if (next != value_ && std::isfinite(next)) {
            value_ = next;
            field_->setText(formatValue(next));
            if (onChange_) onChange_(next);
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        dragging_ = false;
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace pelmora
