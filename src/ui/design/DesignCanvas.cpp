/*
 * Keeps a page laid out, scrolled, zoomed and mapped to viewport coordinates, and turns keys,
 * pinches, drops and ruler drags into calls on the editor. Control runs in a loop: input changes
 * the editor, its `settled` signal reaches `follow`, and that refits, lays out or repaints.
 * `layoutPage` sizes the content and places the page, then `syncPage` publishes where the page
 * ended up, which the rulers read back to draw and to turn a drop point into page units. Fitting
 * must come before layout, since layout reads the zoom the fit has set. Once the editor is
 * destroyed, `editorGone_` keeps the canvas from touching it.
 */
#include "ui/design/DesignCanvas.h"

#include <cmath>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorGuides.h"
#include "ui/design/CanvasPainting.h"
#include "ui/design/PageView.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

// The scrolled content: the stage around the page. A click that the page does not take clears
// the selection; files dropped here are placed without a point.
class CanvasContent : public QWidget {
public:
    CanvasContent(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
        setAcceptDrops(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Theme::stage());
    }
    // Accepting the press makes this widget the mouse grabber, so the matching release arrives
    // below instead of going to a parent.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) DesignCanvas::deselect(editor_);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls()) event->acceptProposedAction();
    }
    // Keeps local files only; a drop of nothing but web links is accepted and then does nothing.
    void dropEvent(QDropEvent* event) override {
        std::vector<std::filesystem::path> urls;
        for (const QUrl& url : event->mimeData()->urls()) {
            if (url.isLocalFile()) urls.emplace_back(url.toLocalFile().toStdString());
        }
        event->acceptProposedAction();
        if (urls.empty()) return;
        // Queued so that the drop handler returns before the import starts. By then the editor may
        // be gone, hence the QPointer; if this widget is gone, Qt drops the call.
        QMetaObject::invokeMethod(
            this,
            [editor = QPointer<ProjectEditor>(&editor_), urls] {
                if (editor) editor->importDroppedFiles(urls, std::nullopt);
            },
            Qt::QueuedConnection);
    }

private:
    ProjectEditor& editor_;
};

// A ruler strip that takes the drag out of it; the overlay draws it.
class RulerStrip : public QWidget {
public:
    RulerStrip(RulersOverlay& rulers, PageGuide::Axis axis, QWidget* parent)
        : QWidget(parent), rulers_(rulers), axis_(axis) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        pressAt_ = event->position();
        dragging_ = false;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
        // A drag starts after 2 points of travel, so a plain click on a ruler makes no guide. Once
        // started it stays a drag, even if the pointer comes back to the press point.
        if (!dragging_ && QLineF(pressAt_, event->position()).length() < 2) return;
        dragging_ = true;
        rulers_.dragChanged(axis_, overlayPoint(event));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (dragging_) rulers_.dragEnded(axis_, overlayPoint(event));
        dragging_ = false;
    }

private:
    // Both lie on the canvas: the strip's position less the overlay's.
    QPointF overlayPoint(QMouseEvent* event) const {
        // Works because strip and overlay are siblings, so both `pos()` values are in the same
        // parent's coordinates. The result may lie far outside the strip, as the mouse stays
        // grabbed during the drag.
        return QPointF(pos() - rulers_.pos()) + event->position();
    }
    RulersOverlay& rulers_;
    PageGuide::Axis axis_;
    QPointF pressAt_;
    bool dragging_ = false;
};

struct ToolLetter {
    CanvasTool tool;
    char letter;
};
// Letters are lower case and compared exactly with the first character typed, so each must appear
// once: the first match wins.
constexpr ToolLetter toolLetters[] = {
    {CanvasTool::move, 'v'},     {CanvasTool::marquee, 'm'}, {CanvasTool::lasso, 'l'},
    {CanvasTool::wand, 'w'},     {CanvasTool::brush, 'b'},   {CanvasTool::eraser, 'e'},
    {CanvasTool::maskBrush, 'q'}, {CanvasTool::heal, 'j'},   {CanvasTool::clone, 's'},
    {CanvasTool::tone, 'o'},     {CanvasTool::focus, 'r'},   {CanvasTool::liquify, 'k'},
    {CanvasTool::gradient, 'g'}, {CanvasTool::eyedropper, 'i'}, {CanvasTool::hand, 'h'},
};

}  // namespace

