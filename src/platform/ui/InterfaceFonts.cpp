/*
 * Converts between layout pixels and typographic points through the primary screen's DPI, in both
 * directions with the same factor.
 */
#include "platform/ui/InterfaceFonts.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/fonts/FontCatalog.h"

namespace pelmora {

double logicalDpi() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const double dpi = screen->logicalDotsPerInchY();
        // A zero DPI would make the division in makeInterfaceFont() meaningless.
        if (dpi > 0) return dpi;
    }
    return 96.0;
}

QFont makeInterfaceFont(double size, QFont::Weight weight) {
    QFont font;
    if (const auto face = findSystemFont(SystemFontDesign::standard)) font.setFamily(face->family);
    // At 96 DPI a size of 12.5 becomes 9.375 points; at 120 DPI, 7.5.
    font.setPointSizeF(size * 72.0 / logicalDpi());
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double interfacePixelSize(const QFont& font) {
    // Qt answers -1 here for a font sized in points.
    if (font.pixelSize() > 0) return font.pixelSize();
    return font.pointSizeF() * logicalDpi() / 72.0;
}

}  // namespace pelmora
