/*
 * Paints the small views by hand with QPainter instead of assembling them from child widgets. The
 * picture views follow one path: a setter stores an optional image or a flag and asks for a
 * repaint, and the paint method lays a faint fill, the fitted picture if there is one, then border
 * and text on top. The fitting and clipping sit in one shared helper, so pictures keep their
 * proportions in the same way everywhere. Selection is state pushed in from outside; a click on a
 * tile just runs its callback.
 */
#include "ui/home/CarouselSheetViews.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QPainter>
#include <QPen>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "ui/home/CarouselSheetModel.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

QColor sheetWhite(double alpha) { return QColor::fromRgbF(1, 1, 1, alpha); }

// The gradient uses the coordinates of the given rectangle, fading from 16 % white at its top to 4
// % at its bottom, so it has to be built from the box being stroked.
QLinearGradient sheetHairline(const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, sheetWhite(0.16));
    gradient.setColorAt(1, sheetWhite(0.04));
    return gradient;
}

// A picture fitted in `box` with its proportions kept, clipped to the rounded box.
void sheetDrawFittedPicture(QPainter& p, const QImage& picture, const QRectF& box, double radius) {
    // A picture without size would make the divisions below divide by zero.
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return;
    // The smaller factor wins, so the whole picture fits: 1000 × 500 in a box of 58 × 62 gives
    // min(0.058, 0.124) = 0.058, hence 58 × 29, with equal empty bands above and below.
    const double k = std::min(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF size(picture.width() * k, picture.height() * k);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    // The clip and the render hint must not leak to the caller, which goes on to draw its border
    // and text with the same painter.
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipPath(makeSquircle(box, radius));
    p.drawImage(target, picture);
    p.restore();
}

}  // namespace

// --- SheetFieldFrame ------------------------------------------------------------------------

SheetFieldFrame::SheetFieldFrame(double radius, QWidget* parent)
    : QWidget(parent), radius_(radius) {}

void SheetFieldFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    p.fillPath(makeSquircle(box, radius_), sheetWhite(0.05));
    // A 1-point pen straddles its path, so the path moves in by half a point to keep the whole
    // line inside the widget; the radius shrinks by the same half to stay concentric.
    p.strokePath(makeSquircle(box.adjusted(0.5, 0.5, -0.5, -0.5), radius_ - 0.5),
                 QPen(QBrush(sheetHairline(box)), 1));
}

// --- SlidePictureBox ------------------------------------------------------------------------

SlidePictureBox::SlidePictureBox(QWidget* parent) : QWidget(parent) {}

void SlidePictureBox::setPicture(std::optional<QImage> picture) {
    picture_ = std::move(picture);
    update();
}

void SlidePictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    p.fillPath(makeSquircle(box, cornerRadius()), sheetWhite(0.05));
    if (picture_) sheetDrawFittedPicture(p, *picture_, box, cornerRadius());
}

// --- SlideThumb -----------------------------------------------------------------------------

SlideThumb::SlideThumb(int index, double width, QWidget* parent)
    : QAbstractButton(parent), index_(index) {
    // The width is rounded to whole pixels, so 89.6 becomes 90, and the fixed size keeps a layout
    // from stretching the thumbnail.
    setFixedSize(static_cast<int>(std::round(width)), static_cast<int>(thumbHeight));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QString("Slide %1").arg(index + 1));
}

void SlideThumb::setPicture(std::optional<QImage> picture) {
    picture_ = std::move(picture);
    update();
}

void SlideThumb::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void SlideThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    p.fillPath(makeSquircle(box, 5), sheetWhite(0.05));
    if (picture_) sheetDrawFittedPicture(p, *picture_, box, 5);
    // The inset follows the line width, so the border's outer edge stays on the widget's edge: 2
    // points give inset 1 and radius 5, 1 point gives inset 0.5 and radius 5.5.
    const double line = selected_ ? 2 : 1;
    p.strokePath(makeSquircle(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), 6 - line / 2),
                 QPen(selected_ ? Theme::accent() : Theme::stroke(), line));
    // The number on a dark disc, 3 points in from the corner.
    const QFont font = makeInterfaceFont(9, QFont::Bold);
    const QFontMetricsF metrics(font);
    const QString number = QString::number(index_ + 1);
    // The larger of text width and height sets the diameter, so a narrow number still gets a round
    // disc and a wide one enlarges it.
    const double side = std::max(metrics.horizontalAdvance(number), metrics.height()) + 8;
    const QRectF disc(3, box.height() - 3 - side, side, side);
    QPainterPath circle;
    circle.addEllipse(disc);
    p.fillPath(circle, QColor::fromRgbF(0, 0, 0, 0.55));
    p.setFont(font);
    p.setPen(Theme::textPrimary());
    p.drawText(disc, Qt::AlignCenter, number);
}

