/*
 * Shows a label and two buttons that propose a new number without storing it. A press goes through
 * step to onChange_, and value_ moves only when the owner answers with setValue, which also
 * disables the button whose limit is reached.
 */
#include "ui/kit/Stepper.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

QToolButton* makeStepButton(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    button->setFixedSize(26, 22);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

Stepper::Stepper(int value, int lower, int upper, std::function<void(int)> onChange, QWidget* parent)
    : QWidget(parent), value_(value), lower_(lower), upper_(upper), onChange_(std::move(onChange)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    label_ = makeLabel({}, Theme::body(), Theme::textPrimary(), this);
    label_->setWordWrap(true);
    row->addWidget(label_, 1);
    down_ = makeStepButton(QStringLiteral("−"), this);
    up_ = makeStepButton(QStringLiteral("+"), this);
    row->addWidget(down_);
    row->addWidget(up_);
    connect(down_, &QAbstractButton::clicked, this, [this] { step(-1); });
    connect(up_, &QAbstractButton::clicked, this, [this] { step(1); });
    // Comes last because it sets the enabled state of both buttons, which must exist by then.
    setValue(value);
}

void Stepper::setValue(int value) {
    value_ = value;
    down_->setEnabled(value_ > lower_);
    up_->setEnabled(value_ < upper_);
}

void Stepper::setLabel(const QString& text) {
    if (label_->text() != text) label_->setText(text);
}

QString Stepper::label() const { return label_->text(); }

void Stepper::step(int by) {
    // std::clamp needs lower_ <= upper_. In a range of 0 to 10, a step up from 10 gives 10 again,
    // so the callback is not called.
    const int next = std::clamp(value_ + by, lower_, upper_);
    if (next == value_ || !onChange_) return;
    onChange_(next);
}

}  // namespace pelmora
