/*
 * Builds the shared colours, gradients and fonts on first request and paints cards, panels, fades
 * and hairlines from them. A card is its shadow followed by its body; body and panel both fill a
 * squircle and then lay a thin band just inside its edge, and both give the painter back in the
 * state they got it. makePalette maps the colours onto Qt's palette roles, and applyTo installs
 * style, palette and default font on the application.
 */
#include "ui/kit/Theme.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/SoftShadow.h"
#include "platform/ui/Squircle.h"
#include "ui/kit/InterfaceStyle.h"

namespace pelmora {
namespace {

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(r, g, b); }
QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, alpha); }

// Spreads the colours evenly from `from` to `to`: three colours land at 0, 0.5 and 1, and a single
// one at 0, where dividing by `last` would divide by zero. In ObjectMode the end points are
// fractions of the filled shape's bounding box, so (0, 0) to (0, 1) runs from top to bottom at
// whatever size, and one shared gradient serves every shape.
QLinearGradient makeGradient(QPointF from, QPointF to, std::initializer_list<QColor> colours) {
    QLinearGradient gradient(from, to);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    const int last = static_cast<int>(colours.size()) - 1;
    int i = 0;
    for (const QColor& colour : colours) gradient.setColorAt(last > 0 ? double(i++) / last : 0, colour);
    return gradient;
}

constexpr double shadowOpacity = 0.35;
constexpr double shadowBlur = 18;
constexpr double shadowOffsetY = 8;

// A 1-pt band inside the edge of the shape: the outer shape with the inner one cut out.
QPainterPath innerBorder(const QRectF& rect, double radius) {
    // Under the odd-even rule a point between the two outlines lies inside one shape and is
    // filled, while a point inside both is left clear. The inner radius is one less than the
    // outer, so the band follows the corners; at a radius below 1 it is held at 0 instead of going
    // negative.
    QPainterPath band = makeSquircle(rect, radius);
    band.addPath(makeSquircle(rect.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1)));
    band.setFillRule(Qt::OddEvenFill);
    return band;
}

}  // namespace

// Each accessor keeps its value in a function-local static, built at the first call. That lets the
// gradients below call cyan(), blue() and violet() without depending on the order in which globals
// are initialised, and the returned references stay valid while the program runs.
#define PELMORA_THEME_COLOUR(name, value)  \
    const QColor& Theme::name() {          \
        static const QColor colour = value; \
        return colour;                     \
    }
PELMORA_THEME_COLOUR(background, rgb(0.027, 0.039, 0.106))
PELMORA_THEME_COLOUR(backgroundDeep, rgb(0.016, 0.024, 0.067))
PELMORA_THEME_COLOUR(panel, rgb(0.055, 0.071, 0.157))
PELMORA_THEME_COLOUR(panelRaised, rgb(0.078, 0.098, 0.2))
PELMORA_THEME_COLOUR(stroke, white(0.09))
PELMORA_THEME_COLOUR(strokeStrong, white(0.16))
PELMORA_THEME_COLOUR(textPrimary, rgb(0.93, 0.95, 1.0))
PELMORA_THEME_COLOUR(textSecondary, rgb(0.62, 0.67, 0.82))
PELMORA_THEME_COLOUR(textTertiary, rgb(0.42, 0.46, 0.6))
PELMORA_THEME_COLOUR(blue, rgb(0.231, 0.51, 0.965))
PELMORA_THEME_COLOUR(cyan, rgb(0.133, 0.827, 0.933))
PELMORA_THEME_COLOUR(violet, rgb(0.545, 0.361, 0.965))
PELMORA_THEME_COLOUR(pink, rgb(0.925, 0.337, 0.8))
PELMORA_THEME_COLOUR(green, rgb(0.2, 0.83, 0.6))
PELMORA_THEME_COLOUR(amber, rgb(0.98, 0.75, 0.14))
PELMORA_THEME_COLOUR(red, rgb(0.97, 0.44, 0.44))
PELMORA_THEME_COLOUR(stage, rgb(0.035, 0.047, 0.11))
PELMORA_THEME_COLOUR(accent, rgb(0.37, 0.82, 1.0))
#undef PELMORA_THEME_COLOUR

#define PELMORA_THEME_GRADIENT(name, from, to, ...)                                 \
    const QLinearGradient& Theme::name() {                                          \
        static const QLinearGradient gradient = makeGradient(from, to, __VA_ARGS__); \
        return gradient;                                                            \
    }
PELMORA_THEME_GRADIENT(buttonGradient, QPointF(0, 0), QPointF(0, 1), {Qt::white, rgb(0.8, 0.88, 1.0)})
PELMORA_THEME_GRADIENT(strokeGradient, QPointF(0, 0), QPointF(0, 1), {white(0.16), white(0.04)})
PELMORA_THEME_GRADIENT(accentGradient, QPointF(0, 0), QPointF(1, 0), {cyan(), blue(), violet()})
PELMORA_THEME_GRADIENT(accentGradientDiagonal, QPointF(0, 0), QPointF(1, 1),
                       {cyan(), blue(), violet()})
PELMORA_THEME_GRADIENT(blueVioletGradient, QPointF(0, 0), QPointF(1, 1),
                       {rgb(0.31, 0.56, 1.0), violet()})
#undef PELMORA_THEME_GRADIENT

const QFont& Theme::body() {
    static const QFont font = makeInterfaceFont(12.5);
    return font;
}
const QFont& Theme::bodyMedium() {
    static const QFont font = makeInterfaceFont(12.5, QFont::Medium);
    return font;
}
const QFont& Theme::caption() {
    static const QFont font = makeInterfaceFont(11);
    return font;
}
const QFont& Theme::micro() {
    static const QFont font = makeInterfaceFont(10, QFont::Medium);
    return font;
}

