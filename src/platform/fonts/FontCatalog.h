#pragma once
// Font families as documents name them, found among the faces installed through fontconfig.
// Documents name the families of another desktop ("Helvetica Neue", "Avenir Next", "SF Pro"...);
// one table maps each to installed Debian faces with close metrics or the same character.
// Everything here reads Qt's font database and so needs a QGuiApplication.

#include <optional>
#include <string_view>
#include <vector>

#include <QString>

namespace pelmora {

// A family name that documents use and the installed families that stand in for it, best first.
// `weight` (100 to 900) is set where the name stands for one face whatever weight is asked
// ("Arial Black", "Avenir Next Heavy").
struct FontSubstitution {
    std::string_view family;
    std::vector<std::string_view> standIns;
    std::optional<int> weight;
};

// The whole table, for the menus and the tests.
const std::vector<FontSubstitution>& fontSubstitutions();

// The interface font of the system in its three designs.
enum class SystemFontDesign { standard, rounded, serif };

// An installed family to set text in. `weight` and `italic` are set when the name asked for
// stands for one face.
struct FontFace {
    QString family;
    std::optional<int> weight;
    std::optional<bool> italic;

    bool operator==(const FontFace&) const = default;
};

// The family itself when it is installed (any case), else the first installed stand-in of the
// table. None when neither is installed.
std::optional<FontFace> findFontFamily(std::string_view family);

// The installed face whose full name ("Inter Black") or PostScript name ("Inter-Black") is
// `name`, compared without case, blanks, hyphens and underscores.
std::optional<FontFace> findFontNamed(std::string_view name);

// The installed stand-in for the system font in a design. The rounded and serif designs answer
// none when no such face is installed; the standard design always answers a family.
std::optional<FontFace> findSystemFont(SystemFontDesign design);

// True when the installed family has an italic or oblique face of its own.
bool familyHasItalic(const QString& family);

}  // namespace pelmora
