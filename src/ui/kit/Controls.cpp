/*
 * Builds the painted buttons, slider rows, colour pickers and search field of the panels, and the
 * font that keeps their numbers from jittering. User input goes out through callbacks given at
 * construction, and an empty callback is simply not called. Chip, SliderRow, ColorWell and
 * SwatchRow do not adopt what the user picked: they report it and go on showing their stored state
 * until the owner hands the new one back through a setter. Those setters do not call back, so an
 * owner may use them from inside a callback. The search field differs: its text lives in the line
 * edit, and setting it does report a change.
 */
#include "ui/kit/Controls.h"

#include <algorithm>
#include <cmath>

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/fonts/FontCatalog.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Motion.h"
#include "platform/ui/SoftShadow.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

QColor white(double alpha) { return whiteAt(alpha); }

// A quiet button's symbol before its title.
constexpr double quietSymbolSide = 14;
constexpr double quietSymbolGap = 6;
QColor toColour(const RGBA& c) { return toQColor(c); }

// A border of `width` inside the shape: the shape with its inset copy cut out.
void fillInnerBorder(QPainter& p, const QRectF& box, double radius, double width,
                     const QBrush& brush, bool capsule) {
    // A capsule takes its rounding from its box, so radius matters for squircles only.
    QPainterPath band = capsule ? makeCapsule(box) : makeSquircle(box, radius);
    // The inner radius shrinks with the box to keep the band even: radius 6 and width 1 give an
    // inner radius of 5. Under the odd-even rule a point in both outlines is crossed twice and
    // stays empty, while a point between them is filled.
    const QRectF inner = box.adjusted(width, width, -width, -width);
    band.addPath(capsule ? makeCapsule(inner) : makeSquircle(inner, std::max(0.0, radius - width)));
    band.setFillRule(Qt::OddEvenFill);
    p.fillPath(band, brush);
}

// A row's slider leaves the wheel to the panel it scrolls in: turned over a slider, the wheel
// would change a value the pointer merely passed.
class ScrollPassingSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    // An ignored wheel event travels on to the parent widget; QSlider's own handler would consume
    // it.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