// --- LookTile -------------------------------------------------------------------------------

LookTile::LookTile(CarouselLook look, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), look_(look) {
    // No length is passed to fromUtf8, so the texts of the look must end in a null character.
    const QString title = QString::fromUtf8(CarouselSheetModel::lookTitle(look).data());
    const QString blurb = QString::fromUtf8(CarouselSheetModel::lookBlurb(look).data());
    setText(title);
    setToolTip(blurb);
    setAccessibleName(title + ": " + blurb);
    setCursor(Qt::PointingHandCursor);
    // A click must not toggle anything by itself: the highlight follows selected_, which changes
    // through setSelected().
    setCheckable(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

// Ratio 0.8 gives 49.6 × 62, ratio 1 gives 58 × 58, and 2 gives 58 × 29. Zero or a negative ratio
// takes the full 58 × 62 and never reaches the division.
QSizeF LookTile::boxSize(double ratio) {
    if (ratio <= 0) return {boxWidthLimit, boxHeight};
    return {std::min(ratio * boxHeight, boxWidthLimit), std::min(boxWidthLimit / ratio, boxHeight)};
}

QRectF LookTile::boxRect() const {
    const QSizeF size = boxSize(ratio_);
    // Centred in a frame 62 high under 7 points of padding.
    return {(width() - size.width()) / 2, 7 + (boxHeight - size.height()) / 2, size.width(),
            size.height()};
}

// The height is 81 plus the title's line height, rounded up, and the fixed vertical policy makes
// it binding. It doesn't depend on the ratio, so setRatio() needs a repaint but no new layout.
QSize LookTile::sizeHint() const {
    const QFontMetricsF metrics(makeInterfaceFont(11.5, QFont::Medium));
    return QSize(70, static_cast<int>(std::ceil(7 + boxHeight + 5 + metrics.height() + 7)));
}

void LookTile::setImage(std::optional<QImage> image) {
    image_ = std::move(image);
    update();
}

void LookTile::setRatio(double ratio) {
    ratio_ = ratio;
    update();
}

void LookTile::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    QAccessible::State state;
    // The event's state names which flags changed, not their new values, so this is true for
    // deselecting as well.
    state.selected = true;
    QAccessibleStateChangeEvent event(this, state);
    QAccessible::updateAccessibility(&event);
    update();
}

void LookTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = rect();
    p.fillPath(makeSquircle(tile, 10),
               selected_ ? QColor::fromRgbF(0.37, 0.82, 1.0, 0.14) : sheetWhite(0.04));
    p.strokePath(makeSquircle(tile.adjusted(0.5, 0.5, -0.5, -0.5), 9.5),
                 QPen(selected_ ? QColor::fromRgbF(0.37, 0.82, 1.0, 0.9) : Theme::stroke(), 1));
    const QRectF box = boxRect();
    p.fillPath(makeSquircle(box, 4), sheetWhite(0.08));
    if (image_) sheetDrawFittedPicture(p, *image_, box, 4);
    const QFont font = makeInterfaceFont(11.5, QFont::Medium);
    p.setFont(font);
    p.setPen(selected_ ? Theme::textPrimary() : Theme::textSecondary());
    const QFontMetricsF metrics(font);
    // The title starts at 74, from the same 7, 62 and 5 that sizeHint() adds up; change them
    // together or the text gets cut off.
    p.drawText(QRectF(0, 7 + boxHeight + 5, width(), metrics.height()), Qt::AlignCenter, text());
}

}  // namespace pelmora
