#pragma once
// One line of the layers list: the eye, the indent of its depth, the clip mark, a group's
// chevron, the thumbnail, the mask mark, the name with its badge line, and the lock mark, on
// a rounded fill that shows selection and a drag hovering into a group. A click selects (Ctrl
// toggles, Shift adds), a double-click on the name renames, and the row is a drag source and
// a drop target. Rows are kept by layer id: a new value of the layer is set in place.

#include <functional>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "editor/ProjectEditorLayerPanel.h"
#include "model/Layer.h"

class QLineEdit;
class QMimeData;

namespace pelmora {

class LayerThumb;
class ProjectEditor;

class LayerRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 36;
    static constexpr double padding = 6;
    static constexpr double spacing = 6;
    static constexpr double indentStep = 14;
    static constexpr double eyeWidth = 18;

    // Starts a drag of the data from the row (the list's seam; it takes the data).
    using DragStarter = std::function<void(QMimeData* data, QWidget* source)>;

    struct State {
        Layer layer;
        int depth = 0;
        bool selected = false;
        bool effectivelyVisible = true;
        bool operator==(const State&) const = default;
    };

    LayerRow(ProjectEditor& editor, State state, DragStarter startDrag, QWidget* parent = nullptr);

    // A new value; repaints only when something shown changed.
    void setState(const State& state);
    const State& state() const { return state_; }
    const Layer& layer() const { return state_.layer; }
    int depth() const { return state_.depth; }

    // The badge line: the blend ("Pass through" or its title, "Normal" on groups only), the
    // opacity below 0.995 as "99 %", "adjusted", "fx"; joined by " · ".
    static std::string badgeText(const Layer& layer);

    // Where each part lies in the row.
    QRectF eyeRect() const;
    QRectF clipMarkRect() const;
    QRectF chevronRect() const;
    QRectF thumbRect() const;
    QRectF maskMarkRect() const;
    QRectF nameRect() const;
    QRectF lockRect() const;

    // A click outside the buttons: Ctrl toggles the layer in the selection, Shift adds it,
    // else it becomes the selection.
    void handleTap(Qt::KeyboardModifiers modifiers);
    void startRenaming();
    // Return in the field: "Rename" to the text as typed.
    void commitRename();
    bool isRenaming() const { return renaming_; }
    QLineEdit* nameField() const { return field_; }
    const std::optional<DropZone>& zone() const { return zone_; }
    // The thumbnail, for layers that are neither groups nor adjustment layers.
    LayerThumb* thumb() const { return thumb_; }
    // The help text of the part under a point ("Hide", "Layer mask", a kind's title...).
    QString helpAt(QPointF at) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setZone(std::optional<DropZone> zone);
    void placeParts();
    double afterIndent() const;

    QPointer<ProjectEditor> editor_;
    State state_;
    DragStarter startDrag_;
    LayerThumb* thumb_ = nullptr;
    QLineEdit* field_ = nullptr;
    bool renaming_ = false;
    std::optional<DropZone> zone_;
    std::optional<QPointF> pressAt_;
};

// The last line of the list: the page background's swatch, "Background" and its colour well.
// A drop target that moves a dropped layer to the bottom of the page; no highlight, no
// selection, nothing on a click.
class BackgroundRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 36;

    BackgroundRow(ProjectEditor& editor, QWidget* parent = nullptr);
    // The current page's background now.
    void refresh();
    class ColorWell* well() const { return well_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPointer<ProjectEditor> editor_;
    class ColorWell* well_;
};

}  // namespace pelmora