// A button without chrome: its text in a font and a colour.
class PlainButton : public QAbstractButton {
public:
    PlainButton(const QString& title, QFont font, QColor colour, QWidget* parent)
        : QAbstractButton(parent), font_(std::move(font)), colour_(colour) {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(font_);
        // Rounded up before the spare 2 is added: a text 40.3 wide gives 43.
        return QSize(static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 2,
                     static_cast<int>(std::ceil(m.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font_);
        p.setPen(colour_);
        if (isDown()) p.setOpacity(0.6);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QFont font_;
    QColor colour_;
};

// A button showing one symbol.
class SymbolButton : public QAbstractButton {
public:
    SymbolButton(std::string symbol, double size, QColor colour, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)), colour_(colour) {
        setFixedSize(static_cast<int>(size), static_cast<int>(size));
        setCursor(Qt::PointingHandCursor);
        // Neither a click nor Tab gives this button the keyboard focus.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawSymbol(p, symbol_, rect(), colour_);
    }

private:
    std::string symbol_;
    QColor colour_;
};

const QFont& primaryFont() {
    // Built on the first call, not while globals are set up, and shared by sizeHint and paintEvent
    // so that the measured and the drawn title agree.
    static const QFont font = makeInterfaceFont(13, QFont::DemiBold);
    return font;
}

}  // namespace

// --- PrimaryButton ---------------------------------------------------------------------------

PrimaryButton::PrimaryButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

// An empty string takes the symbol away. The symbol and its gap add 20 to the width hint, so the
// layout has to ask again besides the repaint.
void PrimaryButton::setSymbol(std::string symbol) {
    symbol_ = std::move(symbol);
    updateGeometry();
    update();
}

QSize PrimaryButton::sizeHint() const {
    const QFontMetricsF m(primaryFont());
    const double symbolRoom = symbol_.empty() ? 0 : quietSymbolSide + quietSymbolGap;
    // The padding is 15 at each side and 7 above and below. glowRoom comes on top all round,
    // because a widget's painting is cut off at its edge and the glow has to fit inside it;
    // capsuleRect takes the same room off again.
    const double w = m.horizontalAdvance(text()) + symbolRoom + 2 * 15 + 2 * glowRoom;
    const double h = m.height() + 2 * 7 + 2 * glowRoom;
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

QRectF PrimaryButton::capsuleRect() const {
    return QRectF(rect()).adjusted(glowRoom, glowRoom, -glowRoom, -glowRoom);
}

bool PrimaryButton::hitButton(const QPoint& pos) const {
    // The glow's margin and the corners outside the capsule do not react. Half a pixel is added to
    // test the pixel's centre: (10, 4) is looked up as (10.5, 4.5).
    return makeCapsule(capsuleRect()).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void PrimaryButton::animateHover(bool in) {
    // Starts from the present progress rather than from an end, so a pointer that leaves early
    // causes no jump: from 0.6 on the way out, t = 0.5 gives 0.3.
    const double from = hover_;
    const double to = in ? 1 : 0;
    Motion::animate(this, "hover", std::chrono::milliseconds(hoverMs), Motion::Curve::easeOut,
                    [this, from, to](double t) {
                        hover_ = from + (to - from) * t;
                        update();
                    });
}

void PrimaryButton::enterEvent(QEnterEvent* event) {
    animateHover(true);
    QAbstractButton::enterEvent(event);
}

void PrimaryButton::leaveEvent(QEvent* event) {
    animateHover(false);
    QAbstractButton::leaveEvent(event);
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    const bool enabled = isEnabled();
    const bool pressed = isDown();
    // Disabled is tested before pressed, so it decides the opacity when both hold.
    p.setOpacity(!enabled ? 0.4 : pressed ? 0.82 : 1.0);
    if (pressed) {
        // The painter scales about its origin, so the capsule's centre is moved there and back
        // again; without this the button would shrink towards the top left corner. Only the
        // drawing shrinks, not the area that hitButton accepts.
        p.translate(capsule.center());
        p.scale(0.98, 0.98);
        p.translate(-capsule.center());
    }
    if (enabled) {
        // The two glows, blended by the hover progress.
        const QPainterPath shape = makeCapsule(capsule);
        // Each glow multiplies the button's own opacity by its share: with hover_ at 0.25 and a
        // base of 1 the resting glow is drawn at 0.75 and the hover glow at 0.25. At either end
        // one share is zero and that glow is skipped. A disabled button has no glow at all.
        const double base = p.opacity();
        const QString key = QStringLiteral("primary");
        if (hover_ < 1) {
            p.setOpacity(base * (1 - hover_));
            drawSoftShadow(p, key, shape, withAlpha(Theme::accent(), 0.3), 9, QPointF(0, 2));
        }
        if (hover_ > 0) {
            p.setOpacity(base * hover_);
            drawSoftShadow(p, key, shape, withAlpha(Theme::accent(), 0.55), 14, QPointF(0, 2));
        }
        // Without this the capsule and the title would be drawn at the strength of the last glow.
        p.setOpacity(base);
    }
    p.fillPath(makeCapsule(capsule), QBrush(Theme::buttonGradient()));
    fillInnerBorder(p, capsule, 0, 0.5, white(0.6), true);
    p.setFont(primaryFont());
    p.setPen(Theme::backgroundDeep());
    if (symbol_.empty()) {
        p.drawText(capsule, Qt::AlignCenter, text());
        return;
    }
    // The symbol and the title centred together.
    const double textWidth = QFontMetricsF(primaryFont()).horizontalAdvance(text());
    // A title 60 wide makes a group of 14 + 6 + 60 = 80, so the symbol starts 40 left of the
    // centre and the title 20 left of it.
    const double left = capsule.center().x() - (quietSymbolSide + quietSymbolGap + textWidth) / 2;
    drawSymbol(p, symbol_,
               QRectF(left, capsule.center().y() - quietSymbolSide / 2, quietSymbolSide,
                      quietSymbolSide),
               Theme::backgroundDeep());
    // One unit more than measured leaves slack for rounding at the title's end.
    p.drawText(QRectF(left + quietSymbolSide + quietSymbolGap, capsule.top(), textWidth + 1,
                      capsule.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

// --- QuietButton -----------------------------------------------------------------------------

QuietButton::QuietButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
}

void QuietButton::setSymbol(std::string symbol) {
    symbol_ = std::move(symbol);
    updateGeometry();
    update();
}

// An empty tint goes back to the primary text colour. The size does not depend on it, so a repaint
// is enough.
void QuietButton::setTint(std::optional<QColor> tint) {
    tint_ = tint;
    update();
}

QSize QuietButton::sizeHint() const {
    const QFontMetricsF m(Theme::bodyMedium());
    const double symbolRoom = symbol_.empty() ? 0 : quietSymbolSide + quietSymbolGap;
    // 12 of padding at each side and 6 above and below; the capsule fills the whole widget, with
    // no margin as in PrimaryButton.
    return {static_cast<int>(std::ceil(m.horizontalAdvance(text()) + symbolRoom + 24)),
            static_cast<int>(std::ceil(m.height() + 12))};
}

bool QuietButton::hitButton(const QPoint& pos) const {
    // Corners outside the capsule do not take the click, tested at the pixel's centre.
    return makeCapsule(rect()).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void QuietButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    p.fillPath(makeCapsule(box), white(isDown() ? 0.12 : 0.07));
    fillInnerBorder(p, box, 0, 1, QBrush(Theme::strokeGradient()), true);
    p.setFont(Theme::bodyMedium());
    // One colour serves both symbol and title, so a tint reaches the two alike.
    const QColor ink = tint_.value_or(Theme::textPrimary());
    p.setPen(ink);
    if (symbol_.empty()) {
        p.drawText(box, Qt::AlignCenter, text());
        return;
    }
    // The symbol and the title centred together.
    const double textWidth = QFontMetricsF(Theme::bodyMedium()).horizontalAdvance(text());
    const double left = box.center().x() - (quietSymbolSide + quietSymbolGap + textWidth) / 2;
    drawSymbol(p, symbol_,
               QRectF(left, box.center().y() - quietSymbolSide / 2, quietSymbolSide, quietSymbolSide),
               ink);
    p.drawText(QRectF(left + quietSymbolSide + quietSymbolGap, box.top(), textWidth + 1, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

// --- SectionTitle ----------------------------------------------------------------------------

SectionTitle::SectionTitle(const QString& title, std::optional<Action> action, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    title_ = makeLabel(title, makeInterfaceFont(13, QFont::DemiBold), Theme::textPrimary(), this);
    row->addWidget(title_);
    // The stretch holds the title at the left edge and pushes an action to the right one.
    row->addStretch();
    if (action) {
        action_ = new PlainButton(action->label, makeInterfaceFont(12, QFont::Medium),
                                  Theme::textSecondary(), this);
        // The lambda keeps its own copy of the function, since the action parameter is gone once
        // the constructor returns.
        connect(action_, &QAbstractButton::clicked, this, [run = action->run] {
            // Calling an empty std::function would throw.
            if (run) run();
        });
        row->addWidget(action_);
    }
}

// --- Chip ------------------------------------------------------------------------------------

Chip::Chip(const QString& title, bool selected, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), selected_(selected) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    // A click only runs the action. The chip's look stays as it was until the owner calls
    // setSelected.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void Chip::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

QSize Chip::sizeHint() const {
    // Must be the font paintEvent draws with, or the 12 of padding at each side would come out
    // wrong.
    const QFontMetricsF m(makeInterfaceFont(12, QFont::Medium));
    return {static_cast<int>(std::ceil(m.horizontalAdvance(text()) + 24)), 28};
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    p.fillPath(makeCapsule(box), selected_ ? withAlpha(Theme::accent(), 0.2) : white(0.06));
    fillInnerBorder(p, box, 0, 1, selected_ ? withAlpha(Theme::accent(), 0.9) : Theme::stroke(),
                    true);
    p.setFont(makeInterfaceFont(12, QFont::Medium));
    p.setPen(selected_ ? QColor(Qt::white) : Theme::textSecondary());
    p.drawText(box, Qt::AlignCenter, text());
}

// --- SliderRow -------------------------------------------------------------------------------

std::string SliderRow::percentFormat(double value) {
    // Yields the number alone, without a percent sign: 0.125 gives 13 and -0.125 gives -13. The
    // cast needs a result that fits long long, which valueText sees to by limiting the value
    // first.
    const double scaled = std::round(value * 100);  // halves away from zero
    return std::to_string(static_cast<long long>(scaled));
}

std::string SliderRow::valueText(double value, Range range, const Format& format) {
    // NaN and the infinities read as the lower bound. A finite value is held to displayLimit, not
    // to the range, so one outside the range is still shown as it is while the thumb rests at the
    // end.
    const double shown =
        std::isfinite(value) ? std::clamp(value, -displayLimit, displayLimit) : range.lower;
    return format ? format(shown) : percentFormat(shown);
}

SliderRow::SliderRow(const QString& label, double value, Range range,
                     std::function<void(double)> onChange, std::function<void()> onEnd,
                     Format format, QWidget* parent)
    : QWidget(parent),
      value_(value),
      range_(range),
      onChange_(std::move(onChange)),
      onEnd_(std::move(onEnd)),
      format_(std::move(format)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* row = new QHBoxLayout;
    label_ = makeLabel(label, Theme::body(), Theme::textSecondary(), this);
    row->addWidget(label_);
    row->addStretch();
    // Starts empty; showValue at the end of the constructor fills it in. Digits of one width keep
    // the number steady while it changes.
    valueLabel_ = makeLabel(QString(), makeFixedDigitsFont(11, QFont::Medium), Theme::textPrimary(), this);
    // A label has no signal for a double click, so the row watches its events in eventFilter.
    valueLabel_->installEventFilter(this);
    valueLabel_->setToolTip("Double-click to reset");
    row->addWidget(valueLabel_);
    column->addLayout(row);

    slider_ = new ScrollPassingSlider(Qt::Horizontal, this);
    // The slider knows whole positions from 0 to steps only; positionOf and the handler below
    // convert to and from the range.
    slider_->setRange(0, steps);
    slider_->setAttribute(Qt::WA_MacSmallSize);
    slider_->setAccessibleName(label);
    QPalette palette = slider_->palette();
    palette.setColor(QPalette::Highlight, Theme::blue());
    slider_->setPalette(palette);
    column->addWidget(slider_);

    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        // showValue moves the thumb itself, and that must not be reported as the user's change.
        if (placing_) return;
        // Halfway along, a range of -1 to 1 gives 0.
        const double next = range_.lower + (range_.upper - range_.lower) * position / steps;
        // The owner accepts the value by calling setValue in here. If it does not, value_ is
        // unchanged and the thumb goes back to where it was.
        if (onChange_) onChange_(next);
        // The thumb shows the caller's value, whatever the pointer did.
        showValue();
    });
    connect(slider_, &QSlider::sliderPressed, this, [this] { editing_ = true; });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        // Cleared before the callback, so onEnd_ already finds the drag over.
        editing_ = false;
        if (onEnd_) onEnd_();
    });
    showValue();
}

int SliderRow::positionOf(double value) const {
    const double span = range_.upper - range_.lower;
    // Written as a negation so that a NaN span is caught along with an empty or reversed range;
    // each of them puts the thumb at the start instead of dividing by it.
    if (!std::isfinite(value) || !(span > 0)) return 0;
    // A value outside the range rests at the nearer end. In a range of 2 to 6, the value 3 gives
    // 0.25, a quarter of the way.
    const double t = std::clamp((value - range_.lower) / span, 0.0, 1.0);
    return static_cast<int>(std::lround(t * steps));
}

void SliderRow::showValue() {
    // setValue emits valueChanged before it returns, so the flag has to be up around exactly this
    // call.
    placing_ = true;
    slider_->setValue(positionOf(value_));
    placing_ = false;
    // The text comes from value_, not from the thumb, so it is not rounded to the slider's steps.
    valueLabel_->setText(QString::fromStdString(valueText(value_, range_, format_)));
}

// The owner's way in: it stores and shows the value without calling onChange_.
void SliderRow::setValue(double value) {
    value_ = value;
    showValue();
}

void SliderRow::setRange(Range range) {
    if (range.lower == range_.lower && range.upper == range_.upper) return;
    // value_ is not clamped to the new range, so a thumb pushed to an end returns to its place
    // when the range widens again.
    range_ = range;
    showValue();
}

void SliderRow::setLabel(const QString& label) {
    label_->setText(label);
    // The slider's accessible name follows the visible label.
    slider_->setAccessibleName(label);
}

QString SliderRow::label() const { return label_->text(); }

void SliderRow::setUserValue(double value) {
    // Takes the path of a moved slider: the value is offered to the owner, and the row then shows
    // whatever value_ holds.
    if (onChange_) onChange_(value);
    showValue();
}

void SliderRow::reset() {
    // Zero is the resting value where the range holds it, otherwise the lower bound: -1 to 1
    // resets to 0, and 0.5 to 2 resets to 0.5.
    const bool holdsZero = range_.lower <= 0 && range_.upper >= 0;
    // Both callbacks run, as for a finished drag; the row itself changes only when the owner
    // answers with setValue.
    if (onChange_) onChange_(holdsZero ? 0.0 : range_.lower);
    if (onEnd_) onEnd_();
}

bool SliderRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == valueLabel_ && event->type() == QEvent::MouseButtonDblClick) {
        reset();
        // True ends the event here, so the label does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- ColorWell -------------------------------------------------------------------------------

ColorWell::ColorWell(RGBA color, std::function<void(RGBA)> onChange, bool supportsOpacity,
                     QWidget* parent)
    : QAbstractButton(parent),
      color_(color),
      onChange_(std::move(onChange)),
      supportsOpacity_(supportsOpacity) {
    setFixedSize(30, 24);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName("Color");
    connect(this, &QAbstractButton::clicked, this, &ColorWell::openPanel);
}

void ColorWell::setColor(RGBA color) {
    color_ = color;
    update();
    // The panel already showing this colour keeps its fields as they are: setting it again
    // would rewrite a hex value being typed ("#ffd" read as #ffffdd).
    if (panel_ && panel_->currentColor().rgba() != toColour(color_).rgba()) {
        // Unblocked, currentColorChanged would send the owner's own colour back to it as a pick.
        // The comparison above is made in 8 bits per channel, so a smaller difference leaves the
        // panel alone.
        const QSignalBlocker quiet(panel_.data());
        panel_->setCurrentColor(toColour(color_));
    }
}

void ColorWell::openPanel() {
    // An open panel is used again. A closed one deletes itself, so panel_ must read null by then
    // for the next click to build another.
    if (!panel_) {
        panel_ = new QColorDialog(toColour(color_), this);
        panel_->setAttribute(Qt::WA_DeleteOnClose);
        panel_->setOption(QColorDialog::ShowAlphaChannel, supportsOpacity_);
        // Not modal, so the rest of the window stays usable while colours are tried out.
        panel_->setModal(false);
        connect(panel_, &QColorDialog::currentColorChanged, this, [this](const QColor& picked) {
            const QColor c = picked.toRgb();
            // Without opacity support the alpha goes out as 1, whatever the dialog holds.
            if (onChange_)
                onChange_({c.redF(), c.greenF(), c.blueF(), supportsOpacity_ ? c.alphaF() : 1.0});
        });
        // Cancel takes back what the panel changed since it opened; OK and closing keep it.
        if (auto* buttons = panel_->findChild<QDialogButtonBox*>())
            connect(buttons, &QDialogButtonBox::rejected, this, [this, opened = color_] {
                // opened is a copy made when the panel was built, and clicking the well again
                // while it is open does not renew it. If the colour is back at that value, nothing
                // is reported.
                if (onChange_ && !(color_ == opened)) onChange_(opened);
            });
    }
    panel_->show();
    // Brings a panel that is already open to the front.
    panel_->raise();
}

void ColorWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = makeSquircle(box, 6);
    // The checkerboard covers the whole widget and is cut to the rounded shape by the clip; it
    // shows through a translucent colour. The clip is taken off before the border is drawn.
    p.save();
    p.setClipPath(shape);
    drawCheckerboard(p, width(), height());
    p.fillPath(shape, toColour(color_));
    p.restore();
    fillInnerBorder(p, box, 6, 1, Theme::strokeStrong(), false);
}

// --- SwatchRow -------------------------------------------------------------------------------

SwatchRow::SwatchRow(std::vector<RGBA> colors, std::optional<RGBA> selected,
                     std::function<void(RGBA)> onPick, QWidget* parent)
    : QWidget(parent), colors_(std::move(colors)), selected_(selected), onPick_(std::move(onPick)) {
    setCursor(Qt::PointingHandCursor);
}

void SwatchRow::setColors(std::vector<RGBA> colors, std::optional<RGBA> selected) {
    colors_ = std::move(colors);
    selected_ = selected;
    // The number of colours decides the rows and columns of the size hint.
    updateGeometry();
    update();
}

QSize SwatchRow::sizeHint() const {
    const int n = static_cast<int>(colors_.size());
    // An empty list still asks for the room of one swatch.
    const int shownColumns = std::min(columns, std::max(n, 1));
    // Division rounded up: a full row of colours gives 1 row, and one colour more gives 2.
    const int rows = std::max(1, (n + columns - 1) / columns);
    return {static_cast<int>(shownColumns * side + (shownColumns - 1) * gap),
            static_cast<int>(rows * side + (rows - 1) * gap)};
}

QRectF SwatchRow::swatchRect(int index) const {
    // Centred as a full row even when there are fewer colours, so a part-filled row starts at the
    // same left edge as the others. A widget narrower than the grid starts at 0.
    const double gridWidth = columns * side + (columns - 1) * gap;
    const double left = std::max(0.0, (width() - gridWidth) / 2);
    // The grid fills row by row: index columns is the first swatch of the second row. Painting and
    // clicking both go through this, so they cannot drift apart.
    const int row = index / columns, column = index % columns;
    return {left + column * (side + gap), row * (side + gap), side, side};
}

void SwatchRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < static_cast<int>(colors_.size()); ++i) {
        const QRectF box = swatchRect(i);
        QPainterPath circle;
        circle.addEllipse(box);
        p.fillPath(circle, toColour(colors_[i]));
        // Compared by value, so a colour that occurs twice is ringed twice.
        const bool ringed = selected_ && *selected_ == colors_[i];
        const double width = ringed ? 2 : 1;
        QPainterPath ring;
        ring.addEllipse(box);
        ring.addEllipse(box.adjusted(width, width, -width, -width));
        // Two ellipses under the odd-even rule leave just the ring between them, 2 wide for the
        // selected colour and 1 otherwise.
        ring.setFillRule(Qt::OddEvenFill);
        p.fillPath(ring, ringed ? Theme::cyan() : white(0.18));
    }
}

void SwatchRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < static_cast<int>(colors_.size()); ++i) {
        QPainterPath circle;
        circle.addEllipse(swatchRect(i));
        // Only the circle counts; the gaps and the corners of a swatch's square pick nothing.
        if (circle.contains(event->position())) {
            if (onPick_) onPick_(colors_[i]);
            // Leaves at once, since the callback may have replaced colors_ through setColors.
            return;
        }
    }
}

