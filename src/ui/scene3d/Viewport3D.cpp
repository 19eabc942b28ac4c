/*
 * Shows the current scene as an image rendered away from the main thread, and turns mouse, wheel
 * and pinch input into camera and object edits. Editor changes arrive through followEditor(),
 * which leads to requestRender(); that compares a key of what the image depends on and starts a
 * render or leaves one waiting. showImage() takes the result back on the main thread and starts
 * the waiting one. A drag runs through beginDrag(), changeDrag() and endDrag(), in that order,
 * with dragStart_ holding the state it began from.
 */
#include "ui/scene3d/Viewport3D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWheelEvent>

#include <fmt/format.h>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorScenes3D.h"
#include "platform/core/LongWork.h"
#include "platform/core/MainQueue.h"
#include "render/Renderer3D.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Theme.h"
#include "ui/scene3d/EmptyScene3D.h"

namespace pelmora {

namespace {

constexpr double buttonsPadding = 14;
constexpr double buttonsGap = 4;
constexpr double badgeInset = 12;

// A whole number for the readout: truncated towards zero, held inside the 64-bit range first so
// the conversion is always defined.
long long truncateForReadout(double value) {
    if (std::isnan(value)) return 0;
    constexpr double highest = 9223372036854774784.0;  // the largest double below 2^63
    // Without the clamp, a cast of a value such as 1e300 would be undefined behaviour. NaN was
    // dealt with above because clamping doesn't remove it.
    const double held = std::clamp(value, -highest, highest);
    return static_cast<long long>(held);
}

}  // namespace

Viewport3D::Viewport3D(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor), render_(&Viewport3D::renderWithSharedRenderer) {
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setMouseTracking(false);
    emptyState_ = new EmptyScene3D(editor_, this);
    farther_ = new IconButton("minus.magnifyingglass", QStringLiteral("Farther"),
                              [this] { zoom(-3); }, this);
    closer_ = new IconButton("plus.magnifyingglass", QStringLiteral("Closer"),
                             [this] { zoom(3); }, this);
    frame_ = new IconButton("scope", QStringLiteral("Frame everything"),
                            [this] { frameEverything(); }, this);
    for (IconButton* button : {farther_, closer_, frame_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAccessibleName(button->toolTip());
    }
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::project || field == EditorField::currentSceneID ||
            field == EditorField::selected3D || field == EditorField::time3D)
            followEditor();
    });
    // Comes last because it places the empty state and the buttons, which have to exist by then,
    // and asks for the first render.
    followEditor();
}

Viewport3D::~Viewport3D() = default;

// The smaller of the two scales wins, so the whole format fits: 1920 by 1080 in 800 by 600 has
// scales 0.417 and 0.556 and gives 800 by 450. A format side below 1 is not divided by, and the
// result is at least 1 by 1, so callers can divide by it.
QSizeF Viewport3D::fitPictureSize(QSizeF offered, double formatWidth, double formatHeight) {
    const double sx = formatWidth >= 1 ? offered.width() / formatWidth : offered.width();
    const double sy = formatHeight >= 1 ? offered.height() / formatHeight : offered.height();
    const double s = std::min(sx, sy);
    return {std::max(formatWidth * s, 1.0), std::max(formatHeight * s, 1.0)};
}

std::string Viewport3D::makeOrbitReadout(double yaw, double pitch) {
    return fmt::format("Camera {}°, {}°", truncateForReadout(yaw), truncateForReadout(pitch));
}

// The default render function; startRender() runs it on the long-work pool, so it uses the request
// alone and no widget state. Sizes of zero or less, or from largestPixelSide up, give nullopt, as
// does a failed or null picture.
std::optional<QImage> Viewport3D::renderWithSharedRenderer(const RenderRequest& request) {
    if (request.pixelWidth <= 0 || request.pixelHeight <= 0 ||
        request.pixelWidth >= largestPixelSide || request.pixelHeight >= largestPixelSide)
        return std::nullopt;
    std::optional<QImage> picture =
        Renderer3D::shared().renderBitmap(request.scene, std::nullopt, request.selected,
                                          request.time, request.pixelWidth, request.pixelHeight);
    if (!picture || picture->isNull()) return std::nullopt;
    return picture;
}

