#pragma once
// A check box in the theme's colours: a rounded box with a clear border while off, filled with
// the accent and a dark tick while on, and its title in the primary text colour. The platform
// style draws the box in the sheet's own colour, where it can hardly be seen.

#include <QCheckBox>

namespace pelmora {

class CheckBox : public QCheckBox {
    Q_OBJECT

public:
    static constexpr double boxSide = 16;
    static constexpr double titleGap = 8;

    explicit CheckBox(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The box's place in the control.
    QRectF boxRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

}  // namespace pelmora
