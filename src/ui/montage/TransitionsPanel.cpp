/*
 * Shows a grid of transition tiles and applies the clicked kind to the selected clip. A click runs
 * through `choose` into the montage edits; the tiles are marked separately, when the editor
 * reports a settled project or selection and `follow` reads the clip again. Each tile draws its
 * own preview from the sample project of its kind: one still while idle, and a loop driven by the
 * scheduler's ticker while hovered.
 */
#include "ui/montage/TransitionsPanel.h"

#include <chrono>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "editor/MontagePanelEdits.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/MontagePanelHost.h"
#include "ui/montage/PanelRows.h"
#include "ui/montage/TransitionSamples.h"
#include "ui/shell/AdaptiveGrid.h"
#include "video/CompositionStills.h"

namespace pelmora {

namespace {

constexpr int transitionTitleGap = 5;
constexpr double previewRadius = 9;

QString transitionTitle(TransitionKind kind) {
    const std::string_view title = getTitle(kind);
    return QString::fromUtf8(title.data(), qsizetype(title.size()));
}

// Seconds since the clock's epoch. The absolute value does not matter, because `hoverTime` keeps
// only the remainder within the loop.
double secondsOf(Scheduler::Clock::time_point at) {
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

}  // namespace

// --- TransitionTile ----------------------------------------------------------------------------

TransitionTile::StillRenderer& TransitionTile::stillRenderer() {
    // One renderer shared by all tiles. It is returned by reference, so assigning to it changes
    // how every tile renders from then on.
    static StillRenderer renderer = [](const Project& project, double time, double maxSide) {
        return CompositionBuilder::renderStill(project, time, maxSide);
    };
    return renderer;
}

TransitionTile::TransitionTile(TransitionKind kind, Scheduler& scheduler, QWidget* parent)
    : QAbstractButton(parent),
      kind_(kind),
      scheduler_(scheduler),
      ticker_(scheduler, [this](Scheduler::Clock::time_point now) {
          // The phase comes from the clock and not from the moment of entering, so a hover can
          // join the loop midway.
          render(TransitionSamples::hoverTime(kind_, secondsOf(now)));
      }) {
    setText(transitionTitle(kind));
    setAccessibleName(text());
    setObjectName(QString::fromStdString("transition-" + std::string(getRawValue(kind))));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(sizeHint().height());
}

QSize TransitionTile::sizeHint() const {
    // The constructor fixes the tile's height to this: the preview, the gap and one caption line,
    // rounded up so that the title is not cut.
    return {120, previewHeight + transitionTitleGap +
                     int(std::ceil(QFontMetricsF(Theme::caption()).height()))};
}

void TransitionTile::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void TransitionTile::setHovering(bool hovering) {
    // A repeated state must not start or stop the ticker again, nor render the still a second
    // time.
    if (hovering == hovering_) return;
    hovering_ = hovering;
    if (hovering_) {
        ticker_.start();
    } else {
        ticker_.stop();
        // Replaces the last frame of the loop, which would otherwise stay on the tile.
        render(TransitionSamples::stillTime(kind_));
    }
    update();
}

// Renders within the call, so the caller waits for the picture. Without a result the preview
// becomes a null image, and `paintEvent` leaves the dark ground bare.
void TransitionTile::render(double time) {
    const std::optional<QImage> picture = stillRenderer()(TransitionSamples::sample(kind_), time,
                                                          TransitionSamples::previewSide);
    preview_ = picture ? *picture : QImage();
    update();
}

void TransitionTile::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    // An idle tile renders its still once, each from its own turn of the event loop, so the
    // panel shows (and answers) while its seventeen stills come in.
    if (stillShown_) return;
    // Set before the call is queued, so hiding and showing the tile again meanwhile does not queue
    // another still.
    stillShown_ = true;
    // With the tile as context object, Qt drops the queued call if the tile is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // If the pointer came in meanwhile, the ticker is already supplying frames, and
            // leaving will render the still.
            if (!hovering_) render(TransitionSamples::stillTime(kind_));
        },
        Qt::QueuedConnection);
}

