/*
 * Turns the editor's state into columns, bars and their geometry. A settled field enters follow(),
 * which has followColumns() or followRefine() create or retire views and start animations; these
 * move fractions between 0 and 1, and place() turns the fractions into rectangles, stacking order
 * and canvas margins. place() may run at any moment, so it only reads the fractions and the
 * current widgets. The reverse path is narrow: the workspace writes to the editor to end a
 * refinement whose layer is no longer selected, or to close the left column when a bar cannot fit.
 */
#include "ui/design/DesignWorkspace.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "editor/ProjectEditor.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Squircle.h"
#include "ui/design/ContextToolbar.h"
#include "ui/design/DesignCanvas.h"
#include "ui/design/DesignDock.h"
#include "ui/design/DesignPanelHost.h"
#include "ui/design/FloatingColumn.h"
#include "ui/design/PagesBar.h"
#include "ui/design/WorkspaceSlots.h"
#include "ui/kit/FittingBar.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

// These insets are measured from the centre area, not from the workspace; barsTop also serves as
// the distance of the pages bar from the bottom.
constexpr int refineLeading = 12;
constexpr int refineTop = 58;
constexpr int barsTop = 10;
constexpr int barsSide = 10;

QColor designBackdrop() { return QColor::fromRgbF(0.016f, 0.024f, 0.067f); }

// A view made by an installed maker, as a child of `parent`.
QWidget* adopt(QWidget* view, QWidget* parent) {
    // A maker may return nothing, and the caller then stores null and skips that piece. show()
    // comes after setParent() because changing the parent hides a widget.
    if (!view) return nullptr;
    view->setParent(parent);
    view->show();
    return view;
}

}  // namespace

DesignWorkspace::Layout DesignWorkspace::layoutFor(QSize size, double leftShown, double proShown) {
    Layout l;
    const int inner = std::max(0, size.height() - 2 * padding);
    l.dock = QRect(padding, padding, 68, inner);
    // QRect::right() is the last column inside, hence the + 1. The dock spans 8 to 75, so the next
    // piece starts at 84.
    const int afterDock = l.dock.right() + 1 + gap;
    const int leftTaken = static_cast<int>(std::lround(leftShown * (leftWidth + gap)));
    const int proTaken = static_cast<int>(std::lround(proShown * (proWidth + gap)));
    const int centreLeft = afterDock + leftTaken;
    const int centreRight = size.width() - padding - proTaken;  // one past
    // For 1200 by 800 with the left column in and Pro out, centreLeft is 84 + 338 = 422, so the
    // column starts at 84 and the centre is 1192 - 422 = 770 wide. With the left column out it
    // starts at -254 and its right edge meets the dock's at 76.
    l.left = QRect(centreLeft - gap - leftWidth, padding, leftWidth, inner);
    // In a narrow workspace the columns can take more than there is, so the width stops at 0
    // instead of turning negative.
    l.centre = QRect(centreLeft, padding, std::max(0, centreRight - centreLeft), inner);
    l.pro = QRect(centreRight + gap, padding, proWidth, inner);
    return l;
}

DesignWorkspace::Left DesignWorkspace::leftFor(const ProjectEditor& editor) {
    // An image edit alone is not enough: without an installed view, or with a selected layer that
    // is not an image, the choice falls through to the side panel.
    if (editor.getImageEditLayerID() && WorkspaceSlots::installed().imageEditPanel) {
        const std::optional<Layer> layer = editor.getSelectedLayer();
        if (layer && layer->isImageLayer()) return Left::photoEditor;
    }
    return editor.getPanel() ? Left::panel : Left::none;
}

bool DesignWorkspace::proFor(const ProjectEditor& editor) {
    return editor.getShowsPro() && static_cast<bool>(WorkspaceSlots::installed().proPanel);
}

DesignWorkspace::DesignWorkspace(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName("designWorkspace");
    const WorkspaceSlots& views = WorkspaceSlots::installed();
    canvas_ = new DesignCanvas(editor_, this);
    dock_ = new DesignDock(editor_, this);
    toolbar_ = new ContextToolbar(editor_, this);
    if (views.selectionActions) selectionActions_ = adopt(views.selectionActions(editor_, this), this);
    if (views.promptBar) promptBar_ = adopt(views.promptBar(editor_, this), this);
    pages_ = new PagesBar(editor_, this);
    // The toolbar rebuilds after the editor's change has been followed here: its new width
    // moves the selection's bar down and may leave the canvas too narrow.
    connect(toolbar_, &ContextToolbar::reshaped, this, &DesignWorkspace::place);

    connect(&editor_, &ProjectEditor::settled, this, &DesignWorkspace::follow);
    connect(&editor_, &QObject::destroyed, this, [this] { editorGone_ = true; });
    // The first columns stand without a slide.
    {
        const bool instant = Motion::isInstant();
        Motion::setInstant(true);
        followColumns();
        followRefine();
        // The switch belongs to Motion, not to this widget, so the earlier value is put back
        // instead of plain false.
        Motion::setInstant(instant);
    }
    place();
}

