/*
 * Draws the model's current toast and animates it in and out. follow runs on each toastChanged: it
 * copies the toast into shown_, which outlives the model's toast so the pill can slide away, and
 * animates presence_ and fresh_, which paintEvent turns into position and opacity. pillRect is the
 * common source of the resting place for painting, the mouse mask and hit testing. The controls to
 * keep clear of and the live overlays sit in static lists shared by all windows.
 */
#include "ui/shell/ToastOverlay.h"

#include <algorithm>
#include <vector>

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPointer>

#include "appmodel/AppModel.h"
#include "editor/LastingToasts.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Theme.h"

namespace pelmora {

namespace {

// Weak pointers, since controls are never unregistered: pillRect skips null entries, and keepClear
// drops them when the next control is added.
std::vector<QPointer<QWidget>>& keptClear() {
    static std::vector<QPointer<QWidget>> controls;
    return controls;
}

std::vector<QPointer<ToastOverlay>>& liveOverlays() {
    static std::vector<QPointer<ToastOverlay>> overlays;
    return overlays;
}

// Repaints every toast when a control it keeps clear of shows, hides, moves or resizes.
class ClearAreaWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
                // The watcher doesn't look up the control's window, so it refreshes each live
                // overlay; pillRect leaves out controls of other windows.
                for (const QPointer<ToastOverlay>& overlay : liveOverlays()) {
                    if (!overlay) continue;
                    // The mask holds the pill's old place, so it is recomputed along with the
                    // repaint.
                    overlay->updateClickArea();
                    overlay->update();
                }
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

ToastOverlay::ToastOverlay(AppModel& app, QWidget* parent) : QWidget(parent), app_(app) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    auto& overlays = liveOverlays();
    std::erase_if(overlays, [](const QPointer<ToastOverlay>& o) { return o.isNull(); });
    overlays.emplace_back(this);
    connect(&app_, &AppModel::toastChanged, this, &ToastOverlay::follow);
    // Picks up a toast that was set before this overlay existed.
    follow();
}

void ToastOverlay::keepClear(QWidget* control) {
    auto& controls = keptClear();
    std::erase_if(controls, [](const QPointer<QWidget>& c) { return c.isNull(); });
    controls.emplace_back(control);
    // The watcher is a child of the control and goes with it. The control must not be null.
    control->installEventFilter(new ClearAreaWatcher(control));
}

const char* ToastOverlay::symbolFor(Toast::Style style) {
    switch (style) {
        case Toast::Style::info:
            return "info.circle.fill";
        case Toast::Style::success:
            return "checkmark.circle.fill";
        case Toast::Style::error:
            return "exclamationmark.triangle.fill";
        case Toast::Style::ai:
            return "sparkles";
    }
    // Reached only by a value outside the enumerators.
    return "info.circle.fill";
}

QColor ToastOverlay::tintFor(Toast::Style style) {
    switch (style) {
        case Toast::Style::success:
            return Theme::green();
        case Toast::Style::error:
            return Theme::red();
        case Toast::Style::info:
        case Toast::Style::ai:
            break;
    }
    return Theme::cyan();
}

void ToastOverlay::updateClickArea() {
    // The ids must match: after the model's toast is cleared, shown_ still holds it for the slide
    // out, and that leaving pill must let clicks through.
    const bool lasting = shown_ && LastingToasts::isLasting(shown_->message) && app_.getToast() &&
                         app_.getToast()->id == shown_->id;
    setAttribute(Qt::WA_TransparentForMouseEvents, !lasting);
    if (lasting) {
        // With the attribute off the whole overlay would catch clicks; the mask narrows it to the
        // pill. toAlignedRect rounds outwards, so no edge is cut off.
        setMask(QRegion(pillRect().toAlignedRect()));
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Click to dismiss"));
    } else {
        clearMask();
        unsetCursor();
        setToolTip(QString());
    }
}

void ToastOverlay::mousePressEvent(QMouseEvent* event) {
    const std::optional<Toast>& toast = app_.getToast();
    if (toast && LastingToasts::isLasting(toast->message) && pillRect().contains(event->position())) {
        // Nothing is hidden here; follow, connected to toastChanged, does the sliding out.
        app_.setToast(std::nullopt);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ToastOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The pill is centred by the overlay's width, so a resize moves it and the mask must move too.
    updateClickArea();
}

void ToastOverlay::follow() {
    const std::optional<Toast>& toast = app_.getToast();
    // Set again once the shown toast is known (below); a cleared one takes no clicks at once.
    struct ClickArea {
        ToastOverlay* overlay;
        // A destructor covers each return below, the early ones included, and runs after shown_
        // has been updated.
        ~ClickArea() { overlay->updateClickArea(); }
    } clickArea{this};
    const auto spring = std::chrono::milliseconds(springMs);
    if (toast) {
        const bool replacing = shown_ && presence_ > 0;
        const bool same = shown_ && shown_->id == toast->id;
        shown_ = toast;
        setAccessibleName(QString::fromStdString(toast->message));
        // The same id set again may carry a changed message, so it is repainted in place without a
        // new entrance.
        if (same) {
            update();
            return;
        }
        if (replacing) {
            // The pill stays where it is; the new message fades in over it.
            Motion::animate(this, "fresh", spring, Motion::Curve::easeOut, [this](double t) {
                fresh_ = t;
                update();
            });
            return;
        }
        fresh_ = 1;
        const double from = presence_;
        Motion::animate(this, "presence", spring, Motion::Curve::easeOut, [this, from](double t) {
            presence_ = from + (1 - from) * t;
            update();
        });
        return;
    }
    setAccessibleName(QString());
    if (!shown_) return;
    // Leaving starts from the presence reached so far: dismissed at 0.6, the pill is at 0.3 when t
    // is 0.5, with no jump to full first.
    const double from = presence_;
    Motion::animate(
        this, "presence", spring, Motion::Curve::easeOut,
        [this, from](double t) {
            presence_ = from * (1 - t);
            update();
        },
        [this] {
            if (!app_.getToast()) shown_.reset();
            update();
        });
}

QSizeF ToastOverlay::pillSize() const {
    if (!shown_) return {};
    const QFontMetricsF metrics(Theme::bodyMedium());
    const double textWidth = metrics.horizontalAdvance(QString::fromStdString(shown_->message));
    const double height = std::max(iconSize, metrics.height()) + 2 * verticalPadding;
    const double close = LastingToasts::isLasting(shown_->message) ? spacing + closeSize : 0;
    // A text 200 wide gives 32 + 15 + 10 + 200 = 257, or 277 for a lasting toast, whose close mark
    // adds 10 + 10. paintEvent divides the pill by the same sums, so both must change together.
    return {2 * horizontalPadding + iconSize + spacing + textWidth + close, height};
}

QRectF ToastOverlay::pillRect() const {
    if (!shown_) return {};
    const QSizeF size = pillSize();
    QRectF pill((width() - size.width()) / 2, topMargin, size.width(), size.height());
    // Below every control it must keep clear of that shows where it would sit.
    const QWidget* top = window();
    // Moving below one control can land the pill on another that was already checked, so the
    // passes repeat until one moves nothing. The pill only ever moves down, which ends the loop.
    for (bool moved = true; moved;) {
        moved = false;
        for (const QPointer<QWidget>& control : keptClear()) {
            // mapTo below needs an ancestor of the control, so those in other windows are left out
            // first.
            if (!control || !control->isVisible() || control->window() != top) continue;
            // Both places are taken relative to the window; their difference is the control's
            // place in the overlay.
            const QRectF area(QPointF(control->mapTo(top, QPoint(0, 0)) - mapTo(top, QPoint(0, 0))),
                              QSizeF(control->size()));
            if (!area.intersects(pill)) continue;
            // A control from y 50 to 90 meets a pill at 62 and pushes its top to 98.
            pill.moveTop(area.bottom() + clearGap);
            moved = true;
        }
    }
    return pill;
}

void ToastOverlay::paintEvent(QPaintEvent*) {
    if (!shown_ || presence_ <= 0) return;
    const QRectF rest = pillRect();
    // Entering moves the pill from just above the window's top edge to its place.
    const double hidden = -rest.height();
    // A pill 36 high resting at 62 is shifted by (-36 - 62) * 0.5 = -49 at half presence, so its
    // top is at 13.
    const QRectF pill = rest.translated(0, (hidden - rest.top()) * (1 - presence_));

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(presence_);
    // Glass: a translucent panel tint.
    QColor glass = Theme::panel();
    glass.setAlphaF(0.5);
    const QPainterPath capsule = makeCapsule(pill);
    p.fillPath(capsule, QColor::fromRgbF(1, 1, 1, 0.06));
    p.fillPath(capsule, glass);

    // Only the symbol, message and close mark take fresh_, so the glass keeps its opacity while a
    // replacement fades in.
    p.setOpacity(presence_ * fresh_);
    const QRectF icon(pill.left() + horizontalPadding, pill.center().y() - iconSize / 2, iconSize,
                      iconSize);
    drawSymbol(p, symbolFor(shown_->style), icon, tintFor(shown_->style));
    p.setFont(Theme::bodyMedium());
    p.setPen(Theme::textPrimary());
    const bool lasting = LastingToasts::isLasting(shown_->message);
    const double close = lasting ? spacing + closeSize : 0;
    const QRectF text(icon.right() + spacing, pill.top(),
                      pill.right() - horizontalPadding - close - icon.right() - spacing, pill.height());
    if (lasting)
        drawSymbol(p, "xmark",
                   QRectF(pill.right() - horizontalPadding - closeSize,
                          pill.center().y() - closeSize / 2, closeSize, closeSize),
                   Theme::textSecondary());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(shown_->message));
}

}  // namespace pelmora
