/*
 * Puts a caption and a degree readout above a hue strip and keeps strip and readout in step. The
 * strip gets `onChange` directly, so a drag reaches the caller without passing through this
 * widget; both parts change when the caller answers with setValue().
 */
#include "ui/image/HueSlider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/image/HueStrip.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ValueFormats.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

HueSlider::HueSlider(double value, std::function<void(double)> onChange, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->addWidget(makeLabel("Hue", Theme::body(), Theme::textSecondary(), this));
    row->addStretch();
    valueLabel_ = makeLabel({}, makeFixedDigitsFont(11, QFont::Medium), Theme::textPrimary(), this);
    row->addWidget(valueLabel_);
    column->addLayout(row);
    strip_ = new HueStrip(value, HueStrip::Look::colorizeStrip, std::move(onChange), this);
    column->addWidget(strip_);
    // Fills the label, which was created empty.
    setValue(value);
}

void HueSlider::setValue(double value) {
    strip_->setHue(value);
    valueLabel_->setText(QString::fromStdString(ValueFormats::degrees(value)));
}

}  // namespace pelmora