void Viewport3D::drawCheckerboard(QPainter& painter, const QRectF& rect) {
    painter.save();
    // Intersecting keeps the clip the caller has set, such as the rounded corners in paintEvent();
    // replacing it would paint square corners.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.fillRect(rect, QColor::fromRgbF(0.16f, 0.16f, 0.16f));
    const QColor light = QColor::fromRgbF(0.2f, 0.2f, 0.2f);
    // Rounded up so the far edge is covered: a width of 2.5 cells gives 3 columns, and the clip
    // cuts off the surplus.
    const int columns = int(std::ceil(rect.width() / checkerCell));
    const int rows = int(std::ceil(rect.height() / checkerCell));
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            if ((row + column) % 2 == 0)
                painter.fillRect(QRectF(rect.left() + column * checkerCell,
                                        rect.top() + row * checkerCell, checkerCell, checkerCell),
                                 light);
    painter.restore();
}

QRectF Viewport3D::offeredRect() const {
    return QRectF(rect()).adjusted(padding, padding, -padding, -padding);
}

QRectF Viewport3D::pictureRect() const {
    const QRectF offered = offeredRect();
    const Size format = editor_.getProject().format.size;
    // In a widget smaller than its padding the offered size is negative; it is raised to zero
    // here, and fitPictureSize() then still returns at least 1 by 1.
    const QSizeF fitted = fitPictureSize(offered.size().expandedTo(QSizeF(0, 0)), format.width,
                                         format.height);
    return QRectF(offered.left() + (offered.width() - fitted.width()) / 2,
                  offered.top() + (offered.height() - fitted.height()) / 2, fitted.width(),
                  fitted.height());
}

void Viewport3D::setRenderFunction(RenderFunction render) {
    render_ = render ? std::move(render) : RenderFunction(&Viewport3D::renderWithSharedRenderer);
    // Forgetting the key makes the next request differ from it, so the unchanged scene is drawn
    // again with the new function.
    lastKey_.reset();
    followEditor();
}

void Viewport3D::followEditor() {
    const std::optional<Scene3D> scene = editor_.getCurrentScene();
    emptyState_->setVisible(!scene || scene->objects.empty());
    placeChildren();
    requestRender();
    update();
}

void Viewport3D::placeChildren() {
    const QRectF picture = pictureRect();
    // Centred on the picture; a narrow picture does not cut its lines.
    const QSize empty = emptyState_->sizeHint().boundedTo(offeredRect().size().toSize());
    emptyState_->setGeometry(QRect(QPoint(int(picture.center().x() - empty.width() / 2.0),
                                          int(picture.center().y() - empty.height() / 2.0)),
                                   empty));
    const double side = IconButton::side;
    const double y = height() - buttonsPadding - side;
    double x = width() - buttonsPadding - side;
    // Placed from the right edge leftwards, so on screen the order is farther, closer, frame.
    for (IconButton* button : {frame_, closer_, farther_}) {
        button->setGeometry(QRect(int(x), int(y), int(side), int(side)));
        x -= side + buttonsGap;
    }
}

// Call this after any change that may affect the image; an unchanged key makes it cheap. Each new
// key gets a higher generation number, by which showImage() tells the newest result from an
// overtaken one.
void Viewport3D::requestRender() {
    const QRectF picture = pictureRect();
    RenderKey key{editor_.getCurrentScene(), editor_.getTime3D(), picture.width(),
                  picture.height(), editor_.getSelected3D(), interacting_};
    // Read here, while the editor is sure to be there: a render can come back after it went.
    playing_ = editor_.getPlaying3D();
    if (lastKey_ && *lastKey_ == key) return;
    lastKey_ = key;
    const std::uint64_t generation = ++generation_;
    if (!key.scene) {
        // With no scene there is nothing to draw: the waiting request is dropped, and a render
        // still under way finds its generation outdated when it returns.
        waiting_.reset();
        image_ = QImage();
        shownGeneration_ = generation;
        update();
        return;
    }
    double scale = devicePixelRatioF();
    // Drags are drawn at one pixel per point for speed: at scale 2, an 800 by 450 picture is
    // rendered at 800 by 450 and not at 1600 by 900. As interacting_ is part of the key, ending
    // the drag asks for the full size.
    if (interacting_ && scale > 1) scale = 1;
    RenderRequest request{*key.scene,
                          key.time,
                          int(std::lround(key.width * scale)),
                          int(std::lround(key.height * scale)),
                          key.selected,
                          key.draft};
    if (rendering_) {
        // One render at a time: the ticks that come while it draws are coalesced into one.
        waiting_.emplace(std::move(request), generation);
        return;
    }
    startRender(std::move(request), generation);
}

