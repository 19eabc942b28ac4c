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
    // The bar takes the pointer, so it stands on the workspace itself, over the canvas.
    if (const PromptBarMaker& make = promptBarMaker()) promptBar_ = make(editor_, this);
}

void DesignWorkspace::placePromptBar() {
    if (!promptBar_) return;
    const QRect centre = rect().adjusted(padding, padding, -padding, -padding);
    const int height = promptBar_->sizeHint().height();
    promptBar_->setGeometry(centre.left(), centre.bottom() + 1 - height, centre.width(), height);
    promptBar_->raise();
}

bool DesignWorkspace::event(QEvent* event) {
    // The bar asks for another height when its rows come and go.
    if (event->type() == QEvent::LayoutRequest) placePromptBar();
    return QWidget::event(event);
}

DesignWorkspace::PromptBarMaker& DesignWorkspace::promptBarMaker() {
    static PromptBarMaker maker;
    return maker;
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
    placePromptBar();
    toolbar_->setAnchor(centre);
}

}  // namespace pelmora