// Null as soon as a slide out begins, since the leaving column has by then moved to leftLeaving_.
QWidget* DesignWorkspace::leftView() const { return left_ ? left_->content() : nullptr; }

QWidget* DesignWorkspace::proView() const { return pro_ ? pro_->content() : nullptr; }

void DesignWorkspace::follow(EditorField field) {
    if (editorGone_) return;
    switch (field) {
        case EditorField::imageEditLayerID:
        case EditorField::showsPro:
        case EditorField::tool:
            // followColumns() ends in place(), so these fields also get the bars laid out again.
            followColumns();
            break;
        case EditorField::cutoutRefineID:
            followRefine();
            break;
        case EditorField::selection:
            // The refine panel goes when the selection no longer holds its layer.
            if (const std::optional<Uuid>& refining = editor_.getCutoutRefineID();
                refining && !editor_.getSelection().count(*refining)) {
                // Only the editor's field is cleared here; followRefine() takes the panel away
                // when that field settles.
                editor_.setCutoutRefineID(std::nullopt);
            }
            followColumns();
            place();
            break;
        case EditorField::panel:
        case EditorField::project:
        case EditorField::currentDesignID:
            followColumns();
            break;
        case EditorField::pixelSelection:
            place();  // the selection bar comes and goes with it
            break;
        default:
            break;
    }
}

void DesignWorkspace::followColumns() {
    if (editorGone_) return;
    const WorkspaceSlots& views = WorkspaceSlots::installed();
    // The left column.
    const Left left = leftFor(editor_);
    const std::optional<DesignPanel> panel = editor_.getPanel();
    // leftKind_ records what the column was last built for, so fields that leave the choice alone
    // do not rebuild it or restart its slide.
    if (left != leftKind_) {
        const Left before = leftKind_;
        leftKind_ = left;
        QWidget* view = nullptr;
        if (left == Left::panel) {
            // Dereferencing is valid because leftFor() answers panel only when the editor has one;
            // in the same way it answers photoEditor only when that maker is installed.
            view = new DesignPanelHost(editor_, *panel);
        } else if (left == Left::photoEditor) {
            view = views.imageEditPanel(editor_, nullptr);
        }
        // One leaving column is tracked at a time. If a change arrives during a slide, the earlier
        // one is deleted now, and the copies of its QPointer held by callbacks turn null.
        if (leftLeaving_) delete leftLeaving_.data();
        if (before != Left::none && left != Left::none) {
            // A swap: the column keeps its place in the layout while the new view slides in.
            leftLeaving_ = left_;
            left_ = new FloatingColumn(view, cornerRadius, this);
            left_->setShown(0);
            left_->show();
            leftSwapShown_ = 0;
            // Only leftSwapShown_ moves in a swap. leftShown_ stays as it is, so the centre does
            // not shift under the canvas.
            slide("leftSwap", leftSwapShown_, 1, leftLeaving_);
        } else if (left != Left::none) {
            // place() multiplies the new column's fade by leftSwapShown_ and offsets it by the
            // rest, so an unfinished swap must end at 1 before a plain slide starts.
            Motion::stop(this, "leftSwap");
            leftSwapShown_ = 1;
            left_ = new FloatingColumn(view, cornerRadius, this);
            left_->setShown(0);
            left_->show();
            // The slide starts from the present fraction: a column reopened while closing at 0.4
            // goes on from 0.4 to 1 without a jump.
            slide("left", leftShown_, 1, nullptr);
        } else {
            Motion::stop(this, "leftSwap");
            leftSwapShown_ = 1;
            leftLeaving_ = left_;
            left_ = nullptr;
            slide("left", leftShown_, 0, leftLeaving_);
        }
    } else if (left == Left::panel && left_) {
        // A change from one side panel to another keeps the column and swaps the view inside it,
        // with no slide.
        if (auto* host = qobject_cast<DesignPanelHost*>(left_->content())) host->setPanel(*panel);
    }
    // The Pro panel.
    const bool pro = proFor(editor_);
    // pro_ itself is the record of the last state: it is set while the panel is wanted and cleared
    // when the slide out begins.
    if (pro != static_cast<bool>(pro_)) {
        if (proLeaving_) delete proLeaving_.data();
        if (pro) {
            pro_ = new FloatingColumn(views.proPanel(editor_, nullptr), cornerRadius, this);
            pro_->setShown(0);
            pro_->show();
            slide("pro", proShown_, 1, nullptr);
        } else {
            proLeaving_ = pro_;
            pro_ = nullptr;
            slide("pro", proShown_, 0, proLeaving_);
        }
    }
    place();
}

