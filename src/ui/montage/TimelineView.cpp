/*
 * Paints the timeline and turns presses, drags and drops on it into editor calls. The scroll area
 * keeps a geometry built from the project and the zoom; painting and hit tests read it, so it is
 * renewed first when either changes. Positions arrive in viewport coordinates and the scroll
 * values turn them into timeline ones. A press picks a gesture, moves carry it on and the release
 * closes it: a move shifts just the clip's view until then, while a trim edits the project as it
 * goes. The outer view stacks the toolbar over this area and lays a hint over an empty timeline.
 */
#include "ui/montage/TimelineView.h"

#include <algorithm>
#include <cmath>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "editor/KeyboardModifiers.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipSettings.h"
#include "editor/ProjectEditorMainTrackOrder.h"
#include "model/Timecode.h"
#include "platform/ui/Squircle.h"
#include "ui/kit/Theme.h"
#include "ui/montage/ClipDrags.h"
#include "ui/montage/ClipView.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/FileDrops.h"
#include "ui/montage/TimelineRuler.h"
#include "ui/montage/TimelineSymbols.h"
#include "ui/montage/TimelineToolbar.h"
#include "ui/montage/TrackHeader.h"
#include "ui/montage/TrackLane.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

constexpr int headerWidth = int(TimelineGeometry::headerWidth);
// A press that travels less than this is a click.
constexpr double clickSlop = moveDragDistance;
// How far beside a clip its badge, diamonds and handles may reach.
constexpr double clipReach = 16;
// The room a readout pill takes above its clip and beyond its edge.
constexpr double readoutRise = 30;
// Used on both sides by clipArea, which thus covers the clip together with its readout when either
// has to be repainted.
constexpr double readoutReach = 160;

// While an event is handled, the editor's snapping reads the modifiers that event carried
// (Ctrl held turns snapping off), not whatever the keyboard holds by then.
class EventModifiers {
public:
    // Installing a query hands back the one it replaces. Keeping that one lets such objects nest:
    // the inner one restores the outer one's query, not a default.
    explicit EventModifiers(Qt::KeyboardModifiers held)
        : previous_(setModifierQuery([held] { return held; })) {}
    // Runs at the end of the scope, so the object must be a named local that outlives the calls
    // which snap. A temporary would put the old query back before they run.
    ~EventModifiers() { setModifierQuery(std::move(previous_)); }
    // A copy would restore the previous query a second time, after the first had already given it
    // away.
    EventModifiers(const EventModifiers&) = delete;
    EventModifiers& operator=(const EventModifiers&) = delete;

private:
    ModifierQuery previous_;
};

QString timecode(double seconds, int fps) {
    return QString::fromStdString(formatTimecodeFrames(seconds, fps));
}
// Half the strip a playhead tick repaints: the head is wider than the line.
constexpr double playheadReach = 14;

// The row over the tracks area, with the hairline along its bottom.
class ToolbarRow : public QWidget {
public:
    explicit ToolbarRow(QWidget* parent) : QWidget(parent) {
        setObjectName("timelineToolbar");
        setFixedHeight(TimelineView::toolbarHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Theme::drawEdgeLine(p, QRectF(rect()), Theme::Edge::bottom);
    }
};

}  // namespace

// --- TrackHeaderColumn ---------------------------------------------------------------------

TrackHeaderColumn::TrackHeaderColumn(QWidget* parent) : QWidget(parent) {
    setObjectName("trackHeaders");
}

void TrackHeaderColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::backgroundDeep());
    Theme::drawEdgeLine(p, QRectF(rect()), Theme::Edge::trailing);
}

// --- TimelineTracksArea --------------------------------------------------------------------

TimelineTracksArea::TimelineTracksArea(ProjectEditor& editor, QWidget* parent)
    : QAbstractScrollArea(parent), editor_(editor) {
    setObjectName("timelineTracks");
    retireWithEditor(this, editor_);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // With both bars in place at all times the viewport keeps its size when the content grows or
    // shrinks, so an edit does not shift the ranges by a bar's thickness.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    // The margin leaves a strip at the left, outside the viewport, for the header column. The
    // column is a child of the area itself and so does not scroll sideways with the clips.
    setViewportMargins(headerWidth, 0, 0, 0);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    viewport()->setAcceptDrops(true);
    viewport()->setObjectName("timelineStrip");
    headerColumn_ = new TrackHeaderColumn(this);
    shownPlayhead_ = editor_.getPlayhead();
    // The slot can still be reached after the editor has retired this widget, hence the test
    // before the editor's state is read.
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (!isRetired(this)) follow(field);
    });
    // Fills the geometry, which is an optional that painting, scrolling and mouse handling
    // dereference without a test.
    rebuild();
}

TimelineTracksArea::~TimelineTracksArea() = default;

std::vector<TrackHeader*> TimelineTracksArea::headers() const {
    return headers_;
}

// Returns null for an id that has left the project. Gestures hold ids and ask here again at each
// event, so they notice when their clip is gone.
ClipView* TimelineTracksArea::clipView(const Uuid& clipID) const {
    const auto found = clips_.find(clipID);
    return found == clips_.end() ? nullptr : found->second.get();
}

