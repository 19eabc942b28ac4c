/*
 * Shows the controls for the editor's selected layers in a bar that slides in at the top of an
 * anchor area. A settled change goes through follow and scheduleRebuild to rebuild, which replaces
 * the whole row, fits it to the anchor's width, slides the bar when its visibility changes and
 * then places it. While a menu or colour panel of the row is open, rebuild only sets pending_, and
 * the closing popup queues the work again. The width must be settled before place runs, since
 * centring depends on it.
 */
#include "ui/design/ContextToolbar.h"

#include <QChildEvent>
#include <QColorDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include "appmodel/AppModel.h"
#include "editor/CommonLayerChanges.h"
#include "editor/ProjectEditor.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Squircle.h"
#include "ui/design/ArrangeCommands.h"
#include "ui/design/ImageControls.h"
#include "ui/design/LayerMenus.h"
#include "ui/design/ShapeControls.h"
#include "ui/design/TextControls.h"
#include "ui/design/ToolbarButton.h"
#include "ui/kit/CompactTitle.h"
#include "ui/kit/Controls.h"
#include "ui/kit/OverflowMenu.h"
#include "ui/kit/Theme.h"
#include "ui/shell/ToastOverlay.h"

namespace pelmora {

namespace {

constexpr int kDividerHeight = 20;
// Kept free on both sides of the anchor: room() takes it off twice and place() uses it as the
// limit at either end.
constexpr int kAnchorSide = 10;

// Picks the changes that can alter the row's content. Others, such as a zoom change, fall to the
// default and cost no rebuild.
bool isRelevant(EditorField field) {
    switch (field) {
        case EditorField::project:
        case EditorField::workspace:
        case EditorField::selection:
        case EditorField::editingTextID:
        case EditorField::currentDesignID:
        case EditorField::cutoutRefineID:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The bar starts hidden, and only slide(true) shows it. The first rebuild runs before an anchor is
// set, so that row is fitted without a width limit and place() returns early.
ContextToolbar::ContextToolbar(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName("contextToolbar");
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(barHeight);
    hide();
    // Toasts come down below the bar instead of over its controls.
    ToastOverlay::keepClear(this);
    connect(&editor_, &ProjectEditor::settled, this, &ContextToolbar::follow);
    // editor_ is a reference and cannot be cleared, so this flag tells the later callbacks that it
    // must no longer be used.
    connect(&editor_, &QObject::destroyed, this, [this] {
        editorGone_ = true;
        hide();
    });
    rebuild();
}

// With an inline text edit open, the bar stays only if the first selected layer is a text layer.
// An empty selection hides it in either case.
bool ContextToolbar::shouldShow(const ProjectEditor& editor) {
    const std::vector<Layer> layers = editor.getSelectedLayers();
    if (layers.empty()) return false;
    return !editor.getEditingTextID() || layers.front().isTextLayer();
}

void ContextToolbar::follow(EditorField field) {
    if (isRelevant(field)) scheduleRebuild();
}

// Merges a burst of changes: the first one queues a rebuild and the rest return at queued_, so
// three signals in one turn of the event loop build the row once.
void ContextToolbar::scheduleRebuild() {
    if (queued_ || editorGone_) return;
    queued_ = true;
    // From the event loop: the change may come from an action of the menu being rebuilt.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the rebuild, so a change reported while it runs can queue another one.
        queued_ = false;
        rebuild();
    }, Qt::QueuedConnection);
}

// Searches the current row at any depth, which also covers the menus and panels that the kind
// controls own. A hidden popup does not count.
bool ContextToolbar::hasOpenPopup() const {
    if (!row_) return false;
    for (const QMenu* menu : row_->findChildren<QMenu*>())
        if (menu->isVisible()) return true;
    for (const QColorDialog* panel : row_->findChildren<QColorDialog*>())
        if (panel->isVisible()) return true;
    return false;
}

void ContextToolbar::rebuild() {
    if (editorGone_ || !editor_.isAlive()) return;
    if (hasOpenPopup()) {
        // Replacing the row now would destroy the open popup under the pointer. The flag is read
        // again when that popup closes.
        pending_ = true;
        return;
    }
    pending_ = false;
    const bool show = shouldShow(editor_);
    // Taken before the row and the slide change them, to tell at the end whether the host has to
    // lay out again.
    const bool wasShowing = showing_;
    const int wasWide = width();
    // When the bar is to leave, the old row is kept, so the bar still has its content while it
    // slides away.
    if (show) buildRow(editor_.getSelectedLayers());
    if (show != showing_) slide(show);
    place();
    if (showing_ != wasShowing || width() != wasWide) emit reshaped();
}

// Replaces the row instead of updating it, so the controls can keep the values they were built
// with. Needs at least one layer, because the first one is read without a check.
void ContextToolbar::buildRow(const std::vector<Layer>& layers) {
    ++builds_;
    // The old row is hidden at once but deleted from the event loop, since a signal of one of its
    // controls may still be running.
    if (row_) {
        row_->hide();
        row_->deleteLater();
    }
    row_ = new QWidget(this);
    row_->setObjectName("contextToolbarRow");
    row_->installEventFilter(this);
    auto* line = new QHBoxLayout(row_);
    line->setContentsMargins(sidePadding, 0, sidePadding, 0);
    line->setSpacing(spacing);

    // 1. The kind part.
    bool kindShown = true;
    if (layers.size() >= 2) {
        auto* count = new QLabel(QStringLiteral("%1 items").arg(layers.size()), row_);
        count->setObjectName("itemsLabel");
        count->setFont(Theme::bodyMedium());
        // A palette, not a style sheet: the bar is built after every change.
        QPalette ink = count->palette();
        ink.setColor(QPalette::WindowText, Theme::textSecondary());
        count->setPalette(ink);
        line->addWidget(count);
        line->addWidget(new AlignMenu(editor_, row_));
    } else if (QWidget* kind = buildKindPart(layers.front(), row_)) {
        line->addWidget(kind);
    } else {
        kindShown = false;
    }
    // 2. The divider, between the kind part and the common controls: without a kind part
    // (adjustment layers, groups, sounds ...) there is nothing for it to divide.
    if (kindShown) line->addWidget(new ToolbarDivider(kDividerHeight, row_));

    // The first layer stands for the whole selection in what the transparency and lock controls
    // show.
    const Layer& first = layers.front();
    const LayerEditing editing = makeLayerEditing(editor_);
    // 3. Transparency, live.
    line->addWidget(new OpacityMenu(first.opacity, [editing](double value) {
        if (editing.live) editing.live("Opacity", CommonLayerChanges::setOpacity(value));
    }, row_));
    // 4. Flips.
    line->addWidget(new FlipMenu(editing, row_));
    // 5. Stacking and alignment.
    auto* position = new ToolbarButton({}, "Position", row_);
    position->setObjectName("positionMenu");
    QMenu* positions = position->makeMenu();
    // The actions hold a weak pointer because a click can arrive after the editor is gone; it then
    // does nothing.
    const QPointer<ProjectEditor> target(&editor_);
    for (const ArrangeCommand& command : arrangeCommands()) {
        // The command is captured by reference, so the list that arrangeCommands() returns has to
        // outlive the row.
        positions->addAction(command.title, row_, [target, &command] {
            if (target && target->isAlive()) command.run(*target);
        });
    }
    positions->addSeparator();
    addAlignButtons(*positions, editor_);
    line->addWidget(position);
    // 6. Lock: each layer's own flag flips.
    auto* lock = new ToolbarButton(first.isLocked ? "lock.fill" : "lock.open", {}, row_);
    lock->setObjectName("lockButton");
    lock->setHelp(first.isLocked ? "Unlock" : "Lock");
    connect(lock, &QAbstractButton::clicked, row_, [editing] {
        if (editing.edit) editing.edit("Lock", CommonLayerChanges::toggleLock());
    });
    line->addWidget(lock);
    // 7. Duplicate.
    auto* duplicate = new ToolbarButton("plus.square.on.square", {}, row_);
    duplicate->setObjectName("duplicateButton");
    duplicate->setHelp("Duplicate (Ctrl+D)");
    connect(duplicate, &QAbstractButton::clicked, row_, [target] {
        if (target && target->isAlive()) target->duplicateSelectedLayers();
    });
    line->addWidget(duplicate);
    // 8. Delete.
    auto* remove = new ToolbarButton("trash", {}, row_);
    remove->setObjectName("deleteButton");
    remove->setHelp("Delete (⌫)");
    connect(remove, &QAbstractButton::clicked, row_, [target] {
        if (target && target->isAlive()) target->deleteSelectedLayers();
    });
    line->addWidget(remove);
    // 9. The "…" menu of the controls that gave way, shown only then.
    auto* more = new ToolbarButton("ellipsis", {}, row_);
    more->setObjectName("moreControls");
    more->setHelp("More");
    QMenu* moreMenu = more->makeMenu();
    // The least used leave first.
    spare_ = {row_->findChild<FlipMenu*>(), position, lock, row_->findChildren<OpacityMenu*>().value(0)};
    // The text controls' own spare parts leave after the four above and before duplicate and
    // delete, which hold out the longest.
    if (auto* text = row_->findChild<TextControls*>())
        spare_.insert(spare_.end(), text->spareControls().begin(), text->spareControls().end());
    spare_.insert(spare_.end(), {duplicate, remove});
    // A lookup that found no such control leaves a null in the list, and fitRow calls every entry
    // without a check.
    std::erase(spare_, nullptr);
    // Filled at each opening and not here, because a later fit can change which controls are
    // hidden.
    connect(moreMenu, &QMenu::aboutToShow, more, [this, moreMenu] { fillOverflowMenu(*moreMenu, spare_); });
    more->hide();
    line->addWidget(more);
    more_ = more;

    // A closing menu or colour panel lets a waiting rebuild through.
    for (QMenu* menu : row_->findChildren<QMenu*>()) {
        // The rebuild is queued, not called: aboutToHide comes while the menu is still visible, so
        // a direct call would find an open popup and wait again.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            if (pending_) scheduleRebuild();
        });
    }
    // The filter sees the well's child events, which is how eventFilter learns of its colour
    // panel.
    for (ColorWell* well : row_->findChildren<ColorWell*>()) well->installEventFilter(this);
    row_->show();
    fitRow();
}

