/*
 * Shows a text look as a clickable tile whose picture is rasterized off the main thread. Being
 * shown starts a job on the thread pool; the job builds the preview layer, rasterizes it and posts
 * the result back to the main thread, which stores it and asks for a repaint. The tile's own state
 * is read and written on the main thread only, so it needs no lock, while the shared table of
 * layer ids has one.
 */
#include "ui/design/TextComboTile.h"

#include <map>
#include <mutex>
#include <string>

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include "platform/ui/Squircle.h"
#include "render/LayerRasterizer.h"
#include "render/RenderScope.h"
#include "render/TextLayout.h"

namespace pelmora {

namespace {

// One stable layer id per combo, so its cached raster is found again.
Uuid comboPreviewID(std::string_view comboID) {
    // Pool threads rendering different tiles can get here at once, so the lookup and the insertion
    // happen under one lock.
    static std::mutex guard;
    static std::map<std::string, Uuid, std::less<>> ids;
    const std::lock_guard lock(guard);
    const auto found = ids.find(comboID);
    if (found != ids.end()) return found->second;
    return ids.emplace(std::string(comboID), Uuid::random()).first->second;
}

}  // namespace

TextComboTile::TextComboTile(const TextCombo& combo, QWidget* parent)
    : QAbstractButton(parent), combo_(combo) {
    const QString text = QString::fromUtf8(combo_.text.data(), qsizetype(combo_.text.size()));
    setText(text);
    setAccessibleName(text);
    setObjectName(QString::fromUtf8(combo_.id.data(), qsizetype(combo_.id.size())));
    setFixedHeight(tileHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

Layer TextComboTile::makePreviewLayer(const TextCombo& combo) {
    TextContent content{std::string(combo.text), combo.style(Size{referenceSide, referenceSide})};
    // Measured before the content is moved into the layer below; the height is taken for exactly
    // this width, and both make up the frame.
    const double w = measureWidth(content);
    const double h = measureHeight(content, w).height;
    Layer layer;
    layer.id = comboPreviewID(combo.id);
    layer.name = std::string(combo.text);
    layer.content = LayerContent::text(std::move(content));
    layer.frame = Rect{{0, 0}, {w, h}};
    if (combo.id == "neon")
        layer.effects.glow = GlowEffect{RGBA{34 / 255.0, 211 / 255.0, 238 / 255.0, 1}, 16, 0.9};
    return layer;
}

std::optional<QImage> TextComboTile::render(const TextCombo& combo) {
    const std::optional<LayerRaster> raster =
        LayerRasterizer::shared().rasterizeLayer(makePreviewLayer(combo), RenderScope{}, previewScale);
    if (!raster || raster->image.isNull()) return std::nullopt;
    return raster->image;
}

void TextComboTile::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    start();
}

void TextComboTile::start() {
    // A tile shown again while its job is still under way starts no second one; the flag drops
    // when the result arrives.
    if (running_) return;
    running_ = true;
    // The job only carries this guarded pointer along; it is tested and followed on the main
    // thread, where widgets are deleted.
    QPointer<TextComboTile> self(this);
    // The combos are constants of the list: the job keeps a reference to one.
    auto job = [self, &combo = combo_]() {
        std::optional<QImage> picture = render(combo);
        // Posted to the application object rather than to the tile, which may be destroyed while
        // the job runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, picture = std::move(picture)]() mutable {
                // The tile (with its panel) may be gone: then nothing changes.
                if (!self) return;
                self->running_ = false;
                // A failed render keeps the earlier picture, if there is one, and rendered() is
                // still emitted.
                if (picture) self->image_ = std::move(picture);
                self->update();
                emit self->rendered();
            },
            Qt::QueuedConnection);
    };
    // Priority -1 lets queued work of the default priority 0 go first.
    QThreadPool::globalInstance()->start(std::move(job), -1);
}

void TextComboTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF plate = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.1f, 0.12f, 0.24f));
    p.drawPath(makeSquircle(plate, 8));
    // Until the first picture arrives the tile is just its plate.
    if (!image_ || image_->isNull()) return;
    // Two pixels per point, fitted inside the plate inset by 8 points.
    const QRectF room = plate.adjusted(8, 8, -8, -8);
    const QSizeF natural(image_->width() / 2.0, image_->height() / 2.0);
    // Scales up as well as down: in a 120 × 74 tile the room is 104 × 58, so a 144 × 72 image, 72
    // × 36 at natural size, is drawn at 104 × 52.
    const QSizeF shown = natural.scaled(room.size(), Qt::KeepAspectRatio);
    const QRectF target(room.center().x() - shown.width() / 2, room.center().y() - shown.height() / 2,
                        shown.width(), shown.height());
    p.drawImage(target, *image_);
}

}  // namespace pelmora
