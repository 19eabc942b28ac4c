/*
 * Looks up installed faces by PostScript name through fontconfig, and reads the PostScript name of
 * a QFont out of its name table. Both fontconfig lookups work alike: they list the faces that fit
 * a pattern, keep the first whose name agrees to the letter, copy what is wanted and free the
 * list. Listing is used rather than fontconfig's matching, which would offer a near face when none
 * has the name.
 */
#include "platform/fonts/PostScriptFonts.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include <QRawFont>

#include <fontconfig/fontconfig.h>

namespace pelmora {
namespace {

// Reads up to 4 bytes, highest first: 01 2C gives 1 * 256 + 44 = 300. Callers check the range
// beforehand. The cast keeps bytes from 0x80 up from being sign-extended over the higher bits.
std::uint32_t field(const QByteArray& table, qsizetype at, int size) {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) v = (v << 8) | static_cast<std::uint8_t>(table[at + i]);
    return v;
}

// fontconfig's own configuration is loaded once; the lookups themselves are thread safe.
void initFontconfig() {
    static std::once_flag once;
    std::call_once(once, [] { FcInit(); });
}

}  // namespace

std::optional<InstalledFace> findFaceByPostScriptName(std::string_view name) {
    if (name.empty()) return std::nullopt;
    initFontconfig();
    FcPattern* pattern = FcPatternCreate();
    // fontconfig needs a terminated string, which a string_view does not promise.
    const std::string wanted(name);
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(wanted.c_str()));
    // The listed patterns carry only the properties named here, so each one read below must be in
    // this set.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    std::optional<InstalledFace> found;
    for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
        FcChar8* postScript = nullptr;
        FcChar8* family = nullptr;
        // FcFontList compares without case: the name must be the same to the letter.
        if (FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &postScript) != FcResultMatch ||
            wanted != reinterpret_cast<const char*>(postScript) ||
            FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) {
            continue;
        }
        InstalledFace face;
        // The strings belong to the patterns in fonts, so they are copied before the set is
        // destroyed.
        face.family = QString::fromUtf8(reinterpret_cast<const char*>(family));
        face.postScriptName = QString::fromStdString(wanted);
        // These defaults stay when a face holds no plain integer, as with a variable font whose
        // weight is a range.
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(fonts->fonts[i], FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(fonts->fonts[i], FC_SLANT, 0, &slant);
        face.weight = weight;
        // Oblique faces count as italic too.
        face.italic = slant != FC_SLANT_ROMAN;
        found = face;
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

std::optional<std::string> fontFormatOf(std::string_view name) {
    if (name.empty()) return std::nullopt;
    initFontconfig();
    FcPattern* pattern = FcPatternCreate();
    const std::string wanted(name);
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(wanted.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FONTFORMAT, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    std::optional<std::string> format;
    // A face with the right name but no format is passed over and the search goes on.
    for (int i = 0; fonts && i < fonts->nfont && !format; ++i) {
        FcChar8* postScript = nullptr;
        FcChar8* value = nullptr;
        // fontconfig fills FC_FONTFORMAT from FreeType's FT_Get_Font_Format of the face's file.
        if (FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &postScript) == FcResultMatch &&
            wanted == reinterpret_cast<const char*>(postScript) &&
            FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &value) == FcResultMatch) {
            format = reinterpret_cast<const char*>(value);
        }
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return format;
}

int fontManagerWeightForFontconfig(int weight) {
    struct Step {
        int fontconfig;
        int manager;
    };
    static constexpr Step steps[] = {{0, 1},    {40, 2},   {50, 3},   {75, 4},    {80, 5},  {100, 6},
                                     {180, 8},  {200, 9},  {205, 10}, {210, 12}, {215, 14}};
    const Step* best = &steps[0];
    for (const Step& step : steps) {
        // Strictly nearer, so a tie keeps the lower step: 90 lies 10 from both 80 and 100 and
        // gives 5. Weights beyond the table take its ends, so 1000 gives 14.
        if (std::abs(step.fontconfig - weight) < std::abs(best->fontconfig - weight)) best = &step;
    }
    return best->manager;
}

QString postScriptNameOf(const QFont& font) {
    const QByteArray table = QRawFont::fromFont(font).fontTable("name");
    // A missing table comes back empty. The header takes six bytes, with the record count at 2 and
    // the start of the strings at 4.
    if (table.size() < 6) return {};
    const qsizetype count = field(table, 2, 2);
    const qsizetype strings = field(table, 4, 2);
    QString fallback;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype record = 6 + 12 * i;
        // Records take 12 bytes each; a count larger than the table has room for ends the loop
        // here.
        if (record + 12 > table.size()) break;
        const auto platform = field(table, record, 2);
        const auto nameID = field(table, record + 6, 2);
        const qsizetype length = field(table, record + 8, 2);
        const qsizetype offset = strings + field(table, record + 10, 2);
        // Name 6 is the PostScript name. A record whose text would run past the table is skipped.
        if (nameID != 6 || offset + length > table.size()) continue;
        const QByteArray bytes = table.mid(offset, length);
        if (platform == 3 || platform == 0) {  // UTF-16, big-endian
            QString text;
            // Each pair of bytes makes one unit, so 00 49 is "I"; an odd last byte is dropped.
            for (qsizetype j = 0; j + 1 < bytes.size(); j += 2) {
                text.append(QChar(char16_t((std::uint8_t(bytes[j]) << 8) | std::uint8_t(bytes[j + 1]))));
            }
            return text;
        }
        // The first Macintosh record is only held back, because a UTF-16 record further on takes
        // precedence.
        if (platform == 1 && fallback.isEmpty()) fallback = QString::fromLatin1(bytes);
    }
    return fallback;
}

}  // namespace pelmora