void Viewport3D::startRender(RenderRequest request, std::uint64_t generation) {
    // Set on the main thread before the work is queued and cleared in showImage(), so at most one
    // render of this view is under way. The task gets its own copy of the render function, which
    // setRenderFunction() can replace meanwhile.
    rendering_ = true;
    // On the long-work pool (a software-rendered frame may take long; the shared pool is what
    // Qt's painting waits on); the result comes back queued and is dropped when the view went.
    runLongWork([render = render_, request = std::move(request),
                 view = QPointer<Viewport3D>(this), generation]() mutable {
        std::optional<QImage> picture = render(request);
        runOnMain([view = std::move(view), generation, picture = std::move(picture)]() mutable {
            // The pointer is tested here on the main thread, where the widget is destroyed, so it
            // can't vanish between the test and the call.
            if (view) view->showImage(generation, std::move(picture));
        });
    });
}

void Viewport3D::showImage(std::uint64_t generation, std::optional<QImage> picture) {
    rendering_ = false;
    if (generation == generation_) {
        shownGeneration_ = generation;
        // A failed render of the newest state clears the image, so no picture of an older state is
        // left standing for it.
        image_ = picture ? std::move(*picture) : QImage();
        update();
    } else if (picture && lastKey_ && lastKey_->scene && (interacting_ || playing_)) {
        // Overtaken while the scene moves: shown until the newer render comes, so playback
        // and drags show frames however long each takes.
        image_ = std::move(*picture);
        update();
    }
    // Runs after rendering_ was cleared, whatever became of the result. The request is moved out
    // and waiting_ emptied before the next start, which leaves the slot free for later requests.
    if (waiting_) {
        auto [request, next] = std::move(*waiting_);
        waiting_.reset();
        if (next == generation_) startRender(std::move(request), next);
    }
}

void Viewport3D::zoom(double steps) { zoomCamera3D(editor_, steps); }

void Viewport3D::frameEverything() { frameEverything3D(editor_); }

// The picture's left and top edges are 0, its right and bottom edges 1: with the picture from x =
// 100 and 800 wide, x = 500 gives 0.5. Points in the margin fall outside 0 to 1.
QPointF Viewport3D::toPictureFraction(QPointF point) const {
    const QRectF picture = pictureRect();
    return {(point.x() - picture.left()) / picture.width(),
            (point.y() - picture.top()) / picture.height()};
}

std::optional<Uuid> Viewport3D::hitTest(QPointF point) const {
    const QRectF picture = pictureRect();
    const QPointF fraction = toPictureFraction(point);
    return hitTestObject3D(editor_, fraction.x(), fraction.y(), picture.width() / picture.height());
}

// Needs a current scene, which mouseMoveEvent() checks before calling. The press point decides the
// mode: on an object the drag moves it, or turns it with Alt held, and elsewhere it orbits the
// camera and leaves the selection as it was.
void Viewport3D::beginDrag(QPointF start, Qt::KeyboardModifiers modifiers) {
    const std::optional<Scene3D> scene = editor_.getCurrentScene();
    const std::optional<Uuid> hit = hitTest(start);
    if (hit) editor_.setSelected3D(hit);
    std::optional<Object3D> grabbed;
    if (hit)
        for (const Object3D& object : scene->objects)
            if (object.id == *hit) {
                grabbed = object;
                break;
            }
    // The camera and object are kept as copies from the start of the drag, since the editor's own
    // change with every move.
    dragStart_ = DragStart{scene->camera, grabbed};
    if (!grabbed) dragMode_ = DragMode::orbit;
    else dragMode_ = modifiers.testFlag(Qt::AltModifier) ? DragMode::turn : DragMode::move;
    interacting_ = true;
}

// The translation is the whole way from the press, not the step since the last move. Each call
// works from the state in dragStart_, so moves of 10 and then 25 points end at 25 and not at 35.
void Viewport3D::changeDrag(QPointF translation) {
    if (!editor_.getCurrentScene()) return;
    const float dx = float(translation.x());
    const float dy = float(translation.y());
    switch (dragMode_) {
        case DragMode::orbit:
            // The readout changes when the operation returns a result; otherwise the previous text
            // stays.
            if (const std::optional<Camera3D> camera = orbitCamera3D(editor_, dragStart_->camera, dx, dy))
                readout_ = makeOrbitReadout(camera->yaw, camera->pitch);
            break;
        case DragMode::move:
            if (!dragStart_->object) break;
            if (const std::optional<Vector3> position =
                    dragObject3D(editor_, dragStart_->object->id, dragStart_->camera,
                                 dragStart_->object->position, dx, dy, pictureRect().height()))
                readout_ = fmt::format("X {:.2f}  Y {:.2f}  Z {:.2f}", position->x, position->y,
                                       position->z);
            break;
        case DragMode::turn:
            if (!dragStart_->object) break;
            if (const std::optional<Vector3> rotation = turnObject3D(
                    editor_, dragStart_->object->id, dragStart_->object->rotation, dx, dy))
                readout_ = fmt::format("Turn {:.0f}°, {:.0f}°", rotation->y, rotation->x);
            break;
    }
    requestRender();
    update();
}

