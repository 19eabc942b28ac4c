#include "ui/design/DesignWorkspace.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include "platform/ui/Squircle.h"
#include "ui/design/ContextToolbar.h"
#include "ui/design/DesignCanvas.h"

namespace pelmora {

DesignWorkspace::DesignWorkspace(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName("designWorkspace");
    canvas_ = new DesignCanvas(editor_, this);
    column_ = new QWidget(this);
    column_->setObjectName("canvasOverlayColumn");
    // The column passes the pointer through where it shows nothing.
    column_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(8);
    layout->addStretch();
    toolbar_ = new ContextToolbar(editor_, this);
}

void DesignWorkspace::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor::fromRgbF(0.016f, 0.024f, 0.067f));
}

void DesignWorkspace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect centre = rect().adjusted(padding, padding, -padding, -padding);
    canvas_->setGeometry(centre);
    column_->setGeometry(centre);
    const QPainterPath clip = makeSquircle(QRectF(QPointF(0, 0), centre.size()), cornerRadius);
    canvas_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
    column_->raise();
    toolbar_->setAnchor(centre);
}

}  // namespace pelmora
