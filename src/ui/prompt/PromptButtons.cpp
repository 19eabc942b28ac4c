/*
 * Paints the prompt bar's buttons by hand and keeps their small display states. The setters change
 * the look and emit no signal of their own, so an owner can push its state in without starting a
 * loop; only a choice from the mode menu both sets the mode and reports it. Size hints and
 * painting repeat the same icon size, gap and font, so a change to one needs the same change in
 * the other. The mode buttons share their label drawing, and the capsules and the send button's
 * glow come from PromptGlass.
 */
#include "ui/prompt/PromptButtons.h"

#include <cmath>

#include <QActionGroup>
#include <QGraphicsEffect>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QRadialGradient>

#include "model/JsonRecord.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/prompt/PromptGlass.h"
#include "ui/shell/LogoMark.h"

namespace pelmora {
namespace {

QString modeTitleText(PromptMode mode) {
    const std::string_view title = getTitle(mode);
    // A string_view need not end in a null character, so the length is passed along with the
    // pointer.
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

// A symbol and a title side by side, centred in `box`.
void drawModeLabel(QPainter& painter, const QRectF& box, PromptMode mode, double iconSize,
                   const QFont& font, const QColor& colour, double spacing) {
    const QFontMetricsF metrics(font);
    const QString title = modeTitleText(mode);
    const double width = iconSize + spacing + metrics.horizontalAdvance(title);
    // Icon, gap and title are centred as one block: in a box 100 wide, a 12 icon, a gap of 6 and a
    // title of 42 make 60, so the icon starts at 20 and the title at 38.
    const double left = box.center().x() - width / 2;
    drawSymbol(painter, getSymbol(mode),
               QRectF(left, box.center().y() - iconSize / 2, iconSize, iconSize), colour);
    painter.setFont(font);
    painter.setPen(colour);
    // The text box is as wide as the whole label, which leaves iconSize + spacing of slack after
    // the title, so rounding cannot cut its last letter.
    painter.drawText(QRectF(left + iconSize + spacing, box.top(), width, box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
}

QSize modeLabelSize(PromptMode mode, double iconSize, const QFont& font, double spacing,
                    double padding, int height) {
    const double text = QFontMetricsF(font).horizontalAdvance(modeTitleText(mode));
    // Rounded up so that the padding is never eaten by a fraction: a chip with a title of 35.2
    // needs 12 + 6 + 35.2 + 22 = 75.2 and asks for 76.
    return {static_cast<int>(std::ceil(iconSize + spacing + text + 2 * padding)), height};
}

}  // namespace

// --- ModeChip ----------------------------------------------------------------------------------

ModeChip::ModeChip(PromptMode mode, QWidget* parent) : QAbstractButton(parent), mode_(mode) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setText(modeTitleText(mode));
    setAccessibleName(text());
}

void ModeChip::setSelected(bool selected) {
    // Setting the same state again costs no repaint. A click does not change the selection here;
    // the owner has to call this.
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

QSize ModeChip::sizeHint() const {
    return modeLabelSize(mode_, 12, makeInterfaceFont(12, QFont::DemiBold), 6, 11, 30);
}

void ModeChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide straddles its path by half on each side, so the inset of 0.5 keeps the outline
    // inside the widget and crisp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = PromptGlass::capsule(box);
    const QColor sky = Theme::accent();
    painter.fillPath(shape, selected_ ? withAlpha(sky, 0.18) : whiteAt(0.05));
    painter.setPen(QPen(selected_ ? withAlpha(sky, 0.8) : whiteAt(0.09), 1));
    painter.drawPath(shape);
    drawModeLabel(painter, QRectF(rect()), mode_, 12, makeInterfaceFont(12, QFont::DemiBold),
                  selected_ ? Theme::textPrimary() : Theme::textSecondary(), 6);
}

// --- ModeMenuButton ----------------------------------------------------------------------------

ModeMenuButton::ModeMenuButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip("Mode");
    menu_ = new QMenu(this);
    // Refilled at each opening, so the tick follows a mode that setMode changed in the meantime.
    connect(menu_, &QMenu::aboutToShow, this, &ModeMenuButton::rebuildMenu);
    connect(this, &QAbstractButton::clicked, this,
            [this] { menu_->popup(mapToGlobal(QPoint(0, 0)) - QPoint(0, menu_->sizeHint().height())); });
    // Fills the menu once up front, so that the first click already has a height to place it by.
    rebuildMenu();
    setMode(PromptMode::image);
}

void ModeMenuButton::setMode(PromptMode mode) {
    mode_ = mode;
    setText(modeTitleText(mode));
    setAccessibleName(text());
    // The title's width is part of the size hint, so the layout must ask again when the mode
    // changes.
    updateGeometry();
    update();
}

void ModeMenuButton::rebuildMenu() {
    // Clearing also deletes the old actions, since the menu owns them, and their connections go
    // with them.
    menu_->clear();
    auto* group = new QActionGroup(menu_);
    group->setExclusive(true);
    for (PromptMode mode : allCases<PromptMode>()) {
        QAction* action = menu_->addAction(PromptGlass::symbolIcon(getSymbol(mode), Theme::textPrimary()),
                                           modeTitleText(mode));
        action->setCheckable(true);
        action->setChecked(mode == mode_);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, mode] {
            // The mode is set before the signal goes out, so a listener that reads mode() already
            // gets the new one. Picking the ticked entry again is reported too.
            setMode(mode);
            emit modeChosen(mode);
        });
    }
}

