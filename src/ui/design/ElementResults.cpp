/*
 * Shows search results as a grid of painted tiles whose pictures arrive later. The view hands its
 * items to the model, and the delegate reads them from there while painting and asks the thumbnail
 * cache for each picture. The cache answers at once, with a null picture if it has none yet, and
 * loads it in the background; its ready signal repaints the viewport, and that paint finds the
 * picture. Decoding runs on pool threads, but the results return through the application object's
 * event queue before the cache is changed.
 */
#include "ui/design/ElementResults.h"

#include <algorithm>
#include <optional>

#include <QBuffer>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include "platform/imaging/ImageFiles.h"
#include "platform/net/HttpClient.h"
#include "platform/net/UrlParts.h"
#include "platform/ui/Squircle.h"
#include "render/AssetImageCache.h"
#include "render/ShapePaths.h"
#include "state/MediaLibrary.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/LogoMark.h"

namespace pelmora {
namespace {

constexpr std::size_t thumbMaxBytes = 20 * 1000 * 1000;
constexpr std::chrono::milliseconds thumbTimeout{30'000};

// Encoded bytes or SVG into a picture at most `maxSide` on its longer side. Any thread.
QImage decodeThumbBytes(const std::string& bytes, double maxSide) {
    if (looksLikeSvg(bytes)) return drawSvgData(bytes, maxSide);
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Turns the picture as its stored orientation says. The size read below is the one before
    // turning, but a quarter turn only swaps the sides, so the limit on the longer one still
    // holds.
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (natural.isValid() && !natural.isEmpty()) {
        const double longer = std::max(natural.width(), natural.height());
        // Pictures are only ever shrunk: with a limit of 320, 1000 x 500 is read as 320 x 160. For
        // 2000 x 3 the height would round to 0, so it is kept at 1.
        if (longer > maxSide) {
            const double scale = maxSide / longer;
            reader.setScaledSize(QSize(std::max(1, int(std::lround(natural.width() * scale))),
                                       std::max(1, int(std::lround(natural.height() * scale)))));
        }
    }
    return reader.read();
}

// The picture fitted (or filling, clipped) into the box, centred.
void drawTilePicture(QPainter& p, const QImage& image, const QRectF& box, bool fill) {
    const QSizeF size = image.size();
    // A null picture has an empty size, so callers can pass one that is still loading or has
    // failed, and nothing is drawn.
    if (size.isEmpty() || box.isEmpty()) return;
    const double sx = box.width() / size.width(), sy = box.height() / size.height();
    // For a 200 x 100 picture in a 100 x 86 box the scales are 0.5 and 0.86. Fitting takes 0.5 and
    // shows 100 x 50; filling takes 0.86 and makes 172 x 86, with 36 cut off on the left and on
    // the right.
    const double scale = fill ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF shown = size * scale;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Intersecting keeps the rounded clip the delegate has already set; replacing it would give
    // photos square corners.
    if (fill) p.setClipRect(box, Qt::IntersectClip);
    p.drawImage(QRectF(box.center() - QPointF(shown.width(), shown.height()) / 2, shown), image);
    p.restore();
}

}  // namespace

// --- ElementThumbs ---------------------------------------------------------------------------

ElementThumbs::ElementThumbs(QObject* parent) : QObject(parent) {}

// Ends a load, successful or not. A failed one is stored as a null picture, which stops the tile
// from asking again on every repaint until the entry is dropped. The key must go into both the map
// and the order list, since dropping old entries goes by the list.
void ElementThumbs::store(const std::string& key, QImage image) {
    loading_.erase(key);
    // Age is the order of storing, not of last use. At 400 entries the first 200 go, so the cache
    // holds 201 after this call.
    if (pictures_.size() >= kept && !order_.empty()) {
        // The oldest half goes: the tiles in view ask again.
        const std::size_t drop = order_.size() / 2;
        for (std::size_t i = 0; i < drop; ++i) pictures_.erase(order_[i]);
        order_.erase(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    pictures_[key] = std::move(image);
    order_.push_back(key);
    emit ready(QString::fromStdString(key));
}

// Called while painting, so it never waits. An address that isn't a web one gets a null picture
// and starts no load.
QImage ElementThumbs::find(const std::string& key, const std::string& url) {
    if (const auto found = pictures_.find(key); found != pictures_.end()) return found->second;
    if (loading_.count(key) || !isWebUrl(url)) return {};
    // Marked before sending, so repaints during the wait don't send the same request again.
    loading_.insert(key);
    HttpRequest request;
    request.url = url;
    request.timeout = thumbTimeout;
    request.maxAnswerBytes = thumbMaxBytes;
    QPointer<ElementThumbs> self(this);
    HttpClient::shared().send(std::move(request), this, [self, key](HttpResult result) {
        if (!self) return;
        if (!result.ok() || result.get().status < 200 || result.get().status > 299) {
            self->store(key, QImage());
            return;
        }
        // Shared, so that copying the pool's closure doesn't copy the downloaded bytes.
        auto bytes = std::make_shared<std::string>(std::move(result).get().body);
        QThreadPool::globalInstance()->start([self, key, bytes] {
            QImage picture = decodeThumbBytes(*bytes, maxPixelSize);
            // The cache may be destroyed while decoding runs, so the call is queued on the
            // application object and looks at the guarded pointer only once it runs there.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, key, picture = std::move(picture)]() mutable {
                    if (self) self->store(key, std::move(picture));
                },
                Qt::QueuedConnection);
        });
    });
    return {};
}

QImage ElementThumbs::findAsset(const Uuid& asset) {
    // The prefix keeps asset keys apart from the web addresses in the same map.
    const std::string key = "asset:" + asset.toString();
    if (const auto found = pictures_.find(key); found != pictures_.end()) return found->second;
    if (loading_.count(key)) return {};
    loading_.insert(key);
    QPointer<ElementThumbs> self(this);
    QThreadPool::globalInstance()->start([self, key, asset] {
        std::optional<QImage> picture = loadAssetImage(asset, maxPixelSize);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, key, picture = std::move(picture)]() mutable {
                if (self) self->store(key, picture ? std::move(*picture) : QImage());
            },
            Qt::QueuedConnection);
    });
    return {};
}

