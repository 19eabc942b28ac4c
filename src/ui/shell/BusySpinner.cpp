/*
 * Draws twelve spokes of differing opacity and moves the pattern one spoke every 80 ms, about one
 * turn a second. The timer runs only between the show and hide events, so a hidden spinner causes
 * no repaints.
 */
#include "ui/shell/BusySpinner.h"

#include <cmath>

#include <QPainter>
#include <QTimer>

#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedSize(side, side);
    // Only the drawing turns: nothing waits on it.
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 12;
        update();
    });
}

void BusySpinner::showEvent(QShowEvent*) { timer_->start(); }

void BusySpinner::hideEvent(QHideEvent*) { timer_->stop(); }

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(side / 2.0, side / 2.0);
    for (int i = 0; i < 12; ++i) {
        const double angle = i * M_PI / 6;
        // Adding 12 keeps the remainder from going negative. At step 3, spoke 3 gets 0 and is the
        // faintest, while spoke 2 gets 11/12 and is the strongest.
        const double fade = ((i - step_ + 12) % 12) / 12.0;
        QPen pen(withAlpha(Theme::textSecondary(), 0.25 + 0.75 * fade), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const QPointF direction(std::cos(angle), std::sin(angle));
        p.drawLine(centre + direction * 3.5, centre + direction * 7.0);
    }
}

}  // namespace pelmora