// --- Static routines ---------------------------------------------------------------------------

std::vector<double>& DesignCanvas::extraSnapX() {
    // One list for the whole process, shared by every canvas. Callers get a reference, so what
    // they write is what the next `snap` or `snapEdges` uses.
    static std::vector<double> lines;
    return lines;
}

std::vector<double>& DesignCanvas::extraSnapY() {
    static std::vector<double> lines;
    return lines;
}

SnapResult DesignCanvas::snap(const std::vector<Rect>& candidates, const Rect& moving,
                              double pageWidth, double pageHeight, double threshold) {
    return snapMoving(candidates, moving, pageWidth, pageHeight, threshold,
                      SnapLines{extraSnapX(), extraSnapY()});
}

SnapResult DesignCanvas::snapEdges(const std::vector<Rect>& candidates, const Rect& frame,
                                   double hx, double hy, double pageWidth, double pageHeight,
                                   double threshold) {
    return snapResizedEdges(candidates, frame, hx, hy, pageWidth, pageHeight, threshold,
                            SnapLines{extraSnapX(), extraSnapY()});
}

void DesignCanvas::fit(ProjectEditor& editor, Size available, CanvasMargins margins) {
    // Without a usable fit the zoom is left as it was.
    if (auto zoom = fitZoom(available, editor.getCurrentDesign().size, margins)) editor.setZoom(*zoom);
}

void DesignCanvas::deselect(ProjectEditor& editor) {
    if (editor.getEditingTextID()) editor.setEditingTextID(std::nullopt);
    editor.setSelection({});
    editor.setImageEditLayerID(std::nullopt);
}

// The order of the checks decides who owns a key: text editing takes none here, then cut-out
// refining, then the layer keys, then the tool letters.
bool DesignCanvas::handleKey(ProjectEditor& editor, int key, const QString& text,
                             Qt::KeyboardModifiers modifiers) {
    if (editor.getEditingTextID()) return false;
    if (editor.getCutoutRefineID()) {
        // A copy is changed and written back once at the end; Escape and unknown keys return
        // before that and leave the brush alone.
        CutoutBrush brush = editor.getCutoutBrush();
        if (text == "[") {
            // Sizes stay within 1 to 100. Clamping shifts later steps: from 3, "[" gives 1 and "]"
            // then gives 6.
            brush.size = std::max(brush.size - 5, 1.0);
        } else if (text == "]") {
            brush.size = std::min(brush.size + 5, 100.0);
        } else if (text == "x") {
            brush.mode = brush.mode == CutoutBrush::Mode::erase ? CutoutBrush::Mode::restore
                                                                : CutoutBrush::Mode::erase;
        } else if (key == Qt::Key_Escape) {
            editor.setCutoutRefineID(std::nullopt);
            return true;
        } else {
            // Returning here keeps arrows and Delete from moving or deleting layers while a
            // cut-out is being refined.
            return false;
        }
        editor.setCutoutBrush(brush);
        return true;
    }
    const double step = modifiers & Qt::ShiftModifier ? 10 : 1;
    switch (key) {
        case Qt::Key_Left:
            editor.moveSelectedLayersBy(-step, 0);
            return true;
        case Qt::Key_Right:
            editor.moveSelectedLayersBy(step, 0);
            return true;
        case Qt::Key_Up:
            editor.moveSelectedLayersBy(0, -step);
            return true;
        case Qt::Key_Down:
            editor.moveSelectedLayersBy(0, step);
            return true;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            editor.deleteSelectedLayers();
            return true;
        case Qt::Key_Escape:
            // Each press of Escape undoes one level: first the distort mode, then the tool, and
            // the selection only when the move tool is already active.
            if (editor.getDistortMode()) {
                editor.setDistortMode(std::nullopt);
            } else if (editor.getTool() != CanvasTool::move) {
                editor.setTool(CanvasTool::move);
            } else {
                deselect(editor);
            }
            return true;
        default:
            break;
    }
    // Keypad and the keyboard's own flags are not modifiers the user holds.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held || text.isEmpty() || !editor.getShowsPro()) return false;
    const QChar first = text.front();
    for (const ToolLetter& t : toolLetters) {
        if (first == QLatin1Char(t.letter)) {
            editor.setTool(t.tool);
            return true;
        }
    }
    return false;
}

