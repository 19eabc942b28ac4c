/*
 * Builds a solid mesh from a string. Qt lays the text out as a single unwrapped line, the outlines
 * of its glyphs are collected into one painter path, and that path is flattened into contours that
 * are scaled, centred on the origin and finally extruded. Layout and flattening work in font
 * pixels at 100 per em; depth is applied only after the scaling to 0.01.
 */
#include <algorithm>
#include <limits>

#include <QFont>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>
#include <QTransform>

#include "platform/fonts/FontCatalog.h"
#include "scene3d/MeshData.h"

namespace pelmora {

namespace {

// The face the font layer resolves for a name; an unknown name is left to Qt's substitution.
QFont makeGlyphFont(const std::string& fontName) {
    // The family lookup is tried only when the lookup by name finds nothing.
    std::optional<FontFace> face = findFontNamed(fontName);
    if (!face) face = findFontFamily(fontName);
    QFont font(face ? face->family : QString::fromStdString(fontName));
    if (face && face->weight) font.setWeight(QFont::Weight(*face->weight));
    if (face && face->italic) font.setItalic(*face->italic);
    font.setPixelSize(100);
    font.setKerning(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

}  // namespace

std::vector<Contour> MeshData::glyphOutlines(const std::string& text, const std::string& fontName) {
    QTextLayout layout(QString::fromStdString(text), makeGlyphFont(fontName));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e7);
    layout.endLayout();

    QPainterPath path;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // The run's own font: glyphs may have fallen back to another face.
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            QPainterPath glyph = raw.pathForGlyph(glyphs[i]);
            // A glyph without an outline, such as a space, adds nothing; its advance is already in
            // the positions of the glyphs after it.
            if (glyph.isEmpty()) continue;
            glyph.translate(positions[i]);
            path.addPath(glyph);
        }
    }
    // Qt's y runs down; the scene's runs up.
    path = QTransform::fromScale(1, -1).map(path);
    // The tolerance of 0.6 is in font pixels, so flattening has to come before the scaling below.
    std::vector<Contour> contours = Polygon2D::flattenPath(path, 0.6f);
    if (contours.empty()) return contours;
    Point2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Point2 hi{-lo.x, -lo.y};
    for (Contour& contour : contours)
        for (Point2& p : contour) {
            p = p * 0.01f;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    // One centre for all contours, so letters keep their spacing and holes stay inside their
    // letters.
    const Point2 centre = (lo + hi) * 0.5f;
    for (Contour& contour : contours)
        for (Point2& p : contour) p = p - centre;
    return contours;
}

MeshData MeshData::makeText(const std::string& text, const std::string& fontName, float depth) {
    // The last argument is 30% of the depth, capped at 0.02: a depth of 0.05 gives 0.015, a depth
    // of 1 gives 0.02.
    MeshData mesh = extrudePath(glyphOutlines(text, fontName), std::nullopt, depth,
                                std::min(depth * 0.3f, 0.02f));
    mesh.fit(1);
    return mesh;
}

}  // namespace pelmora
