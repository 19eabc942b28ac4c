/*
 * Lays out, animates and paints the create screen's cards. The base class fixes the widget's size
 * from one width, and the tile, the hit area and the caption are measured from that same width, so
 * they agree. The pointer entering or leaving starts an animation that moves a single progress
 * number, and each step asks for a repaint. Both paint handlers read that number once, blend
 * whatever changes with the hover from it, and finish with the shared caption drawing.
 */
#include "ui/home/FormatCard.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Motion.h"
#include "platform/ui/SoftShadow.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/home/FormatArt.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

// Empty room on all four sides of the column. The glow is painted outside the tile, and a widget
// cannot paint beyond its own rectangle.
constexpr double cardGlowRoom = FormatCardBase::glowRadius;

// Built on first use and then kept, so that measuring the caption and painting it use the same
// font.
const QFont& cardTitleFont() {
    static const QFont font = makeInterfaceFont(13, QFont::DemiBold);
    return font;
}
const QFont& cardSizeFont() {
    static const QFont font = makeInterfaceFont(11);
    return font;
}

// A linear blend: t = 0 gives `off` and 1 gives `on`, so (0.045, 0.075, 0.5) gives 0.06. Nothing
// here clamps t.
double cardMix(double off, double on, double t) { return off + (on - off) * t; }

QColor cardWhite(double alpha) { return QColor::fromRgbF(1, 1, 1, alpha); }

// Blends the channels one by one, alpha included, so two colours of different opacity also fade
// evenly into each other.
QColor cardMixColour(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(cardMix(a.redF(), b.redF(), t), cardMix(a.greenF(), b.greenF(), t),
                            cardMix(a.blueF(), b.blueF(), t), cardMix(a.alphaF(), b.alphaF(), t));
}

// The hairline gradient over a rectangle, top to bottom.
QLinearGradient cardHairline(const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, cardWhite(0.16));
    gradient.setColorAt(1, cardWhite(0.04));
    return gradient;
}

}  // namespace

// --- FormatCardBase -------------------------------------------------------------------------

FormatCardBase::FormatCardBase(double width, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), width_(width) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    // The connection owns the action for as long as the card lives; with an empty action a click
    // does nothing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    // sizeHint reads width_, which the initialiser list has already set. The size is fixed once,
    // so a layout cannot stretch a card.
    setFixedSize(sizeHint());
}

// Each line's height is rounded up and 2 is put between them: 15.3 and 13.2 give 16 + 2 + 14 = 32.
// paintCaption places its lines by the same sums, so change both together or the text leaves the
// widget's measured room.
double FormatCardBase::captionHeight() const {
    const QFontMetricsF title(cardTitleFont()), size(cardSizeFont());
    return std::ceil(title.height()) + 2 + std::ceil(size.height());
}

// At width 200 the tile is 156 high. With a caption of 32 the column is 156 + 9 + 32 = 197, and 14
// of glow room on each side makes the widget 228 × 225.
QSize FormatCardBase::sizeHint() const {
    const double height = width_ * tileRatio + tileCaptionSpacing + captionHeight();
    return QSize(static_cast<int>(std::ceil(width_ + 2 * cardGlowRoom)),
                 static_cast<int>(std::ceil(height + 2 * cardGlowRoom)));
}

QRectF FormatCardBase::tileRect() const {
    return {cardGlowRoom, cardGlowRoom, width_, width_ * tileRatio};
}

QRectF FormatCardBase::columnRect() const {
    return {cardGlowRoom, cardGlowRoom, width_,
            width_ * tileRatio + tileCaptionSpacing + captionHeight()};
}

// The widget also covers the glow room, so without this a press beside the column would count as a
// click. The gap between tile and caption belongs to the button.
bool FormatCardBase::hitButton(const QPoint& pos) const { return columnRect().contains(pos); }

void FormatCardBase::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void FormatCardBase::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

// Starts from the present progress rather than from an end: leaving at 0.6 runs from 0.6 to 0, so
// nothing jumps. hovering_ flips at once, while hover_ follows over the animation.
void FormatCardBase::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    const double from = hover_, to = hovering ? 1.0 : 0.0;
    Motion::animate(this, "hover", std::chrono::milliseconds(springMs), Motion::Curve::easeOut,
                    [this, from, to](double t) {
                        hover_ = from + (to - from) * t;
                        update();
                    });
}