// --- The canvas --------------------------------------------------------------------------------

DesignCanvas::DesignCanvas(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName("designCanvas");
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The scroll area must not take focus, or it would scroll on the arrow keys that `handleKey`
    // uses to move layers.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette palette = scroll_->palette();
    palette.setColor(QPalette::Window, Theme::stage());
    scroll_->setPalette(palette);
    scroll_->viewport()->setAutoFillBackground(true);
    scroll_->viewport()->setPalette(palette);
    content_ = new CanvasContent(editor_, scroll_);
    scroll_->setWidget(content_);
    // `layoutPage` sets the content's size itself; a resizable widget would be resized by the
    // scroll area instead.
    scroll_->setWidgetResizable(false);
    page_ = new PageView(editor_, content_);
    // Created after the scroll area with the same parent, so it stacks above the page.
    rulers_ = new RulersOverlay(editor_, this);
    rulers_->setVisible(editor_.getShowsRulers());
    scroll_->viewport()->installEventFilter(this);
    // Native gestures go to the widget under the pointer, so the page and its present children are
    // filtered to bring pinches to `pinch`.
    page_->installEventFilter(this);
    for (QObject* child : page_->children()) child->installEventFilter(this);
    // Scrolling moves the page in the viewport without a change in the editor, so the published
    // position must be refreshed here.
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncPage(); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncPage(); });
    connect(&editor_, &ProjectEditor::settled, this, &DesignCanvas::follow);
    // `destroyed` is emitted when the ProjectEditor part has already been torn down, so nothing
    // may be read from it from here on.
    connect(&editor_, &QObject::destroyed, this, [this] {
        editorGone_ = true;
        hide();
    });
    layoutPage();
}

DesignCanvas::~DesignCanvas() = default;

void DesignCanvas::follow(EditorField field) {
    switch (field) {
        case EditorField::fitRequest:
        case EditorField::currentDesignID:
            fitNow();
            layoutPage();
            break;
        case EditorField::showsRulers:
            rulers_->setVisible(editor_.getShowsRulers());
            break;
        // `syncPage` writes this field itself; a layout here would lead back to `syncPage`, so
        // only the rulers repaint.
        case EditorField::pageInViewport:
            rulers_->update();
            break;
        case EditorField::revision:
        case EditorField::lastSaved:
            break;
        default:
            layoutPage();
            break;
    }
}

void DesignCanvas::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show fits the page; showing the canvas again later keeps the user's zoom.
    if (shown_ || editorGone_) return;
    shown_ = true;
    viewport_ = {double(width()), double(height())};
    fitNow();
    layoutPage();
    setFocus(Qt::OtherFocusReason);
}

void DesignCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scroll_->setGeometry(rect());
    // Measures the whole canvas, not the scroll area's viewport, so a scroll bar coming or going
    // does not alter the fit.
    viewport_ = {double(width()), double(height())};
    rulers_->place(rect());
    // A page fitted before stays fitted; one the user zoomed keeps its zoom.
    if (shown_ && !editorGone_ && (!fittedZoom_ || editor_.getZoom() == *fittedZoom_)) fitNow();
    layoutPage();
}

void DesignCanvas::setMargins(CanvasMargins margins) {
    if (margins == margins_) return;
    margins_ = margins;
    if (shown_ && !editorGone_ && (!fittedZoom_ || editor_.getZoom() == *fittedZoom_)) fitNow();
    layoutPage();
}

void DesignCanvas::fitNow() {
    if (editorGone_) return;
    fit(editor_, viewport_, margins_);
    // Stores the zoom read back from the editor, not the computed one, so that the exact
    // comparison in `resizeEvent` and `setMargins` holds whatever value the editor kept.
    if (fitZoom(viewport_, editor_.getCurrentDesign().size, margins_)) fittedZoom_ = editor_.getZoom();
}