// --- PanelSearchField ------------------------------------------------------------------------

PanelSearchField::PanelSearchField(const QString& prompt,
                                   std::function<void(const QString&)> onTextChanged,
                                   std::function<void()> onSubmit, QWidget* parent)
    : QWidget(parent), onTextChanged_(std::move(onTextChanged)) {
    setFixedHeight(38);
    const QFont font = makeInterfaceFont(13);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    // Matches the symbol that paintEvent draws 15 wide at x = 12, right after the left margin; the
    // two have to change together.
    row->addSpacing(15);  // the magnifying glass, painted
    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setFont(font);
    field_->setPlaceholderText(prompt);
    field_->setAccessibleName(prompt);
    QPalette palette = field_->palette();
    // Lets the rounded background painted by this widget show through the line edit.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::textPrimary());
    palette.setColor(QPalette::PlaceholderText, Theme::textTertiary());
    field_->setPalette(palette);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    row->addWidget(field_, 1);
    clear_ = new SymbolButton("xmark.circle.fill", 15, Theme::textSecondary(), this);
    clear_->setAccessibleName("Clear");
    clear_->setVisible(false);
    row->addWidget(clear_);
    // clear() emits textChanged, so the handler below hides the button and tells the owner.
    connect(clear_, &QAbstractButton::clicked, this, [this] { field_->clear(); });
    // Runs for typed text and for setText alike.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clear_->setVisible(!text.isEmpty());
        if (onTextChanged_) onTextChanged_(text);
    });
    connect(field_, &QLineEdit::returnPressed, this, [onSubmit = std::move(onSubmit)] {
        if (onSubmit) onSubmit();
    });
}

