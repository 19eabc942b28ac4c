/*
 * Draws a library asset as a rounded tile and turns pointer events on it into signals. The static
 * paint functions hold the backdrop and badge drawing, so a tile widget and a grid that paints
 * many tiles share it. The widget stacks three children, backdrop, thumbnail and badge, which let
 * mouse events through so that the tile itself receives each press, move and release. The size and
 * the drawing of the badge rely on the same spacing and have to change together.
 */
#include "ui/shell/UploadTile.h"

#include <cmath>

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "model/Timecode.h"
#include "platform/ui/InterfaceFonts.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/LogoMark.h"
#include "ui/shell/SharedViews.h"

namespace pelmora {

namespace {

// The gap from the badge to the tile's left and bottom edges, used by both paint() and
// resizeEvent().
constexpr double badgeInset = 6;
constexpr double sparkleSide = 9;

// Draws the checkerboard behind the thumbnail of a transparent asset.
class TileBackdrop : public QWidget {
public:
    TileBackdrop(bool checkerboard, QWidget* parent) : QWidget(parent), checkerboard_(checkerboard) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!checkerboard_) return;
        QPainter p(this);
        UploadTile::paintBackdrop(p, rect());
    }

private:
    bool checkerboard_;
};

// The AI mark and the length on a dark capsule; clear (and empty) for a plain picture.
class TileBadge : public QWidget {
public:
    TileBadge(const Asset& asset, QWidget* parent) : QWidget(parent), asset_(asset) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("uploadTileBadge"));
        setAccessibleName(QString::fromStdString(UploadTile::badgeText(asset_)));
    }
    QSize sizeHint() const override { return UploadTile::badgeSize(asset_).toSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        UploadTile::paintBadge(p, rect(), asset_);
    }

private:
    // Refers to the tile's own asset_, so the badge must be created from that member and not from
    // a temporary.
    const Asset& asset_;
};

}  // namespace

bool isAICreation(const AssetOrigin& origin) {
    if (std::holds_alternative<AssetOrigin::Generated>(origin.value) ||
        std::holds_alternative<AssetOrigin::Voice>(origin.value))
        return true;
    if (const auto* edited = std::get_if<AssetOrigin::Edited>(&origin.value))
        return edited->tool.rfind("ai:", 0) == 0;
    return false;
}

bool UploadTile::hasCapsule(const Asset& asset) {
    return isAICreation(asset.origin) || asset.kind != AssetKind::image;
}

QSizeF UploadTile::badgeSize(const Asset& asset) {
    const QFontMetricsF metrics(Theme::micro());
    const bool sparkle = isAICreation(asset.origin);
    const QString text = QString::fromStdString(badgeText(asset));
    // Starts with 6 units of padding on each side. A sparkle and a text 20.3 wide give 12 + 9 + 4
    // + 20.3 = 45.3, rounded up to 46; the 4-unit gap is added only when both are present. A plain
    // picture still measures 12 wide, but paintBadge() draws nothing for it.
    double width = 12;
    if (sparkle) width += sparkleSide;
    if (sparkle && !text.isEmpty()) width += 4;
    if (!text.isEmpty()) width += metrics.horizontalAdvance(text);
    return {std::ceil(width), std::ceil(metrics.height() + 6)};
}

