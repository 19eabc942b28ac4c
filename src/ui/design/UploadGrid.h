#pragma once
// The uploads panel's grid: a list view in icon mode over the filtered assets, two flexible
// columns of painted tiles (UploadTile's drawing), so only the tiles in view are drawn and a
// library of thousands opens at once. Each tile's thumbnail is decoded off the main thread when
// it first comes into view and kept in a bounded cache while the grid lives.

#include <list>
#include <map>
#include <set>
#include <vector>

#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QStyledItemDelegate>

#include "model/Asset.h"

namespace pelmora {

class UploadGridModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;
    void setAssets(std::vector<Asset> assets);
    const std::vector<Asset>& assets() const { return assets_; }
    const Asset* assetAt(const QModelIndex& index) const;
    // The row of an asset, or -1.
    int rowOf(const Uuid& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Asset> assets_;
    std::map<Uuid, int> rows_;
};

class UploadGrid;

class UploadTileDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit UploadTileDelegate(UploadGrid& grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    UploadGrid& grid_;
};

class UploadGrid : public QListView {
    Q_OBJECT

public:
    static constexpr int columns = 2;
    static constexpr int spacing = 8;
    // Thumbnails kept at most (the oldest used goes first).
    static constexpr std::size_t cachedPictures = 160;

    explicit UploadGrid(QWidget* parent = nullptr);
    UploadGridModel& assets() { return model_; }
    const UploadGridModel& assets() const { return model_; }
    // The tile of a row, in the viewport's coordinates.
    QRect tileRect(int row) const;
    // The asset under a point of the viewport, or none.
    const Asset* assetAt(QPoint point) const;
    // The thumbnail of an asset, starting its load when there is none yet (null until it came).
    const QImage& picture(const Asset& asset) const;
    bool hasPicture(const Uuid& id) const { return pictures_.count(id) > 0; }
    // The width of a column at the current width.
    int columnWidth() const;

    QSize sizeHint() const override { return {300, 400}; }

signals:
    void assetClicked(const pelmora::Asset& asset);
    void menuRequested(const pelmora::Asset& asset, QPoint globalPosition);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void layOutGrid();
    void store(const Uuid& id, QImage picture);

    UploadGridModel model_;
    UploadTileDelegate delegate_;
    // Mutable: painting asks for pictures and starts their loads.
    mutable std::map<Uuid, QImage> pictures_;
    mutable std::list<Uuid> recent_;
    mutable std::set<Uuid> loading_;
};

}  // namespace pelmora