QPainterPath Theme::cardShape(const QRectF& rect, double radius) { return makeSquircle(rect, radius); }

void Theme::drawCardShadow(QPainter& painter, const QRectF& rect, double radius) {
    if (rect.isEmpty()) return;
    // The shadow's name carries the radius, so cards with different corners ask for it under
    // different names.
    drawSoftShadow(painter, QStringLiteral("card%1").arg(radius), makeSquircle(rect, radius),
                   QColor::fromRgbF(0, 0, 0, shadowOpacity), shadowBlur, QPointF(0, shadowOffsetY));
}

void Theme::drawCardBackground(QPainter& painter, const QRectF& rect, double radius) {
    if (rect.isEmpty()) return;
    drawCardShadow(painter, rect, radius);
    drawCardBody(painter, rect, radius);
}

void Theme::drawCardBody(QPainter& painter, const QRectF& rect, double radius) {
    if (rect.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A copy, because panel() returns the shared colour and the opacity set here must stay local
    // to this card.
    QColor fill = panel();
    fill.setAlphaF(0.94);
    painter.fillPath(makeSquircle(rect, radius), fill);
    // The gradient stretches over the border's bounding box, so the line goes from white at 0.16
    // on the card's top edge to 0.04 at its bottom edge.
    painter.fillPath(innerBorder(rect, radius), QBrush(strokeGradient()));
    painter.restore();
}

void Theme::drawPanelBackground(QPainter& painter, const QRectF& rect, double radius) {
    if (rect.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = panel();
    fill.setAlphaF(0.78);
    painter.fillPath(makeSquircle(rect, radius), fill);
    // Unlike the card's border, this one has the same colour all the way round.
    painter.fillPath(innerBorder(rect, radius), stroke());
    painter.restore();
}

void Theme::drawTrailingFadeMask(QPainter& painter, const QRectF& rect, double width) {
    // A fade wider than the row is cut to the row. For a row 100 wide and a fade of 24, solid
    // black covers 0 to 76 and the ramp 76 to 100; with a fade of 200 the solid part is empty and
    // the ramp covers the whole row. std::clamp needs rect.width() to be zero or more.
    const double fade = std::clamp(width, 0.0, rect.width());
    const QRectF solid(rect.left(), rect.top(), rect.width() - fade, rect.height());
    painter.fillRect(solid, Qt::black);
    // With no fade the solid part already covers the row, and a ramp of no width would have both
    // gradient ends on one point.
    if (fade <= 0) return;
    const QRectF ramp(solid.right(), rect.top(), fade, rect.height());
    QLinearGradient gradient(ramp.topLeft(), ramp.topRight());
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(1, Qt::transparent);
    painter.fillRect(ramp, gradient);
}

QRectF Theme::makeEdgeLine(const QRectF& bounds, Edge edge, Qt::LayoutDirection direction) {
    // True when the line belongs on the left: leading in a left-to-right layout, or trailing in a
    // right-to-left one, where both comparisons are false and so equal. Top and bottom ignore it.
    const bool left = (edge == Edge::leading) == (direction == Qt::LeftToRight);
    switch (edge) {
        case Edge::top:
            return {bounds.left(), bounds.top(), bounds.width(), 1};
        case Edge::bottom:
            // QRectF::bottom() is top plus height, so the line starts 1 above it to stay within
            // the bounds: at the top edge 0 with a height of 40 it covers 39 to 40.
            return {bounds.left(), bounds.bottom() - 1, bounds.width(), 1};
        case Edge::leading:
        case Edge::trailing:
            return {left ? bounds.left() : bounds.right() - 1, bounds.top(), 1, bounds.height()};
    }
    return {};
}

void Theme::drawEdgeLine(QPainter& painter, const QRectF& bounds, Edge edge,
                         Qt::LayoutDirection direction) {
    painter.fillRect(makeEdgeLine(bounds, edge, direction), stroke());
}

QPalette Theme::makePalette() {
    QPalette palette;
    const auto set = [&](QPalette::ColorRole role, const QColor& colour) {
        palette.setColor(QPalette::All, role, colour);
    };
    set(QPalette::Window, background());
    set(QPalette::WindowText, textPrimary());
    set(QPalette::Base, panel());
    set(QPalette::AlternateBase, panelRaised());
    set(QPalette::Text, textPrimary());
    set(QPalette::Button, panelRaised());
    set(QPalette::ButtonText, textPrimary());
    set(QPalette::BrightText, Qt::white);
    set(QPalette::Highlight, accent());
    set(QPalette::HighlightedText, backgroundDeep());
    set(QPalette::ToolTipBase, panelRaised());
    set(QPalette::ToolTipText, textPrimary());
    set(QPalette::PlaceholderText, textTertiary());
    set(QPalette::Link, accent());
    set(QPalette::Light, panelRaised().lighter(130));
    set(QPalette::Midlight, panelRaised());
    set(QPalette::Mid, panel());
    set(QPalette::Dark, backgroundDeep());
    set(QPalette::Shadow, Qt::black);
    // Must follow the calls above: they set each role for all colour groups, the disabled one
    // included, and would overwrite these dimmer texts.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, textTertiary());
    return palette;
}

void Theme::applyTo(QApplication& application) {
    // The application takes ownership of the style passed to setStyle, so it is not deleted here.
    application.setStyle(new InterfaceStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    application.setPalette(makePalette());
    application.setFont(body());
}

}  // namespace pelmora