void UploadTile::paintBadge(QPainter& p, const QRectF& box, const Asset& asset) {
    if (!hasCapsule(asset)) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The alpha works out as 140 of 255.
    p.setBrush(QColor(0, 0, 0, int(0.55 * 255)));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    double x = box.left() + 6;
    if (isAICreation(asset.origin)) {
        p.fillPath(makeSparklePath(QRectF(x, box.top() + (box.height() - sparkleSide) / 2,
                                          sparkleSide, sparkleSide)),
                   Qt::white);
        x += sparkleSide + 4;
    }
    const QString text = QString::fromStdString(badgeText(asset));
    if (!text.isEmpty()) {
        // The capsule was filled with no pen, so a pen has to be set again or the text would not
        // show.
        p.setPen(Qt::white);
        p.setFont(Theme::micro());
        // The text box runs to the capsule's right edge, into the padding, so a small difference
        // in text width does not cut the last digit.
        p.drawText(QRectF(x, box.top(), box.right() - x, box.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    p.restore();
}

void UploadTile::paintBackdrop(QPainter& p, const QRectF& tile) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(tile, radius, radius);
    // Intersecting keeps a clip the caller has already set, such as the visible part of a grid.
    p.setClipPath(shape, Qt::IntersectClip);
    // drawCheckerboard() is given only a size, so the origin is moved to the tile's corner first.
    p.translate(tile.topLeft());
    drawCheckerboard(p, tile.width(), tile.height());
    p.restore();
}

void UploadTile::paint(QPainter& p, const QRectF& tile, const Asset& asset, const QImage& picture) {
    // Goes first so that the checkerboard shows through the transparent parts and in the margins a
    // fitted picture leaves.
    if (asset.hasAlpha) paintBackdrop(p, tile);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(tile, radius, radius);
    p.setClipPath(shape, Qt::IntersectClip);
    drawAssetThumb(p, tile, asset, picture, asset.hasAlpha ? ContentMode::fit : ContentMode::fill);
    p.restore();
    // The badge is drawn after the rounded clip is lifted. For a tile whose bottom is at 104 and a
    // badge 20 high, its top lands at 104 - 6 - 20 = 78, the same place resizeEvent() gives the
    // widget's badge.
    const QSizeF badge = badgeSize(asset);
    paintBadge(p, QRectF(QPointF(tile.left() + badgeInset, tile.bottom() - badgeInset - badge.height()), badge),
               asset);
}

std::string UploadTile::badgeText(const Asset& asset) {
    if (asset.kind == AssetKind::image) return {};
    // A length that is not a finite number (a broken probe, a hand-edited index) reads 0:00.
    return formatTimecode(std::isfinite(asset.duration) ? asset.duration : 0);
}

std::string UploadTile::tooltipText(const Asset& asset) {
    std::string text = asset.name + " · " + asset.origin.getLabel();
    if (const auto* generated = std::get_if<AssetOrigin::Generated>(&asset.origin.value)) {
        text += " · " + generated->prompt;
    } else if (const auto* voice = std::get_if<AssetOrigin::Voice>(&asset.origin.value)) {
        text += " · " + voice->text;
    }
    return text;
}

// The parameter is moved from here, so the body has to read asset_ and never asset.
UploadTile::UploadTile(Asset asset, QWidget* parent) : QWidget(parent), asset_(std::move(asset)) {
    setObjectName(QStringLiteral("uploadTile"));
    // This runs before thumb_ and badge_ are set. Qt holds back the resize event of a widget that
    // is not yet shown, so resizeEvent() finds both in place.
    setFixedHeight(tileHeight);
    setToolTip(QString::fromStdString(tooltipText(asset_)));
    setCursor(Qt::PointingHandCursor);
    // Later siblings lie on top, so the order of creation is the stacking order: backdrop,
    // thumbnail, badge. The parent owns all three.
    new TileBackdrop(asset_.hasAlpha, this);
    thumb_ = new AssetThumb(asset_, asset_.hasAlpha ? ContentMode::fit : ContentMode::fill, this);
    thumb_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_ = new TileBadge(asset_, this);
}

void UploadTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Reaches the backdrop too, which has no member of its own. A further direct child would also
    // be stretched over the whole tile unless it is excluded here like the badge.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != badge_) child->setGeometry(rect());
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    // The mask is in the thumbnail's own coordinates, which match the tile's because the thumbnail
    // was just given the tile's full rectangle.
    thumb_->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    const QSize badge = badge_->sizeHint();
    badge_->setGeometry(int(badgeInset), height() - int(badgeInset) - badge.height(), badge.width(),
                        badge.height());
}

void UploadTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) press_.press(event->position().toPoint());
}

void UploadTile::mouseMoveEvent(QMouseEvent* event) {
    if (press_.movedToDrag(event->position().toPoint())) emit dragStarted();
}

void UploadTile::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only while press_ still holds a press, so one that began elsewhere emits
    // nothing.
    if (event->button() != Qt::LeftButton || !press_.isPressed()) return;
    press_.release();
    // Letting go outside the tile cancels the click.
    if (rect().contains(event->position().toPoint())) emit clicked();
}

void UploadTile::contextMenuEvent(QContextMenuEvent* event) { emit menuRequested(event->globalPos()); }

}  // namespace pelmora
