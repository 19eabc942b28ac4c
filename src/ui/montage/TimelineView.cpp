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
#include <QVBoxLayout>

#include "platform/ui/Squircle.h"
#include "ui/montage/ClipView.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/FileDrops.h"
#include "ui/montage/TimelineRuler.h"
#include "ui/montage/TimelineSymbols.h"
#include "ui/montage/TrackHeader.h"
#include "ui/montage/TrackLane.h"
#include "ui/shell/Theme.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

constexpr int headerWidth = int(TimelineGeometry::headerWidth);
// A press that travels less than this is a click.
constexpr double clickSlop = 3;
// How far beside a clip its badge, diamonds and handles may reach.
constexpr double clipReach = 16;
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
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    setViewportMargins(headerWidth, 0, 0, 0);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    viewport()->setAcceptDrops(true);
    viewport()->setObjectName("timelineStrip");
    headerColumn_ = new TrackHeaderColumn(this);
    shownPlayhead_ = editor_.getPlayhead();
    connect(&editor_, &ProjectEditor::changed, this, [this](EditorField field) {
        if (!isRetired(this)) follow(field);
    });
    rebuild();
}

TimelineTracksArea::~TimelineTracksArea() = default;

std::vector<TrackHeader*> TimelineTracksArea::headers() const {
    return headers_;
}

ClipView* TimelineTracksArea::clipView(const Uuid& clipID) const {
    const auto found = clips_.find(clipID);
    return found == clips_.end() ? nullptr : found->second.get();
}

QPointF TimelineTracksArea::toTimeline(QPointF point) const {
    return point + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QPointF TimelineTracksArea::toViewport(QPointF point) const {
    return point - QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TimelineTracksArea::follow(EditorField field) {
    switch (field) {
        case EditorField::project:
        case EditorField::pixelsPerSecond:
            rebuild();
            break;
        case EditorField::selectedClips:
            syncHeaders();
            viewport()->update();
            break;
        case EditorField::playhead: {
            const double playhead = editor_.getPlayhead();
            repaintPlayhead(shownPlayhead_, playhead);
            shownPlayhead_ = playhead;
            break;
        }
        case EditorField::timelineGuide:
        case EditorField::clipReadout:
            viewport()->update();
            break;
        default:
            break;
    }
}

void TimelineTracksArea::rebuild() {
    geometry_.emplace(editor_.getProject().timeline, editor_.getPixelsPerSecond());
    syncClipViews();
    syncHeaders();
    updateScrollRanges();
    layoutHeaders();
    reportClipRects();
    viewport()->update();
}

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
                clips_.erase(found);
            } else {
                view = std::make_unique<ClipView>(editor_, [this](const Uuid& id) { repaintClip(id); });
            }
            view->setClip(clip, track, t);
            kept.emplace(clip.id, std::move(view));
        }
    }
    clips_ = std::move(kept);
}

void TimelineTracksArea::syncHeaders() {
    const std::vector<TimelineRow>& rows = geometry_->rows();
    if (headers_.size() != rows.size()) {
        for (TrackHeader* header : headers_) header->deleteLater();
        headers_.clear();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto* header = new TrackHeader(editor_, headerColumn_);
            header->show();
            headers_.push_back(header);
        }
    }
    const Timeline& timeline = geometry_->timeline();
    for (std::size_t i = 0; i < rows.size(); ++i)
        headers_[i]->setTrack(timeline.tracks[rows[i].index], rows[i].index);
}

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
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(width)) - shown.width()));
    horizontalScrollBar()->setPageStep(shown.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(
        0, std::max(0, int(std::ceil(geometry_->contentHeight())) - shown.height()));
    verticalScrollBar()->setPageStep(shown.height());
    verticalScrollBar()->setSingleStep(20);
}

void TimelineTracksArea::reportViewportWidth() {
    editor_.setTimelineViewportWidth(double(width()) - TimelineGeometry::headerWidth);
}

QRectF TimelineTracksArea::clipFrame(const ClipView& view, const TimelineRow& row) const {
    const std::optional<QRectF> rect = geometry_->clipRect(view.clip(), row);
    if (!rect) return {};
    return rect->translated(view.dragOffset.width(), view.dragOffset.height());
}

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
        painter.save();
        painter.setClipRect(rect);
        paintStrip(painter, QRectF(rect));
        painter.restore();
    }
}