// The test for an equal width also ends the cycle with fitRow, whose own layout changes bring
// further layout requests.
void ContextToolbar::refitRow() {
    if (!row_ || hasOpenPopup() || row_->sizeHint().width() == row_->width()) return;
    const int wasWide = width();
    fitRow();
    place();
    if (width() != wasWide) emit reshaped();
}

int ContextToolbar::room() const { return std::max(0, anchor_.width() - 2 * kAnchorSide); }

// Works from the full row each time, so a bar that gave way grows back in a wider anchor. For
// example, with room for 380 and a row of 520, short titles may give 430; the "…" button then
// shows and controls are hidden one by one until the row measures 380 or less.
void ContextToolbar::fitRow() {
    if (!row_) return;
    QLayout* line = row_->layout();
    const auto widthNow = [&] {
        // The kind part's own row keeps its size until told: a control it hid still counts.
        for (QLayout* nested : row_->findChildren<QLayout*>()) {
            nested->invalidate();
            if (QWidget* owner = nested->parentWidget(); owner && owner != row_) owner->updateGeometry();
        }
        line->invalidate();
        return row_->sizeHint().width();
    };
    const auto buttons = row_->findChildren<ToolbarButton*>();
    for (ToolbarButton* button : buttons) setCompactTitle(*button, false);
    for (QWidget* control : spare_) control->show();
    more_->hide();
    // Before an anchor is known there is no limit, and the row takes its natural width.
    const int wanted = anchor_.isEmpty() ? QWIDGETSIZE_MAX : room();
    if (widthNow() > wanted) {
        for (ToolbarButton* button : buttons) setCompactTitle(*button, true);
        if (widthNow() > wanted) {
            // Shown before measuring again, so that its own width counts in the total.
            more_->show();
            for (QWidget* control : spare_) {
                control->hide();
                if (widthNow() <= wanted) break;
            }
        }
    }
    const int width = widthNow();
    row_->setGeometry(0, 0, width, barHeight);
    setFixedWidth(width);
}

