#pragma once
// Installed faces by their exact PostScript name, as fontconfig lists them: no stand-in of the
// substitution table ever answers for a name. Needs a QGuiApplication only for postScriptNameOf.

#include <optional>
#include <string>
#include <string_view>

#include <QFont>
#include <QString>

namespace pelmora {

struct InstalledFace {
    QString family;
    QString postScriptName;
    int weight = 80;  // fontconfig's scale (80 regular, 200 bold)
    bool italic = false;
};

// The installed face whose PostScript name is exactly `name`; none for an empty name.
std::optional<InstalledFace> findFaceByPostScriptName(std::string_view name);

// The font format of the installed face of that exact PostScript name, as FreeType names it
// ("TrueType", "CFF", "Type 1"...); none when no face has the name.
std::optional<std::string> fontFormatOf(std::string_view postScriptName);

// A fontconfig weight on the 0 to 15 scale of family-and-weight requests (50 -> 3, 80 -> 5,
// 100 -> 6, 180 -> 8, 200 -> 9, 205 -> 10, 210 -> 12; between those, the nearer).
int fontManagerWeightForFontconfig(int weight);

// The PostScript name of the face a font is drawn with (read from the face's name table); empty
// when it has none.
QString postScriptNameOf(const QFont& font);

}  // namespace pelmora