void DesignWorkspace::followRefine() {
    if (editorGone_) return;
    const std::optional<Uuid>& id = editor_.getCutoutRefineID();
    const WorkspaceSlots::LayerFactory& make = WorkspaceSlots::installed().cutoutRefinePanel;
    // With no maker installed nothing is wanted whatever the editor holds, so make is never called
    // while empty.
    const std::optional<Uuid> wanted = make ? id : std::nullopt;
    if (wanted == refineFor_) return;
    refineFor_ = wanted;
    QPointer<QWidget> leaving = refine_;
    refine_ = wanted ? adopt(make(editor_, *wanted, this), this) : nullptr;
    if (refine_) refine_->raise();
    const double from = refineShown_;
    const double to = refine_ ? 1 : 0;
    Motion::animate(
        this, "refine", std::chrono::milliseconds(slideMs), Motion::Curve::easeOut,
        [this, from, to](double t) {
            refineShown_ = from + (to - from) * t;
            place();
        },
        [leaving] {
            if (leaving) leaving->deleteLater();
        });
    // When refining moves straight from one layer to another the old panel goes now. When nothing
    // replaces it, the end of the animation removes it.
    if (leaving && refine_ && leaving != refine_) leaving->deleteLater();
}

void DesignWorkspace::slide(const char* slot, double& shown, double to,
                            QPointer<FloatingColumn> leaving) {
    const double from = shown;
    // The callbacks keep this address for the length of the animation, so shown must be a member
    // of the workspace and not a local.
    double* value = &shown;
    Motion::animate(
        this, slot, std::chrono::milliseconds(slideMs), Motion::Curve::easeOut,
        [this, value, from, to](double t) {
            *value = from + (to - from) * t;
            place();
            // The shadows are painted by the workspace itself, so moving the columns does not
            // refresh them.
            update();
        },
        [this, value, to, leaving] {
            // Deleted directly, not with deleteLater(), so that the place() below already finds
            // the leaving pointer null.
            if (leaving) delete leaving.data();
            // At rest exactly where it was going: the bars are checked again with the column in.
            *value = to;
            place();
            update();
        });
}

