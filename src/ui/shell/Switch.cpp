/*
 * Paints and measures a two-state button whose state belongs to the caller. A click passes the
 * opposite of on_ to onToggle_ and changes nothing here; only setOn changes on_ and repaints. The
 * geometry starts from trackSize: sizeHint reserves room for the track, trackRect places it at the
 * right edge and knobRect sits inside that, so layout and painting agree.
 */
#include "ui/shell/Switch.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "platform/ui/Squircle.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewHelpers.h"

namespace pelmora {

Switch::Switch(const QString& title, bool on, std::function<void(bool)> onToggle, Size size,
               QWidget* parent)
    : QAbstractButton(parent), on_(on), onToggle_(std::move(onToggle)), size_(size) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::body());
    // Makes Qt repaint when the pointer enters or leaves, which the hover shade in paintEvent
    // relies on.
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onToggle_) onToggle_(!on_);
    });
}

void Switch::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

QSizeF Switch::trackSize() const {
    return size_ == Size::small ? QSizeF(30, 17) : QSizeF(38, 22);
}

QSize Switch::sizeHint() const {
    const QFontMetricsF m(font());
    const QSizeF track = trackSize();
    // An empty title drops the gap too: a small switch is then 30 + 2 = 32 wide, leaving one point
    // free on each side of the track.
    const double titleWidth = text().isEmpty() ? 0 : m.horizontalAdvance(text()) + titleGap;
    return {static_cast<int>(std::ceil(titleWidth + track.width() + 2)),
            static_cast<int>(std::ceil(std::max(track.height() + 4, m.height() + 2)))};
}

QSize Switch::minimumSizeHint() const { return sizeHint(); }

QRectF Switch::trackRect() const {
    const QSizeF track = trackSize();
    return {width() - track.width() - 1, (height() - track.height()) / 2, track.width(),
            track.height()};
}

QRectF Switch::knobRect() const {
    const QRectF track = trackRect();
    const double side = track.height() - 4;
    // For a small track with its left edge at 1, the knob is 17 - 4 = 13 wide and sits at x = 3
    // when off and 31 - 2 - 13 = 16 when on.
    const double x = on_ ? track.right() - 2 - side : track.left() + 2;
    return {x, track.top() + 2, side, side};
}

// The title takes clicks as well as the track.
bool Switch::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.45);
    if (!text().isEmpty()) {
        p.setFont(font());
        p.setPen(Theme::textPrimary());
        // In a control narrower than its hint the title is elided; the floor of 0 keeps the box
        // from getting a negative width.
        const QRectF titleBox(0, 0, std::max(0.0, trackRect().left() - titleGap), height());
        p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, titleBox.width()));
    }
    const QRectF track = trackRect();
    const QPainterPath shape = makeCapsule(track);
    if (on_) {
        p.fillPath(shape, isDown() ? Theme::accent().darker(115) : Theme::accent());
    } else {
        p.fillPath(shape, whiteAt(isDown() ? 0.2 : underMouse() ? 0.16 : 0.12));
        p.setPen(QPen(whiteAt(0.22), 1));
        p.setBrush(Qt::NoBrush);
        // Half a point inwards keeps the 1-point outline within the track.
        p.drawPath(makeCapsule(track.adjusted(0.5, 0.5, -0.5, -0.5)));
    }
    const QRectF knob = knobRect();
    p.setPen(Qt::NoPen);
    // The shadow goes first, so the white knob covers all but its lower edge.
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(knob.translated(0, 0.75));
    p.setBrush(QColor(Qt::white));
    p.drawEllipse(knob);
    if (hasFocus()) {
        p.setPen(QPen(withAlpha(Theme::accent(), 0.6), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(makeCapsule(track.adjusted(-2, -2, 2, 2)));
    }
}

}  // namespace pelmora
