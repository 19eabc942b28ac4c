/*
 * Draws the clickable tiles and buttons shown before a search, sized to whatever width their
 * layout gives them. The button classes paint themselves and pass a press to the action given at
 * construction, through one shared helper. PictureTile paints just a backdrop and leaves the
 * picture to a child thumb lying over it, while FlowChips paints nothing and arranges ready-made
 * chips. StickerButton also has a generating state, set from outside, in which a child spinner
 * takes the place of the painted sparkle.
 */
#include "ui/design/ElementTiles.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "render/FillPainter.h"
#include "render/ShapePaths.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/AdaptiveGrid.h"
#include "ui/shell/LogoMark.h"
#include "ui/shell/SharedViews.h"
#include "ui/kit/Spinner.h"

namespace pelmora {
namespace {

constexpr double tileRadius = 8;

// The button is both sender and context, so the connection and the stored action go away with it.
// An empty action is allowed and makes the press do nothing.
void connectAction(QAbstractButton* button, std::function<void()> action) {
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        if (action) action();
    });
}

// The fill over a tile, by the one gradient geometry of the page renderer.
QImage tileFillPicture(const Fill& fill, QSize size) {
    // The new image holds undefined pixels, so the loop has to write every row. The format takes
    // 32 bits a pixel, which is what lets a scan line be filled as QRgb values.
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    const FillRows rows(fill, QRectF(QPointF(0, 0), QSizeF(size)));
    for (int y = 0; y < size.height(); ++y)
        rows.pixels(y, 0, size.width(), reinterpret_cast<QRgb*>(picture.scanLine(y)));
    return picture;
}

}  // namespace

// --- ShapeTile -------------------------------------------------------------------------------

ShapeTile::ShapeTile(ShapeKind kind, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), kind_(kind) {
    const std::string_view title = getTitle(kind);
    const QString name = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    setToolTip(name);
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    // The low minimum lets a narrow grid column squeeze the tile below its hint of 60, and the
    // expanding policy lets it fill a wide one; the height stays fixed.
    setMinimumWidth(10);
    setFixedHeight(tileHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connectAction(this, std::move(action));
}

void ShapeTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    p.fillPath(makeSquircle(box, tileRadius), whiteAt(isDown() ? 0.08 : 0.04));
    if (isLine(kind_)) {
        // A 64 × 56 drawing, centred.
        const QPointF origin = box.center() - QPointF(32, 28);
        QPen pen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        // Qt counts dash lengths in pen widths, so at width 3 these are a dash of 6 and a gap of
        // 5.
        if (kind_ == ShapeKind::dashedLine) pen.setDashPattern({6.0 / 3, 5.0 / 3});
        p.setPen(pen);
        // On a tile 100 wide and 60 high the centre is (50, 30) and the origin (18, 2), so the
        // line runs from x 26 to 74 at y 30.
        p.drawLine(origin + QPointF(8, 28), origin + QPointF(56, 28));
        if (kind_ == ShapeKind::arrowLine || kind_ == ShapeKind::doubleArrowLine) {
            // A small filled triangle over the trailing end, 4 back towards the centre.
            const QPointF tip = origin + QPointF(56 - 4 + 5, 28);
            // In the drawing's own coordinates the head has its tip at x 57 and its base at 48, 11
            // high, and so covers the end of the line at 56.
            QPainterPath head;
            head.moveTo(tip);
            head.lineTo(tip + QPointF(-9, -5.5));
            head.lineTo(tip + QPointF(-9, 5.5));
            head.closeSubpath();
            p.fillPath(head, Qt::white);
        }
        // Line kinds end here; the path and fill below are for closed shapes.
        return;
    }
    const QRectF outline(box.center() - QPointF(20, 20), QSizeF(40, 40));
    QPainterPath path = makeShapePath(kind_, outline);
    // The odd-even rule makes the ring's inner outline cut a hole. Other shapes use the winding
    // rule, under which parts overlapping in the same direction stay filled.
    if (kind_ == ShapeKind::ring) {
        path.setFillRule(Qt::OddEvenFill);
        p.fillPath(path, Qt::white);
    } else {
        path.setFillRule(Qt::WindingFill);
        QLinearGradient gradient(outline.topLeft(), outline.bottomRight());
        gradient.setColorAt(0, QColor::fromRgbF(0.31f, 0.56f, 1.0f));
        gradient.setColorAt(1, Theme::violet());
        p.fillPath(path, gradient);
    }
}

// --- BackgroundTile --------------------------------------------------------------------------

BackgroundTile::BackgroundTile(Fill fill, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), fill_(std::move(fill)) {
    setToolTip(QStringLiteral("Background"));
    setAccessibleName(QStringLiteral("Background"));
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(10);
    setFixedHeight(tileHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connectAction(this, std::move(action));
}

void BackgroundTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const QPainterPath shape = makeSquircle(box, tileRadius);
    // The clip must be lifted again before the outline is drawn, hence the save and restore around
    // the fill.
    p.save();
    p.setClipPath(shape);
    // A plain colour is filled directly. Other fills are rendered into a picture of the tile's
    // size, anew at each paint.
    if (const auto* colour = std::get_if<Fill::Color>(&fill_.value)) {
        p.fillRect(box, toQColor(colour->color));
    } else {
        p.drawImage(box, tileFillPicture(fill_, size()));
    }
    p.restore();
    // Two outlines, the second 1 further in with its radius cut from 8 to 7, leave a band 1 wide
    // between them under the odd-even rule.
    QPainterPath band = shape;
    band.addPath(makeSquircle(box.adjusted(1, 1, -1, -1), tileRadius - 1));
    band.setFillRule(Qt::OddEvenFill);
    p.fillPath(band, whiteAt(0.09));
}