// Adds the scroll position; toViewport is its inverse. With the bars at 300 and 40, viewport point
// (10, 50) is timeline point (310, 90).
QPointF TimelineTracksArea::toTimeline(QPointF point) const {
    return point + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QPointF TimelineTracksArea::toViewport(QPointF point) const {
    return point - QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Does the least work that the changed field calls for, from a full rebuild for the project down
// to two thin strips for the playhead. Fields not named here leave the area as it is.
void TimelineTracksArea::follow(EditorField field) {
    switch (field) {
        case EditorField::project: {
            // The old geometry is kept to compare with the new one. A moved-from optional still
            // counts as holding a value, so it is reset explicitly before the rebuild.
            std::optional<TimelineGeometry> before = std::move(geometry_);
            geometry_.reset();
            rebuild();
            repaintChanged(before);
            break;
        }
        case EditorField::pixelsPerSecond:
            // The clips and tracks are those already shown: only where they stand changes.
            geometry_.emplace(editor_.getProject().timeline, editor_.getPixelsPerSecond());
            // Comes before the rectangles are reported, because a smaller range can pull the
            // scroll position back and so move the clips on screen.
            updateScrollRanges();
            reportClipRects();
            viewport()->update();
            break;
        case EditorField::selectedClips:
            syncHeaders();
            viewport()->update();
            break;
        case EditorField::playhead: {
            const double playhead = editor_.getPlayhead();
            // The playhead's last painted time is remembered so that its old strip is erased along
            // with the new one being drawn. The guide and the readout below work the same way.
            repaintPlayhead(shownPlayhead_, playhead);
            shownPlayhead_ = playhead;
            break;
        }
        case EditorField::timelineGuide: {
            const std::optional<double> guide = editor_.getTimelineGuide();
            repaintGuide(shownGuide_, guide);
            shownGuide_ = guide;
            break;
        }
        case EditorField::clipReadout: {
            const std::optional<ClipReadout> readout = editor_.getClipReadout();
            repaintReadout(shownReadout_, readout);
            shownReadout_ = readout;
            break;
        }
        default:
            break;
    }
}

// The order matters. The views, headers and ranges are derived from the new geometry, and the
// ranges may clamp the scroll position, which the header layout and the reported rectangles then
// read.
void TimelineTracksArea::rebuild() {
    geometry_.emplace(editor_.getProject().timeline, editor_.getPixelsPerSecond());
    syncClipViews();
    syncHeaders();
    updateScrollRanges();
    layoutHeaders();
    reportClipRects();
}

// Narrows the repaint after a project change to the rows that differ. This holds only while the
// rows, the zoom and the content width are unchanged; otherwise clips elsewhere may have shifted
// too, and the whole viewport is repainted.
void TimelineTracksArea::repaintChanged(const std::optional<TimelineGeometry>& before) {
    const TimelineGeometry& now = *geometry_;
    const bool sameRows = before && before->pixelsPerSecond() == now.pixelsPerSecond() &&
                          before->rows().size() == now.rows().size() &&
                          std::equal(before->rows().begin(), before->rows().end(), now.rows().begin(),
                                     [](const TimelineRow& a, const TimelineRow& b) {
                                         return a.index == b.index && a.top == b.top &&
                                                a.height == b.height;
                                     });
    // Without an earlier geometry sameRows is false, so the test stops there and the empty
    // optional is not dereferenced.
    if (!sameRows || before->contentWidth() != now.contentWidth()) {
        viewport()->update();
        return;
    }
    const Timeline& was = before->timeline();
    const Timeline& is = now.timeline();
    const QPointF scroll = toTimeline(QPointF(0, 0));
    const double w = viewport()->width();
    QRegion dirty;
    if (!(was.markers == is.markers)) dirty += QRect(0, 0, int(w), int(Ruler::height) + 1);
    for (const TimelineRow& row : now.rows()) {
        // Row indices were found equal above, so the same index names a track in both timelines.
        // For a changed row at top 100 with height 60, scrolled down by 20, the strip runs from y
        // 50 to 140: the 30 pixels of rise, then the row.
        if (was.tracks[row.index] == is.tracks[row.index]) continue;
        // A clip's readout and badge reach a little outside its row.
        dirty += QRectF(0, row.top - scroll.y() - readoutRise, w, row.height + readoutRise)
                     .toAlignedRect();
    }
    if (!dirty.isEmpty()) viewport()->update(dirty);
}

// In viewport coordinates, cut to what shows. The result is empty when the clip has no view, row
// or place, or lies out of sight, and callers take that as nothing to repaint. A clip standing at
// x 300 to 400 gives 140 to 560.
QRectF TimelineTracksArea::clipArea(const Uuid& clipID) const {
    const ClipView* view = clipView(clipID);
    if (!view) return {};
    const TimelineRow* row = geometry_->rowOfTrack(view->trackIndex());
    if (!row) return {};
    const QRectF frame = clipFrame(*view, *row);
    if (frame.isNull()) return {};
    return QRectF(toViewport(frame.topLeft()), frame.size())
        .adjusted(-readoutReach, -readoutRise, readoutReach, 0)
        .intersected(QRectF(viewport()->rect()));
}

// Either time may be absent: a guide that appears has no old place and one that disappears has no
// new one. The line spans the full height, and 5 pixels on each side take in the glow that
// paintStrip draws 3 pixels wide.
void TimelineTracksArea::repaintGuide(std::optional<double> from, std::optional<double> to) {
    for (const std::optional<double>& time : {from, to}) {
        if (!time) continue;
        const std::optional<QRectF> line = geometry_->guideRect(*time);
        if (!line) continue;
        const double x = toViewport(line->topLeft()).x();
        viewport()->update(QRectF(x - 5, 0, line->width() + 10, viewport()->height()).toAlignedRect());
    }
}

// Both clips are looked up as they stand now. A readout that stays on one clip repaints the same
// area twice, which Qt merges into one paint.
void TimelineTracksArea::repaintReadout(const std::optional<ClipReadout>& from,
                                        const std::optional<ClipReadout>& to) {
    for (const std::optional<ClipReadout>& readout : {from, to}) {
        if (!readout) continue;
        const QRectF area = clipArea(readout->clipID);
        if (!area.isEmpty()) viewport()->update(area.toAlignedRect());
    }
}

// Matches views to clips by id, so a view outlives project changes. A running trim depends on
// this: its starting clip is stored in the view, and its own edits change the project while the
// button is held.
void TimelineTracksArea::syncClipViews() {
    const Timeline& timeline = geometry_->timeline();
    std::map<Uuid, std::unique_ptr<ClipView>> kept;
    for (std::size_t t = 0; t < timeline.tracks.size(); ++t) {
        const Track& track = timeline.tracks[t];
        for (const Clip& clip : track.clips) {
            auto found = clips_.find(clip.id);
            std::unique_ptr<ClipView> view;
            if (found != clips_.end()) {
                view = std::move(found->second);
                // Taking the entry out leaves in the old map just the views whose clips are gone;
                // they are destroyed when the map is replaced below.
                clips_.erase(found);
            } else {
                // The callback captures the area, which is sound because the area owns the views.
                // It takes an id, so a request for a clip that has left the project ends in a
                // failed lookup.
                view = std::make_unique<ClipView>(editor_, [this](const Uuid& id) { repaintClip(id); });
            }
            // Runs for reused views too, since the clip's fields, its track or the track's index
            // may have changed since the last time.
            view->setClip(clip, track, t);
            kept.emplace(clip.id, std::move(view));
        }
    }
    clips_ = std::move(kept);
}

// Headers belong to row positions, not to tracks. While the number of rows stays the same they are
// reused and given their track anew; a different number replaces the whole set.
void TimelineTracksArea::syncHeaders() {
    const std::vector<TimelineRow>& rows = geometry_->rows();
    if (headers_.size() != rows.size()) {
        // Deletion waits for the event loop, so a header whose own handler led to this call is not
        // destroyed while it is still running.
        for (TrackHeader* header : headers_) header->deleteLater();
        headers_.clear();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto* header = new TrackHeader(editor_, headerColumn_);
            // A child added to a parent that is already visible stays hidden until shown. Its
            // position comes later from layoutHeaders, which rebuild calls after this.
            header->show();
            headers_.push_back(header);
        }
    }
    const Timeline& timeline = geometry_->timeline();
    for (std::size_t i = 0; i < rows.size(); ++i)
        headers_[i]->setTrack(timeline.tracks[rows[i].index], rows[i].index);
}

// Headers follow the vertical bar but not the horizontal one, so they stay beside their rows. A
// row at top 124 with the bar at 40 puts its header at y 84.
void TimelineTracksArea::layoutHeaders() {
    headerColumn_->setGeometry(0, 0, headerWidth, viewport()->height());
    const int scrolled = verticalScrollBar()->value();
    const std::vector<TimelineRow>& rows = geometry_->rows();
    for (std::size_t i = 0; i < rows.size() && i < headers_.size(); ++i) {
        headers_[i]->setGeometry(0, int(std::lround(rows[i].top)) - scrolled, headerWidth,
                                 int(rows[i].height));
    }
}

void TimelineTracksArea::updateScrollRanges() {
    const double width = std::min(geometry_->contentWidth(), maxScrollWidth);
    const QSize shown = viewport()->size();
    // The range is what does not fit. Content 2500.4 wide in a viewport of 1000 rounds up to 2501
    // and gives 0 to 1501, while content that fits gives 0 to 0. Rounding up keeps the last
    // partial pixel reachable.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(width)) - shown.width()));
    horizontalScrollBar()->setPageStep(shown.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(
        0, std::max(0, int(std::ceil(geometry_->contentHeight())) - shown.height()));
    verticalScrollBar()->setPageStep(shown.height());
    verticalScrollBar()->setSingleStep(20);
}

// Taken from the width of the whole area less the headers, so the vertical scroll bar's thickness
// is part of the figure.
void TimelineTracksArea::reportViewportWidth() {
    editor_.setTimelineViewportWidth(double(width()) - TimelineGeometry::headerWidth);
}

// Where the clip stands in timeline coordinates, shifted by a move drag in progress. A null
// rectangle means that the geometry has no place for it, and callers skip the clip.
QRectF TimelineTracksArea::clipFrame(const ClipView& view, const TimelineRow& row) const {
    const std::optional<QRectF> rect = geometry_->clipRect(view.clip(), row);
    if (!rect) return {};
    return rect->translated(view.dragOffset.width(), view.dragOffset.height());
}

// Gives the editor the clips' places in the coordinates of the top-level window. They depend on
// scroll, size and zoom as well as on the project, so each of those paths ends up here. The map is
// built afresh, which drops clips that are gone.
void TimelineTracksArea::reportClipRects() {
    std::map<Uuid, Rect> rects;
    QWidget* top = window();
    const QPointF origin = viewport()->mapTo(top, QPoint(0, 0));
    for (const auto& [id, view] : clips_) {
        const TimelineRow* row = geometry_->rowOfTrack(view->trackIndex());
        if (!row) continue;
        const QRectF frame = clipFrame(*view, *row);
        if (frame.isNull()) continue;
        const QPointF at = origin + toViewport(frame.topLeft());
        rects[id] = Rect{{at.x(), at.y()}, {frame.width(), frame.height()}};
    }
    editor_.setClipRectsInWindow(std::move(rects));
}

// Repaints a strip of 28 pixels around the old and the new place. With the line at viewport x 100
// that is 86 to 114. Strips wholly outside the viewport are left out, and a time without a
// position is skipped.
void TimelineTracksArea::repaintPlayhead(double from, double to) {
    if (!geometry_->isPlaceable()) return;
    const double h = viewport()->height();
    for (const double time : {from, to}) {
        const std::optional<double> x = geometry_->xOf(time);
        if (!x) continue;
        const double left = toViewport(QPointF(*x, 0)).x() - playheadReach;
        if (left > viewport()->width() || left + 2 * playheadReach < 0) continue;
        viewport()->update(QRectF(left, 0, 2 * playheadReach, h).toAlignedRect());
    }
}

// The clip views' way to ask for a repaint, through the callback they were made with. Such a
// request may come after the editor has retired this area, so that is tested before the geometry
// is used.
void TimelineTracksArea::repaintClip(const Uuid& clipID) {
    const ClipView* view = clipView(clipID);
    if (!view || isRetired(this)) return;
    const TimelineRow* row = geometry_->rowOfTrack(view->trackIndex());
    if (!row) return;
    const QRectF frame = clipFrame(*view, *row);
    if (frame.isNull()) return;
    // Only what shows of it; the numbers of a very long clip stay small.
    const QRectF shown = QRectF(toViewport(frame.topLeft()), frame.size())
                             .adjusted(-clipReach, 0, clipReach, 0)
                             .intersected(QRectF(viewport()->rect()));
    if (!shown.isEmpty()) viewport()->update(shown.toAlignedRect());
}

void TimelineTracksArea::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    // Each exposed rectangle on its own: a playhead tick exposes two thin strips far apart.
    for (const QRect& rect : event->region()) {
        // Clipping to the strip keeps wide clips and the ruler from drawing over the other exposed
        // strips. Restoring removes the clip and the translation before the next one.
        painter.save();
        painter.setClipRect(rect);
        paintStrip(painter, QRectF(rect));
        painter.restore();
    }
    trimFaces();
}

// Called once the painting is done, when the faces just drawn count in the total. Over the budget,
// views out of sight give up theirs. Visible clips keep theirs even if the total stays above it,
// as dropping those would force them to be made again at the next paint.
void TimelineTracksArea::trimFaces() {
    std::size_t total = 0;
    for (const auto& [id, view] : clips_) total += view->faceBytes();
    if (total <= faceBudget) return;
    for (const auto& [id, view] : clips_) {
        if (clipArea(id).isEmpty()) view->dropFace();
    }
}

void TimelineTracksArea::paintStrip(QPainter& painter, const QRectF& exposed) {
    // Later layers cover earlier ones: ruler, lanes with their clips, the dragged clip, markers,
    // playhead, guide, readout.
    const TimelineGeometry& g = *geometry_;
    if (!g.isPlaceable()) return;
    const double pps = g.pixelsPerSecond();
    const QPointF scroll = toTimeline(QPointF(0, 0));
    // From here on the work is in timeline coordinates. The strip is moved by the scroll position
    // and the painter by its opposite, so the two stay in step.
    const QRectF shown = exposed.translated(scroll);
    const double from = shown.left(), to = shown.right();
    const double width = g.contentWidth();
    painter.save();
    painter.translate(-scroll);

    if (shown.top() < Ruler::height) Ruler::paint(painter, pps, width, from, to);

    const std::set<Uuid>& selected = editor_.getSelectedClips();
    const Timeline& timeline = g.timeline();
    std::vector<std::pair<int, ClipView*>> order;
    ClipView* dragged = nullptr;
    // Looked up before the rows are walked, because the loop skips rows outside the strip. A clip
    // dragged far from its own row would otherwise be missing from strips that do not touch that
    // row.
    if (press_ == Press::clip && pressMoved_) dragged = clipView(pressClip_);
    for (const TimelineRow& row : g.rows()) {
        if (row.top > shown.bottom() || row.top + row.height < shown.top()) continue;
        const Track& track = timeline.tracks[row.index];
        const double left = std::max(from, 0.0), right = std::min(to, width);
        if (right > left) {
            TrackLane::paintBackground(painter, track, QRectF(left, row.top, right - left, row.height),
                                       targeted_ == row.index);
        }
        // Back to front: list order within each stacking order.
        order.clear();
        for (const Clip& clip : track.clips) {
            ClipView* view = clipView(clip.id);
            if (!view) continue;
            // A clip being moved is drawn over every row, after them.
            if (view->dragStart) {
                dragged = view;
                continue;
            }
            const QRectF frame = clipFrame(*view, row);
            if (frame.isNull() || frame.right() < from - clipReach || frame.left() > to + clipReach)
                continue;
            // The clip's own stacking order is the sort key. Keys 0, 1, 0 for clips A, B, C paint
            // A, C, then B: the stable sort keeps A before C as in the list.
            order.emplace_back(view->stackingOrder(selected.contains(clip.id)), view);
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [z, view] : order) {
            view->paintFace(painter, clipFrame(*view, row), from, to, pps,
                            selected.contains(view->clip().id));
        }
    }

    // The drag mark is tested again, since the press may have moved past its threshold without the
    // view having begun a drag. Such a clip was already painted in its row.
    if (dragged && dragged->dragStart) {
        if (const TimelineRow* row = g.rowOfTrack(dragged->trackIndex())) {
            const QRectF frame = clipFrame(*dragged, *row);
            if (!frame.isNull() && frame.right() >= from - clipReach && frame.left() <= to + clipReach)
                dragged->paintFace(painter, frame, from, to, pps, selected.contains(dragged->clip().id));
        }
    }

    if (shown.top() < Ruler::height) MarkersLayer::paint(painter, timeline.markers, pps, from, to);

    if (const std::optional<double> x = g.xOf(editor_.getPlayhead())) {
        if (*x >= from - playheadReach && *x <= to + playheadReach)
            PlayheadLine::paint(painter, *x, g.contentHeight());
    }

    if (const std::optional<double> guide = editor_.getTimelineGuide()) {
        if (const std::optional<QRectF> line = g.guideRect(*guide);
            line && line->right() >= from - 4 && line->left() <= to + 4) {
            // The pink line over a soft pink glow of radius 3.
            QColor glow = Theme::pink();
            for (int i = 3; i >= 1; --i) {
                glow.setAlphaF(0.8f * 0.25f);
                painter.fillRect(line->adjusted(-i, 0, i, 0), glow);
            }
            painter.fillRect(*line, Theme::pink());
        }
    }

    // Painted last so that no clip or line covers it. The test reaches 200 pixels beyond the strip
    // because the readout can extend past its clip's edges.
    if (const std::optional<ClipReadout>& readout = editor_.getClipReadout()) {
        if (ClipView* view = clipView(readout->clipID)) {
            if (const TimelineRow* row = g.rowOfTrack(view->trackIndex())) {
                const QRectF frame = clipFrame(*view, *row);
                if (!frame.isNull() && frame.right() >= from - 200 && frame.left() <= to + 200)
                    view->paintReadout(painter, frame, *readout);
            }
        }
    }
    painter.restore();
}

// The ranges come first: a larger viewport shortens them and may change the scroll position that
// the headers and the reported rectangles depend on.
void TimelineTracksArea::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRanges();
    layoutHeaders();
    reportViewportWidth();
    reportClipRects();
}

