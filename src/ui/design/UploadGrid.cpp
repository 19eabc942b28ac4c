/*
 * Paints a model of assets as a two-column grid of tiles, and turns left-button releases and
 * context menu requests into signals that carry the asset. For each cell the view asks the
 * delegate to paint, the delegate takes the asset from the model and the thumbnail from the grid.
 * A missing thumbnail starts a load, and its result is stored later and repaints that one tile.
 * Thumbnails are kept by asset id, not by row, so they survive a new list.
 */
#include "ui/design/UploadGrid.h"

#include <algorithm>
#include <optional>

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include "ui/shell/SharedViews.h"
#include "ui/shell/UploadTile.h"

namespace pelmora {

// --- UploadGridModel ---------------------------------------------------------------------------

void UploadGridModel::setAssets(std::vector<Asset> assets) {
    beginResetModel();
    assets_ = std::move(assets);
    rows_.clear();
    // try_emplace keeps the first row of a repeated id: ids a, b, a give a = 0 and b = 1.
    for (std::size_t i = 0; i < assets_.size(); ++i) rows_.try_emplace(assets_[i].id, int(i));
    endResetModel();
}

const Asset* UploadGridModel::assetAt(const QModelIndex& index) const {
    if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= assets_.size())
        return nullptr;
    // The pointer leads into assets_, so it holds only until the next setAssets().
    return &assets_[std::size_t(index.row())];
}

int UploadGridModel::rowOf(const Uuid& id) const {
    const auto found = rows_.find(id);
    return found == rows_.end() ? -1 : found->second;
}

int UploadGridModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself an asset and has no children.
    return parent.isValid() ? 0 : int(assets_.size());
}

QVariant UploadGridModel::data(const QModelIndex& index, int role) const {
    const Asset* asset = assetAt(index);
    if (!asset) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromStdString(asset->name);
    if (role == Qt::ToolTipRole) return QString::fromStdString(UploadTile::tooltipText(*asset));
    return {};
}

// --- UploadTileDelegate ------------------------------------------------------------------------

UploadTileDelegate::UploadTileDelegate(UploadGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

void UploadTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const Asset* asset = grid_.assets().assetAt(index);
    if (!asset) return;
    // The cell includes the gap to the next tile at its right and bottom, which is left unpainted.
    const QRectF tile = QRectF(option.rect).adjusted(0, 0, -UploadGrid::spacing, -UploadGrid::spacing);
    UploadTile::paint(*painter, tile, *asset, grid_.picture(*asset));
}

QSize UploadTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {grid_.columnWidth() + UploadGrid::spacing, UploadTile::tileHeight + UploadGrid::spacing};
}

// --- UploadGrid --------------------------------------------------------------------------------

UploadGrid::UploadGrid(QWidget* parent) : QListView(parent), delegate_(*this) {
    setObjectName(QStringLiteral("uploadGrid"));
    setModel(&model_);
    setItemDelegate(&delegate_);
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setCursor(Qt::PointingHandCursor);
    layOutGrid();
}

int UploadGrid::columnWidth() const {
    const int width = viewport()->width() + spacing;
    // A viewport 300 wide gives 308 / 2 - 8 = 146, so two tiles and the gap between them fill it
    // (146 + 8 + 146). The lower bound of 1 keeps the width positive in a tiny viewport.
    return std::max(1, width / columns - spacing);
}

void UploadGrid::layOutGrid() {
    setGridSize(QSize(columnWidth() + spacing, UploadTile::tileHeight + spacing));
}

void UploadGrid::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // The tile width derives from the viewport, so the cell size is set again after each resize.
    layOutGrid();
}

QRect UploadGrid::tileRect(int row) const {
    const QRect cell = visualRect(model_.index(row));
    // The same cut as in the delegate's paint(), so hit tests agree with what is drawn.
    return cell.adjusted(0, 0, -spacing, -spacing);
}

const Asset* UploadGrid::assetAt(QPoint point) const {
    const QModelIndex index = indexAt(point);
    // A point in the gap lies in a cell but on no tile, and counts as a miss.
    if (!index.isValid() || !tileRect(index.row()).contains(point)) return nullptr;
    return model_.assetAt(index);
}

const QImage& UploadGrid::picture(const Asset& asset) const {
    // Gives the method something to return by reference while there is no picture.
    static const QImage none;
    const auto found = pictures_.find(asset.id);
    if (found != pictures_.end()) {
        // Most recently used last.
        recent_.remove(asset.id);
        recent_.push_back(asset.id);
        return found->second;
    }
    // insert() reports true only for a new id, so repaints during a load do not start a second
    // one. Audio starts no load.
    if (asset.kind != AssetKind::audio && loading_.insert(asset.id).second) {
        // The load can outlast the grid, so its callback holds a guarded pointer. The cast is
        // needed because painting is const while store() is not.
        QPointer<UploadGrid> self(const_cast<UploadGrid*>(this));
        const Uuid id = asset.id;
        loadAssetThumbnail(self, id, AssetThumb::maxPixelSize, [self, id](std::optional<QImage> image) {
            // A failed load is stored as a null image, which picture() then finds, so it is not
            // tried again while it stays cached.
            if (self) self->store(id, image ? std::move(*image) : QImage());
        });
    }
    return none;
}

void UploadGrid::store(const Uuid& id, QImage picture) {
    loading_.erase(id);
    pictures_[id] = std::move(picture);
    recent_.remove(id);
    recent_.push_back(id);
    // The new id is at the back of recent_, so the 161st picture pushes out the one used longest
    // ago.
    while (pictures_.size() > cachedPictures && !recent_.empty()) {
        pictures_.erase(recent_.front());
        recent_.pop_front();
    }
    // The asset may have been filtered out during the load: its picture is kept, but there is no
    // tile to repaint.
    const int row = model_.rowOf(id);
    if (row >= 0) viewport()->update(visualRect(model_.index(row)));
}

void UploadGrid::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    if (const Asset* asset = assetAt(event->position().toPoint())) {
        // Copied because a slot may change the list, which would leave the model's pointer
        // dangling while the signal is still being handled.
        const Asset chosen = *asset;
        emit assetClicked(chosen);
    }
}

void UploadGrid::contextMenuEvent(QContextMenuEvent* event) {
    // Delivered through the viewport, in its coordinates.
    if (const Asset* asset = assetAt(event->pos())) {
        const Asset chosen = *asset;
        emit menuRequested(chosen, event->globalPos());
    }
}

}  // namespace pelmora
