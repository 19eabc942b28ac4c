/*
 * Lays out a padded column for the rows and paints the card's fill and border behind them.
 */
#include "ui/montage/inspector/InspectorCard.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "platform/ui/Squircle.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

InspectorCard::InspectorCard(QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(inset, inset, inset, inset);
    column_->setSpacing(spacing);
    // Maximum height stops the card from stretching past what its rows ask for.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void InspectorCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    p.fillPath(makeSquircle(box, radius), whiteAt(fillOpacity));
    // The 1-pt line lies inside the edge: the shape with its 1-pt smaller self cut out.
    QPainterPath band = makeSquircle(box, radius);
    // The inner corner radius is 1 smaller, so the line stays evenly wide round the corners.
    band.addPath(makeSquircle(box.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1)));
    band.setFillRule(Qt::OddEvenFill);
    p.fillPath(band, QBrush(Theme::strokeGradient()));
}

}  // namespace pelmora
