#include "ui/kit/Spinner.h"

#include <cmath>

#include <QPainter>
#include <QTimer>

#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

Spinner::Spinner(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedSize(16, 16);
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 12;
        update();
    });
}

void Spinner::showEvent(QShowEvent*) { timer_->start(); }

// A hidden spinner wakes nobody.
void Spinner::hideEvent(QHideEvent*) { timer_->stop(); }

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(8, 8);
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        const double fade = ((i - step_ + 12) % 12) / 12.0;
        QPen pen(withAlpha(Theme::textSecondary(), 0.25 + 0.75 * fade), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * 3.5,
                   c + QPointF(std::cos(a), std::sin(a)) * 7);
    }
}

}  // namespace pelmora
