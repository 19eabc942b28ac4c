#pragma once
// One library asset as a grid cell: its thumbnail (fitted over the checkerboard when it has
// transparency, else filling the tile), a badge with the AI mark and, for anything but a
// picture, its length, and its name and provenance as help. Views that list assets add their
// own click, drag and menu through the signals.

#include <string>

#include <QImage>
#include <QWidget>

#include "model/Asset.h"
#include "ui/shell/DragText.h"

class QPainter;

namespace pelmora {

class AssetThumb;

// True for an AI creation: generated, voice, or edited by a tool whose name begins "ai:".
bool isAICreation(const AssetOrigin& origin);

class UploadTile : public QWidget {
    Q_OBJECT

public:
    static constexpr int tileHeight = 104;
    static constexpr double radius = 9;

    explicit UploadTile(Asset asset, QWidget* parent = nullptr);
    const Asset& asset() const { return asset_; }
    // The badge's text: the length for anything but a picture, else empty.
    static std::string badgeText(const Asset& asset);
    // The help: name, provenance, and the prompt or the spoken text.
    static std::string tooltipText(const Asset& asset);
    // Whether the badge shows its dark capsule: for an AI creation or anything but a picture.
    static bool hasCapsule(const Asset& asset);
    static QSizeF badgeSize(const Asset& asset);

    // The drawing of a tile, for this widget and for the painted grids that show many: the
    // checkerboard (transparent assets), the thumbnail clipped to the rounded tile, the badge
    // in the bottom-left corner.
    static void paint(QPainter& painter, const QRectF& tile, const Asset& asset, const QImage& picture);
    static void paintBackdrop(QPainter& painter, const QRectF& tile);
    static void paintBadge(QPainter& painter, const QRectF& badge, const Asset& asset);
    QSize sizeHint() const override { return {120, tileHeight}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return tileHeight; }
    AssetThumb* thumb() const { return thumb_; }

signals:
    void clicked();
    // The pointer moved far enough with the button held to start a drag.
    void dragStarted();
    void menuRequested(QPoint globalPosition);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    Asset asset_;
    AssetThumb* thumb_;
    QWidget* badge_;
    DragText::PressTracker press_;
};

}  // namespace pelmora
