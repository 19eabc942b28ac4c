#pragma once
// An on/off switch with its title: the title at the leading edge, a capsule track with a round
// knob at the trailing edge. Like the other shared controls it shows what its caller passes: a
// click asks `onToggle` for the other state, and the switch flips only when the caller sets it
// (an edit that does not land leaves it as it was).

#include <functional>

#include <QAbstractButton>

namespace pelmora {

class Switch : public QAbstractButton {
    Q_OBJECT

public:
    enum class Size { small, regular };
    static constexpr double titleGap = 10;

    Switch(const QString& title, bool on, std::function<void(bool)> onToggle,
           Size size = Size::small, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The track's and the knob's places in the control.
    QRectF trackRect() const;
    QRectF knobRect() const;
    QSizeF trackSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool on_;
    std::function<void(bool)> onToggle_;
    Size size_;
};

}  // namespace pelmora
