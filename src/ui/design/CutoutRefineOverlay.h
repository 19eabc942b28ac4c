#pragma once
// The canvas side of refining a cut-out: while the editor's `cutoutRefineID` names an image
// layer of this page that is cut out, this view lies exactly over the page and takes the
// pointer. It shows the layer's picture where its mask shows it and a 22 % ghost where the
// mask hides it, draws the brush ring with a minus (erase) or plus (restore), and turns each
// drag into one stroke of the mask brush: black under Erase, white under Restore, the two
// swapped while Alt is held (read from each event).
//
// Every stroke is saved as a new hidden mask picture named after the layer with " · cutout"
// and one undo entry "Refine cutout", on the editor's one serial queue of strokes: a stroke
// begun before the last one is stored starts from that stroke's mask, and saves land in the
// order the strokes ended. A save that fails shows the stored mask again and says so. The
// picture and the mask are read again whenever the layer's picture or mask changes (an undo,
// the agent), never kept from an older picture.

#include <memory>
#include <optional>
#include <string_view>

#include <QImage>
#include <QPointF>
#include <QWidget>

#include "editor/ProToolJobs.h"
#include "render/RasterSession.h"

namespace pelmora {

class ProjectEditor;
enum class EditorField;
class PageView;
struct StrokeCommit;

class CutoutRefineOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr std::string_view strokeName = "Refine cutout";
    static constexpr std::string_view assetSuffix = " · cutout";
    static constexpr std::string_view saveFailedToast = "The cutout change couldn't be saved.";
    // The picture is shown from at most this many pixels on its longer side; masks are read
    // at up to 4096.
    static constexpr double kSourceSide = 1800;
    static constexpr double kMaskSide = 4096;

    CutoutRefineOverlay(ProjectEditor& editor, PageView& page);
    ~CutoutRefineOverlay() override;

    // A cut-out of this page is refined now.
    bool isActive() const { return active_; }
    // The layer refined, as the page shows it now.
    std::optional<Layer> layer() const;
    double zoom() const;
    // The ring's on-screen diameter in points: size x 1.7 + 6.
    double cursorDiameter() const;
    // Whether a stroke with these modifiers erases (Alt swaps the brush's mode).
    bool erases(Qt::KeyboardModifiers modifiers) const;

    // The picture as loaded (at most 1800 pixels long), and the preview shown when no stroke
    // is under way: the picture with the mask (none while "Show the original" is on), cropped
    // to the layer's visible part.
    const QImage& source() const { return source_; }
    const QImage& preview() const { return preview_; }
    const RasterSession* session() const { return session_.get(); }
    const std::optional<QPointF>& hover() const { return hover_; }
    bool hoverErases() const { return hoverErases_; }
    ProToolJobs& jobs() { return jobs_; }
    // Times the picture was read from the library (tests check it is read again only when it
    // changes).
    int sourceLoads() const { return sourceLoads_; }

    // The pointer, as the mouse events call it (positions in this view, the page's top-left
    // corner at 0, 0).
    void handleDragChanged(QPointF at, Qt::KeyboardModifiers modifiers);
    void handleDragEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // What the preview was made from: the picture, the mask and the switch.
    struct Key {
        std::optional<Uuid> asset;
        std::optional<Uuid> mask;
        bool showsOriginal = false;
        bool operator==(const Key&) const = default;
    };

    void follow(EditorField field);
    void refresh();
    Key currentKey(const std::optional<Layer>& layer) const;
    // Reads the picture (when it changed) and the mask, and rebuilds the preview.
    void reload(const Layer& layer);
    void setPreview(const std::optional<QImage>& mask, const Layer& layer);
    void finishStroke();
    void strokeSaved(bool stored);
    void setHover(std::optional<QPointF> at, Qt::KeyboardModifiers modifiers);
    // The layer's box on screen before its turn, centred on the origin.
    QRectF layerBox(const Layer& layer) const;
    // The live frame of the stroke: the picture at display size through the session's mask.
    void drawLive(QPainter& painter, const Layer& layer);

    ProjectEditor& editor_;
    PageView& page_;
    ProToolJobs jobs_;
    bool active_ = false;
    bool editorGone_ = false;
    std::optional<Key> loaded_;
    std::optional<Uuid> sourceAsset_;
    QImage source_;
    QImage preview_;
    // The preview at display size.
    QImage shown_;
    std::unique_ptr<RasterSession> session_;
    std::shared_ptr<StrokeCommit> sessionAfter_;
    std::optional<Uuid> sessionBase_;
    // The live frame's buffers, kept between steps.
    QImage liveSource_;
    QImage liveMask_;
    QImage liveOut_;
    Rect liveCrop_;
    std::optional<QPointF> hover_;
    bool hoverErases_ = true;
    int sourceLoads_ = 0;
};

}  // namespace pelmora
