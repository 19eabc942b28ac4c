/*
 * Renders the view into a pixmap, multiplies it by the fade mask and draws the result in its
 * place. fadeTrailingEdge makes the view the effect's parent and installs it.
 */
#include "ui/kit/TrailingFade.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "ui/kit/Theme.h"

namespace pelmora {

TrailingFade::TrailingFade(double width, QObject* parent) : QGraphicsEffect(parent), width_(width) {}

void TrailingFade::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull()) return;
    QPixmap masked(source.size());
    masked.setDevicePixelRatio(source.devicePixelRatio());
    masked.fill(Qt::transparent);
    {
        // The inner block ends this painter before `masked` is drawn below. DestinationIn keeps
        // the source's pixels in proportion to the mask's opacity.
        QPainter layer(&masked);
        layer.drawPixmap(0, 0, source);
        layer.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        const double ratio = source.devicePixelRatio();
        // Logical size: a source 200 pixels wide at a ratio of 2 gives a box 100 wide.
        const QRectF box(0, 0, source.width() / ratio, source.height() / ratio);
        // The mask's width is in the view's points, the source in device pixels.
        const double scale = painter->worldTransform().m11();
        Theme::drawTrailingFadeMask(layer, box, width_ * (scale > 0 ? scale : 1.0));
    }
    const QTransform kept = painter->worldTransform();
    // The pixmap and its offset are in device coordinates, so the world transform would be applied
    // twice if it stayed on.
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(offset, masked);
    painter->setWorldTransform(kept);
}

void fadeTrailingEdge(QWidget* view, double width) {
    view->setGraphicsEffect(new TrailingFade(width, view));
}

}  // namespace pelmora