void TransitionTile::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void TransitionTile::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void TransitionTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, width(), previewHeight);
    QPainterPath shape;
    shape.addRoundedRect(box, previewRadius, previewRadius);
    p.fillPath(shape, QColor(0, 0, 0, int(0.35 * 255)));
    if (!preview_.isNull()) {
        p.save();
        p.setClipPath(shape);
        const QSizeF source = preview_.size();
        // The larger factor fills the box and the clip path cuts off the excess. A 320 by 160
        // picture in a 160 by 90 box has factors 0.5 and 0.5625; at 0.5625 it is drawn 180 by 90
        // and loses 10 on each side.
        const double scale = std::max(box.width() / source.width(), box.height() / source.height());
        const QSizeF drawn = source * scale;
        p.drawImage(QRectF(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn),
                    preview_);
        p.restore();
    }
    const double line = selected_ ? 1.5 : 1;
    const QColor edge = selected_ ? QColor::fromRgbF(0.37f, 0.82f, 1.0f)
                                  : whiteAt(hovering_ ? 0.16 : 0.09);
    p.setPen(QPen(edge, line));
    p.setBrush(Qt::NoBrush);
    // Half the pen's width inwards keeps the whole stroke inside the box. The selected 1.5 line
    // moves in by 0.75, and its radius shrinks from 9 to 8.25 to stay parallel to the preview's
    // corner.
    const double inset = line / 2;
    p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), previewRadius - inset,
                      previewRadius - inset);
    p.setFont(Theme::caption());
    p.setPen(selected_ ? Theme::textPrimary() : Theme::textSecondary());
    p.drawText(QRectF(0, previewHeight + transitionTitleGap, width(),
                      height() - previewHeight - transitionTitleGap),
               Qt::AlignHCenter | Qt::AlignTop, text());
}

// --- TransitionsPanel --------------------------------------------------------------------------

TransitionsPanel::TransitionsPanel(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("transitionsPanel"));
    retireWithEditor(this, editor_);
    QVBoxLayout* rows = MontagePanelHost::makeRows(this);
    rows->addWidget(PanelRows::hint(
        QStringLiteral("Pick a clip on the main track: the transition plays as it comes in."), this));
    auto* grid = new QWidget(this);
    AdaptiveGrid* cells = AdaptiveGrid::fixed(2, {8, 8}, grid);
    for (TransitionKind kind : allCases<TransitionKind>()) {
        // The grid owns the tiles as their Qt parent; `tiles_` only points to them.
        auto* tile = new TransitionTile(kind, editor_.getApp().getScheduler(), grid);
        connect(tile, &QAbstractButton::clicked, this, [this, kind] { choose(kind); });
        cells->addWidget(tile);
        tiles_.push_back(tile);
    }
    rows->addWidget(grid);
    crossfade_ = PanelRows::quiet(QStringLiteral("Crossfade every cut"), [this] {
        MontagePanelEdits::crossfadeEveryCut(editor_);
    }, this);
    rows->addWidget(crossfade_);
    remove_ = PanelRows::quiet(QStringLiteral("Remove all transitions"), [this] {
        MontagePanelEdits::removeAllTransitions(editor_);
    }, this);
    rows->addWidget(remove_);
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        // Either change can alter the marked tile: another clip is selected, or the same clip gets
        // another transition.
        if (field == EditorField::project || field == EditorField::selectedClips) follow();
    });
    // The signal reports only later changes, so the state at opening is read here.
    follow();
}

TransitionTile* TransitionsPanel::tile(TransitionKind kind) const {
    for (TransitionTile* t : tiles_) {
        if (t->kind() == kind) return t;
    }
    // Callers have to expect null for a kind that has no tile.
    return nullptr;
}

// Leaves the tile's mark alone; that follows from the editor's state in `follow`, so a click
// without a selected clip marks nothing.
void TransitionsPanel::choose(TransitionKind kind) {
    const std::optional<Clip> clip = editor_.getSelectedClip();
    if (!clip) {
        editor_.getApp().showToast(std::string(noClipToast), Toast::Style::info);
        return;
    }
    // `clip` is a local copy, so the edit is told which clip to change by its id.
    MontagePanelEdits::setClipTransition(editor_, clip->id, kind);
}

void TransitionsPanel::follow() {
    // Comes before the first use of `editor_`, so a retired panel does not reach for its editor.
    if (isRetired(this)) return;
    const std::optional<Clip> clip = editor_.getSelectedClip();
    for (TransitionTile* t : tiles_) {
        // Without a clip, or with one that has no transition, this clears every tile.
        // `setSelected` ignores an unchanged value, so only tiles whose mark changes repaint.
        t->setSelected(clip && clip->transition && clip->transition->kind == t->kind());
    }
}

}  // namespace pelmora
