/*
 * Draws the layer rows and the background row, and turns mouse and drag events into editor calls.
 * A layer row keeps its own copy of the layer in state_, and the rect methods derive the parts'
 * places from it and the width, so painting, hit tests, tooltips and child widgets agree. User
 * actions go to the editor and leave state_ alone; the row shows their result once setState brings
 * the new value. pressAt_ links press, move and release: it is set while a left press may still
 * become a click or a drag.
 */
#include "ui/design/LayerRow.h"

#include <cmath>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/design/LayerControls.h"
#include "ui/design/LayerDrop.h"
#include "ui/design/LayerThumb.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "render/FillPainter.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

constexpr double markWidth = 12;
constexpr double maskWidth = 16;

const QFont& badgeFont() {
    static const QFont font = makeInterfaceFont(9.5);
    return font;
}

QRectF centredBox(const QRectF& slot, double side) {
    return QRectF(slot.center().x() - side / 2, slot.center().y() - side / 2, side, side);
}

}  // namespace

LayerRow::LayerRow(ProjectEditor& editor, State state, DragStarter startDrag, QWidget* parent)
    : QWidget(parent), editor_(&editor), state_(std::move(state)), startDrag_(std::move(startDrag)) {
    setObjectName("layerRow");
    setFixedHeight(height);
    setAcceptDrops(true);
    setMouseTracking(false);
    // Groups and adjustment layers get no thumbnail widget; paintEvent draws their symbol in the
    // same slot, which a child would cover.
    if (!layer().isGroupLayer() && !layer().isAdjustmentLayer()) thumb_ = new LayerThumb(layer(), this);
    placeParts();
}

void LayerRow::setState(const State& state) {
    if (state == state_) return;
    // A change of variant index replaces the thumbnail, so no picture of the old kind lingers.
    // Otherwise the thumbnail is kept and decides itself whether to render again.
    const bool kindChanged = state.layer.content.value.index() != state_.layer.content.value.index();
    state_ = state;
    if (kindChanged) {
        // A render still in flight finds its guarded pointer null and drops its result.
        delete thumb_;
        thumb_ = nullptr;
        if (!layer().isGroupLayer() && !layer().isAdjustmentLayer()) {
            thumb_ = new LayerThumb(layer(), this);
            // A child made after its parent was shown stays hidden until it is told to show.
            thumb_->show();
        }
    } else if (thumb_) {
        thumb_->setLayer(layer());
    }
    placeParts();
    update();
}

std::string LayerRow::badgeText(const Layer& layer) {
    std::vector<std::string> parts;
    if (const GroupContent* group = layer.content.get<LayerContent::Group>()) {
        parts.push_back(group->passThrough ? "Pass through" : std::string(getTitle(layer.blend)));
    } else if (layer.blend != BlendMode::normal) {
        parts.push_back(std::string(getTitle(layer.blend)));
    }
    // From 0.995 on, rounding would give 100, so the limit keeps "100 %" off the badge; 0.994
    // shows as 99 %.
    if (layer.opacity < 0.995) {
        parts.push_back(std::to_string(static_cast<long long>(std::round(layer.opacity * 100))) + " %");
    }
    if (!(layer.adjustments == Adjustments::makeDefault())) parts.push_back("adjusted");
    if (!layer.effects.isEmpty()) parts.push_back("fx");
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : " · ") + part;
    return text;
}

// The sum is 6 + 18 + 6 + depth × 14 + 6, so 36 at depth 0 and 64 at depth 2.
double LayerRow::afterIndent() const {
    return padding + eyeWidth + spacing + depth() * indentStep + spacing;
}

QRectF LayerRow::eyeRect() const { return QRectF(padding, 0, eyeWidth, height); }

QRectF LayerRow::clipMarkRect() const {
    // An empty rect stands for an absent mark, here and in the methods below; it contains no
    // point, so it cannot be hit.
    if (!layer().isClipped()) return {};
    return QRectF(afterIndent(), 0, markWidth, height);
}

QRectF LayerRow::chevronRect() const {
    if (!layer().isGroupLayer()) return {};
    double x = afterIndent();
    if (layer().isClipped()) x += markWidth + spacing;
    return QRectF(x, (height - 20) / 2.0, markWidth, 20);
}

