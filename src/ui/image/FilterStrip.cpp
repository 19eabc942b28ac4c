/*
 * Shows the looks as tiles and keeps them in step with the layer last given. The empty id stands
 * for no look throughout: as the first tile, as the key of the unfiltered picture and as the
 * current id of a layer without a look. Taps and slider steps go out through editing_, and the
 * outline and the slider follow when the host calls setLayer. Pictures are rendered on the global
 * thread pool by a static function that touches no widget, then handed to the tiles on the main
 * thread.
 */
#include "ui/image/FilterStrip.h"

#include <cmath>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

#include "editor/EffectChanges.h"
#include "platform/imaging/ImageRenderer.h"
#include "render/AssetImageCache.h"
#include "render/FilterLooks.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ValueFormats.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/AdaptiveGrid.h"

namespace pelmora {

namespace {

constexpr int tileLabelGap = 4;
constexpr double tileRadius = 8;

QColor filterHighlight() { return QColor::fromRgbF(0.37f, 0.82f, 1.0f); }

}  // namespace

// --- FilterTile --------------------------------------------------------------------------------

FilterTile::FilterTile(std::string id, const QString& label, QWidget* parent)
    : QAbstractButton(parent), id_(std::move(id)) {
    setText(label);
    setAccessibleName(label);
    setObjectName(QString::fromStdString("filter-" + (id_.empty() ? std::string("none") : id_)));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The height is 70 + 4 + the caption's height rounded up, so a caption of 14.2 gives 89; the
    // width is left to the grid.
    setFixedHeight(sizeHint().height());
}

QSize FilterTile::sizeHint() const {
    return {80, pictureHeight + tileLabelGap + int(std::ceil(QFontMetricsF(Theme::caption()).height()))};
}

void FilterTile::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void FilterTile::setPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void FilterTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, width(), pictureHeight);
    QPainterPath shape;
    shape.addRoundedRect(box, tileRadius, tileRadius);
    p.fillPath(shape, whiteAt(0.05));
    // A null picture has no size to divide by, so it is skipped and only the faint box shows.
    if (!picture_.isNull()) {
        // Fills the tile, cropped.
        p.save();
        p.setClipPath(shape);
        const QSizeF source = picture_.size();
        // The larger ratio covers the box both ways: a 180 by 120 picture in an 80 by 70 box
        // scales by 70 / 120 to 105 by 70, and the clip cuts 12.5 from each side.
        const double scale = std::max(box.width() / source.width(), box.height() / source.height());
        const QSizeF drawn = source * scale;
        p.drawImage(QRectF(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn),
                    picture_);
        p.restore();
    }
    if (selected_) {
        // Inset by 1, the outline of width 2 stays inside the picture box.
        p.setPen(QPen(filterHighlight(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), tileRadius - 1, tileRadius - 1);
    }
    p.setFont(Theme::caption());
    p.setPen(selected_ ? Theme::textPrimary() : Theme::textSecondary());
    p.drawText(QRectF(0, pictureHeight + tileLabelGap, width(), height() - pictureHeight - tileLabelGap),
               Qt::AlignHCenter | Qt::AlignTop, text());
}

// --- FilterStrip -------------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> FilterStrip::tileLooks() {
    std::vector<std::pair<std::string, std::string>> looks = {{"", "None"}};
    for (const FilterLook& look : FilterLook::all()) looks.emplace_back(look.id, look.name);
    return looks;
}

std::map<std::string, QImage> FilterStrip::renderThumbnails(const Uuid& asset) {
    std::map<std::string, QImage> pictures;
    const std::optional<QImage> loaded = loadAssetImage(asset, thumbnailRequest);
    // A picture that cannot be loaded gives an empty map, and the tiles then show no picture.
    if (!loaded || loaded->isNull()) return pictures;
    pictures[""] = *loaded;
    const Image source = Image::fromBitmap(*loaded);
    const ImageRect extent = source.extent();
    for (const FilterLook& look : FilterLook::all()) {
        // The crop keeps a look in the same frame as the unfiltered picture, even where its recipe
        // draws beyond it.
        const Image looked = look.recipe(source).cropped(extent);
        // area comes from the source alone, so an empty or oversized picture skips every look and
        // leaves just the unfiltered entry.
        const ImageRect area = extent.roundedOut();
        if (!(area.width > 0 && area.height > 0 && area.width < 20000 && area.height < 20000))
            continue;
        const std::optional<PixelRect> pixels = coveringPixels(area);
        if (!pixels) continue;
        QImage picture = renderImage(looked, *pixels);
        if (!picture.isNull()) pictures[look.id] = std::move(picture);
    }
    return pictures;
}