void TimelineTracksArea::paintStrip(QPainter& painter, const QRectF& exposed) {
    const TimelineGeometry& g = *geometry_;
    if (!g.isPlaceable()) return;
    const double pps = g.pixelsPerSecond();
    const QPointF scroll = toTimeline(QPointF(0, 0));
    const QRectF shown = exposed.translated(scroll);
    const double from = shown.left(), to = shown.right();
    const double width = g.contentWidth();
    painter.save();
    painter.translate(-scroll);

    if (shown.top() < Ruler::height) Ruler::paint(painter, pps, width, from, to);

    const std::set<Uuid>& selected = editor_.getSelectedClips();
    const Timeline& timeline = g.timeline();
    std::vector<std::pair<int, ClipView*>> order;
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
            const QRectF frame = clipFrame(*view, row);
            if (frame.isNull() || frame.right() < from - clipReach || frame.left() > to + clipReach)
                continue;
            order.emplace_back(view->stackingOrder(selected.contains(clip.id)), view);
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [z, view] : order) {
            view->paint(painter, clipFrame(*view, row), from, to, pps,
                        selected.contains(view->clip().id));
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

void TimelineTracksArea::scrollContentsBy(int, int) {
    layoutHeaders();
    reportClipRects();
    viewport()->update();
}

bool TimelineTracksArea::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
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
    press_ = Press::none;
    const TimelineGeometry& g = *geometry_;
    if (event->button() != Qt::LeftButton || !g.isPlaceable() || isRetired(this)) {
        event->ignore();
        return;
    }
    const QPointF p = toTimeline(event->position());
    pressAt_ = p;
    pressModifiers_ = event->modifiers();
    pressMoved_ = false;
    if (p.y() >= g.contentHeight()) return;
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
        pressClip_ = clip.id;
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
            if (pressMoved_ || travel >= PlayheadLine::dragDistance) {
                pressMoved_ = true;
                seekTimelineAt(editor_, p.x());
            }
            break;
        default:
            if (travel >= clickSlop) pressMoved_ = true;
            break;
    }
}

void TimelineTracksArea::mouseReleaseEvent(QMouseEvent* event) {
    const Press press = std::exchange(press_, Press::none);
    if (event->button() != Qt::LeftButton || pressMoved_) return;
    if (press == Press::clip) {
        if (ClipView* view = clipView(pressClip_)) view->click(pressModifiers_);
    } else if (press == Press::lane) {
        TrackLane::clickEmpty(editor_, pressAt_.x());
    }
}

void TimelineTracksArea::mouseDoubleClickEvent(QMouseEvent* event) {
    const TimelineGeometry& g = *geometry_;
    const QPointF p = toTimeline(event->position());
    if (event->button() == Qt::LeftButton && g.isPlaceable() && !isRetired(this)) {
        const bool onPlayhead = [&] {
            const auto box = g.playheadBox(editor_.getPlayhead());
            return box && box->contains(p);
        }();
        if (!onPlayhead && p.y() >= Ruler::height) {
            if (const auto hit = g.clipAt(p.x(), p.y(), editor_.getSelectedClips())) {
                const Clip& clip = g.timeline().tracks[hit->trackIndex].clips[hit->clipIndex];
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
    const QPointF p = toTimeline(viewport()->mapFrom(this, event->pos()));
    if (g.isPlaceable()) {
        if (const auto hit = g.clipAt(p.x(), p.y(), editor_.getSelectedClips())) {
            const Clip& clip = g.timeline().tracks[hit->trackIndex].clips[hit->clipIndex];
            if (const ClipView::MenuHook& hook = ClipView::menuHook()) {
                hook(editor_, clip.id, event->globalPos());
                event->accept();
                return;
            }
        }
    }
    event->ignore();
}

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
    std::optional<std::size_t> lane;
    bool accept = false;
    if (!localDroppedFiles(data).empty()) {
        accept = true;  // files go to the import, wherever they land
    } else if (data && TrackLane::carriesItems(*data)) {
        lane = laneForDrop(event->position());
        accept = lane.has_value();
    }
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
    const Track track = geometry_->timeline().tracks[*lane];
    const double x = toTimeline(event->position()).x();
    event->acceptProposedAction();
    TrackLane::drop(editor_, track, items, x);
}

// --- TimelineEmptyHint ---------------------------------------------------------------------

TimelineEmptyHint::TimelineEmptyHint(QWidget* parent) : QWidget(parent) {
    setObjectName("timelineEmptyHint");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString::fromLatin1(message));
}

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
    column->addWidget(toolbar_);
    tracks_ = new TimelineTracksArea(editor_, this);
    column->addWidget(tracks_, 1);
    hint_ = new TimelineEmptyHint(this);
    connect(&editor_, &ProjectEditor::changed, this, [this](EditorField field) {
        if (field == EditorField::project && !isRetired(this)) followHint();
    });
    followHint();
}

void TimelineView::followHint() {
    hint_->setVisible(editor_.getProject().timeline.isEmpty());
    hint_->raise();
}

void TimelineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    hint_->setGeometry(0, toolbarHeight, width(), std::max(0, height() - toolbarHeight));
}

void TimelineView::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void TimelineView::dragMoveEvent(QDragMoveEvent* event) {
    if (localDroppedFiles(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TimelineView::dropEvent(QDropEvent* event) {
    std::vector<std::filesystem::path> files = localDroppedFiles(event->mimeData());
    if (files.empty() || isRetired(this)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    importDroppedFilesLater(this, editor_, std::move(files));
}

}  // namespace pelmora