// --- ElementResultsModel ---------------------------------------------------------------------

ElementResultsModel::ElementResultsModel(QObject* parent) : QAbstractListModel(parent) {}

void ElementResultsModel::setItems(std::vector<ElementItem> items) {
    // The items may change only between these two calls, which make attached views forget the rows
    // they knew.
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

int ElementResultsModel::rowCount(const QModelIndex& parent) const {
    // A list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QString ElementResultsModel::helpText(const ElementItem& item) {
    QStringList parts{QString::fromStdString(item.title)};
    if (item.author) parts << "by " + QString::fromStdString(*item.author);
    if (item.license) parts << QString::fromStdString(*item.license);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QVariant ElementResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ElementItem& item = items_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::ToolTipRole:
            return helpText(item);
        case Qt::AccessibleTextRole:
        case Qt::DisplayRole:
            return QString::fromStdString(item.title);
        case itemRole:
            // Gives the row number, not the item itself; the item is read from items() with it.
            return index.row();
        default:
            return {};
    }
}

// --- ElementTileDelegate ---------------------------------------------------------------------

ElementTileDelegate::ElementTileDelegate(MediaLibrary& library, ElementThumbs& thumbs,
                                         QObject* parent)
    : QStyledItemDelegate(parent), library_(library), thumbs_(thumbs) {}

// The same size for every row, which the view's uniform item sizes rely on. The width comes from
// the view's layoutCells.
QSize ElementTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {cellWidth_, tileHeight};
}

void ElementTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const auto* model = qobject_cast<const ElementResultsModel*>(index.model());
    if (!model || index.row() >= model->rowCount()) return;
    const ElementItem& item = model->items()[static_cast<std::size_t>(index.row())];
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = option.rect;
    const QPainterPath tile = makeSquircle(box, 8);
    p.setClipPath(tile);
    const bool hovered = option.state & QStyle::State_MouseOver;
    p.fillPath(tile, whiteAt(hovered ? 0.08 : 0.04));

    std::optional<Asset> asset;
    // A library asset comes before the item's other pictures. If the id finds nothing, the tile
    // falls back to the web picture or the shape.
    if (item.assetID) asset = library_.findAsset(*item.assetID);
    if (asset) {
        drawTilePicture(p, thumbs_.findAsset(asset->id), box.adjusted(6, 6, -6, -6), false);
    } else if (item.source != ElementItem::Source::shape || !item.shape) {
        if (item.thumbURL) {
            // The address serves as both key and source. The first paint of a tile starts the
            // download here.
            const QImage picture = thumbs_.find(*item.thumbURL, *item.thumbURL);
            if (item.source == ElementItem::Source::photo) {
                drawTilePicture(p, picture, box, true);
            } else {
                drawTilePicture(p, picture, box.adjusted(10, 10, -10, -10), false);
            }
        }
    } else {
        const QRectF outline(box.center() - QPointF(20, 20), QSizeF(40, 40));
        QPainterPath path = makeShapePath(*item.shape, outline);
        // With odd-even filling, the area inside an inner outline stays open whichever way the
        // outlines run.
        if (*item.shape == ShapeKind::ring) path.setFillRule(Qt::OddEvenFill);
        QLinearGradient gradient(outline.topLeft(), outline.bottomRight());
        gradient.setColorAt(0, QColor::fromRgbF(0.31f, 0.56f, 1.0f));
        gradient.setColorAt(1, Theme::violet());
        // A line has no area to fill, so it is stroked with the gradient instead.
        if (isLine(*item.shape)) {
            p.setPen(QPen(QBrush(gradient), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(path);
        } else {
            p.fillPath(path, gradient);
        }
    }
    if (item.source == ElementItem::Source::community || item.source == ElementItem::Source::mine) {
        const QRectF mark(box.right() - 5 - 10, box.bottom() - 5 - 10, 10, 10);
        p.fillPath(makeSparklePath(mark), Theme::accentGradient());
    }
    p.restore();
}

// --- ElementResultsView ----------------------------------------------------------------------

ElementResultsView::ElementResultsView(MediaLibrary& library,
                                       std::function<void(const ElementItem&)> onTap, QWidget* parent)
    : QListView(parent),
      model_(new ElementResultsModel(this)),
      thumbs_(new ElementThumbs(this)),
      delegate_(new ElementTileDelegate(library, *thumbs_, this)),
      onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("elementResults"));
    setModel(model_);
    setItemDelegate(delegate_);
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    // Wrapping the left-to-right flow is what turns the list into a grid.
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSpacing(gap / 2);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Together with the viewport's hover attribute, this lets tiles follow the mouse with no
    // button pressed, which the delegate's brighter hover background needs.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    viewport()->setCursor(Qt::PointingHandCursor);
    // The key is ignored and the whole viewport is marked for repainting; update() merges pictures
    // that arrive close together into one paint.
    connect(thumbs_, &ElementThumbs::ready, viewport(), qOverload<>(&QWidget::update));
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid() || index.row() >= model_->rowCount()) return;
        // A copy: the tap may outlive these results.
        const ElementItem item = model_->items()[static_cast<std::size_t>(index.row())];
        if (onTap_) onTap_(item);
    });
}

void ElementResultsView::setItems(std::vector<ElementItem> items) {
    model_->setItems(std::move(items));
    layoutCells();
}

QRect ElementResultsView::tileRect(int row) const { return visualRect(model_->index(row)); }

void ElementResultsView::resizeEvent(QResizeEvent* event) {
    // The new cell width must be set before the base class handles the resize, so that its own
    // layout work uses it.
    layoutCells();
    QListView::resizeEvent(event);
}

void ElementResultsView::layoutCells() {
    const int width = viewport()->width();
    // A viewport 300 wide gives 300 / 3 - 8 = 92 per tile, leaving 24 for the gaps. At 20 wide the
    // result would be -2, so 10 is the least.
    const int cell = std::max(10, width / columns - gap);
    delegate_->setCellWidth(cell);
    // The delegate's size changed for every row at once.
    doItemsLayout();
}

}  // namespace pelmora
