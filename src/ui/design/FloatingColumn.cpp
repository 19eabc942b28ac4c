/*
 * Covers one content widget with a veil to fade it, instead of changing the content itself.
 * setShown stores the fraction, and the veil, a child raised above the content, reads it back in
 * its own paint event. Each resize fits content, veil and rounded mask to the same rectangle.
 */
#include "ui/design/FloatingColumn.h"

#include <QPainter>
#include <QRegion>

#include "platform/ui/Squircle.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

QColor workspaceBackdrop() { return QColor::fromRgbF(0.016f, 0.024f, 0.067f); }

class ColumnVeil : public QWidget {
public:
    explicit ColumnVeil(FloatingColumn* column) : QWidget(column), column_(column) {
        // Lets mouse events reach the content below, even while the veil covers it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor veil = workspaceBackdrop();
        veil.setAlphaF(static_cast<float>(1 - column_->shown()));
        p.fillRect(rect(), veil);
    }

private:
    FloatingColumn* column_;
};

}  // namespace

FloatingColumn::FloatingColumn(QWidget* content, double radius, QWidget* parent)
    : QWidget(parent), content_(content), radius_(radius) {
    setObjectName("floatingColumn");
    if (content_) {
        content_->setParent(this);
        content_->show();
    }
    veil_ = new ColumnVeil(this);
    veil_->hide();
}

void FloatingColumn::setShown(double shown) {
    shown_ = shown;
    // The veil is hidden at 1, so a fully shown column has nothing painted over it; at 0.25 it is
    // painted with alpha 0.75.
    veil_->setVisible(shown_ < 1);
    veil_->raise();
    veil_->update();
}

void FloatingColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Theme::drawCardBody(p, rect(), radius_);
}

void FloatingColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(rect());
    veil_->setGeometry(rect());
    // The mask reaches a pixel past the shape, so that its smoothed edge is drawn whole.
    setMask(QRegion(makeSquircle(QRectF(rect()).adjusted(-1, -1, 1, 1), radius_ + 1)
                        .toFillPolygon()
                        .toPolygon()));
}

}  // namespace pelmora