void FormatCardBase::paintCaption(QPainter& p, const QString& title, const QString& subtitle,
                                  bool videoMark) {
    const QFontMetricsF titleMetrics(cardTitleFont()), sizeMetrics(cardSizeFont());
    const QRectF tile = tileRect();
    const double left = tile.left() + captionPadding;
    const double room = tile.width() - 2 * captionPadding;
    double y = tile.bottom() + tileCaptionSpacing;
    const double markSide = 7;
    // At width 200 the room is 196; the mark's 7 and its gap of 6 leave 183 for the title. Because
    // the title is shortened to that, the mark still ends within the room after the longest name.
    const double titleRoom = videoMark ? room - 6 - markSide : room;
    // The floor of 0 keeps a very narrow card from asking for a text of negative width.
    const QString shown = titleMetrics.elidedText(title, Qt::ElideRight, std::max(0.0, titleRoom));
    p.setFont(cardTitleFont());
    p.setPen(Theme::textPrimary());
    const double titleHeight = std::ceil(titleMetrics.height());
    p.drawText(QRectF(left, y, titleRoom, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (videoMark) {
        // Measured from the shortened text, so the mark follows what is seen, not the full name.
        const double x = left + titleMetrics.horizontalAdvance(shown) + 6;
        drawSymbol(p, "play.fill",
                   QRectF(x, y + (titleHeight - markSide) / 2, markSide, markSide),
                   Theme::accent());
    }
    y += titleHeight + 2;
    p.setFont(cardSizeFont());
    p.setPen(Theme::textTertiary());
    p.drawText(QRectF(left, y, room, std::ceil(sizeMetrics.height())),
               Qt::AlignLeft | Qt::AlignVCenter,
               sizeMetrics.elidedText(subtitle, Qt::ElideRight, room));
}

// --- FormatCard -----------------------------------------------------------------------------

FormatCard::FormatCard(FormatItem item, double width, std::function<void()> action,
                       QWidget* parent)
    : FormatCardBase(width, std::move(action), parent), item_(std::move(item)) {
    // Reads item_, since the parameter has been moved from. The button's text is also the title
    // that paintEvent hands to the caption.
    setText(QString::fromStdString(item_.format.name));
    setAccessibleName(text());
    setToolTip(helpText());
}

QString FormatCard::helpText() const {
    return QString::fromStdString(item_.format.name) + QString::fromUtf8(" · ") +
           QString::fromStdString(item_.getSizeLabel());
}

QRectF FormatCard::artRect() const {
    return tileRect().adjusted(artPadding, artPadding, -artPadding, -artPadding);
}

void FormatCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = hoverProgress();
    const QRectF tile = tileRect();
    const QPainterPath tileShape = makeSquircle(tile, corner);
    // The glow behind the tile: one blurred picture, faded in with the hover.
    if (t > 0) {
        p.save();
        p.setOpacity(t);
        // Tiles share their origin and corner, so the width alone tells one glow shape from
        // another and is part of the name. The hover stays out of the name because the painter's
        // opacity applies it.
        drawSoftShadow(p, QStringLiteral("formatCardGlow%1").arg(cardWidth()), tileShape,
                       QColor::fromRgbF(0.37, 0.82, 1.0, 0.25), glowRadius);
        p.restore();
    }
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, cardWhite(cardMix(0.045, 0.075, t)));
    fill.setColorAt(1, cardWhite(0.015));
    p.fillPath(tileShape, fill);

    // The picture, grown about its centre under the pointer.
    const QRectF art = artRect();
    p.save();
    const double scale = cardMix(1.0, hoverScale, t);
    // The centre is moved to the origin, scaled there and moved back, so it stays in place. At
    // width 200 the art area of 164 × 120 grows by at most 3.3 a side, well within the padding of
    // 18.
    p.translate(art.center());
    p.scale(scale, scale);
    p.translate(-art.center());
    FormatArt::paint(p, art, item_.art, QSizeF(item_.format.size.width, item_.format.size.height));
    p.restore();

    // The border, inside the tile's edge.
    const double lineWidth = cardMix(1.0, 1.3, t);
    // A stroke is centred on its path, so an inset of half the line puts its outer edge on the
    // tile's. At rest the inset is 0.5 and the radius 15.5; at full hover they are 0.65 and 15.35.
    const QRectF inner = tile.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    const QPainterPath borderShape = makeSquircle(inner, corner - lineWidth / 2);
    if (t < 1) {
        p.save();
        p.setOpacity(1 - t);
        p.strokePath(borderShape, QPen(QBrush(cardHairline(tile)), lineWidth));
        p.restore();
    }
    if (t > 0) {
        p.save();
        p.setOpacity(t);
        p.strokePath(borderShape, QPen(QColor::fromRgbF(0.37, 0.82, 1.0, 0.75), lineWidth));
        p.restore();
    }
    paintCaption(p, text(), QString::fromStdString(item_.getSizeLabel()),
                 item_.format.prefersVideo);
}

// --- CustomFormatCard -----------------------------------------------------------------------

CustomFormatCard::CustomFormatCard(double width, std::function<void()> action, QWidget* parent)
    : FormatCardBase(width, std::move(action), parent) {
    setText("Custom size");
    setAccessibleName(text());
}

void CustomFormatCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = hoverProgress();
    const QRectF tile = tileRect();
    // The hover shows only in this fill and in the colour of the dashes; the picture keeps its
    // size.
    p.fillPath(makeSquircle(tile, corner), cardWhite(cardMix(0.025, 0.06, t)));
    const QRectF art = tile.adjusted(artPadding, artPadding, -artPadding, -artPadding);
    FormatArt::paint(p, art, FormatArt::Kind::custom, QSizeF(4, 3));
    const double lineWidth = 1.2;
    QPen dashed(cardMixColour(Theme::strokeStrong(), Theme::accent(), t), lineWidth,
                Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setMiterLimit(10);
    // Qt counts dash lengths in pen widths, so dividing by the width of 1.2 gives dashes of 5 and
    // gaps of 4 in the card's units. The flat cap keeps the dashes from growing at their ends.
    dashed.setDashPattern({5 / lineWidth, 4 / lineWidth});
    p.strokePath(makeSquircle(tile.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2,
                                            -lineWidth / 2),
                              corner - lineWidth / 2),
                 dashed);
    paintCaption(p, text(), "Any width, any height", false);
}

}  // namespace pelmora
