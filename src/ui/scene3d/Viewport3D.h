#pragma once
// The 3D workspace's picture of the current scene at the editor's 3D time, and what the pointer
// does over it: a drag on empty space orbits the camera, a drag on an object moves it in the
// plane of the screen (with Alt: turns it), a click selects what it lands on, the wheel, a
// pinch and two buttons move the camera closer or farther, and a third button frames every
// object. The picture is rendered off the main thread, one render per render key, with at most
// one render in flight: keys that come while it draws are coalesced into one render of the
// newest. A render overtaken by a newer key is dropped, except while playing or dragging, where
// it still shows until the newer one comes; while dragging the render runs at one pixel a point.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <QImage>
#include <QSizeF>
#include <QWidget>

#include "model/Scene3D.h"

class QNativeGestureEvent;

namespace pelmora {

class ProjectEditor;
class EmptyScene3D;
class IconButton;

class Viewport3D : public QWidget {
    Q_OBJECT

public:
    static constexpr double padding = 10;
    static constexpr double dragThreshold = 2;
    static constexpr double checkerCell = 12;
    static constexpr double pictureCorner = 6;
    // A picture this many pixels wide or high (or more) is not made.
    static constexpr int largestPixelSide = 20000;
    static constexpr double preciseScrollFactor = 0.12;

    enum class DragMode { orbit, move, turn };

    // The identity of a render: nothing is rendered twice for the same key.
    struct RenderKey {
        std::optional<Scene3D> scene;
        double time = 0;
        double width = 0;   // the fitted picture, in points
        double height = 0;
        std::optional<Uuid> selected;
        bool draft = false;
        bool operator==(const RenderKey&) const = default;
    };
    // What a render is asked to draw (on a worker thread).
    struct RenderRequest {
        Scene3D scene;
        double time = 0;
        int pixelWidth = 0;
        int pixelHeight = 0;
        std::optional<Uuid> selected;
        bool draft = false;
    };
    using RenderFunction = std::function<std::optional<QImage>(const RenderRequest&)>;

    explicit Viewport3D(ProjectEditor& editor, QWidget* parent = nullptr);
    ~Viewport3D() override;

    // The document's aspect, as large as fits in the offered size.
    static QSizeF fitPictureSize(QSizeF offered, double formatWidth, double formatHeight);
    // "Camera <yaw>°, <pitch>°", whole numbers truncated towards zero (held to the 64-bit range;
    // a value that is not a number reads 0).
    static std::string makeOrbitReadout(double yaw, double pitch);
    // The shared renderer's picture of a request; none for a side of 0 or 20000 and more.
    static std::optional<QImage> renderWithSharedRenderer(const RenderRequest& request);
    // Draws the checkerboard over `rect`.
    static void drawCheckerboard(QPainter& painter, const QRectF& rect);

    // The area offered to the picture (inside the padding) and the picture within it.
    QRectF offeredRect() const;
    QRectF pictureRect() const;

    const QImage& image() const { return image_; }
    // Whether the picture shown answers the latest render asked for (none pending or overtaken).
    bool isPictureCurrent() const { return shownGeneration_ == generation_; }
    const std::optional<std::string>& readout() const { return readout_; }
    bool isInteracting() const { return interacting_; }
    DragMode dragMode() const { return dragMode_; }
    EmptyScene3D* emptyState() const { return emptyState_; }
    IconButton* fartherButton() const { return farther_; }
    IconButton* closerButton() const { return closer_; }
    IconButton* frameButton() const { return frame_; }
    // The key of the newest render asked for.
    const std::optional<RenderKey>& renderKey() const { return lastKey_; }
    // Replaces how pictures are made (tests: counting or slow renders) and renders again.
    void setRenderFunction(RenderFunction render);

    // Zooms by `steps` (× 0.97 per step), as the wheel and the two buttons do.
    void zoom(double steps);
    void frameEverything();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct DragStart {
        Camera3D camera;
        std::optional<Object3D> object;
    };

    void followEditor();
    void placeChildren();
    void requestRender();
    void beginDrag(QPointF start, Qt::KeyboardModifiers modifiers);
    void changeDrag(QPointF translation);
    void endDrag();
    void handlePinch(QNativeGestureEvent* event);
    // The picture coordinates (0...1 across) of a point of the widget.
    QPointF toPictureFraction(QPointF point) const;
    std::optional<Uuid> hitTest(QPointF point) const;
    void startRender(RenderRequest request, std::uint64_t generation);
    void showImage(std::uint64_t generation, std::optional<QImage> picture);

    ProjectEditor& editor_;
    QImage image_;
    std::optional<DragStart> dragStart_;
    DragMode dragMode_ = DragMode::orbit;
    bool interacting_ = false;
    std::optional<std::string> readout_;
    std::optional<QPointF> pressAt_;
    bool dragging_ = false;
    double magnification_ = 1;
    std::optional<RenderKey> lastKey_;
    std::uint64_t generation_ = 0;
    std::uint64_t shownGeneration_ = 0;
    // The render drawing now, and the newest key's render waiting for it to end.
    bool rendering_ = false;
    bool playing_ = false;  // the editor's playing3D at the newest render asked for
    std::optional<std::pair<RenderRequest, std::uint64_t>> waiting_;
    RenderFunction render_;
    EmptyScene3D* emptyState_ = nullptr;
    IconButton* farther_ = nullptr;
    IconButton* closer_ = nullptr;
    IconButton* frame_ = nullptr;
};

}  // namespace pelmora