// Clip mark and chevron each push the thumbnail 18 to the right: at depth 0 it starts at 36, with
// one of them at 54, with both at 72.
QRectF LayerRow::thumbRect() const {
    double x = afterIndent();
    if (layer().isClipped()) x += markWidth + spacing;
    if (layer().isGroupLayer()) x += markWidth + spacing;
    return QRectF(x, (height - LayerThumb::boxHeight) / 2.0, LayerThumb::boxWidth, LayerThumb::boxHeight);
}

QRectF LayerRow::maskMarkRect() const {
    if (!layer().mask) return {};
    return QRectF(thumbRect().right() + spacing, 0, maskWidth, height);
}

QRectF LayerRow::lockRect() const {
    if (!layer().isLocked) return {};
    return QRectF(width() - padding - markWidth, 0, markWidth, height);
}

// The name gets what the other parts leave over. At depth 0 and width 240 a plain layer's name
// runs from 76 to 234; a mask moves the left edge to 98, a lock the right edge to 216. Deep rows
// in a narrow list end at width 0, not below.
QRectF LayerRow::nameRect() const {
    const double left = (layer().mask ? maskMarkRect().right() : thumbRect().right()) + spacing;
    const double right = layer().isLocked ? lockRect().left() - spacing : width() - padding;
    return QRectF(left, 0, std::max(0.0, right - left), height);
}

void LayerRow::placeParts() {
    if (thumb_) thumb_->move(thumbRect().topLeft().toPoint());
    if (field_) field_->setGeometry(nameRect().adjusted(0, 7, 0, -7).toRect());
}

void LayerRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeParts();
}

void LayerRow::handleTap(Qt::KeyboardModifiers modifiers) {
    if (!editor_ || !editor_->isAlive()) return;
    std::set<Uuid> selection = editor_->getSelection();
    const Uuid& id = layer().id;
    if (modifiers & Qt::ControlModifier) {
        // erase returns 0 when the id was not selected, which makes this a toggle; toggling the
        // sole selected layer leaves the selection empty. Ctrl is tested first, so Ctrl with Shift
        // toggles too.
        if (!selection.erase(id)) selection.insert(id);
    } else if (modifiers & Qt::ShiftModifier) {
        selection.insert(id);
    } else {
        selection = {id};
    }
    editor_->setSelection(std::move(selection));
}

void LayerRow::startRenaming() {
    // The field is made on the first rename and reused, so its signal is connected once.
    if (!field_) {
        field_ = new QLineEdit(this);
        field_->setObjectName("layerNameField");
        field_->setFont(Theme::body());
        field_->setFrame(false);
        connect(field_, &QLineEdit::returnPressed, this, &LayerRow::commitRename);
    }
    field_->setText(QString::fromStdString(layer().name));
    renaming_ = true;
    placeParts();
    field_->show();
    field_->setFocus();
    field_->selectAll();
    update();
}

void LayerRow::commitRename() {
    if (!renaming_) return;
    // The text is taken and the field closed before the editor is called, so the row leaves
    // renaming even if the editor has gone. The old name shows until setState brings the new one.
    const std::string name = field_->text().toStdString();
    renaming_ = false;
    field_->hide();
    update();
    if (editor_ && editor_->isAlive()) renameLayer(*editor_, layer().id, name);
}

QString LayerRow::helpAt(QPointF at) const {
    if (eyeRect().contains(at)) return layer().isVisible ? "Hide" : "Show";
    if (layer().mask && maskMarkRect().contains(at)) return layer().mask->enabled ? "Layer mask" : "Mask off";
    if (thumbRect().contains(at)) {
        // Only adjustment layers have a text for this slot. Where no part answers, the result is
        // empty, which event() takes as no tooltip.
        if (const AdjustmentLayerContent* adjustment = layer().content.get<LayerContent::Adjustment>())
            return QString::fromUtf8(getTitle(adjustment->kind).data());
    }
    return {};
}

