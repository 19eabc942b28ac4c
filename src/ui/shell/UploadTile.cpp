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

constexpr double badgeInset = 6;
constexpr double sparkleSide = 9;

// Clips the thumbnail to the tile's rounded shape and draws the checkerboard behind it.
class TileBackdrop : public QWidget {
public:
    TileBackdrop(bool checkerboard, QWidget* parent) : QWidget(parent), checkerboard_(checkerboard) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!checkerboard_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), UploadTile::radius, UploadTile::radius);
        p.setClipPath(shape);
        drawCheckerboard(p, width(), height());
    }

private:
    bool checkerboard_;
};

// The AI mark and the length on a dark capsule; clear (and empty) for a plain picture.
class TileBadge : public QWidget {
public:
    TileBadge(bool sparkle, QString text, QWidget* parent)
        : QWidget(parent), sparkle_(sparkle), text_(std::move(text)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("uploadTileBadge"));
        setAccessibleName(text_);
    }
    bool isEmpty() const { return !sparkle_ && text_.isEmpty(); }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(Theme::micro());
        double width = 12;
        if (sparkle_) width += sparkleSide;
        if (sparkle_ && !text_.isEmpty()) width += 4;
        if (!text_.isEmpty()) width += metrics.horizontalAdvance(text_);
        return {int(std::ceil(width)), int(std::ceil(metrics.height() + 6))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (isEmpty()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, int(0.55 * 255)));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        double x = 6;
        if (sparkle_) {
            p.fillPath(makeSparklePath(QRectF(x, (box.height() - sparkleSide) / 2, sparkleSide,
                                              sparkleSide)),
                       Qt::white);
            x += sparkleSide + 4;
        }
        if (!text_.isEmpty()) {
            p.setPen(Qt::white);
            p.setFont(Theme::micro());
            p.drawText(QRectF(x, 0, box.width() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       text_);
        }
    }

private:
    bool sparkle_;
    QString text_;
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

std::string UploadTile::badgeText(const Asset& asset) {
    if (asset.kind == AssetKind::image) return {};
    return formatTimecode(asset.duration);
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

UploadTile::UploadTile(Asset asset, QWidget* parent) : QWidget(parent), asset_(std::move(asset)) {
    setObjectName(QStringLiteral("uploadTile"));
    setFixedHeight(tileHeight);
    setToolTip(QString::fromStdString(tooltipText(asset_)));
    setCursor(Qt::PointingHandCursor);
    new TileBackdrop(asset_.hasAlpha, this);
    thumb_ = new AssetThumb(asset_, asset_.hasAlpha ? ContentMode::fit : ContentMode::fill, this);
    thumb_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_ = new TileBadge(isAICreation(asset_.origin), QString::fromStdString(badgeText(asset_)), this);
}

void UploadTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != badge_) child->setGeometry(rect());
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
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
    if (event->button() != Qt::LeftButton || !press_.isPressed()) return;
    press_.release();
    if (rect().contains(event->position().toPoint())) emit clicked();
}

void UploadTile::contextMenuEvent(QContextMenuEvent* event) { emit menuRequested(event->globalPos()); }

}  // namespace pelmora