void PanelSearchField::setText(const QString& text) {
    // Setting the same text again would move the cursor to the end, which would disturb typing
    // when an owner hands back what it was just told.
    if (field_->text() != text) field_->setText(text);
}

QString PanelSearchField::text() const { return field_->text(); }

void PanelSearchField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    p.fillPath(makeSquircle(box, 11), white(0.05));
    fillInnerBorder(p, box, 11, 1, QBrush(Theme::strokeGradient()), false);
    drawSymbol(p, "magnifyingglass", QRectF(12, (height() - 15) / 2.0, 15, 15),
               Theme::textSecondary());
}

// --- Fixed digits ----------------------------------------------------------------------------

QFont makeFixedDigitsFont(double size, QFont::Weight weight) {
    // The search for a family runs once, on the first call; later calls use its result again with
    // their own size and weight.
    static const QString family = [] {
        QStringList candidates;
        if (const auto system = findSystemFont(SystemFontDesign::standard))
            candidates << system->family;
        candidates << "Liberation Sans" << "DejaVu Sans";
        for (const QString& name : candidates) {
            QFont probe(name);
            probe.setPixelSize(40);
            // Qt quietly substitutes a family it cannot find. QFontInfo names the font really in
            // use, so a different name means this candidate is not available.
            if (QFontInfo(probe).family() != name) continue;
            const QFontMetricsF m(probe);
            // The digits 1 to 9 are measured against 0, and the first one that differs rejects the
            // family.
            const double advance = m.horizontalAdvance(QChar('0'));
            bool same = true;
            for (char d = '1'; d <= '9' && same; ++d)
                same = std::abs(m.horizontalAdvance(QChar(d)) - advance) < 1e-6;
            if (same) return name;
        }
        // With no match the first candidate is taken, though its digits may differ in width.
        return candidates.isEmpty() ? QString() : candidates.front();
    }();
    QFont font = makeInterfaceFont(size, weight);
    font.setFamily(family);
    // Kerning pairs ("11") would narrow a number again.
    font.setKerning(false);
    return font;
}

}  // namespace pelmora