void TimelineTracksArea::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (isRetired(this)) return;
    reportViewportWidth();
    reportClipRects();
}

// Qt calls this when a scroll bar moves. The headers lie outside the viewport and have to be moved
// by hand, and the contents are repainted in full instead of being shifted.
void TimelineTracksArea::scrollContentsBy(int, int) {
    layoutHeaders();
    reportClipRects();
    viewport()->update();
}

bool TimelineTracksArea::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Tooltips are answered per clip: the point is made relative to the clip's corner before
        // the view is asked. Both outcomes return true, which keeps the base class from handling
        // the event as well.
        const QPointF p = toTimeline(help->pos());
        const TimelineGeometry& g = *geometry_;
        if (const auto hit = g.clipAt(p.x(), p.y(), editor_.getSelectedClips())) {
            const Clip& clip = g.timeline().tracks[hit->trackIndex].clips[hit->clipIndex];
            if (const ClipView* view = clipView(clip.id)) {
                QToolTip::showText(help->globalPos(),
                                   view->helpAt(p - hit->rect.topLeft(), g.pixelsPerSecond()),
                                   viewport());
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TimelineTracksArea::mousePressEvent(QMouseEvent* event) {
    // Cleared before the early exits, so that a press which is refused leaves no gesture for later
    // moves to continue.
    press_ = Press::none;
    const TimelineGeometry& g = *geometry_;
    if (event->button() != Qt::LeftButton || !g.isPlaceable() || isRetired(this)) {
        event->ignore();
        return;
    }
    const QPointF p = toTimeline(event->position());
    // Kept in timeline coordinates, so scrolling while the button is held counts as travel too.
    pressAt_ = p;
    pressModifiers_ = event->modifiers();
    pressMoved_ = false;
    // Below the last row the press stays none, and the moves and release that follow do nothing.
    if (p.y() >= g.contentHeight()) return;
    // Tested ahead of the ruler, which the head overlaps. Taking hold of the head does not seek
    // until it has been dragged far enough, while a press on the bare ruler seeks at once.
    if (const auto box = g.playheadBox(editor_.getPlayhead()); box && box->contains(p)) {
        press_ = Press::playhead;
        return;
    }
    if (p.y() < Ruler::height) {
        press_ = Press::ruler;
        seekTimelineAt(editor_, p.x());
        return;
    }
    if (const auto hit = g.clipAt(p.x(), p.y(), editor_.getSelectedClips())) {
        const Clip& clip = g.timeline().tracks[hit->trackIndex].clips[hit->clipIndex];
        press_ = Press::clip;
        // An id and not a pointer, because the clip may leave the project while the button is
        // down.
        pressClip_ = clip.id;
        // A selected clip's handles take the press before the clip does; the trailing one is
        // drawn over the leading one.
        if (editor_.getSelectedClips().contains(clip.id)) {
            const double local = p.x() - hit->rect.left();
            // The trailing edge is tested first, so on a clip too narrow for two separate handles
            // a press where they overlap trims the end.
            if (local >= hit->rect.width() - ClipView::trimHandleWidth) {
                press_ = Press::trim;
                trailingHandle_ = true;
                return;
            }
            if (local < ClipView::trimHandleWidth) {
                press_ = Press::trim;
                trailingHandle_ = false;
                return;
            }
        }
        // A keyframe is clicked at the press, yet the gesture remains a clip press, so dragging
        // from a diamond still moves the clip.
        if (ClipView* view = clipView(clip.id)) {
            if (const auto keyframe = view->keyframeAt(p - hit->rect.topLeft(), g.pixelsPerSecond()))
                view->clickKeyframe(*keyframe);
        }
        return;
    }
    if (g.rowAt(p.y())) press_ = Press::lane;
}

void TimelineTracksArea::mouseMoveEvent(QMouseEvent* event) {
    if (press_ == Press::none) return;
    const QPointF p = toTimeline(event->position());
    const double travel = std::hypot(p.x() - pressAt_.x(), p.y() - pressAt_.y());
    switch (press_) {
        case Press::ruler:
            seekTimelineAt(editor_, p.x());
            break;
        case Press::playhead:
            // Once past the threshold the flag stays set, so a drag that comes back close to its
            // starting point goes on. The clip and trim cases below do the same with their own
            // distances.
            if (pressMoved_ || travel >= PlayheadLine::dragDistance) {
                pressMoved_ = true;
                seekTimelineAt(editor_, p.x());
            }
            break;
        case Press::clip: {
            if (!pressMoved_ && travel < moveDragDistance) break;
            pressMoved_ = true;
            const EventModifiers held(event->modifiers());
            if (ClipView* view = clipView(pressClip_)) moveChanged(*view, p);
            break;
        }
        case Press::trim: {
            if (!pressMoved_ && travel < trimDragDistance) break;
            pressMoved_ = true;
            // Lives until the end of this case and so covers the snapping done inside trimChanged.
            const EventModifiers held(event->modifiers());
            if (ClipView* view = clipView(pressClip_)) trimChanged(*view, p.x() - pressAt_.x());
            break;
        }
        default:
            if (travel >= clickSlop) pressMoved_ = true;
            break;
    }
}

void TimelineTracksArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The press is cleared before the handlers run. Edits they make can cause repaints, and those
    // should find no gesture in progress.
    const Press press = std::exchange(press_, Press::none);
    if (pressMoved_ && (press == Press::clip || press == Press::trim)) {
        const EventModifiers held(event->modifiers());
        ClipView* view = clipView(pressClip_);
        if (press == Press::clip) {
            // A clip that vanished during a move needs no closing step, because a move opens its
            // editor gesture at the release. A trim opened one at its first step, so it is closed
            // below either way.
            if (view) moveEnded(*view, toTimeline(event->position()));
        } else if (view) {
            trimEnded(*view);
        } else {
            // The clip went away during the trim: the gesture still closes.
            editor_.endGesture();
        }
        pressMoved_ = false;
        return;
    }
    // A drag of the playhead or across an empty lane ends here and does not count as a click.
    if (pressMoved_) return;
    // A press on a trim handle that did not travel is a click on the clip as well. The modifiers
    // are those held at the press, not at the release.
    if (press == Press::clip || press == Press::trim) {
        if (ClipView* view = clipView(pressClip_)) view->click(pressModifiers_);
    } else if (press == Press::lane) {
        TrackLane::clickEmpty(editor_, pressAt_.x());
    }
}

// --- Move and trim drags ------------------------------------------------------------------

void TimelineTracksArea::moveChanged(ClipView& view, QPointF pointer) {
    // Until the release the project keeps the clip where it was. Just the view's offset, the guide
    // and the readout change, so dropping the clip amounts to one edit.
    const TimelineGeometry& g = *geometry_;
    const Clip clip = view.clip();
    // Read before the offset changes: this is the place the clip is leaving, and both places are
    // repainted at the end.
    const QRectF before = clipArea(clip.id);
    if (!view.dragStart) {
        // The mark makes paintStrip lift the clip above the rows. It is set once, at the first
        // step, which is also where a clip outside the selection replaces the selection.
        view.dragStart = std::make_pair(clip.start, view.trackIndex());
        if (!editor_.getSelectedClips().contains(clip.id)) editor_.setSelectedClips({clip.id});
    }
    const std::size_t target = targetTrackIndex(g, view.trackIndex(), pointer.y());
    // True while a main-track clip stays over its own track, where the drop reorders the clips
    // instead of setting a free start time.
    const bool alongMain = view.track().isMain && target == view.trackIndex();
    const double dx = pointer.x() - pressAt_.x(), dy = pointer.y() - pressAt_.y();
    const ClipMoveStep step = moveStep(clip, alongMain, dx, dy, g.pixelsPerSecond(), [&](double start) {
        return editor_.snapClipMove({clip.id}, start, clip.duration);
    });
    view.liveStart = step.liveStart;
    view.dragOffset = step.offset;
    editor_.setTimelineGuide(step.guide);
    // A step without a live start has no time to show, so a readout left from an earlier step is
    // taken away.
    if (step.liveStart) {
        editor_.setClipReadout(
            ClipReadout{clip.id, timecode(*step.liveStart, g.timeline().fps).toStdString(), false});
    } else {
        editor_.setClipReadout(std::nullopt);
    }
    for (const QRectF& area : {before, clipArea(clip.id)})
        if (!area.isEmpty()) viewport()->update(area.toAlignedRect());
}

void TimelineTracksArea::moveEnded(ClipView& view, QPointF pointer) {
    const TimelineGeometry& g = *geometry_;
    const Clip clip = view.clip();
    const std::size_t own = view.trackIndex();
    const std::size_t target = targetTrackIndex(g, own, pointer.y());
    const bool alongMain = view.track().isMain && target == own;
    double start = 0;
    // The last live start is what the user saw, so it wins. Without one the position is worked out
    // as for a free move with no vertical travel, and the clip's own start is the last resort.
    if (view.liveStart) {
        start = *view.liveStart;
    } else {
        const double dx = pointer.x() - pressAt_.x();
        start = moveStep(clip, false, dx, 0, g.pixelsPerSecond(), [&](double s) {
                    return editor_.snapClipMove({clip.id}, s, clip.duration);
                }).liveStart.value_or(clip.start);
    }
    // Comes after the start has been read, since it clears the live start, and before the edit, so
    // that the rebuilt timeline shows the clip without a leftover offset.
    endDrag(view);
    if (alongMain) {
        reorderMainTrackClip(editor_, clip.id, start);
        return;
    }
    editor_.beginGesture("Move clip");
    editor_.moveClipLive(clip.id, int(target), start);
    // A clip dropped on the main track has that track packed within the same gesture, so the move
    // and the packing are one edit.
    if (target == editor_.getProject().timeline.findMainTrackIndex()) editor_.packMainTrackLive();
    editor_.endGesture();
}

// Clears the state of a move in the view and the editor without touching the project, then
// repaints both where the clip hung and the place it returns to.
void TimelineTracksArea::endDrag(ClipView& view) {
    const QRectF before = clipArea(view.clip().id);
    view.dragStart.reset();
    view.dragOffset = QSizeF();
    view.liveStart.reset();
    editor_.setTimelineGuide(std::nullopt);
    editor_.setClipReadout(std::nullopt);
    for (const QRectF& area : {before, clipArea(view.clip().id)})
        if (!area.isEmpty()) viewport()->update(area.toAlignedRect());
}

void TimelineTracksArea::trimChanged(ClipView& view, double dxPoints) {
    const Uuid id = view.clip().id;
    // The first step stores the clip as it was and opens the gesture that trimEnded closes. Later
    // steps start from that stored clip with the full travel, so rounding and snapping do not add
    // up: at 100 pixels per second, travel of 30 and then 50 pixels gives 0.3 and then 0.5
    // seconds, not 0.8.
    if (!view.trimStart) {
        view.trimStart = view.clip();
        editor_.beginGesture("Trim");
    }
    const Clip base = *view.trimStart;
    const Timeline& timeline = editor_.getProject().timeline;
    const std::optional<ClipLocation> at = timeline.locateClip(id);
    // The clip may have left the project since the view was last matched to it; then this step
    // changes nothing.
    if (!at) return;
    TrimContext context;
    context.fps = timeline.fps;
    context.onMainTrack = at->trackIndex == timeline.findMainTrackIndex() && timeline.tracks[at->trackIndex].isMain;
    context.longest = editor_.maxClipDuration(base);
    context.snap = [&](double time) { return editor_.snapTime({id}, true, time); };
    const TrimEdge edge = trailingHandle_ ? TrimEdge::trailing : TrimEdge::leading;
    const TrimStep step = trimStep(base, edge, dxPoints / geometry_->pixelsPerSecond(), context);
    const bool media = base.layer.content.is<LayerContent::Video>() ||
                       base.layer.content.is<LayerContent::Audio>();
    ClipFieldsChange trim;
    if (edge == TrimEdge::leading) {
        // On the main track a leading trim leaves the start unwritten and changes the duration,
        // plus the in point for media. Elsewhere the start moves with the edge.
        if (!context.onMainTrack) trim.start = step.start;
        // Only video and audio get a new in point here; for other content a leading trim is a
        // matter of start and duration.
        if (media) trim.trimIn = step.trimIn;
    }
    trim.duration = step.duration;
    setClipFieldsLive(editor_, id, trim);
    editor_.setTimelineGuide(step.guide);
    // Read back from the project after the edit, so the readout shows the duration the editor
    // holds and not the one asked for.
    if (const std::optional<Clip> now = editor_.getProject().timeline.findClip(id)) {
        editor_.setClipReadout(ClipReadout{id, timecode(now->duration, editor_.getProject().timeline.fps).toStdString(),
                                           edge == TrimEdge::trailing});
    }
}

void TimelineTracksArea::trimEnded(ClipView& view) {
    // Dropped before the gesture closes, so the next trim takes its base from the clip as it is by
    // then.
    view.trimStart.reset();
    editor_.endGesture();
}

void TimelineTracksArea::mouseDoubleClickEvent(QMouseEvent* event) {
    const TimelineGeometry& g = *geometry_;
    const QPointF p = toTimeline(event->position());
    if (event->button() == Qt::LeftButton && g.isPlaceable() && !isRetired(this)) {
        // The playhead's box and the ruler keep their press behaviour on a double click, even
        // where the head lies over a clip.
        const bool onPlayhead = [&] {
            const auto box = g.playheadBox(editor_.getPlayhead());
            return box && box->contains(p);
        }();
        if (!onPlayhead && p.y() >= Ruler::height) {
            if (const auto hit = g.clipAt(p.x(), p.y(), editor_.getSelectedClips())) {
                const Clip& clip = g.timeline().tracks[hit->trackIndex].clips[hit->clipIndex];
                // The second release is still to come; with no press recorded it does nothing, and
                // the clip is not clicked again.
                press_ = Press::none;
                // The first click has selected it. Opening it in design replaces the montage
                // workspace, so it runs once this event is over.
                QMetaObject::invokeMethod(
                    this,
                    [this, id = clip.id] {
                        if (ClipView* view = clipView(id)) view->doubleClick();
                    },
                    Qt::QueuedConnection);
                return;
            }
        }
    }
    // Elsewhere the second click is a click like the first.
    mousePressEvent(event);
}

void TimelineTracksArea::contextMenuEvent(QContextMenuEvent* event) {
    const TimelineGeometry& g = *geometry_;
    // A pointer's menu event comes through the viewport, in its coordinates; the keyboard's
    // comes to the area itself.
    const QPoint local = event->reason() == QContextMenuEvent::Keyboard
                             ? viewport()->mapFrom(this, event->pos())
                             : event->pos();
    const QPointF p = toTimeline(local);
    if (g.isPlaceable()) {
        if (const auto hit = g.clipAt(p.x(), p.y(), editor_.getSelectedClips())) {
            const Clip& clip = g.timeline().tracks[hit->trackIndex].clips[hit->clipIndex];
            // The menu comes from a hook set elsewhere. Without one, or away from a clip, the
            // event is ignored and passes to the parent.
            if (const ClipView::MenuHook& hook = ClipView::menuHook()) {
                hook(editor_, clip.id, event->globalPos());
                event->accept();
                return;
            }
        }
    }
    event->ignore();
}

// The track index under a point, or nothing when the point is outside the rows or the timeline
// cannot be placed. An empty result refuses the drop.
std::optional<std::size_t> TimelineTracksArea::laneForDrop(QPointF viewportPoint) const {
    if (!geometry_->isPlaceable()) return std::nullopt;
    const QPointF p = toTimeline(viewportPoint);
    if (const TimelineRow* row = geometry_->rowAt(p.y())) return row->index;
    return std::nullopt;
}

void TimelineTracksArea::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void TimelineTracksArea::dragMoveEvent(QDragMoveEvent* event) {
    const QMimeData* data = event->mimeData();
    // Stays empty for files, so a file drag highlights no lane although it is accepted. Other
    // items need a lane under them.
    std::optional<std::size_t> lane;
    bool accept = false;
    if (!localDroppedFiles(data).empty()) {
        accept = true;  // files go to the import, wherever they land
    } else if (data && TrackLane::carriesItems(*data)) {
        lane = laneForDrop(event->position());
        accept = lane.has_value();
    }
    // Move events come in quick succession, so the repaint is limited to a change of lane. Going
    // from a lane to the ruler empties the value and removes the highlight.
    if (targeted_ != lane) {
        targeted_ = lane;
        viewport()->update();
    }
    if (accept) event->acceptProposedAction();
    else event->ignore();
}

void TimelineTracksArea::dragLeaveEvent(QDragLeaveEvent*) {
    if (!targeted_) return;
    targeted_.reset();
    viewport()->update();
}

void TimelineTracksArea::dropEvent(QDropEvent* event) {
    // Done before the tests below, because a refused drop has to remove the highlight too and no
    // leave event follows a drop.
    targeted_.reset();
    viewport()->update();
    const QMimeData* data = event->mimeData();
    if (isRetired(this) || !data) {
        event->ignore();
        return;
    }
    if (std::vector<std::filesystem::path> files = localDroppedFiles(data); !files.empty()) {
        event->acceptProposedAction();
        importDroppedFilesLater(this, editor_, std::move(files));
        return;
    }
    const std::optional<std::size_t> lane = laneForDrop(event->position());
    if (!lane || !TrackLane::carriesItems(*data)) {
        event->ignore();
        return;
    }
    const QStringList items = TrackLane::items(*data);
    // A copy: the drop may edit the project, and the geometry that owns this track is then
    // replaced.
    const Track track = geometry_->timeline().tracks[*lane];
    const double x = toTimeline(event->position()).x();
    event->acceptProposedAction();
    TrackLane::drop(editor_, track, items, x);
}

// --- TimelineEmptyHint ---------------------------------------------------------------------

TimelineEmptyHint::TimelineEmptyHint(QWidget* parent) : QWidget(parent) {
    setObjectName("timelineEmptyHint");
    // The hint lies over the tracks area, so mouse events have to pass through it for the lanes
    // and the ruler below to work.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString::fromLatin1(message));
}

// The width is padding 18, symbol 16, gap 6, the text and padding 18. Text 200 wide makes a box of
// 258, which starts at x 371 in a widget 1000 wide. The paint code below repeats these numbers, so
// change them together.
QRectF TimelineEmptyHint::frameRect() const {
    const QFont& font = timelineTextFont(13, QFont::Medium);
    const double symbol = 16;
    const double w = 18 + symbol + 6 + QFontMetricsF(font).horizontalAdvance(QString::fromLatin1(message)) + 18;
    const double h = 44;
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

void TimelineEmptyHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = frameRect();
    QPen dashed(QColor::fromRgbF(1, 1, 1, 0.16f), 1);
    dashed.setDashPattern({5, 4});
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    // Inset by half a pixel so that the one-pixel outline falls on whole pixels inside the box and
    // is not cut at its edge.
    p.drawPath(makeSquircle(box.adjusted(0.5, 0.5, -0.5, -0.5), 12));
    const double symbol = 16;
    paintTimelineSymbol(p, "film.stack", QPointF(box.left() + 18 + symbol / 2, box.center().y()),
                        symbol, Theme::textSecondary());
    p.setFont(timelineTextFont(13, QFont::Medium));
    p.setPen(Theme::textSecondary());
    p.drawText(box.adjusted(18 + symbol + 6, 0, -18, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromLatin1(message));
}

// --- TimelineView --------------------------------------------------------------------------

TimelineView::TimelineView(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName("timelineView");
    retireWithEditor(this, editor_);
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    toolbar_ = new ToolbarRow(this);
    auto* tools = new QHBoxLayout(toolbar_);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->addWidget(new TimelineToolbar(editor_, toolbar_));
    column->addWidget(toolbar_);
    tracks_ = new TimelineTracksArea(editor_, this);
    column->addWidget(tracks_, 1);
    // Left out of the column layout so that it can overlap the tracks; resizeEvent gives it its
    // place.
    hint_ = new TimelineEmptyHint(this);
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::project && !isRetired(this)) followHint();
    });
    // The signal reports changes, so the state at the start has to be taken here.
    followHint();
}

void TimelineView::followHint() {
    hint_->setVisible(editor_.getProject().timeline.isEmpty());
    // Keeps the hint above the tracks area, its sibling, which would otherwise be able to cover
    // it.
    hint_->raise();
}

void TimelineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Covers what lies below the toolbar. A view shorter than the toolbar gives height 0, not a
    // negative one.
    hint_->setGeometry(0, toolbarHeight, width(), std::max(0, height() - toolbarHeight));
}

void TimelineView::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void TimelineView::dragMoveEvent(QDragMoveEvent* event) {
    // Outside the strip, files are all that can be dropped; items meant for a lane are refused
    // here because there is no lane to take them.
    if (localDroppedFiles(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TimelineView::dropEvent(QDropEvent* event) {
    std::vector<std::filesystem::path> files = localDroppedFiles(event->mimeData());
    // The list is read again at the drop, and the editor may have been retired during the drag, so
    // both are tested before the drop is accepted.
    if (files.empty() || isRetired(this)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    importDroppedFilesLater(this, editor_, std::move(files));
}

}  // namespace pelmora