void DesignCanvas::layoutPage() {
    // Resizing the content can move the scroll bars and set off signals that lead back here; a
    // nested call returns at once.
    if (laying_ || editorGone_) return;
    laying_ = true;
    const Design& design = editor_.getCurrentDesign();
    const double zoom = editor_.getZoom();
    const double pw = design.size.width * zoom, ph = design.size.height * zoom;
    // A size that is not finite cannot be converted to int, so the page then stays where it was.
    if (std::isfinite(pw) && std::isfinite(ph)) {
        // The stack is the viewport's size while the page fits with the margins that zoom to
        // fit leaves (120 across, the bars' margins + 30 down); only a page larger than that
        // makes it grow, with 80 points of canvas on each side and 40 below, and brings a
        // scroll bar. Otherwise the fitted page alone would always show one.
        const double top = margins_.top, bottom = margins_.bottom;
        const QSize inner = scroll_->viewport()->size();
        const QSize outer = scroll_->size();
        // Tested against the outer size, which scroll bars do not change, so the answer cannot
        // flip when one appears. At 1000 wide a page of 880 fits (880 + 120); one of 900 does not,
        // and the content becomes 1060 wide.
        const bool fitsAcross = pw + 120 <= outer.width() + 0.5;
        const bool fitsDown = ph + top + bottom + 30 <= outer.height() + 0.5;
        const double cw = fitsAcross ? inner.width() : std::max(double(inner.width()), pw + 160);
        const double ch = fitsDown ? inner.height() : std::max(double(inner.height()), ph + top + bottom + 40);
        content_->resize(int(std::ceil(cw)), int(std::ceil(ch)));
        const double x = std::round((cw - pw) / 2);
        // Centres page and margins together, then steps past the top one. With ch 800, ph 500, top
        // 60 and bottom 40, y is (800 - 600) / 2 + 60 = 160.
        const double y = std::round((ch - (ph + top + bottom)) / 2 + top);
        // The widget starts `PageView::margin` before the page, so it is moved back by that much
        // to put the page's corner at x, y.
        page_->move(int(x) - PageView::margin, int(y) - PageView::margin);
    }
    laying_ = false;
    syncPage();
}

void DesignCanvas::syncPage() {
    if (editorGone_) return;
    // The mapping includes the scroll offset, so the origin turns negative once the page's corner
    // is scrolled out of view.
    const QPoint origin = page_->mapTo(scroll_->viewport(), page_->pageOrigin().toPoint());
    const Design& design = editor_.getCurrentDesign();
    const double zoom = editor_.getZoom();
    const Rect inViewport{{double(origin.x()), double(origin.y())},
                          {design.size.width * zoom, design.size.height * zoom}};
    const QSize seen = scroll_->viewport()->size();
    page_->sync({double(seen.width()), double(seen.height())}, inViewport);
    // Written only on a real change, so that an unmoved page does not notify the editor's
    // followers again.
    if (editor_.getPageInViewport() != inViewport) editor_.setPageInViewport(inViewport);
    const QPoint inWindow = page_->mapTo(window(), page_->pageOrigin().toPoint());
    editor_.setPageRectInWindow(
        {{double(inWindow.x()), double(inWindow.y())}, inViewport.size});
    rulers_->update();
}

void DesignCanvas::keyPressEvent(QKeyEvent* event) {
    if (editorGone_) return QWidget::keyPressEvent(event);
    // A held key acts once.
    if (event->isAutoRepeat()) return event->accept();
    if (handleKey(editor_, event->key(), event->text(), event->modifiers())) {
        event->accept();
    } else {
        QWidget::keyPressEvent(event);
    }
}

bool DesignCanvas::pinch(QEvent* event) {
    if (event->type() != QEvent::NativeGesture || editorGone_) return false;
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            magnifyStart_.reset();
            magnification_ = 1;
            return true;
        case Qt::ZoomNativeGesture: {
            const double step = gesture->value();
            if (!std::isfinite(step)) return true;
            // The start is taken at the first zoom step, so a pinch works even if no begin event
            // came.
            if (!magnifyStart_) magnifyStart_ = editor_.getZoom();
            // Each event's value is a step: the magnification is their product.
            magnification_ *= 1 + step;
            if (auto zoom = pinchZoom(*magnifyStart_, magnification_)) editor_.setZoom(*zoom);
            return true;
        }
        case Qt::EndNativeGesture:
            magnifyStart_.reset();
            magnification_ = 1;
            return true;
        default:
            return false;
    }
}