void DesignWorkspace::place() {
    // Nothing stands anywhere before the workspace has its size: the canvas would fit the page
    // into a place it never shows.
    if (!sized_) return;
    layout_ = layoutFor(size(), leftShown_, proShown_);
    dock_->setGeometry(layout_.dock);
    if (leftLeaving_) {
        leftLeaving_->setGeometry(layout_.left);
        // During a swap the old column fades as the new one comes: at 0.25 it shows at 0.75 of
        // leftShown_. At 1 there is no swap, and a closing column follows leftShown_ alone.
        leftLeaving_->setShown(leftShown_ * (leftSwapShown_ < 1 ? 1 - leftSwapShown_ : 1));
    }
    if (left_) {
        // At a swap of 0.25 the new column stands 0.75 * 330, rounded to 248, left of its place.
        const int behind = static_cast<int>(std::lround((1 - leftSwapShown_) * layout_.left.width()));
        left_->setGeometry(layout_.left.translated(-behind, 0));
        left_->setShown(leftShown_ * leftSwapShown_);
        left_->raise();
    }
    // At most one of the two is set, since followColumns() deletes a leaving column before it
    // changes pro_; they can share one rectangle and one fraction.
    for (FloatingColumn* column : {pro_.data(), proLeaving_.data()}) {
        if (!column) continue;
        column->setGeometry(layout_.pro);
        column->setShown(proShown_);
    }
    // The columns slide out from behind the dock.
    dock_->raise();
    const QRect centre = layout_.centre;
    // Many passes leave the centre where it was, so the mask is built again only when the geometry
    // changes. The clip starts at 0, 0 because a mask uses the canvas's own coordinates.
    if (canvas_->geometry() != centre) {
        canvas_->setGeometry(centre);
        const QPainterPath clip = makeSquircle(QRectF(QPointF(0, 0), centre.size()), cornerRadius);
        canvas_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
    }
    toolbar_->setAnchor(centre);
    const int bottom = centre.y() + centre.height();
    const int barWidth = std::max(0, centre.width() - 2 * barsSide);
    const QRect pages(centre.x() + barsSide, bottom - barsTop - PagesBar::barHeight, barWidth,
                      PagesBar::barHeight);
    pages_->setGeometry(pages);
    pages_->raise();
    int top = centre.y() + barsTop;
    if (toolbar_->isShowing()) top += ContextToolbar::barHeight + gap;
    bool overflows = toolbar_->isShowing() && toolbar_->width() > toolbar_->room();
    if (selectionActions_) {
        // fitWidth() has to come before sizeHint(), so that the hint measures the bar after it has
        // given way.
        if (auto* fitting = dynamic_cast<FittingBar*>(selectionActions_.data())) fitting->fitWidth(barWidth);
        const QSize hint = selectionActions_->sizeHint();
        // Tested against the wanted width, before the clamp below hides the excess. A bar that is
        // not visible cannot force the column shut.
        overflows |= selectionActions_->isVisible() && hint.width() > barWidth;
        const int w = std::min(hint.isValid() ? hint.width() : barWidth, barWidth);
        selectionActions_->setGeometry(centre.center().x() - w / 2, top, w,
                                       std::max(hint.height(), 0));
        selectionActions_->raise();
    }
    if (promptBar_) {
        if (auto* fitting = dynamic_cast<FittingBar*>(promptBar_.data())) fitting->fitWidth(barWidth);
        const QSize hint = promptBar_->sizeHint();
        // Here a hint of zero width also means the full bar width.
        const int w = std::min(hint.isValid() && hint.width() > 0 ? hint.width() : barWidth, barWidth);
        const int h = std::max(hint.height(), 0);
        promptBar_->setGeometry(centre.center().x() - w / 2, pages.y() - gap - h, w, h);
        promptBar_->raise();
    }
    if (refine_) {
        const QSize hint = refine_->sizeHint();
        const int w = std::min(hint.isValid() ? hint.width() : leftWidth, centre.width() - refineLeading);
        const int h = std::min(hint.isValid() ? hint.height() : centre.height(),
                               centre.height() - refineTop);
        // With the centre at 422 and a panel 300 wide, x runs from 422 + 12 - 312 = 122, just
        // outside the centre, to 434 when fully shown.
        const int x = centre.x() + refineLeading -
                      static_cast<int>(std::lround((1 - refineShown_) * (w + refineLeading)));
        refine_->setGeometry(x, centre.y() + refineTop, std::max(w, 0), std::max(h, 0));
        refine_->raise();
    }
    toolbar_->raise();
    // A fitted page stands below the bars on top (where they come to rest) and above the
    // prompt and pages bars, never under them.
    int barsBottom = 0;
    if (toolbar_->isShowing()) barsBottom = ContextToolbar::topGap + toolbar_->height();
    // isHidden() asks only whether the bar itself was hidden, so the margins also count bars while
    // the workspace's window is not yet on screen.
    if (selectionActions_ && !selectionActions_->isHidden())
        barsBottom = std::max(barsBottom, selectionActions_->geometry().bottom() + 1 - centre.y());
    CanvasMargins margins;
    // The default margins act as a minimum. Bars that end 50 below the centre's top need 50 + 8 =
    // 58.
    margins.top = std::max(margins.top, double(barsBottom + gap));
    int barsTopEdge = pages.y();
    if (promptBar_ && !promptBar_->isHidden()) barsTopEdge = std::min(barsTopEdge, promptBar_->y());
    margins.bottom = std::max(margins.bottom, double(bottom - barsTopEdge + gap));
    canvas_->setMargins(margins);
    // A bar that cannot fit even after giving way: the side panel closes before anything
    // overlaps (once its slide is done, and never from inside this layout pass).
    if (overflows && leftKind_ != Left::none && leftShown_ >= 1 && !closingLeft_) {
        closingLeft_ = true;
        QMetaObject::invokeMethod(this, [this] {
            closingLeft_ = false;
            // State is checked again because the call runs later. editorGone_ comes first, as
            // isAlive() itself needs a living editor.
            if (editorGone_ || !editor_.isAlive()) return;
            if (leftKind_ == Left::photoEditor) editor_.setImageEditLayerID(std::nullopt);
            else editor_.setPanel(std::nullopt);
        }, Qt::QueuedConnection);
    }
}

void DesignWorkspace::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), designBackdrop());
    // The floating panels' shadows; the columns paint their own surface.
    for (FloatingColumn* column : {left_.data(), leftLeaving_.data(), pro_.data(), proLeaving_.data()}) {
        if (!column) continue;
        p.setOpacity(column->shown());
        Theme::drawCardShadow(p, column->geometry(), cornerRadius);
    }
}

void DesignWorkspace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The first resize event opens the gate in place(); earlier calls return without moving
    // anything.
    sized_ = true;
    place();
}

}  // namespace pelmora
