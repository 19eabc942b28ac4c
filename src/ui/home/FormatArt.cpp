/*
 * Draws small pictures of page formats, laid out mainly in fractions of the page so that they
 * scale with it. paint() fits a page of the wanted ratio into the canvas, and drawPage() clips to
 * its rounded outline and calls drawKind(), whose switch composes a scene from shared helpers such
 * as fillPill(), fillHills() and drawPlayButton(). The helpers don't save the painter's state;
 * they rely on the clip and smoothing that drawPage() sets up and restores.
 */
#include "ui/home/FormatArt.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include <QLinearGradient>
#include <QPainterPath>
#include <QPen>

#include "model/ShapeContent.h"
#include "platform/ui/Squircle.h"
#include "render/ShapePaths.h"

namespace pelmora::FormatArt {
namespace {

QColor artRgb(double r, double g, double b, double a = 1) { return QColor::fromRgbF(r, g, b, a); }
QColor artWhite(double a) { return QColor::fromRgbF(1, 1, 1, a); }
QColor artGrey(double level) { return QColor::fromRgbF(level, level, level); }
QColor artWith(QColor colour, double alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

// The theme's colours as the art uses them.
QColor artSky() { return artRgb(0.37, 0.82, 1.0); }
QColor artAccent() { return artRgb(0.231, 0.51, 0.965); }
QColor artCyan() { return artRgb(0.133, 0.827, 0.933); }
QColor artViolet() { return artRgb(0.545, 0.361, 0.965); }
QColor artPink() { return artRgb(0.925, 0.337, 0.8); }
QColor artGreen() { return artRgb(0.2, 0.83, 0.6); }
QColor artText() { return artRgb(0.93, 0.95, 1.0); }
QColor artTextDim() { return artRgb(0.62, 0.67, 0.82); }

// A gradient from `from` to `to` with evenly spaced stops.
QLinearGradient artGradient(QPointF from, QPointF to, std::initializer_list<QColor> colours) {
    QLinearGradient gradient(from, to);
    const int last = static_cast<int>(colours.size()) - 1;
    int i = 0;
    // Three colours land at 0, 0.5 and 1. A single colour goes at 0, where dividing by last would
    // be 0 / 0.
    for (const QColor& colour : colours) gradient.setColorAt(last > 0 ? double(i++) / last : 0, colour);
    return gradient;
}

// Positions as fractions of the page.
struct ArtFrame {
    QRectF page;
    double W() const { return page.width(); }
    double H() const { return page.height(); }
    // On a page at (10, 20) of 100 by 200, at(0.5, 0.25) is (60, 70). rect() below takes its
    // corner this way but its size in points, so callers multiply lengths by W or H themselves.
    QPointF at(double x, double y) const {
        return {page.left() + x * page.width(), page.top() + y * page.height()};
    }
    // A rectangle at fractions (x, y) with lengths in points.
    QRectF rect(double x, double y, double w, double h) const { return {at(x, y), QSizeF(w, h)}; }
    // The gradient spans the page and not the shape it fills, so a small shape shows just the
    // colours at its height: the banner's star, from 0.36 to 0.64 of the page, gets the middle of
    // the blend.
    QLinearGradient vertical(std::initializer_list<QColor> colours) const {
        return artGradient(page.topLeft(), page.bottomLeft(), colours);
    }
    QLinearGradient diagonal(std::initializer_list<QColor> colours) const {
        return artGradient(page.topLeft(), page.bottomRight(), colours);
    }
};

// The path comes by value because the fill rule is changed on it. With the winding rule,
// overlapping parts that run the same way fill solid instead of cutting holes. fillPath() draws no
// outline, whatever the pen.
void artFillPath(QPainter& p, QPainterPath path, const QBrush& brush) {
    path.setFillRule(Qt::WindingFill);
    p.fillPath(path, brush);
}

void artFillRect(QPainter& p, const QRectF& rect, const QBrush& brush) {
    QPainterPath path;
    path.addRect(rect);
    artFillPath(p, path, brush);
}

void artCircle(QPainter& p, QPointF centre, double r, const QBrush& brush) {
    QPainterPath path;
    path.addEllipse(centre, r, r);
    artFillPath(p, path, brush);
}

void artStar(QPainter& p, const QRectF& square, const QBrush& brush) {
    artFillPath(p, makeShapePath(ShapeKind::star4, square), brush);
}

QRectF artSquareAround(QPointF centre, double side) {
    return {centre.x() - side / 2, centre.y() - side / 2, side, side};
}

void drawCustom(QPainter& p, const QRectF& page) {
    const ArtFrame f{page};
    QPen outline(artTextDim(), 1.2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    outline.setMiterLimit(10);
    // Qt's dashes are in line widths.
    outline.setDashPattern({4 / 1.2, 3 / 1.2});
    outline.setDashOffset(0);
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    // The inset of 2 leaves room for the 0.6 of the stroke that falls outside the path, which the
    // page's clip would otherwise cut along the edges.
    p.drawPath(makeSquircle(page.adjusted(2, 2, -2, -2), 6));
    QPen arrow(artText(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    arrow.setMiterLimit(10);
    p.setPen(arrow);
    const QPointF a = f.at(0.3, 0.3), b = f.at(0.7, 0.7);
    p.drawLine(a, b);
    // Two arms at right angles make an arrowhead at either end of the diagonal. They are 8 points
    // long on any page, while the ends move with its size, and the round caps close the corner
    // where the separate lines meet.
    p.drawLine(a, a + QPointF(8, 0));
    p.drawLine(a, a + QPointF(0, 8));
    p.drawLine(b, b - QPointF(8, 0));
    p.drawLine(b, b - QPointF(0, 8));
    p.setPen(Qt::NoPen);
}

}  // namespace

const QColor& navy() {
    static const QColor colour = QColor::fromRgbF(0.06, 0.07, 0.2);
    return colour;
}

const QColor& sun() {
    static const QColor colour = QColor::fromRgbF(1.0, 0.8, 0.45);
    return colour;
}

// Gives the largest page of the ratio that fits, centred on a canvas that starts at (0, 0). For 16
// by 9 in 100 by 80 the scale is min(6.25, 8.89), which gives 100 by 56.25 with 11.875 above and
// below. A ratio with a zero or negative side takes the whole canvas.
QRectF placePage(const QSizeF& canvas, const QSizeF& ratio) {
    QSizeF size = canvas;
    if (ratio.width() > 0 && ratio.height() > 0) {
        const double k = std::min(canvas.width() / ratio.width(), canvas.height() / ratio.height());
        size = QSizeF(ratio.width() * k, ratio.height() * k);
    }
    return {QPointF((canvas.width() - size.width()) / 2, (canvas.height() - size.height()) / 2),
            size};
}

// The corner radius is 9% of the shorter side, so 100 by 50 gets 4.5. drawPage() uses one such
// path for both clip and border, which keeps the two in line.
QPainterPath pagePath(const QRectF& page) {
    QPainterPath path = makeSquircle(page, 0.09 * std::min(page.width(), page.height()));
    path.setFillRule(Qt::WindingFill);
    return path;
}

void paint(QPainter& painter, const QRectF& canvas, Kind kind, const QSizeF& ratio) {
    drawPage(painter, kind, placePage(canvas.size(), ratio).translated(canvas.topLeft()));
}

void drawPage(QPainter& painter, Kind kind, const QRectF& page) {
    if (page.isEmpty()) return;
    const QPainterPath path = pagePath(page);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Intersecting keeps a clip that the caller has already set; the default operation would
    // replace it.
    painter.setClipPath(path, Qt::IntersectClip);
    drawKind(kind, painter, page);
    // Ends the clip before the border is drawn. Half of its 0.8 stroke lies outside the path and
    // would be cut off.
    painter.restore();
    if (kind == Kind::custom) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(artWhite(0.22), 0.8));
    painter.drawPath(path);
    painter.restore();
}

void fillPill(QPainter& painter, const QRectF& rect, const QBrush& brush) {
    artFillPath(painter, makeSquircle(rect, rect.height() / 2), brush);
}

// e is the height of the left foot as a fraction from the top, so a smaller value raises the
// hills. With 0.74 the peaks are at 0.58 and 0.54, the dip at 0.70 and the right edge at 0.69; the
// shape then runs down to the bottom of the page.
void fillHills(QPainter& painter, const QRectF& page, const QColor& colour, double e) {
    const ArtFrame f{page};
    QPainterPath path;
    path.moveTo(f.at(0, e));
    path.lineTo(f.at(0.28, e - 0.16));
    path.lineTo(f.at(0.46, e - 0.04));
    path.lineTo(f.at(0.70, e - 0.20));
    path.lineTo(f.at(1.0, e - 0.05));
    path.lineTo(f.at(1.0, 1.0));
    path.lineTo(f.at(0, 1.0));
    path.closeSubpath();
    artFillPath(painter, path, colour);
}

// With r = 10 the triangle reaches from 3.2 left of the centre to 5 right of it. Its centre of
// mass is then about 0.5 left of c, against 1.4 if its bounds were centred, so it looks balanced
// in the disc.
void drawPlayButton(QPainter& painter, QPointF c, double r) {
    artCircle(painter, c, r, artWhite(0.22));
    QPainterPath triangle;
    triangle.moveTo(c.x() - 0.32 * r, c.y() - 0.45 * r);
    triangle.lineTo(c.x() + 0.5 * r, c.y());
    triangle.lineTo(c.x() - 0.32 * r, c.y() + 0.45 * r);
    triangle.closeSubpath();
    artFillPath(painter, triangle, artWhite(0.95));
}

std::vector<StarDot> starField(const QRectF& page) {
    // A fixed start value gives the same stars on every repaint, so the sky doesn't flicker. It
    // must not be zero, as the shifts below would then yield zero for good.
    std::uint64_t state = 0xdaa66d2c7ddf743fULL;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    // Yields 0 to 0.999999, so the centres stay inside the page, in its upper 60%, and the radii
    // run from 0.5 to just under 1.6 points whatever the page size.
    const auto fraction = [](std::uint64_t u) { return double(u % 1000000) / 1000000.0; };
    std::vector<StarDot> dots;
    dots.reserve(starCount);
    for (int i = 0; i < starCount; ++i) {
        // Drawn into names first to fix which number goes where; as arguments of the QPointF call
        // they would have no set order.
        const std::uint64_t u1 = next(), u2 = next(), u3 = next();
        dots.push_back({QPointF(page.left() + fraction(u1) * page.width(),
                                page.top() + fraction(u2) * 0.6 * page.height()),
                        fraction(u3) * 1.1 + 0.5});
    }
    return dots;
}

void fillStars(QPainter& painter, const QRectF& page) {
    for (const StarDot& dot : starField(page)) artCircle(painter, dot.centre, dot.radius, artWhite(0.7));
}

// The shapes are painted back to front, so moving a line can hide what it draws. There is no
// default case: a kind without its own case leaves the page with nothing but its border.
void drawKind(Kind kind, QPainter& p, const QRectF& page) {
    const ArtFrame f{page};
    const double W = f.W(), H = f.H(), m = std::min(W, H);
    switch (kind) {
        case Kind::phoneVideo:
            artFillRect(p, page, f.vertical({artRgb(0.98, 0.45, 0.55), artViolet(), navy()}));
            artCircle(p, f.at(0.5, 0.4), 0.2 * W, f.vertical({sun(), artRgb(1.0, 0.55, 0.5)}));
            fillHills(p, page, artWith(navy(), 0.92), 0.74);
            drawPlayButton(p, f.at(0.5, 0.52), 0.11 * W);
            for (double y : {0.60, 0.68, 0.76}) artCircle(p, f.at(0.86, y), 0.04 * W, artWhite(0.85));
            // The bright pill starts where the faint track does and covers 0.38 of its 0.84, about
            // 45%.
            fillPill(p, f.rect(0.08, 0.93, 0.84 * W, 0.012 * H), artWhite(0.3));
            fillPill(p, f.rect(0.08, 0.93, 0.38 * W, 0.012 * H), artSky());
            break;
        case Kind::wideVideo:
        case Kind::squareVideo:
            artFillRect(p, page, f.vertical({artWith(artCyan(), 0.9), artAccent(), navy()}));
            artCircle(p, f.at(0.7, 0.34), 0.14 * m, sun());
            fillHills(p, page, artWith(navy(), 0.9), 0.78);
            drawPlayButton(p, f.at(0.5, 0.5), 0.13 * m);
            fillPill(p, f.rect(0.05, 0.9, 0.9 * W, 0.018 * H), artWhite(0.3));
            fillPill(p, f.rect(0.05, 0.9, 0.35 * W, 0.018 * H), artSky());
            break;
        case Kind::thumbnail:
            artFillRect(p, page, f.diagonal({artRgb(0.12, 0.1, 0.3), artRgb(0.35, 0.12, 0.4)}));
            artCircle(p, f.at(0.74, 0.58), 0.36 * H,
                      f.vertical({artRgb(1.0, 0.72, 0.55), artRgb(0.9, 0.45, 0.4)}));
            fillPill(p, f.rect(0.07, 0.22, 0.46 * W, 0.13 * H), QColor(Qt::white));
            fillPill(p, f.rect(0.07, 0.42, 0.36 * W, 0.13 * H), artRgb(1.0, 0.85, 0.2));
            fillPill(p, f.rect(0.07, 0.72, 0.2 * W, 0.08 * H), artRgb(1.0, 0.3, 0.35));
            break;
        case Kind::post:
        case Kind::landscapePost: {
            artFillRect(p, page, artRgb(0.95, 0.96, 1.0));
            artCircle(p, f.at(0.1, 0.08), 0.035 * H, f.vertical({artPink(), artViolet()}));
            fillPill(p, f.rect(0.18, 0.068, 0.3 * W, 0.024 * H), artGrey(0.75));
            // The photo fills the width from 0.16 to 0.84 of the height, and its gradient runs
            // between its own corners, so it shows all three colours in full.
            const QRectF photo = f.rect(0, 0.16, W, 0.68 * H);
            artFillRect(p, photo,
                        artGradient(photo.topLeft(), photo.bottomRight(),
                                    {artSky(), artViolet(), artPink()}));
            artStar(p, artSquareAround(photo.center(), 0.4 * photo.height()), artWhite(0.9));
            for (double x : {0.1, 0.2, 0.3}) artCircle(p, f.at(x, 0.92), 0.025 * H, artGrey(0.6));
            break;
        }
        case Kind::square:
            artFillRect(p, page, f.diagonal({artViolet(), artPink()}));
            artStar(p, f.rect(0.3, 0.18, 0.4 * W, 0.4 * H), QColor(Qt::white));
            fillPill(p, f.rect(0.22, 0.68, 0.56 * W, 0.08 * H), artWhite(0.95));
            fillPill(p, f.rect(0.32, 0.8, 0.36 * W, 0.05 * H), artWhite(0.6));
            break;
        case Kind::story: {
            artFillRect(p, page, f.vertical({artRgb(1.0, 0.62, 0.3), artPink(), artViolet()}));
            fillPill(p, f.rect(0.06, 0.03, 0.27 * W, 0.008 * H), artWhite(0.95));
            fillPill(p, f.rect(0.36, 0.03, 0.27 * W, 0.008 * H), artWhite(0.45));
            fillPill(p, f.rect(0.66, 0.03, 0.27 * W, 0.008 * H), artWhite(0.45));
            artCircle(p, f.at(0.12, 0.08), 0.05 * W, QColor(Qt::white));
            const QRectF box = f.rect(0.18, 0.46, 0.64 * W, 0.09 * H);
            artFillPath(p, makeSquircle(box, 0.3 * box.height()), QColor(Qt::white));
            fillPill(p, f.rect(0.26, 0.49, 0.48 * W, 0.03 * H), artPink());
            break;
        }
        case Kind::pin:
            artFillRect(p, page, f.vertical({artRgb(0.55, 0.85, 0.75), artCyan(), artAccent()}));
            artCircle(p, f.at(0.5, 0.4), 0.22 * W, artWith(sun(), 0.9));
            fillHills(p, page, artWith(navy(), 0.85), 0.8);
            fillPill(p, f.rect(0.62, 0.05, 0.3 * W, 0.07 * H), artRgb(0.9, 0.2, 0.3));
            break;
        case Kind::cinema:
            artFillRect(p, page,
                        f.vertical({artRgb(0.95, 0.55, 0.35), artRgb(0.45, 0.2, 0.45), navy()}));
            fillHills(p, page, artWith(navy(), 0.95), 0.8);
            // These come after the hills, which run to the bottom of the page and would cover the
            // lower bar. The picture between the bars keeps 76% of the height.
            artFillRect(p, f.rect(0, 0, W, 0.12 * H), QColor(Qt::black));
            artFillRect(p, f.rect(0, 0.88, W, 0.12 * H), QColor(Qt::black));
            drawPlayButton(p, f.at(0.5, 0.5), 0.14 * H);
            break;
        case Kind::banner: {
            artFillRect(p, page, f.diagonal({artAccent(), artViolet(), artPink()}));
            fillStars(p, page);
            artCircle(p, f.at(0.14, 0.5), 0.26 * H, QColor(Qt::white));
            const QRectF star = artSquareAround(f.at(0.14, 0.5), 0.28 * H);
            artStar(p, star, f.vertical({artSky(), artViolet()}));
            fillPill(p, f.rect(0.3, 0.36, 0.42 * W, 0.14 * H), QColor(Qt::white));
            fillPill(p, f.rect(0.3, 0.58, 0.26 * W, 0.09 * H), artWhite(0.6));
            break;
        }
        case Kind::slides: {
            artFillRect(p, page, artRgb(0.97, 0.97, 1.0));
            const QRectF band = f.rect(0, 0, W, 0.1 * H);
            artFillRect(p, band, artGradient(band.topLeft(), band.bottomRight(), {artAccent(), artViolet()}));
            fillPill(p, f.rect(0.07, 0.2, 0.4 * W, 0.07 * H), navy());
            fillPill(p, f.rect(0.07, 0.33, 0.3 * W, 0.04 * H), artGrey(0.7));
            fillPill(p, f.rect(0.07, 0.41, 0.34 * W, 0.04 * H), artGrey(0.7));
            const double heights[] = {0.25, 0.4, 0.32, 0.55};
            for (int i = 0; i < 4; ++i) {
                // Subtracting the height from 0.85 stands the four bars on one base line; the
                // tallest starts at 0.30. The last ends at 0.86 + 0.07 = 0.93, the same margin of
                // 0.07 as the text on the left.
                const QRectF bar = f.rect(0.56 + 0.1 * i, 0.85 - heights[i], 0.07 * W, heights[i] * H);
                artFillPath(p, makeSquircle(bar, 2),
                            artGradient(bar.topLeft(), bar.bottomLeft(),
                                        {artRgb(1.0, 0.62, 0.3), artPink()}));
            }
            break;
        }
        case Kind::poster:
            artFillRect(p, page,
                        f.vertical({navy(), artRgb(0.2, 0.1, 0.4), artRgb(0.55, 0.2, 0.5)}));
            fillStars(p, page);
            artCircle(p, f.at(0.5, 0.42), 0.26 * W, f.vertical({sun(), artPink()}));
            fillPill(p, f.rect(0.12, 0.08, 0.76 * W, 0.07 * H), QColor(Qt::white));
            fillPill(p, f.rect(0.22, 0.18, 0.56 * W, 0.035 * H), artWhite(0.6));
            // After the disc, so that the hills stand in front where the two overlap, and before
            // the last two pills, which lie on them.
            fillHills(p, page, navy(), 0.78);
            fillPill(p, f.rect(0.1, 0.86, 0.5 * W, 0.035 * H), artWhite(0.55));
            fillPill(p, f.rect(0.1, 0.91, 0.36 * W, 0.035 * H), artWhite(0.55));
            break;
        case Kind::flyer: {
            artFillRect(p, page, artRgb(0.98, 0.97, 0.94));
            const QRectF band = f.rect(0, 0, W, 0.34 * H);
            artFillRect(p, band, artGradient(band.topLeft(), band.bottomRight(), {artGreen(), artCyan()}));
            fillPill(p, f.rect(0.1, 0.12, 0.6 * W, 0.06 * H), QColor(Qt::white));
            fillPill(p, f.rect(0.1, 0.44, 0.7 * W, 0.05 * H), navy());
            const double lines[][2] = {{0.55, 0.8}, {0.61, 0.74}, {0.67, 0.8}, {0.73, 0.6}, {0.79, 0.7}};
            for (const auto& line : lines)
                fillPill(p, f.rect(0.1, line[0], line[1] * W, 0.035 * H), artGrey(0.72));
            fillPill(p, f.rect(0.1, 0.88, 0.36 * W, 0.06 * H), artGreen());
            break;
        }
        case Kind::card: {
            artFillRect(p, page, f.diagonal({navy(), artRgb(0.12, 0.14, 0.35)}));
            const QRectF star = artSquareAround(f.at(0.2, 0.36), 0.28 * H);
            artStar(p, star, f.vertical({artSky(), artViolet()}));
            fillPill(p, f.rect(0.1, 0.62, 0.5 * W, 0.08 * H), QColor(Qt::white));
            fillPill(p, f.rect(0.1, 0.76, 0.34 * W, 0.05 * H), artWhite(0.5));
            break;
        }
        case Kind::postcard: {
            artFillRect(p, page, f.vertical({artRgb(0.4, 0.8, 1.0), artRgb(1.0, 0.75, 0.55)}));
            artCircle(p, f.at(0.3, 0.5), 0.18 * H, sun());
            fillHills(p, page, artRgb(0.2, 0.35, 0.5), 0.82);
            const QRectF stamp = f.rect(0.8, 0.08, 0.13 * W, 0.22 * H);
            artFillRect(p, stamp, QColor(Qt::white));
            artFillRect(p,
                        stamp.adjusted(0.15 * stamp.width(), 0.12 * stamp.height(),
                                       -0.15 * stamp.width(), -0.12 * stamp.height()),
                        artPink());
            break;
        }
        case Kind::logo: {
            artFillRect(p, page, navy());
            // On a square page the star's box reaches 0.226 of the width from the centre at its
            // corners, well inside the disc's 0.32.
            artCircle(p, f.at(0.5, 0.5), 0.32 * W, f.diagonal({artSky(), artViolet()}));
            artStar(p, f.rect(0.34, 0.34, 0.32 * W, 0.32 * H), QColor(Qt::white));
            break;
        }
        case Kind::custom:
            drawCustom(p, page);
            break;
    }
}

}  // namespace pelmora::FormatArt
