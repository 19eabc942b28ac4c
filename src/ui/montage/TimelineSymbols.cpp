/*
 * Keeps the fonts in function-local maps that grow by one entry per new size and are never
 * emptied, and draws a symbol as centred text.
 */
#include "ui/montage/TimelineSymbols.h"

#include <map>
#include <utility>

#include <QPainter>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"

namespace pelmora {

const QFont& timelineSymbolFont(double em) {
    // Map nodes do not move on insertion, so references returned earlier stay valid.
    static std::map<double, QFont> fonts;
    auto found = fonts.find(em);
    if (found == fonts.end()) found = fonts.emplace(em, makeSymbolFont(em)).first;
    return found->second;
}

const QFont& timelineTextFont(double size, QFont::Weight weight) {
    static std::map<std::pair<double, int>, QFont> fonts;
    const std::pair<double, int> key{size, int(weight)};
    auto found = fonts.find(key);
    if (found == fonts.end()) found = fonts.emplace(key, makeInterfaceFont(size, weight)).first;
    return found->second;
}

void paintTimelineSymbol(QPainter& painter, std::string_view name, QPointF centre, double em,
                         const QColor& color) {
    const auto glyph = findSymbolGlyph(name);
    if (!glyph) return;
    const char32_t codepoint = *glyph;
    painter.setFont(timelineSymbolFont(em));
    painter.setPen(color);
    // The box reaches one em each way from the centre, so AlignCenter has room for a glyph wider
    // than its em.
    painter.drawText(QRectF(centre.x() - em, centre.y() - em, 2 * em, 2 * em), Qt::AlignCenter,
                     QString::fromUcs4(&codepoint, 1));
}

}  // namespace pelmora
