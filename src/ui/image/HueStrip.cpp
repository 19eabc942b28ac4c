/*
 * Draws a hue spectrum with a knob and turns the pointer's position into a hue. A left press or
 * drag goes through send() and hueAt() to the callback without touching hue_; the knob moves when
 * the owner calls setHue(), which does not call back.
 */
#include "ui/image/HueStrip.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/Squircle.h"

namespace pelmora {

HueStrip::HueStrip(double hue, Look look, std::function<void(double)> onChange, QWidget* parent)
    : QWidget(parent), hue_(hue), look_(look), onChange_(std::move(onChange)) {
    setFixedHeight(stripHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName("Hue");
}

void HueStrip::setHue(double hue) {
    if (hue == hue_) return;
    hue_ = hue;
    update();
}

double HueStrip::hueAt(double x, double width) {
    // Written as !(width > 0) so that a NaN width is caught too. With width 200, x = 50 gives 90,
    // x = −10 gives 0 and x = 250 gives 360.
    if (!(width > 0) || !std::isfinite(x)) return 0;
    return std::max(0.0, std::min(x / width * 360, 360.0));
}

QRectF HueStrip::knobRect() const {
    const double w = width();
    const double h = std::isfinite(hue_) ? hue_ : 0;
    // With w = 200, hue 180 puts the left edge at 93, and hue 360 at 186 rather than 193. On a
    // strip narrower than the knob, w − knobSide is negative and the outer max gives 0.
    const double left = std::max(0.0, std::min(h / 360 * w - knobSide / 2, w - knobSide));
    return {left, (height() - knobSide) / 2, knobSide, knobSide};
}

QSize HueStrip::sizeHint() const { return {200, stripHeight}; }

void HueStrip::send(double x) {
    if (width() <= 0 || height() <= 0) return;  // nothing to measure against
    if (onChange_) onChange_(hueAt(x, width()));
}

void HueStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    send(event->position().x());
}

void HueStrip::mouseMoveEvent(QMouseEvent* event) {
    // A move event reports no button(), so the held buttons are tested instead.
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    send(event->position().x());
}

void HueStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const double trackSaturation = look_ == Look::gradingBar ? 0.8 : 0.85;
    QLinearGradient spectrum(box.topLeft(), box.topRight());
    // The stops lie 30 degrees apart; the last one uses hue 0 again, so both ends are the same
    // red.
    for (int k = 0; k <= 12; ++k)
        spectrum.setColorAt(k / 12.0, QColor::fromHsvF(k == 12 ? 0 : k / 12.0, trackSaturation, 0.95));
    p.fillPath(makeCapsule(box), spectrum);

    const QRectF knob = knobRect();
    const double h = std::isfinite(hue_) ? hue_ : 0;
    if (look_ == Look::gradingBar) {
        const double unit = std::clamp(h / 360, 0.0, 1.0);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(QColor::fromHsvF(unit >= 1 ? 0 : unit, 0.9, 1));
        p.drawEllipse(knob.adjusted(1, 1, -1, -1));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 84));
        p.drawEllipse(knob.adjusted(-1, -1, 1, 1));
        p.setBrush(Qt::white);
        p.drawEllipse(knob);
    }
}

}  // namespace pelmora