void Viewport3D::endDrag() {
    dragStart_.reset();
    // Must be cleared before requestRender(), which reads it for both the key and the scale.
    interacting_ = false;
    readout_.reset();
    // The draft flag left the key: one full render follows.
    requestRender();
    update();
}

void Viewport3D::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Other buttons are left to the parent widget, and without pressAt_ the moves that follow
        // are ignored here.
        event->ignore();
        return;
    }
    pressAt_ = event->position();
    dragging_ = false;
    event->accept();
}

void Viewport3D::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_) return;
    const QPointF translation = event->position() - *pressAt_;
    if (!dragging_) {
        // Small movements of the hand still count as a click. The test applies until the drag has
        // begun; after that, coming back near the press point moves things back too.
        if (std::hypot(translation.x(), translation.y()) < dragThreshold) return;
        if (!editor_.getCurrentScene()) return;
        dragging_ = true;
        // Starts from the press point, not the present one, so the object that was under the
        // pointer at the press is grabbed even if the pointer has since left it.
        beginDrag(*pressAt_, event->modifiers());
    }
    changeDrag(translation);
}

void Viewport3D::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressAt_) return;
    const bool wasDragging = dragging_;
    const QPointF at = *pressAt_;
    // The press state is copied and cleared first, so it is already clean when endDrag() or the
    // selection change sets off further updates.
    pressAt_.reset();
    dragging_ = false;
    if (wasDragging) {
        endDrag();
        return;
    }
    // A click: what it lands on becomes the selection; empty space clears it.
    editor_.setSelected3D(hitTest(at));
}

void Viewport3D::wheelEvent(QWheelEvent* event) {
    // Trackpads report pixels, scaled by preciseScrollFactor; a plain wheel reports 120 units a
    // notch, so one notch is one zoom step.
    const bool precise = !event->pixelDelta().isNull();
    const double delta =
        precise ? event->pixelDelta().y() * preciseScrollFactor : event->angleDelta().y() / 120.0;
    if (delta != 0) zoom(delta);
    event->accept();
}

void Viewport3D::handlePinch(QNativeGestureEvent* event) {
    switch (event->gestureType()) {
        case Qt::BeginNativeGesture:
            magnification_ = 1;
            break;
        case Qt::ZoomNativeGesture: {
            // Events carry increments, which are summed on top of 1: 0.10 and then 0.05 give 1.15.
            // The sum is applied to the camera as it was at the first zoom event, so the zoom
            // doesn't compound.
            magnification_ += event->value();
            if (!dragStart_) {
                Camera3D camera;  // without a scene: the default camera
                if (const std::optional<Scene3D> scene = editor_.getCurrentScene())
                    camera = scene->camera;
                dragStart_ = DragStart{camera, std::nullopt};
            }
            pinchCamera3D(editor_, dragStart_->camera, magnification_);
            break;
        }
        case Qt::EndNativeGesture:
            // Forgets the starting camera, so the next pinch begins from the one then in place.
            dragStart_.reset();
            magnification_ = 1;
            break;
        default:
            break;
    }
}

// QWidget has no handler of its own for native gestures, so they are picked out here and the other
// events are passed on.
bool Viewport3D::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        handlePinch(static_cast<QNativeGestureEvent*>(event));
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void Viewport3D::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
    // The picture's size is part of the render key, so a resize that changes it brings a sharp
    // image; until then the old one is drawn stretched.
    requestRender();
}

void Viewport3D::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF picture = pictureRect();
    QPainterPath shape;
    shape.addRoundedRect(picture, pictureCorner, pictureCorner);
    painter.save();
    painter.setClipPath(shape);
    painter.setOpacity(0.5);
    drawCheckerboard(painter, picture);
    // Ends the clip and the half opacity, which are meant for the checkerboard and would make the
    // image pale.
    painter.restore();
    // Drawn to fill the picture's rectangle whatever its pixel size, so a drag's smaller image
    // takes the same place as a full one. The checkerboard shows through where the image is
    // transparent or absent.
    if (!image_.isNull()) painter.drawImage(picture, image_);
    if (readout_) {
        QFont font = Theme::caption();
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        const QString text = QString::fromStdString(*readout_);
        const QFontMetricsF metrics(font);
        // Measured from the text, with 8 points free at each side and 4 above and below; the
        // corner radius of half the height gives round ends.
        const QSizeF badge(metrics.horizontalAdvance(text) + 16, metrics.height() + 8);
        const QRectF box(picture.left() + badgeInset, picture.top() + badgeInset, badge.width(),
                         badge.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 153));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, text);
    }
}

}  // namespace pelmora
