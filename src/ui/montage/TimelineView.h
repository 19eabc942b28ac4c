#pragma once
// The timeline at the foot of the montage: a toolbar row over the tracks area. The tracks area
// is one painted strip in a scroll area (the ruler, one lane per track with its clips, the
// markers, the playhead line and the snap guide) with the column of track headers on its left,
// which scrolls up and down with it. The strip's content is virtual: an hour at 400 points a
// second is drawn by painting only the exposed rectangle and its stretch of time.
//
// The view reads the editor and redraws when it changes; a playhead tick repaints only the
// strips of the old and the new playhead. Files dropped anywhere on the view are imported;
// library items and pages dropped on a lane become clips there. It keeps the editor's
// `timelineViewportWidth` at the visible width of the strip.

#include <map>
#include <memory>
#include <optional>

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

#include "editor/EditorTools.h"
#include "ui/montage/TimelineGeometry.h"

namespace pelmora {

class ProjectEditor;
enum class EditorField;
class ClipView;
class TrackHeader;

// The fixed column of track headers beside the strip.
class TrackHeaderColumn : public QWidget {
    Q_OBJECT

public:
    explicit TrackHeaderColumn(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TimelineTracksArea : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Scroll offsets stop here: a damaged clip millions of hours long leaves the bar usable.
    static constexpr double maxScrollWidth = 1.0e9;

    explicit TimelineTracksArea(ProjectEditor& editor, QWidget* parent = nullptr);
    ~TimelineTracksArea() override;

    const TimelineGeometry& timelineGeometry() const { return *geometry_; }
    TrackHeaderColumn* headerColumn() const { return headerColumn_; }
    // Top row first.
    std::vector<TrackHeader*> headers() const;
    ClipView* clipView(const Uuid& clipID) const;
    // The lane a drop now hovers, by track index.
    std::optional<std::size_t> targetedLane() const { return targeted_; }

    // A point of the viewport in the "timeline" space, and back.
    QPointF toTimeline(QPointF viewportPoint) const;
    QPointF toViewport(QPointF timelinePoint) const;

    // Paints what the strip shows of `exposed` (viewport coordinates) on `painter`.
    void paintStrip(QPainter& painter, const QRectF& exposed);
    // The bytes the clips keep in pictures of their faces at most; past it, clips out of
    // sight let theirs go.
    static constexpr std::size_t faceBudget = 48u << 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Press { none, ruler, playhead, clip, trim, lane };

    // Keeps the pictures of the clips' faces within the budget.
    void trimFaces();
    void follow(EditorField field);
    void rebuild();
    void syncClipViews();
    void syncHeaders();
    void layoutHeaders();
    void updateScrollRanges();
    void reportViewportWidth();
    void reportClipRects();
    void repaintPlayhead(double from, double to);
    void repaintClip(const Uuid& clipID);
    // The lane under a viewport point for a drop of items, none elsewhere.
    std::optional<std::size_t> laneForDrop(QPointF viewportPoint) const;
    QRectF clipFrame(const ClipView& view, const TimelineRow& row) const;
    // The clip's frame with room for its readout above it and its badge and handles beside
    // it, in viewport coordinates; empty when it is not placed.
    QRectF clipArea(const Uuid& clipID) const;
    void repaintGuide(std::optional<double> from, std::optional<double> to);
    void repaintReadout(const std::optional<ClipReadout>& from, const std::optional<ClipReadout>& to);
    // Repaints what a change of the project touched: the rows whose track changed (all of them
    // when the rows moved), the ruler when the markers did.
    void repaintChanged(const std::optional<TimelineGeometry>& before);

    // --- The move and trim drags: a state machine over the pointer's events ---
    void moveChanged(ClipView& view, QPointF pointer);
    void moveEnded(ClipView& view, QPointF pointer);
    void trimChanged(ClipView& view, double dx);
    void trimEnded(ClipView& view);
    // Back to rest: no offset, no live start, no guide, no readout.
    void endDrag(ClipView& view);

    ProjectEditor& editor_;
    std::optional<TimelineGeometry> geometry_;
    std::map<Uuid, std::unique_ptr<ClipView>> clips_;
    TrackHeaderColumn* headerColumn_;
    std::vector<TrackHeader*> headers_;
    std::optional<std::size_t> targeted_;
    double shownPlayhead_ = 0;

    Press press_ = Press::none;
    QPointF pressAt_;
    Qt::KeyboardModifiers pressModifiers_;
    Uuid pressClip_;
    bool pressMoved_ = false;
    bool trailingHandle_ = false;
    std::optional<double> shownGuide_;
    std::optional<ClipReadout> shownReadout_;
};

// The hint shown in the middle of the tracks area while the montage has no clip; it takes no
// clicks or drops.
class TimelineEmptyHint : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* message = "Drag media here and start creating";
    explicit TimelineEmptyHint(QWidget* parent = nullptr);
    // The dashed frame's rectangle within the hint's area.
    QRectF frameRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TimelineView : public QWidget {
    Q_OBJECT

public:
    static constexpr int toolbarHeight = 42;

    explicit TimelineView(ProjectEditor& editor, QWidget* parent = nullptr);

    ProjectEditor& editor() const { return editor_; }
    // The row over the tracks area where the timeline's tools stand.
    QWidget* toolbarRow() const { return toolbar_; }
    TimelineTracksArea* tracksArea() const { return tracks_; }
    TimelineEmptyHint* emptyHint() const { return hint_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void followHint();

    ProjectEditor& editor_;
    QWidget* toolbar_;
    TimelineTracksArea* tracks_;
    TimelineEmptyHint* hint_;
};

}  // namespace pelmora