FilterStrip::FilterStrip(const Layer& layer, LayerEditing editing, QWidget* parent)
    : QWidget(parent), layer_(layer), editing_(std::move(editing)) {
    setObjectName(QStringLiteral("filterStrip"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* grid = new QWidget(this);
    AdaptiveGrid* cells = AdaptiveGrid::fixed(3, {6, 8}, grid);
    for (const auto& [id, label] : tileLooks()) {
        auto* tile = new FilterTile(id, QString::fromStdString(label), grid);
        // id is copied into the handler, because the list from tileLooks is a temporary that ends
        // with the loop.
        connect(tile, &QAbstractButton::clicked, this, [this, id = id] {
            editing_.edit(filterName, EffectChanges::setLookAtFullStrength(id));
        });
        cells->addWidget(tile);
        tiles_.push_back(tile);
    }
    column->addWidget(grid);
    intensity_ = new SliderRow(
        QStringLiteral("Intensity"), layer_.filter ? layer_.filter->intensity : 1, {0, 1},
        [this](double value) {
            editing_.live(strengthName, EffectChanges::setLookIntensity(value));
        },
        [] {}, &formatPercent, this);
    column->addWidget(intensity_);
    follow();
    loadThumbs();
}

FilterTile* FilterStrip::tile(std::string_view id) const {
    for (FilterTile* t : tiles_) {
        if (t->lookID() == id) return t;
    }
    return nullptr;
}

void FilterStrip::setLayer(const Layer& layer) {
    // Compared before layer_ is overwritten, or the old and new picture would look the same.
    const bool newPicture = layer.content.getAssetID() != layer_.content.getAssetID();
    layer_ = layer;
    follow();
    if (newPicture) loadThumbs();
}

void FilterStrip::follow() {
    const std::string current = layer_.filter ? layer_.filter->id : std::string();
    for (FilterTile* t : tiles_) t->setSelected(t->lookID() == current);
    intensity_->setVisible(layer_.filter.has_value());
    if (layer_.filter) intensity_->setValue(layer_.filter->intensity);
}

void FilterStrip::loadThumbs() {
    const std::optional<Uuid> asset = layer_.content.getAssetID();
    // A layer without a picture keeps the tiles it shows.
    if (!asset || asset == thumbsFor_) return;
    // Noted before the work starts, so further calls for the same picture start no second job
    // while it renders. A failed render is not tried again either until another picture has come
    // between.
    thumbsFor_ = asset;
    // A count rather than the asset tells results apart: going from A to B and back to A starts
    // three rounds, and only the third is accepted.
    const std::uint64_t round = ++round_;
    QPointer<FilterStrip> self(this);
    QThreadPool::globalInstance()->start([self, round, id = *asset] {
        std::map<std::string, QImage> pictures = renderThumbnails(id);
        // Posted to the application object because the strip may be deleted while the job runs;
        // self is tested on the main thread, where widgets are deleted, so it cannot vanish
        // between the test and its use.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, round, pictures = std::move(pictures)]() mutable {
                // A strip gone, or one showing a newer picture, drops this result.
                if (!self || self->round_ != round) return;
                self->thumbs_ = std::move(pictures);
                for (FilterTile* t : self->tiles_) {
                    const auto found = self->thumbs_.find(t->lookID());
                    // A look that could not be rendered gets a null image, so its tile does not
                    // keep the earlier picture.
                    t->setPicture(found == self->thumbs_.end() ? QImage() : found->second);
                }
                emit self->thumbsLoaded();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace pelmora
