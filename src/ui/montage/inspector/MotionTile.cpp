/*
 * Paints a button made of a picture box and a title line, and lays a MotionPreview inside the box.
 * The tile draws background, border and title itself; the preview is a child widget and appears on
 * top of them. Hovering is the one switch for playback: enter and leave events go through
 * setHovering, which passes the state on to the preview. An empty sample has no preview, so each
 * use of preview_ checks for null first.
 */
#include "ui/montage/inspector/MotionTile.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

QFont motionTileTitleFont() { return makeInterfaceFont(10.5, QFont::Medium); }
QFont motionTileSymbolFont() { return makeInterfaceFont(18, QFont::Light); }

}  // namespace

MotionTile::MotionTile(const QString& title, const Sample& sample, bool isText, const TextStyle& look,
                       Scheduler& scheduler, QWidget* parent)
    : QAbstractButton(parent), sample_(sample) {
    setText(title);
    setToolTip(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (!sample_.isEmpty()) {
        preview_ = new MotionPreview(scheduler, this);
        preview_->setSample(sample_, isText, look);
        // Slightly less than the box's own radius, 8.5 against 10, because the preview sits inside
        // the border and its corners have to follow the inner curve.
        preview_->setCornerRadius(radius - 1.5);
    }
}

QSize MotionTile::sizeHint() const {
    return {80, pictureHeight + titleGap + int(std::ceil(QFontMetricsF(motionTileTitleFont()).height()))};
}

// The width may shrink far below the hint of 80, and the title is then cut with an ellipsis. The
// height is fixed, since picture and title line need all of it.
QSize MotionTile::minimumSizeHint() const { return {10, sizeHint().height()}; }

void MotionTile::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void MotionTile::setLook(bool isText, const TextStyle& look) {
    if (preview_) preview_->setSample(sample_, isText, look);
}

void MotionTile::setHovering(bool hovering) {
    // Repeated calls with the same state end here, so playback and painting are touched only on a
    // real change.
    if (hovering == hovering_) return;
    hovering_ = hovering;
    if (preview_) preview_->setPlaying(hovering_);
    update();
}

void MotionTile::resizeEvent(QResizeEvent* event) {
    // Two pixels are left free on each side, more than the widest border of 1.5, so the child does
    // not cover the line that paintEvent draws.
    QAbstractButton::resizeEvent(event);
    // Inside the picture box's border.
    if (preview_) preview_->setGeometry(QRect(2, 2, width() - 4, pictureHeight - 4));
}

void MotionTile::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void MotionTile::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void MotionTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), pictureHeight);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    p.fillPath(shape, QColor(0, 0, 0, int(std::lround(0.35 * 255))));
    if (sample_.isEmpty()) {
        p.setFont(motionTileSymbolFont());
        drawSymbol(p, "nosign", QRectF(box.center() - QPointF(9, 9), QSizeF(18, 18)),
                   Theme::textSecondary());
    }
    const double line = selected_ ? 1.5 : 1;
    const QColor edge = selected_ ? Theme::accent() : whiteAt(hovering_ ? 0.16 : 0.09);
    p.setPen(QPen(edge, line));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves in by half the line width to keep the whole
    // line inside the box. When selected that is 0.75, with a corner radius of 9.25.
    const double inset = line / 2;
    p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    p.setFont(motionTileTitleFont());
    p.setPen(selected_ ? Theme::textPrimary() : Theme::textSecondary());
    const QRectF titleBox(0, pictureHeight + titleGap, width(), height() - pictureHeight - titleGap);
    p.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetricsF(motionTileTitleFont()).elidedText(text(), Qt::ElideRight, titleBox.width()));
}

}  // namespace pelmora
