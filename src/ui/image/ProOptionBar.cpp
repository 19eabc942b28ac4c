/*
 * Paints a translucent strip with a line below it.
 */
#include "ui/image/ProOptionBar.h"

#include <QPainter>

#include "ui/kit/Theme.h"

namespace pelmora {

ProOptionBar::ProOptionBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
}

void ProOptionBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // 0.03 * 255 + 0.5 is 8.15, so the alpha is 8.
    p.fillRect(rect(), QColor(255, 255, 255, int(0.03 * 255 + 0.5)));
    Theme::drawEdgeLine(p, QRectF(rect()), Theme::Edge::bottom, layoutDirection());
}

}  // namespace pelmora
