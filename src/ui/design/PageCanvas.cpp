/*
 * Shows a page as a picture drawn in the background. New content, a resize or a change of screen
 * asks for a redraw through scheduleRedraw, which gathers requests until the event loop runs.
 * render then composes the frame, gives the drawing to the executor, and frameCompleted swaps in
 * the new scale and repaints.
 */
#include "ui/design/PageCanvas.h"

#include <cmath>

#include <QPainter>
#include <QPointer>
#include <QWindow>

#include "render/CanvasTextures.h"

namespace pelmora {
namespace {

// Gives the canvas a valid design to hold until updateView brings the real one.
Design placeholderPage() {
    Design design;
    design.size = {1, 1};
    design.background = Fill::color(RGBA{1, 1, 1, 1});
    design.duration = 5.0;
    return design;
}

bool finiteRect(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) &&
           std::isfinite(r.size.width) && std::isfinite(r.size.height);
}

}  // namespace

// Without a store of its own the canvas uses the shared one. A store passed in has to outlive the
// canvas, because the destructor still calls it.
PageCanvas::PageCanvas(QWidget* parent, CanvasBitmaps* bitmaps)
    : QWidget(parent), bitmaps_(bitmaps ? bitmaps : &CanvasBitmaps::shared()) {
    content_.design = placeholderPage();
    content_.scope = RenderScope::init(std::vector<Design>{}, {});
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    bitmaps_->addView(this);
}

PageCanvas::~PageCanvas() {
    bitmaps_->removeView(this);
}

void PageCanvas::updateView(Content content) {
    content_ = std::move(content);
    scheduleRedraw();
}

// Three updates in one pass of the event loop give one render, using the last content.
void PageCanvas::scheduleRedraw() {
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<PageCanvas>(this)] {
            if (!self) return;
            // Cleared before rendering, so a request made during the render is queued and not
            // dropped.
            self->scheduled_ = false;
            self->render();
        },
        Qt::QueuedConnection);
}

double PageCanvas::backingScale() const {
    const QWidget* top = window();
    const QWindow* handle = top ? top->windowHandle() : nullptr;
    return handle ? handle->devicePixelRatio() : 2.0;
}

void PageCanvas::render() {
    // A frame in flight is not interrupted. Later requests merge into one that frameCompleted
    // starts.
    if (inFlight_) {
        pending_ = true;
        return;
    }
    const Rect& visible = content_.visible;
    // Conditions written as negations also refuse NaN, before any size is turned into pixels.
    if (width() < 1 || height() < 1 || !finiteRect(visible) || !(visible.size.width >= 1) ||
        !(visible.size.height >= 1) || !std::isfinite(content_.zoom)) {
        return;
    }
    const double scale = backingScale();
    const std::optional<int> pw = drawablePixels(scale, width(), kCanvasLargestDrawable);
    const std::optional<int> ph = drawablePixels(scale, height(), kCanvasLargestDrawable);
    if (!pw || !ph || *pw < 1 || *ph < 1) return;

    bitmaps_->prune();
    // Composed here, from the current content; the job captures the resulting image and not the
    // canvas, so content_ may change while it draws.
    const Image image = composeCanvasFrame(*bitmaps_, content_.design, content_.scope,
                                           content_.exclude, content_.zoom, visible, scale, *pw, *ph);
    inFlight_ = true;
    ++frames_;
    FrameBuffers::run(
        buffers_, executor_, *pw, *ph,
        [image](QImage& target) { return drawFrame(image, target); },
        [self = QPointer<PageCanvas>(this), scale](bool drawn) {
            // Runs even when the canvas is gone, since the textures are shared and their frame
            // still has to end.
            CanvasTextures::shared().endFrame();
            if (self) self->frameCompleted(drawn, scale);
        });
}

void PageCanvas::frameCompleted(bool drawn, double scale) {
    inFlight_ = false;
    ++completed_;
    // A failed frame keeps the old scale, which still belongs to the picture on show.
    if (drawn) {
        drawableScale_ = scale;
        update();
    }
    if (pending_) {
        pending_ = false;
        render();
    }
}

void PageCanvas::paintEvent(QPaintEvent*) {
    const QImage& frame = buffers_->front();
    if (frame.isNull()) return;
    QPainter painter(this);
    // Dividing by the frame's own scale gives its size in points, even after the window has moved
    // to a screen with another ratio.
    painter.drawImage(QRectF(0, 0, frame.width() / drawableScale_, frame.height() / drawableScale_),
                      frame);
}

void PageCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scheduleRedraw();
}

bool PageCanvas::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A move to a screen of another pixel ratio changes the drawable.
    if (event->type() == QEvent::ScreenChangeInternal) scheduleRedraw();
    return handled;
}

}  // namespace pelmora