// --- PictureTile -----------------------------------------------------------------------------

PictureTile::PictureTile(Asset asset, Look look, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent),
      asset_(std::move(asset)),
      look_(look),
      thumb_(new AssetThumb(asset_, ContentMode::fit, this)) {
    // The thumb covers the tile, so without this it would receive the presses and the button would
    // not be clicked.
    thumb_->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString name = QString::fromStdString(asset_.name);
    if (look == Look::logo) setToolTip("Add " + name);
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(10);
    setFixedHeight(look == Look::logo ? 72 : 84);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connectAction(this, std::move(action));
}

// The heights have to agree with the fixed ones set in the constructor.
QSize PictureTile::sizeHint() const { return {80, look_ == Look::logo ? 72 : 84}; }

void PictureTile::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // The thumb is in no layout, so it is placed by hand at each resize. A logo tile of 80 by 72
    // leaves it 64 by 56.
    thumb_->setGeometry(look_ == Look::logo ? rect().adjusted(8, 8, -8, -8) : rect());
}

// Qt paints a parent before its children, so what is drawn here ends up behind the thumb.
void PictureTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    if (look_ == Look::logo) {
        p.fillPath(makeSquircle(box, 10), whiteAt(0.05));
        return;
    }
    // The clip rounds the corners of the checkerboard, which is drawn as a plain rectangle.
    p.setClipPath(makeSquircle(box, tileRadius));
    drawCheckerboard(p, box.width(), box.height());
}

// --- FlowChips -------------------------------------------------------------------------------

FlowChips::FlowChips(std::vector<std::string> items, std::function<void(const std::string&)> onTap,
                     QWidget* parent)
    : QWidget(parent) {
    auto* grid = AdaptiveGrid::adaptive(80, {6, 6}, this);
    grid->setContentsMargins(0, 0, 0, 0);
    for (const std::string& item : items) {
        // The handler keeps its own copies of the callback and the item, since it runs long after
        // the constructor's arguments are gone.
        auto* chip = new Chip(QString::fromStdString(item), false, [onTap, item] {
            if (onTap) onTap(item);
        });
        chip->setObjectName(QString::fromStdString("chip-" + item));
        grid->addWidget(chip);
    }
}

// --- StickerButton ---------------------------------------------------------------------------

StickerButton::StickerButton(QWidget* parent) : QAbstractButton(parent), spinner_(new Spinner(12, this)) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(buttonHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    spinner_->hide();
}

// Changes the look only; whoever calls this enables or disables the button. The repaint is needed
// because the sparkle is painted while the spinner is a widget.
void StickerButton::setGenerating(bool generating) {
    generating_ = generating;
    spinner_->setVisible(generating);
    update();
}

void StickerButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    update();
}

void StickerButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the outline, 1 wide, on whole pixels and keeps it inside the
    // widget. At a height of 34 the box is 33 high and the radius 16.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(box, radius, radius);
    p.fillPath(capsule, whiteAt(isDown() ? 0.12 : 0.07));
    p.setPen(QPen(whiteAt(0.14), 1));
    p.drawPath(capsule);
    // Set after the capsule is drawn, so a disabled button fades its mark and label but not its
    // background.
    if (!isEnabled()) p.setOpacity(0.45);

    const QFont font = makeInterfaceFont(12.5, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // The label gets what is left after 24 for the sides, 12 for the mark and 6 for the gap: a
    // button 120 wide has a box of 119 and room for 77. A very narrow button stops at 0.
    const double room = std::max(0.0, box.width() - 24 - 12 - 6);
    const QString label = metrics.elidedText(text(), Qt::ElideRight, room);
    const double contentWidth = 12 + 6 + metrics.horizontalAdvance(label);
    // Mark and label are centred as one group. With a label 50 wide in that button the group is 68
    // wide, so the mark starts at 26 and the text at 44.
    const double left = box.center().x() - contentWidth / 2;
    const QRectF mark(left, box.center().y() - 6, 12, 12);
    if (generating_) {
        // The spinner is moved while painting because its place depends on the width of the elided
        // label, worked out just above.
        spinner_->move(mark.topLeft().toPoint());
    } else {
        p.fillPath(makeSparklePath(mark), Theme::accentGradient());
    }
    p.setFont(font);
    p.setPen(Theme::textPrimary());
    // The rectangle is 1 wider than the room the label was elided to, which leaves slack for
    // rounding when the text fits exactly.
    p.drawText(QRectF(mark.right() + 6, box.top(), room + 1, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, label);
}

}  // namespace pelmora