bool LayerRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = helpAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void LayerRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), height);
    QColor fill = whiteAt(0.02);
    if (state_.selected) {
        fill = withAlpha(Theme::accent(), 0.25);
    } else if (zone_ == DropZone::into) {
        fill = withAlpha(Theme::accent(), 0.14);
    }
    p.fillPath(makeSquircle(box, 7), fill);

    const Layer& l = layer();
    drawSymbol(p, l.isVisible ? "eye" : "eye.slash", centredBox(eyeRect(), 14),
               l.isVisible ? Theme::textPrimary() : Theme::textTertiary());
    if (l.isClipped()) drawSymbol(p, "arrow.turn.left.down", centredBox(clipMarkRect(), 11), Theme::cyan());
    if (const GroupContent* group = l.content.get<LayerContent::Group>()) {
        drawSymbol(p, group->collapsed ? "chevron.right" : "chevron.down", centredBox(chevronRect(), 12),
                   Theme::textSecondary());
        drawSymbol(p, "folder.fill", centredBox(thumbRect(), 18), withAlpha(Theme::cyan(), 0.85));
    } else if (const AdjustmentLayerContent* adjustment = l.content.get<LayerContent::Adjustment>()) {
        const QRectF circle = centredBox(thumbRect(), 24);
        p.setPen(Qt::NoPen);
        p.setBrush(whiteAt(0.08));
        p.drawEllipse(circle);
        drawSymbol(p, getSymbolName(adjustment->kind), centredBox(circle, 13), Theme::textPrimary());
    }
    if (l.mask) {
        drawSymbol(p, "circle.rectangle.filled.pattern.diagonalline", centredBox(maskMarkRect(), 14),
                   l.mask->enabled ? Theme::textPrimary() : Theme::textTertiary());
    }
    if (l.isLocked) drawSymbol(p, "lock.fill", centredBox(lockRect(), 11), Theme::textSecondary());

    if (!renaming_) {
        const QRectF name = nameRect();
        const std::string badge = badgeText(l);
        const QFont& nameFont = l.isGroupLayer() ? Theme::bodyMedium() : Theme::body();
        const QFontMetricsF nameMetrics(nameFont);
        const QFontMetricsF badgeMetrics(badgeFont());
        // Name and badge are centred as one block: heights of 16 and 12 give a total of 29 and a
        // start at 3.5.
        const double total = nameMetrics.height() + (badge.empty() ? 0 : 1 + badgeMetrics.height());
        double y = (height - total) / 2;
        p.setFont(nameFont);
        // The eye follows the layer's own isVisible, the name the effectivelyVisible flag, so an
        // open eye can stand beside a dimmed name.
        p.setPen(state_.effectivelyVisible ? Theme::textPrimary() : Theme::textSecondary());
        p.drawText(QRectF(name.left(), y, name.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   nameMetrics.elidedText(QString::fromStdString(l.name), Qt::ElideRight, name.width()));
        if (!badge.empty()) {
            y += nameMetrics.height() + 1;
            p.setFont(badgeFont());
            p.setPen(Theme::cyan());
            p.drawText(QRectF(name.left(), y, name.width(), badgeMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       badgeMetrics.elidedText(QString::fromStdString(badge), Qt::ElideRight, name.width()));
        }
    }

    // Drawn last, so the line lies over the row's own painting. It starts at the row's indent: x
    // is 30 at depth 0 and 58 at depth 2.
    if (zone_ == DropZone::above || zone_ == DropZone::below) {
        const double x = depth() * indentStep + 30;
        const double y = zone_ == DropZone::above ? 0 : height - 2;
        p.fillRect(QRectF(x, y, std::max(0.0, width() - x), 2), Theme::accent());
    }
}

void LayerRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressAt_ = event->position();
    event->accept();
}

void LayerRow::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_ || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->position() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before the drag starts, so the same press starts no second drag and its release is
    // no click.
    pressAt_.reset();
    // The payload is made only when there is a starter to take it, as nothing here would delete
    // it.
    if (startDrag_) startDrag_(LayerDrop::makePayload(layer().id), this);
}

void LayerRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressAt_) return;
    pressAt_.reset();
    if (!editor_ || !editor_->isAlive()) return;
    // The place of the release decides, not that of the press: the eye first, then a group's
    // chevron, and the rest of the row selects.
    const QPointF at = event->position();
    if (eyeRect().contains(at)) {
        toggleLayerVisibility(*editor_, layer().id);
    } else if (layer().isGroupLayer() && chevronRect().contains(at)) {
        editor_->toggleGroupCollapsed(layer().id);
    } else {
        handleTap(event->modifiers());
    }
}

void LayerRow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && nameRect().contains(event->position())) {
        // The first click of the pair has already been handled by its own release. With pressAt_
        // empty the second release does nothing, so it cannot change the selection while the name
        // is being edited.
        pressAt_.reset();
        startRenaming();
        return;
    }
    // Elsewhere the second press counts as a normal one, so two quick clicks on the eye toggle it
    // twice.
    mousePressEvent(event);
}