// Returns null for a kind without controls of its own, and buildRow then leaves out the divider
// too.
QWidget* ContextToolbar::buildKindPart(const Layer& layer, QWidget* parent) {
    auto* app = dynamic_cast<AppModel*>(&editor_.getApp());
    if (layer.isImageLayer()) return new ImageControls(editor_, layer, parent);
    if (const TextContent* text = layer.content.get<LayerContent::Text>())
        return new TextControls(*text, makeLayerEditing(editor_), app, parent);
    if (const ShapeContent* shape = layer.content.get<LayerContent::Shape>())
        return new ShapeControls(*shape, makeLayerEditing(editor_), app, parent);
    if (layer.content.is<LayerContent::Video>()) {
        auto* video = new ToolbarButton("film", "Video", parent);
        video->setObjectName("videoLabel");
        video->setFont(Theme::bodyMedium());
        video->setEnabled(true);
        // A button used as a plain label: it stays enabled to keep its normal look, while clicks
        // pass through it.
        video->setAttribute(Qt::WA_TransparentForMouseEvents);
        return video;
    }
    if (layer.content.is<LayerContent::DesignRef>()) {
        auto* open = new ToolbarButton({}, "Open page", parent);
        open->setObjectName("openPage");
        const QPointer<ProjectEditor> target(&editor_);
        // Only the id is kept, because the layer passed in belongs to a list that ends with the
        // rebuild.
        const Uuid id = layer.id;
        connect(open, &QAbstractButton::clicked, parent, [target, id] {
            if (!target || !target->isAlive()) return;
            // The layer is read again: it may no longer be a nested page.
            const std::optional<Layer> now = target->getCurrentDesign().findLayer(id);
            if (!now) return;
            if (const Uuid* page = now->content.get<LayerContent::DesignRef>())
                target->setCurrentDesignID(*page);
        });
        return open;
    }
    return nullptr;
}