QSize ModeMenuButton::sizeHint() const {
    return modeLabelSize(mode_, 12, makeInterfaceFont(12.5, QFont::DemiBold), 5, 11, 32);
}

void ModeMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = PromptGlass::capsule(box);
    const QColor sky = Theme::accent();
    painter.fillPath(shape, withAlpha(sky, 0.2));
    painter.setPen(QPen(withAlpha(sky, 0.6), 1));
    painter.drawPath(shape);
    drawModeLabel(painter, QRectF(rect()), mode_, 12, makeInterfaceFont(12.5, QFont::DemiBold),
                  Theme::textPrimary(), 5);
}

// --- GenerateButton ----------------------------------------------------------------------------

GenerateButton::GenerateButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setText("Generate");
    setAccessibleName("Generate");
    setToolTip("Generate (Ctrl+Return)");
}

QSize GenerateButton::sizeHint() const {
    const double text = QFontMetricsF(Theme::bodyMedium()).horizontalAdvance("Generate");
    return {static_cast<int>(std::ceil(12 + 6 + text + 2 * 14)), 30};
}

void GenerateButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity covers everything drawn after it, so a disabled button fades as a whole, label
    // included.
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QRectF box(rect());
    QLinearGradient fill = Theme::buttonGradient();
    // In object mode the gradient's points are fractions of the filled shape, so it spans the
    // capsule at any size.
    fill.setCoordinateMode(QGradient::ObjectMode);
    painter.fillPath(PromptGlass::capsule(box), fill);
    const QColor ink = Theme::backgroundDeep();
    const QFont font = Theme::bodyMedium();
    const double advance = QFontMetricsF(font).horizontalAdvance(text());
    const double left = box.center().x() - (12 + 6 + advance) / 2;
    painter.fillPath(makeSparklePath(QRectF(left, box.center().y() - 6, 12, 12)), ink);
    painter.setFont(font);
    painter.setPen(ink);
    // 18 is the sparkle's 12 plus the gap of 6; the 2 extra units of width keep rounding from
    // clipping the word.
    painter.drawText(QRectF(left + 18, box.top(), advance + 2, box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

// --- SendButton --------------------------------------------------------------------------------

SendButton::SendButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName("Send");
    setToolTip("Send (Ctrl+Return)");
    // lit_ is already false here, but there is no effect yet, so the call goes through and
    // installs the glow in its disabled state.
    setLit(false);
}

void SendButton::setLit(bool lit) {
    // The effect is tested as well as the state, because the first call has to create it even when
    // the state does not change.
    if (lit == lit_ && graphicsEffect()) return;
    lit_ = lit;
    // The glow: a sky shadow of radius 8 around the circle, only while lit.
    PromptGlass::castShadow(this, glowRoom * 2, withAlpha(Theme::accent(), 0.5));
    // castShadow has just made sure that an effect exists, so the pointer is not null here.
    graphicsEffect()->setEnabled(lit_);
    update();
}

QRectF SendButton::circleRect() const {
    // Painting and hit testing both use this rectangle, so they stay in step when a layout makes
    // the button larger: at 44 by 40 the circle starts at (5, 3).
    return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

QSize SendButton::sizeHint() const { return {side, side}; }

bool SendButton::hitButton(const QPoint& pos) const {
    const QPointF d = QPointF(pos) - circleRect().center();
    // Only the disc takes clicks. At 34 by 34 the point (2, 2) lies about 21.2 from the centre,
    // beyond the radius of 17, and is ignored.
    return std::hypot(d.x(), d.y()) <= side / 2.0;
}

void SendButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = circleRect();
    painter.setPen(Qt::NoPen);
    if (lit_) {
        QLinearGradient fill(circle.topLeft(), circle.bottomLeft());
        fill.setColorAt(0, Qt::white);
        fill.setColorAt(1, QColor::fromRgbF(0.8, 0.88, 1.0));
        painter.setBrush(fill);
    } else {
        painter.setBrush(whiteAt(0.12));
    }
    painter.drawEllipse(circle);
    const QRectF star(circle.center().x() - 7, circle.center().y() - 7, 14, 14);
    painter.fillPath(makeSparklePath(star), lit_ ? Theme::backgroundDeep() : QColor(Qt::white));
}

// --- ReferenceSwitch ---------------------------------------------------------------------------

ReferenceSwitch::ReferenceSwitch(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(offHelp);
    setAccessibleName(offHelp);
}

void ReferenceSwitch::setOn(bool on) {
    // on_ changes nowhere else, so a click alone leaves the switch as it is until the owner
    // answers by calling this.
    if (on == on_) return;
    on_ = on;
    setToolTip(on_ ? onHelp : offHelp);
    setAccessibleName(toolTip());
    update();
}

void ReferenceSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF icon(width() / 2.0 - 7.5, height() / 2.0 - 7.5, 15, 15);
    if (on_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::cyan());
        // The disc grows 2 beyond the 15 unit icon box, to 19, while the symbol shrinks by 2 on
        // each side to 11, which leaves a cyan rim around it.
        painter.drawEllipse(icon.adjusted(-2, -2, 2, 2));
        drawSymbol(painter, "paperclip.circle.fill", icon.adjusted(2, 2, -2, -2),
                   Theme::backgroundDeep());
    } else {
        drawSymbol(painter, "paperclip", icon, Theme::textSecondary());
    }
}

}  // namespace pelmora