void LayerRow::contextMenuEvent(QContextMenuEvent* event) {
    if (!editor_ || !editor_->isAlive()) return;
    auto* menu = new LayerTreeMenu(*editor_, layer().id, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void LayerRow::setZone(std::optional<DropZone> zone) {
    // Move events keep coming while a drag hovers, so an unchanged zone must not cause a repaint.
    if (zone == zone_) return;
    zone_ = zone;
    update();
}

void LayerRow::dragEnterEvent(QDragEnterEvent* event) {
    if (!LayerDrop::accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    setZone(LayerDrop::dropZone(event->position().y(), layer()));
    event->acceptProposedAction();
}

void LayerRow::dragMoveEvent(QDragMoveEvent* event) {
    if (!LayerDrop::accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    setZone(LayerDrop::dropZone(event->position().y(), layer()));
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void LayerRow::dragLeaveEvent(QDragLeaveEvent*) { setZone(std::nullopt); }

void LayerRow::dropEvent(QDropEvent* event) {
    // Read from the drop itself rather than from zone_, which is cleared next because Qt sends no
    // leave event after a drop.
    const DropZone zone = LayerDrop::dropZone(event->position().y(), layer());
    setZone(std::nullopt);
    // performDrop only queues the move, so the move cannot change or delete this row inside its
    // own event.
    if (!editor_ || !editor_->isAlive() ||
        !LayerDrop::performDrop(*editor_, event->mimeData(), layer().id, zone)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// --- BackgroundRow -------------------------------------------------------------------------

BackgroundRow::BackgroundRow(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(&editor) {
    setObjectName("backgroundRow");
    setFixedHeight(height);
    setAcceptDrops(true);
    // The callback may hold this because the well is the row's child. It looks up the design index
    // at each change, so a colour goes to the page that is current then, not to the one at
    // construction.
    well_ = new ColorWell(editor.getCurrentDesign().background.getSolidColor(), [this](RGBA colour) {
        if (editor_ && editor_->isAlive())
            setPageBackgroundLive(*editor_, "Background", editor_->findCurrentDesignIndex(), colour);
    }, true, this);
    well_->setObjectName("backgroundWell");
}

void BackgroundRow::refresh() {
    if (!editor_) return;
    well_->setColor(editor_->getCurrentDesign().background.getSolidColor());
    well_->move(width() - 8 - well_->width(), (height - well_->height()) / 2);
    update();
}

void BackgroundRow::paintEvent(QPaintEvent*) {
    if (!editor_) return;
    // Placed here as well as in refresh, since the width may have changed in between and the row
    // handles no resize event.
    well_->move(width() - 8 - well_->width(), (height - well_->height()) / 2);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF swatch(8, (height - 14) / 2.0, 16, 14);
    // The symbol painted with the page's background.
    QImage glyph(QSize(32, 28), QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        QPainter g(&glyph);
        g.setRenderHint(QPainter::Antialiasing);
        // White serves only as a stencil: SourceIn below replaces the colour and keeps the glyph's
        // alpha, so the background shows in the symbol's shape. At 32 × 28 the glyph has twice the
        // swatch's 16 × 14.
        drawSymbol(g, "rectangle.fill", QRectF(0, 0, 32, 28), Qt::white);
        g.setCompositionMode(QPainter::CompositionMode_SourceIn);
        const FillRows rows(editor_->getCurrentDesign().background, QRectF(0, 0, 32, 28));
        QImage paint(glyph.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < paint.height(); ++y)
            rows.pixels(y, 0, paint.width(), reinterpret_cast<QRgb*>(paint.scanLine(y)));
        g.drawImage(0, 0, paint);
    }
    p.drawImage(swatch, glyph);
    p.setFont(Theme::body());
    p.setPen(Theme::textSecondary());
    p.drawText(QRectF(swatch.right() + 8, 0, width(), height), Qt::AlignLeft | Qt::AlignVCenter, "Background");
}

void BackgroundRow::dragEnterEvent(QDragEnterEvent* event) {
    if (LayerDrop::accepts(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void BackgroundRow::dragMoveEvent(QDragMoveEvent* event) {
    if (LayerDrop::accepts(event->mimeData())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void BackgroundRow::dropEvent(QDropEvent* event) {
    // No target with zone below is the same pair that dropZone gives for the background row,
    // whatever the pointer height.
    if (!editor_ || !editor_->isAlive() ||
        !LayerDrop::performDrop(*editor_, event->mimeData(), std::nullopt, DropZone::below)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

}  // namespace pelmora