// Watches the row and its colour wells, and passes each event on to the base class without
// consuming it.
bool ContextToolbar::eventFilter(QObject* watched, QEvent* event) {
    // A control changed its size (a button's text while its work runs): the bar fits it.
    if (watched == row_ && event->type() == QEvent::LayoutRequest) refitRow();
    // A colour well makes its panel on first use: the panel's end lets a waiting rebuild run.
    if (event->type() == QEvent::ChildPolished) {
        // The cast works at ChildPolished; at ChildAdded the child may not be fully constructed
        // yet and would not be known as a colour dialog.
        if (auto* panel = qobject_cast<QColorDialog*>(static_cast<QChildEvent*>(event)->child())) {
            connect(panel, &QObject::destroyed, this, [this] {
                if (pending_) scheduleRebuild();
            });
            connect(panel, &QDialog::finished, this, [this] {
                if (pending_) scheduleRebuild();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Only a new width calls for a new fit. A moved anchor or a new height just places the bar again.
void ContextToolbar::setAnchor(const QRect& area) {
    const bool resized = area.width() != anchor_.width();
    anchor_ = area;
    if (resized) {
        // An open menu keeps its row: the rebuild when it closes fits the new width.
        if (hasOpenPopup()) pending_ = true;
        else fitRow();
    }
    place();
}

void ContextToolbar::place() {
    if (anchor_.isEmpty()) return;
    // Centred, but never past the anchor's sides.
    const int centred = anchor_.left() + (anchor_.width() - width()) / 2;
    // QRect::right() is left + width - 1, hence the + 1. With the anchor at 200 and 800 wide, a
    // bar of 400 lands at 400. One of 900 would centre at 150, but the left limit wins and it
    // starts at 210.
    const int x = std::max(anchor_.left() + kAnchorSide,
                           std::min(centred, anchor_.right() + 1 - kAnchorSide - width()));
    // slide_ runs between the two heights: with the anchor's top at 0 they are 10 and -42, so
    // halfway the bar is at -16.
    const double rest = anchor_.top() + topGap;
    const double away = anchor_.top() - barHeight;
    move(x, int(std::lround(away + (rest - away) * slide_)));
    raise();
}

// Starts from the current slide_, so a bar turned round halfway goes back from where it is instead
// of jumping.
void ContextToolbar::slide(bool in) {
    // Changes at the start of the movement, so rebuild compares against the state being headed for
    // and does not start the same slide twice.
    showing_ = in;
    if (in) show();
    auto* fade = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(fade);
    const double from = slide_;
    const double to = in ? 1 : 0;
    // The widget owns the effect and deletes it when another is set, so an animation step may find
    // it gone.
    const QPointer<QGraphicsOpacityEffect> effect(fade);
    Motion::animate(
        this, "slide", std::chrono::milliseconds(slideMs), Motion::Curve::easeOut,
        [this, from, to, effect](double t) {
            slide_ = from + (to - from) * t;
            if (effect) effect->setOpacity(slide_);
            place();
        },
        [this, in] {
            // The effect draws the bar off screen: only while it moves.
            setGraphicsEffect(nullptr);
            if (!in) hide();
        });
}

void ContextToolbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the one-pixel outline falls on whole pixels and is not cut off at
    // the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath capsule = makeSquircle(box, box.height() / 2);
    // The glass: the deep backdrop seen through, tinted with the panel colour at 45 %.
    QColor base = Theme::backgroundDeep();
    // Together the two fills cover 1 - 0.45 × 0.55, about 75 %, so a quarter of the canvas still
    // shows through.
    base.setAlphaF(0.55f);
    p.fillPath(capsule, base);
    QColor tint = Theme::panel();
    tint.setAlphaF(0.45f);
    p.fillPath(capsule, tint);
    p.setPen(QPen(Theme::stroke(), 1));
    p.drawPath(capsule);
}

}  // namespace pelmora
