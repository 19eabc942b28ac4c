#pragma once
// A 14-point capsule through the colour circle with a knob on a hue (0…360 degrees). A press
// and every move of the drag that follows send the hue under the pointer: x / width × 360,
// held to 0…360. It shows the hue its caller sets; while it has no width it sends nothing.
// Two looks: the grading bar (a knob in the hue's colour) and the colorize strip (a white knob).

#include <functional>

#include <QWidget>

namespace pelmora {

class HueStrip : public QWidget {
    Q_OBJECT

public:
    enum class Look { gradingBar, colorizeStrip };
    static constexpr int stripHeight = 14;
    static constexpr double knobSide = 14;

    HueStrip(double hue, Look look, std::function<void(double)> onChange, QWidget* parent = nullptr);

    void setHue(double hue);
    double hue() const { return hue_; }
    // The hue at a distance from the leading edge of a strip `width` wide.
    static double hueAt(double x, double width);
    // Where the knob is drawn: its left edge max(0, min(hue / 360 × w − 7, w − 14)).
    QRectF knobRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void send(double x);

    double hue_;
    Look look_;
    std::function<void(double)> onChange_;
};

}  // namespace pelmora
