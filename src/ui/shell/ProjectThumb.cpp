/*
 * Decodes thumbnails on the global thread pool and paints them cropped to a rounded frame. The
 * widget loads lazily: a stale flag set at construction or by a new revision waits until the
 * widget is visible, while a resize reloads a visible one at the new size. Loads may overlap, so
 * each takes a number and only the latest may deliver its picture. Until then the previous
 * picture, or the placeholder, stays on screen.
 */
#include "ui/shell/ProjectThumb.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>

#include "platform/ui/Symbols.h"
#include "state/ProjectStore.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

void loadProjectThumbnail(QObject* context, const Uuid& id, QSize box, double ratio,
                          std::function<void(QImage)> done, Qt::AspectRatioMode mode) {
    // The worker only carries this guard along. It is tested on the main thread, where widgets are
    // destroyed, so the context cannot vanish between the test and the call.
    QPointer<QObject> guard(context);
    const QString file = QString::fromStdString(ProjectStore::makeThumbnailURL(id).string());
    QThreadPool::globalInstance()->start([guard, file, box, ratio, mode, done = std::move(done)]() mutable {
        QImageReader reader(file);
        QImage picture;
        if (reader.canRead()) {
            QSize size = reader.size();
            if (size.isValid() && !size.isEmpty() && box.isValid() && !box.isEmpty()) {
                // The target size is set before reading, so the reader delivers the picture
                // already scaled. For a 1600 × 900 picture and a 300 × 300 box, covering gives 533
                // × 300 and fitting gives 300 × 168.
                size.scale(box, mode);
                // A very flat picture can round to nothing: 1000 × 1 fitted into 100 × 100 has
                // height 0, which is raised to 1.
                reader.setScaledSize(size.expandedTo(QSize(1, 1)));
            }
            picture = reader.read();
            picture.setDevicePixelRatio(ratio);
        }
        // Posted to the application object, which lives on the main thread, so the callback runs
        // there and never inside the caller's own call. It also runs with a null picture when
        // reading failed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), picture = std::move(picture)]() mutable {
                if (guard) done(std::move(picture));
            },
            Qt::QueuedConnection);
    });
}

ProjectThumb::ProjectThumb(const Uuid& id, std::int64_t revision, bool compact, QWidget* parent)
    : QWidget(parent), id_(id), revision_(revision), compact_(compact) {
    setObjectName(QStringLiteral("projectThumb"));
}

// While hidden this only marks the picture stale; showEvent then does one load, however many
// revisions have passed.
void ProjectThumb::setRevision(std::int64_t revision) {
    if (revision == revision_) return;
    revision_ = revision;
    stale_ = true;
    if (isVisible()) load();
}

void ProjectThumb::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) load();
}

void ProjectThumb::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A picture decoded for another frame would be enlarged or wasted.
    if (isVisible() && !stale_ && decodedFor_ != size()) load();
}

void ProjectThumb::load() {
    stale_ = false;
    // A slower, older load finds a higher number when it returns and is dropped without emitting
    // loaded().
    const std::uint64_t round = ++round_;
    const double ratio = devicePixelRatioF();
    decodedFor_ = size();
    // Decoded to cover the frame, so filling it never enlarges the picture.
    const QSize box(std::max(1, int(std::ceil(width() * ratio))),
                    std::max(1, int(std::ceil(height() * ratio))));
    QPointer<ProjectThumb> self(this);
    loadProjectThumbnail(this, id_, box, ratio, [self, round](QImage picture) {
        if (!self || self->round_ != round) return;
        self->image_ = std::move(picture);
        self->update();
        emit self->loaded();
    }, Qt::KeepAspectRatioByExpanding);
}

void ProjectThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    const double radius = compact_ ? 6 : 8;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    p.setClipPath(shape);
    // This return also keeps the divisions below away from an empty picture's zero size.
    if (image_.isNull()) {
        p.fillRect(box, whiteAt(0.05));
        const double side = std::min({box.width(), box.height(), 40.0}) * 0.45;
        drawSymbol(p, "photo", QRectF(box.center() - QPointF(side, side) / 2, QSizeF(side, side)),
                   Theme::textTertiary());
        return;
    }
    // The picture fills the frame, centred, cropped.
    const QSizeF size = QSizeF(image_.size()) / image_.devicePixelRatio();
    // The larger ratio covers both sides. A picture of 266.5 × 150 points in a 150 × 150 frame has
    // scale 1, and the clip cuts 58.25 points off the left and right.
    const double scale = std::max(box.width() / size.width(), box.height() / size.height());
    const QSizeF shown = size * scale;
    p.drawImage(QRectF(box.center() - QPointF(shown.width(), shown.height()) / 2, shown), image_);
}

}  // namespace pelmora
