/*
 * Builds a small switch above a wrapped caption and passes presses to the caller's callback. setOn
 * and isOn go straight to the Switch, so the row holds no on/off state of its own and starts off
 * until setOn is called.
 */
#include "ui/montage/inspector/SwitchRow.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

SwitchRow::SwitchRow(const QString& title, const QString& description,
                     std::function<void(bool)> onToggle, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    switch_ = new Switch(title, false, std::move(onToggle), Switch::Size::small, this);
    column->addWidget(switch_);
    description_ = makeLabel(description, Theme::caption(), Theme::textSecondary(), this);
    description_->setWordWrap(true);
    column->addWidget(description_);
}

void SwitchRow::setOn(bool on) { switch_->setOn(on); }

bool SwitchRow::isOn() const { return switch_->isOn(); }

}  // namespace pelmora
