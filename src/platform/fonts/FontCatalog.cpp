#include "platform/fonts/FontCatalog.h"

#include <algorithm>
#include <unordered_map>

#include <QFontDatabase>
#include <QStringList>

namespace pelmora {

namespace {

// Where a stand-in is metric-compatible (Liberation for Helvetica/Arial, Times and Courier) it
// comes first. The URW base fonts are left out on purpose: Debian installs them beside Type 1
// copies without vertical metrics tables, and Qt picks those.
const std::vector<FontSubstitution> kSubstitutions = {
    {"Helvetica Neue", {"Liberation Sans", "TeX Gyre Heros", "Nimbus Sans"}, {}},
    {"Helvetica", {"Liberation Sans", "TeX Gyre Heros", "Nimbus Sans"}, {}},
    {"Arial", {"Liberation Sans", "TeX Gyre Heros", "Nimbus Sans"}, {}},
    {"Arial Black", {"Inter"}, 900},
    {"Arial Narrow", {"TeX Gyre Heros Cn", "Liberation Sans Narrow", "Nimbus Sans Narrow"}, {}},
    {"Arial Rounded MT Bold", {"Quicksand"}, 700},
    {"SF Pro", {"Inter"}, {}},
    {"SF Pro Rounded", {"Quicksand", "Inter"}, {}},
    {"New York", {"Noto Serif", "DejaVu Serif"}, {}},
    {"Avenir Next", {"Inter"}, {}},
    {"Avenir Next Condensed", {"TeX Gyre Heros Cn", "Inter"}, {}},
    {"Avenir Next Heavy", {"Inter"}, 800},
    {"Futura", {"TeX Gyre Adventor", "Inter"}, {}},
    {"Impact", {"TeX Gyre Heros Cn", "Liberation Sans Narrow"}, 700},
    {"DIN Condensed", {"TeX Gyre Heros Cn", "OSP-DIN"}, 700},
    {"DIN Alternate", {"OSP-DIN", "Liberation Sans"}, 700},
    {"Gill Sans", {"Noto Sans", "DejaVu Sans"}, {}},
    {"Optima", {"Noto Sans", "DejaVu Sans"}, {}},
    {"Didot", {"Noto Serif Display", "Noto Serif"}, {}},
    {"Bodoni 72", {"Noto Serif Display", "Noto Serif"}, {}},
    {"Big Caslon", {"Noto Serif Display", "Noto Serif"}, {}},
    {"Baskerville", {"TeX Gyre Schola", "Liberation Serif"}, {}},
    {"Charter", {"TeX Gyre Schola", "Liberation Serif"}, {}},
    {"Georgia", {"Noto Serif", "DejaVu Serif"}, {}},
    {"Times", {"Liberation Serif", "TeX Gyre Termes"}, {}},
    {"Times New Roman", {"Liberation Serif", "TeX Gyre Termes"}, {}},
    {"Hoefler Text", {"TeX Gyre Pagella", "Liberation Serif"}, {}},
    {"Palatino", {"TeX Gyre Pagella", "Liberation Serif"}, {}},
    {"Iowan Old Style", {"TeX Gyre Pagella", "Liberation Serif"}, {}},
    {"Rockwell", {"Roboto Slab", "DejaVu Serif"}, {}},
    {"American Typewriter", {"TeX Gyre Cursor", "Liberation Mono"}, {}},
    {"Courier", {"Liberation Mono", "TeX Gyre Cursor"}, {}},
    {"Courier New", {"Liberation Mono", "TeX Gyre Cursor"}, {}},
    {"Menlo", {"DejaVu Sans Mono", "Liberation Mono"}, {}},
    {"Copperplate", {"TeX Gyre Adventor", "Liberation Sans"}, {}},
    {"Chalkboard SE", {"Comic Neue"}, {}},
    {"Marker Felt", {"Comic Neue"}, {}},
    {"Noteworthy", {"Comic Neue"}, {}},
    {"Chalkduster", {"Comic Neue"}, {}},
    {"Comic Sans MS", {"Comic Neue"}, {}},
    {"Bradley Hand", {"TeX Gyre Chorus"}, {}},
    {"Snell Roundhand", {"TeX Gyre Chorus"}, {}},
    {"Zapfino", {"TeX Gyre Chorus"}, {}},
    {"Savoye LET", {"TeX Gyre Chorus"}, {}},
    {"Brush Script MT", {"TeX Gyre Chorus"}, {}},
    {"Trattatello", {"TeX Gyre Chorus"}, {}},
    {"Herculanum", {"TeX Gyre Bonum", "Liberation Serif"}, {}},
    {"Papyrus", {"TeX Gyre Bonum", "Liberation Serif"}, {}},
    {"Luminari", {"TeX Gyre Bonum", "Liberation Serif"}, {}},
    {"Phosphate", {"Inter"}, 900},
    {"Apple Color Emoji", {"Noto Color Emoji"}, {}},
};

// A string_view need not end in a zero byte, so its length is passed along.
QString toQString(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Both sides become QString so that letters beyond ASCII are compared without case too.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return QString::compare(toQString(a), toQString(b), Qt::CaseInsensitive) == 0;
}

// Compares whole names, so "Arial" does not hit "Arial Black". The first match wins, and a second
// row for the same family would never be reached. The pointer aims into the constant table, and
// null means that no row has the name.
const FontSubstitution* findSubstitution(std::string_view family) {
    for (const FontSubstitution& row : kSubstitutions)
        if (equalsIgnoringCase(row.family, family)) return &row;
    return nullptr;
}

// The first installed stand-in of a row, carrying the row's fixed weight.
std::optional<FontFace> firstInstalled(const FontSubstitution& row) {
    for (std::string_view standIn : row.standIns) {
        QString family = toQString(standIn);
        // With only Liberation Sans installed, "DIN Alternate" passes over OSP-DIN and gives
        // Liberation Sans at weight 700. Italic stays unset, since a row says nothing about slant.
        if (QFontDatabase::hasFamily(family)) return FontFace{family, row.weight, {}};
    }
    return std::nullopt;
}

// Lower case without blanks, hyphens and underscores: "Inter-Black" and "Inter Black" meet.
QString normalizedName(const QString& name) {
    // Both the index keys and the names looked up pass through here; a change that reached only
    // one side would make lookups miss.
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        if (!c.isSpace() && c != u'-' && c != u'_') out.append(c.toLower());
    return out;
}

// Qt lists a family once per foundry as "Family [foundry]".
QString withoutFoundry(const QString& family) {
    // The blank before the bracket belongs to the mark: "Courier [x]" becomes "Courier", and a
    // name without " [" comes back unchanged.
    qsizetype bracket = family.indexOf(u" [");
    return bracket < 0 ? family : family.left(bracket);
}

// These styles may answer for the bare family name in the index. The whole style must match:
// "Book" counts, "Book Italic" does not.
bool isPlainStyle(const QString& style) {
    static const QStringList plain = {"Regular", "Roman", "Book", "Normal", "Plain"};
    return plain.contains(style, Qt::CaseInsensitive);
}

// Files each style under family plus style, so Inter in Black is found as "interblack". A plain
// style is also filed under the family alone; a family without one gets no such entry from its own
// styles.
std::unordered_map<QString, FontFace> buildNameIndex() {
    std::unordered_map<QString, FontFace> index;
    for (const QString& listed : QFontDatabase::families()) {
        QString family = withoutFoundry(listed);
        for (const QString& style : QFontDatabase::styles(listed)) {
            // The database is asked with the listed name, foundry included, so that each foundry's
            // copy reports its own weight and slant, while the face carries the bare family.
            FontFace face{family, QFontDatabase::weight(listed, style),
                          QFontDatabase::italic(listed, style)};
            // try_emplace keeps the entry that came first, so the order in which Qt lists families
            // and styles settles clashes, such as two foundries' copies or a family with both
            // Regular and Book.
            index.try_emplace(normalizedName(family + style), face);
            if (isPlainStyle(style)) index.try_emplace(normalizedName(family), face);
        }
    }
    return index;
}

}  // namespace

const std::vector<FontSubstitution>& fontSubstitutions() {
    return kSubstitutions;
}

std::optional<FontFace> findFontFamily(std::string_view family) {
    QString name = toQString(family).trimmed();
    if (name.isEmpty()) return std::nullopt;
    // An installed family wins over the table and leaves weight and slant open, even for "Arial
    // Black", whose row would fix 900.
    if (QFontDatabase::hasFamily(name)) return FontFace{name, {}, {}};
    if (const FontSubstitution* row = findSubstitution(family)) return firstInstalled(*row);
    return std::nullopt;
}

// The first call walks the styles of every family to build the index, and later ones cost one hash
// lookup. A face found here has both weight and italic set, unlike those from the table.
std::optional<FontFace> findFontNamed(std::string_view name) {
    // Installed fonts are read once; fonts added while the program runs are not seen here.
    static const std::unordered_map<QString, FontFace> index = buildNameIndex();
    QString key = normalizedName(toQString(name));
    // A name made only of blanks, hyphens and underscores normalises to nothing.
    if (key.isEmpty()) return std::nullopt;
    auto it = index.find(key);
    if (it == index.end()) return std::nullopt;
    return it->second;
}

std::optional<FontFace> findSystemFont(SystemFontDesign design) {
    switch (design) {
        case SystemFontDesign::rounded:
            // The "SF Pro Rounded" row is not used because it falls back to Inter; without
            // Quicksand the answer here is none.
            if (auto face = firstInstalled({"", {"Quicksand"}, {}})) return face;
            return std::nullopt;
        case SystemFontDesign::serif:
            // The row is dereferenced directly, as is "SF Pro" below, so both names must stay in
            // the table.
            return firstInstalled(*findSubstitution("New York"));
        case SystemFontDesign::standard:
            break;
    }
    if (auto face = firstInstalled(*findSubstitution("SF Pro"))) return face;
    // Without Inter, the interface font that Qt reports takes over, with no weight or slant fixed.
    return FontFace{QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), {}, {}};
}

bool familyHasItalic(const QString& family) {
    // A family that Qt does not know has no styles, which gives false.
    const QStringList styles = QFontDatabase::styles(family);
    return std::any_of(styles.begin(), styles.end(),
                       [&](const QString& style) {
                           // Qt counts only italic faces as italic: oblique ones slant as well.
                           return QFontDatabase::italic(family, style) ||
                                  style.contains(QStringLiteral("Oblique"), Qt::CaseInsensitive);
                       });
}

}  // namespace pelmora