bool DesignCanvas::event(QEvent* event) {
    if (pinch(event)) return true;
    return QWidget::event(event);
}

bool DesignCanvas::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::NativeGesture) return pinch(event);
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        // The viewport also resizes when a scroll bar appears, which `resizeEvent` does not see.
        // Queued so the scroll area finishes its own resize first.
        QMetaObject::invokeMethod(this, [this] { layoutPage(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// --- Rulers ------------------------------------------------------------------------------------

RulersOverlay::RulersOverlay(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName("rulers");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The strips are children of the parent, not of this overlay: being transparent for the mouse
    // would shut out its children too.
    top_ = new RulerStrip(*this, PageGuide::Axis::horizontal, parent);
    left_ = new RulerStrip(*this, PageGuide::Axis::vertical, parent);
    top_->setObjectName("topRuler");
    left_->setObjectName("leftRuler");
}

// As siblings, the strips do not follow the overlay's visibility by themselves. The left one is
// raised last, so it takes presses in the corner where the two overlap.
void RulersOverlay::setVisible(bool visible) {
    QWidget::setVisible(visible);
    top_->setVisible(visible);
    left_->setVisible(visible);
    if (visible) {
        top_->raise();
        left_->raise();
    }
}

void RulersOverlay::place(QRect viewport) {
    setGeometry(viewport);
    top_->setGeometry(viewport.x(), viewport.y(), viewport.width(), int(thickness));
    left_->setGeometry(viewport.x(), viewport.y(), int(thickness), viewport.height());
}

void RulersOverlay::dragChanged(PageGuide::Axis axis, QPointF at) {
    // A guide from the top ruler is a horizontal line, so its position is y; one from the left
    // ruler uses x.
    dragging_ = Dragging{axis, axis == PageGuide::Axis::horizontal ? at.y() : at.x()};
    update();
}

void RulersOverlay::dragEnded(PageGuide::Axis axis, QPointF at) {
    dragging_.reset();
    update();
    // The lower bound keeps the division below away from zero.
    const double z = std::max(editor_.getZoom(), 0.01);
    const Rect& page = editor_.getPageInViewport();
    const bool horizontal = axis == PageGuide::Axis::horizontal;
    // With the page's top at 100 and zoom 0.5, a release at y 250 gives 300 page units. A release
    // at 60 gives -80, which is off the page, so no guide is made.
    const double p = horizontal ? (at.y() - page.minY()) / z : (at.x() - page.minX()) / z;
    const Size size = editor_.getCurrentDesign().size;
    if (!std::isfinite(p) || p < 0 || p > (horizontal ? size.height : size.width)) return;
    // Turned on first, so that the new guide does not land among hidden ones.
    editor_.setShowsGuides(true);
    const double position = std::round(p);
    addPageGuide(editor_, axis, position);
}

void RulersOverlay::paintEvent(QPaintEvent*) {
    // The canvas hides itself when the editor is destroyed; leaving here keeps the painting from
    // reading it afterwards.
    if (!parentWidget()->isVisible()) return;
    QPainter painter(this);
    const Rect& page = editor_.getPageInViewport();
    const double zoom = editor_.getZoom();
    paintRuler(painter, true, width(), page.minX(), zoom);
    painter.save();
    paintRuler(painter, false, height(), page.minY(), zoom);
    painter.restore();
    // Painted after both rulers to cover the square where they cross.
    painter.fillRect(QRectF(0, 0, thickness, thickness), QColor::fromRgbF(0.055f, 0.071f, 0.157f));
    if (dragging_) {
        const QColor guide = QColor::fromRgbF(0.133f, 0.827f, 0.933f);
        if (dragging_->axis == PageGuide::Axis::horizontal) {
            painter.fillRect(QRectF(0, dragging_->position - 0.5, width(), 1), guide);
        } else {
            painter.fillRect(QRectF(dragging_->position - 0.5, 0, 1, height()), guide);
        }
    }
}

}  // namespace pelmora
