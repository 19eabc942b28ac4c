#pragma once
// The dark interface's one vocabulary: named colours, gradients and fonts, and the building
// blocks every screen draws with (card and panel backgrounds, the trailing fade, edge lines).
// Colours are sRGB. Each value is made once, on first use, and never changes; fonts and the
// application's palette need a QGuiApplication.

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPalette>
#include <QRectF>

class QApplication;
class QPainter;

namespace pelmora {

class Theme {
public:
    Theme() = delete;

    // --- Colours ---------------------------------------------------------------------------
    static const QColor& background();
    static const QColor& backgroundDeep();
    static const QColor& panel();
    static const QColor& panelRaised();
    static const QColor& stroke();        // white at 0.09
    static const QColor& strokeStrong();  // white at 0.16
    static const QColor& textPrimary();
    static const QColor& textSecondary();
    static const QColor& textTertiary();
    static const QColor& blue();
    static const QColor& cyan();
    static const QColor& violet();
    static const QColor& pink();
    static const QColor& green();
    static const QColor& amber();
    static const QColor& red();
    static const QColor& stage();
    static const QColor& accent();

    // --- Gradients: linear, stops evenly spaced, in the coordinates of the shape they fill --
    static const QLinearGradient& buttonGradient();          // top to bottom
    static const QLinearGradient& strokeGradient();          // top to bottom
    static const QLinearGradient& accentGradient();          // leading to trailing
    static const QLinearGradient& accentGradientDiagonal();  // top-leading to bottom-trailing
    static const QLinearGradient& blueVioletGradient();      // top-leading to bottom-trailing

    // --- Fonts: the system font, sizes in logical pixels -----------------------------------
    static const QFont& body();        // 12.5, regular
    static const QFont& bodyMedium();  // 12.5, medium
    static const QFont& caption();     // 11, regular
    static const QFont& micro();       // 10, medium

    // --- Building blocks -------------------------------------------------------------------
    // A card behind `rect`: continuous corners of `radius`, `panel` at 0.94, a 1-pt border of
    // `strokeGradient` inside the edge, and a shadow (black at 0.35, blur 18, 8 down) drawn
    // from a cache. Clip the card's content to cardShape(rect, radius).
    static void drawCardBackground(QPainter& painter, const QRectF& rect, double radius);
    static QPainterPath cardShape(const QRectF& rect, double radius);
    // The card in two parts, shadow then body (fill and border): a caller that keeps the body
    // with its content in a picture of its own draws the shadow under it.
    static void drawCardShadow(QPainter& painter, const QRectF& rect, double radius);
    static void drawCardBody(QPainter& painter, const QRectF& rect, double radius);
    // A panel behind `rect`: continuous corners, `panel` at 0.78, a 1-pt `stroke` border
    // inside the edge; no shadow, no clipping.
    static void drawPanelBackground(QPainter& painter, const QRectF& rect, double radius);
    // Paints the mask that fades a row out at its trailing end: opaque black over all but the
    // last `width`, then black to clear. Use it with CompositionMode_DestinationIn on a layer.
    static void drawTrailingFadeMask(QPainter& painter, const QRectF& rect, double width);

    enum class Edge { top, bottom, leading, trailing };
    // The 1-pt hairline along one edge of `bounds` (horizontal for top and bottom, vertical for
    // leading and trailing; leading is the left edge in left-to-right layouts).
    static QRectF makeEdgeLine(const QRectF& bounds, Edge edge,
                               Qt::LayoutDirection direction = Qt::LeftToRight);
    static void drawEdgeLine(QPainter& painter, const QRectF& bounds, Edge edge,
                             Qt::LayoutDirection direction = Qt::LeftToRight);

    // --- The application -------------------------------------------------------------------
    // The dark palette of the Fusion style, from the colours above.
    static QPalette makePalette();
    // Fusion, the dark palette and `body` as the default font.
    static void applyTo(QApplication& application);
};

}  // namespace pelmora
