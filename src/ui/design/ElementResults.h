#pragma once
// The elements panel's results: a virtualised grid of three flexible columns (8 apart) of
// 86-high tiles, one per result, painted by a delegate. Pictures are fetched and decoded off
// the main thread into a small cache shared by the tiles; only tiles in view ask for theirs.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QStyledItemDelegate>

#include "cloud/ElementItem.h"

namespace pelmora {

class MediaLibrary;

// Tile pictures by key: a web address, or "asset:" and a library asset's id. Each picture is
// asked for once (until the cache drops it) and decoded at most 320 px on its longer side;
// SVG answers are drawn. Web pictures: at most 20 MB, 30 s.
class ElementThumbs : public QObject {
    Q_OBJECT

public:
    static constexpr double maxPixelSize = 320;
    static constexpr std::size_t kept = 400;

    explicit ElementThumbs(QObject* parent = nullptr);
    // The picture of a key, or null; a null answer starts its load (once).
    QImage find(const std::string& key, const std::string& url);
    QImage findAsset(const Uuid& asset);
    bool isLoading(const std::string& key) const { return loading_.count(key) > 0; }

signals:
    void ready(const QString& key);

private:
    void store(const std::string& key, QImage image);

    std::map<std::string, QImage> pictures_;
    std::vector<std::string> order_;
    std::set<std::string> loading_;
};

class ElementResultsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { itemRole = Qt::UserRole + 1 };

    explicit ElementResultsModel(QObject* parent = nullptr);
    void setItems(std::vector<ElementItem> items);
    const std::vector<ElementItem>& items() const { return items_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The help text of an item: its title, "by " and its author, its licence, joined by " · ".
    static QString helpText(const ElementItem& item);

private:
    std::vector<ElementItem> items_;
};

// Paints one result as an `ElementTile`: a faint rounded tile, the picture (the library
// asset's, the web picture's, or the shape's outline), and a sparkle on community and own items.
class ElementTileDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int tileHeight = 86;

    ElementTileDelegate(MediaLibrary& library, ElementThumbs& thumbs, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setCellWidth(int width) { cellWidth_ = width; }

private:
    MediaLibrary& library_;
    ElementThumbs& thumbs_;
    int cellWidth_ = 100;
};

// The grid; a click on a tile calls `onTap` with its item.
class ElementResultsView : public QListView {
    Q_OBJECT

public:
    static constexpr int columns = 3;
    static constexpr int gap = 8;

    ElementResultsView(MediaLibrary& library, std::function<void(const ElementItem&)> onTap,
                       QWidget* parent = nullptr);
    void setItems(std::vector<ElementItem> items);
    ElementResultsModel& resultsModel() { return *model_; }
    ElementThumbs& thumbs() { return *thumbs_; }
    // Where the tile of a row stands, in the viewport.
    QRect tileRect(int row) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCells();

    ElementResultsModel* model_;
    ElementThumbs* thumbs_;
    ElementTileDelegate* delegate_;
    std::function<void(const ElementItem&)> onTap_;
};

}  // namespace pelmora
