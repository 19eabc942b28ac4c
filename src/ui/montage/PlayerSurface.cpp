/*
 * Paints the frame the player's sink holds at the moment Qt asks for it; frameArrived() only
 * requests a repaint, so quick arrivals can merge into one paint. The surface is registered as a
 * view of one player at a time and leaves it on a switch or on destruction. Painting records the
 * frame's plan, which isReadyForDisplay() compares with the player's current one.
 */
#include "ui/montage/PlayerSurface.h"

#include <QPaintEvent>
#include <QPainter>

namespace pelmora {

PlayerSurface::PlayerSurface(MontagePlayer& montage, QWidget* parent) : QWidget(parent) {
    // Holds because paintEvent() first fills the whole widget with black.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName("Video preview");
    setMontage(montage);
}

PlayerSurface::~PlayerSurface() {
    if (montage_) montage_->removeView(this);
}

void PlayerSurface::setMontage(MontagePlayer& montage) {
    if (montage_ == &montage) {
        montage.addView(this);  // adding twice changes nothing
        return;
    }
    if (montage_) montage_->removeView(this);
    montage_ = &montage;
    // A plan painted for the former player must not make the new one look ready.
    paintedPlan_.reset();
    montage.addView(this);
    update();
}

void PlayerSurface::showStill(const std::optional<QImage>& still) {
    still_ = still;
    update();
}

void PlayerSurface::frameArrived() {
    update();
}

bool PlayerSurface::isReadyForDisplay() const {
    if (!montage_ || !montage_->currentPlan()) return false;
    // The weak pointer does not keep a plan alive; once it has expired, the surface is not ready.
    const auto painted = paintedPlan_.lock();
    return painted && painted == montage_->currentPlan();
}

QRectF PlayerSurface::fitted(const QSizeF& picture, const QRectF& bounds) {
    if (picture.isEmpty() || bounds.isEmpty()) return {};
    // The smaller ratio keeps the whole picture visible: 1600 by 900 in 400 by 400 gives 0.25, so
    // 400 by 225 placed at y 87.5.
    const double scale =
        std::min(bounds.width() / picture.width(), bounds.height() / picture.height());
    const QSizeF size = picture * scale;
    return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2,
                  size.width(), size.height());
}

void PlayerSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (montage_) {
        if (const auto frame = montage_->sink()->readFrame()) {
            painter.drawImage(fitted(frame->buffer.size(), rect()), frame->buffer);
            paintedPlan_ = frame->plan;
            paintedNumber_ = frame->number;
        }
    }
    if (still_) painter.drawImage(fitted(still_->size(), rect()), *still_);
}

}  // namespace pelmora
