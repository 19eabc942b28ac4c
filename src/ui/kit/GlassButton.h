#pragma once
// The secondary button of panes and forms (a quiet capsule), faded while disabled.

#include "ui/kit/Controls.h"

namespace pelmora {

class GlassButton : public QuietButton {
    Q_OBJECT

public:
    explicit GlassButton(const QString& title, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
};

}  // namespace pelmora
