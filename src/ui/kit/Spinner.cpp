/*
 * Draws twelve round-capped spokes and moves the bright one along on each tick of a repeating
 * timer. Showing the widget starts the timer and hiding it stops it, so a hidden spinner asks for
 * no repaints. A tick only changes step_ and requests a paint; step_ is kept while hidden, so the
 * turn resumes where it stopped.
 */
#include "ui/kit/Spinner.h"

#include <cmath>

#include <QPainter>
#include <QTimer>

#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

Spinner::Spinner(int side, QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("Loading"));
    timer_->setInterval(stepMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 12;
        update();
    });
}

bool Spinner::isTurning() const { return timer_->isActive(); }

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_->start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QPointF c(width() / 2.0, height() / 2.0);
    const double scale = side / 16.0;
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        // Spoke step_ gets 0 (opacity 0.25) and the spoke before it 11/12 (opacity 0.9375); adding
        // 12 keeps the remainder from going negative.
        const double fade = ((i - step_ + 12) % 12) / 12.0;
        QPen pen(withAlpha(Theme::textSecondary(), 0.25 + 0.75 * fade), 1.6 * scale);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * 3.5 * scale,
                   c + QPointF(std::cos(a), std::sin(a)) * 7 * scale);
    }
}

}  // namespace pelmora
