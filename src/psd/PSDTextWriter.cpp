// Text layers written as live type: the lines laid out as the application lays them out, the
// transform that puts the first baseline where the application draws it, the text engine's
// description of the text, and a neutral warp.

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QString>

#include "platform/fonts/PostScriptFonts.h"
#include "psd/PSDStrings.h"
#include "psd/PSDText.h"
#include "psd/PSDWriter.h"
#include "render/TextLayout.h"

namespace pelmora::PSDText {
namespace {

using E = EngineValue;

// The helpers from here to numbers shorten the nested tree that engineData builds. Items sit in a
// vector and not in a map, so keys keep the order in which they are listed.
E dict(std::vector<EngineItem> items) { return E::makeDict(std::move(items)); }
E integer(std::int64_t v) { return E::makeInteger(v); }
E number(double v) { return E::makeNumber(v); }
E flag(bool v) { return E::makeBool(v); }
E numbers(std::initializer_list<double> values) {
    E::Array array;
    for (const double v : values) array.push_back(number(v));
    return E::makeArray(std::move(array));
}

constexpr double kOpaque = 254.5 / 255;

// Used twice by engineData, for the default paragraph run and for the one real run, so that both
// hold the same values.
E adjustmentsDict() { return dict({{"Axis", numbers({1, 0, 1})}, {"XY", numbers({0, 0})}}); }

// The one entry of the StyleSheetSet in resourceDict. Font 2 is an index into the FontSet there,
// so it means the third face; reordering that list changes what this sheet refers to.
E normalStyle() {
    return dict({{"Font", integer(2)},
                 {"FontSize", number(12)},
                 {"FauxBold", flag(false)},
                 {"FauxItalic", flag(false)},
                 {"AutoLeading", flag(true)},
                 {"Leading", number(0)},
                 {"HorizontalScale", number(1)},
                 {"VerticalScale", number(1)},
                 {"Tracking", integer(0)},
                 {"AutoKerning", flag(true)},
                 {"Kerning", integer(0)},
                 {"BaselineShift", number(0)},
                 {"FontCaps", integer(0)},
                 {"FontBaseline", integer(0)},
                 {"Underline", flag(false)},
                 {"Strikethrough", flag(false)},
                 {"Ligatures", flag(true)},
                 {"DLigatures", flag(false)},
                 {"BaselineDirection", integer(2)},
                 {"Tsume", number(0)},
                 {"StyleRunAlignment", integer(2)},
                 {"Language", integer(0)},
                 {"NoBreak", flag(false)},
                 {"FillColor", colorValue(0, 0, 0)},
                 {"StrokeColor", colorValue(0, 0, 0)},
                 {"FillFlag", flag(true)},
                 {"StrokeFlag", flag(false)},
                 {"FillFirst", flag(true)},
                 {"YUnderline", integer(1)},
                 {"OutlineWidth", number(1)},
                 {"CharacterDirection", integer(0)},
                 {"HindiNumbers", flag(false)},
                 {"Kashida", integer(1)},
                 {"DiacriticPos", integer(2)}});
}

// The style of the single run that covers the whole text. Font 0 is the first face of the FontSet
// in resourceDict, the one the text is drawn with. AutoLeading is off because the leading is
// handed in as measured from the application's own lines.
E runStyle(const TextStyle& style, double red, double green, double blue, double leading) {
    const double spacing = style.letterSpacing;
    // Tracking is the letter spacing times 1000, held between -1000 and 5000: 0.05 gives 50, and 7
    // gives 5000. A NaN fails the comparison and ends at -1000, so it never reaches the rounding.
    const std::int64_t tracking =
        spacing >= -1 ? PSDWriter::roundedInteger(std::min(spacing, 5.0) * 1000) : -1000;
    // StrokeColor is written even for a style without a stroke, black in that case. Only the
    // StrokeFlag added below turns the stroke on.
    const RGBA stroke = style.strokeColor.value_or(RGBA{0, 0, 0, 1});
    std::vector<EngineItem> items{{"Font", integer(0)},
                                  {"FontSize", number(style.size)},
                                  {"FauxBold", flag(false)},
                                  {"FauxItalic", flag(false)},
                                  {"AutoLeading", flag(false)},
                                  {"Leading", number(leading)},
                                  {"HorizontalScale", number(1)},
                                  {"VerticalScale", number(1)},
                                  {"Tracking", integer(tracking)},
                                  {"AutoKerning", flag(spacing != 0)},
                                  {"Kerning", integer(0)},
                                  {"BaselineShift", number(0)},
                                  {"FontCaps", integer(style.uppercase ? 2 : 0)},
                                  {"FontBaseline", integer(0)},
                                  {"Underline", flag(style.underline)},
                                  {"Strikethrough", flag(false)},
                                  {"Ligatures", flag(true)},
                                  {"DLigatures", flag(false)},
                                  {"BaselineDirection", integer(1)},
                                  {"Tsume", number(0)},
                                  {"StyleRunAlignment", integer(2)},
                                  {"Language", integer(0)},
                                  {"NoBreak", flag(false)},
                                  {"FillColor", colorValue(red, green, blue)},
                                  {"StrokeColor", colorValue(stroke.r, stroke.g, stroke.b)}};
    // The outline is written at twice the stroke width, which is a fraction of the font size: size
    // 40 with width 0.05 gives 4. FillFirst is false, so the fill lies over the stroke and hides
    // its inner half, leaving 2 outside the glyph. Without a colour or a positive width these four
    // keys are left out.
    if (style.strokeColor && style.strokeWidth > 0) {
        items.push_back({"FillFlag", flag(true)});
        items.push_back({"StrokeFlag", flag(true)});
        items.push_back({"FillFirst", flag(false)});
        items.push_back({"OutlineWidth", number(style.size * style.strokeWidth * 2)});
    }
    items.push_back({"YUnderline", integer(1)});
    items.push_back({"HindiNumbers", flag(false)});
    items.push_back({"Kashida", integer(1)});
    return dict(std::move(items));
}

// Besides carriage return and line feed, the Unicode line separator and paragraph separator end a
// line.
bool isBreak(char16_t u) { return u == 0x2028 || u == 0x2029 || u == u'\r' || u == u'\n'; }

// Run lengths are counted in UTF-16 units, not bytes or characters: an "A" followed by an emoji
// beyond the basic plane counts 3.
std::int64_t unitCount(const std::string& text) {
    return static_cast<std::int64_t>(PSDStrings::utf8ToUtf16(text).size());
}

}  // namespace

bool canWriteTypeLayer(const Layer& layer) {
    if (!layer.isTextLayer() || layer.flipX || layer.flipY) return false;
    // Corners that are set but all zero leave the shape unchanged, so they do not stand in the
    // way.
    if (layer.corners && !layer.corners->isZero()) return false;
    // A mask that is switched off does not block live text.
    if (layer.mask && layer.mask->enabled) return false;
    // NaN is not greater than zero, so it needs a test of its own to be refused.
    if (layer.cornerRadius > 0 || std::isnan(layer.cornerRadius)) return false;
    if (!(layer.adjustments == Adjustments::makeDefault())) return false;
    if (layer.filter || (layer.filters && !layer.filters->empty())) return false;
    // Other effects do not block live text here; writePixelLayer hands them to
    // PSDStyles::encodeEffects apart from the type block.
    return !layer.effects.duotone && !layer.effects.chromaKey;
}

// The four values are alpha, red, green and blue, in that order. Alpha is fixed at 1, which is why
// encodeTypeTool turns away translucent fills and strokes before it gets here.
E colorValue(double red, double green, double blue) {
    return dict({{"Type", integer(1)}, {"Values", numbers({1.0, red, green, blue})}});
}

// Only the justification varies: encodeTypeTool passes 0 for leading, 1 for trailing and 2 for
// centred text. resourceDict uses the same properties with 0 for its default paragraph sheet, so a
// change here reaches both places.
E paragraphProperties(int justification) {
    return dict({{"Justification", integer(justification)},
                 {"FirstLineIndent", number(0)},
                 {"StartIndent", number(0)},
                 {"EndIndent", number(0)},
                 {"SpaceBefore", number(0)},
                 {"SpaceAfter", number(0)},
                 {"AutoHyphenate", flag(true)},
                 {"HyphenatedWordSize", integer(6)},
                 {"PreHyphen", integer(2)},
                 {"PostHyphen", integer(2)},
                 {"ConsecutiveHyphens", integer(8)},
                 {"Zone", number(36)},
                 {"WordSpacing", numbers({0.8, 1, 1.33})},
                 {"LetterSpacing", numbers({0, 0, 0})},
                 {"GlyphSpacing", numbers({1, 1, 1})},
                 {"AutoLeading", number(1.2)},
                 {"LeadingType", integer(0)},
                 {"Hanging", flag(false)},
                 {"Burasagari", flag(false)},
                 {"KinsokuOrder", integer(0)},
                 {"EveryLineComposer", flag(false)}});
}

// The fonts and default sheets that the runs refer to by index. The order of FontSet is part of
// the contract: runStyle points at entry 0 and normalStyle at entry 2. The type given applies to
// the first face alone.
E resourceDict(const std::string& postScript, int type) {
    // One set of Japanese line-breaking rules: characters that may not start a line and characters
    // that may not end one. Both sets share the same Keep and Hanging characters.
    const auto kinsoku = [](const char* name, const char* noStart, const char* noEnd) {
        return dict({{"Name", E::makeString(name)},
                     {"NoStart", E::makeString(noStart)},
                     {"NoEnd", E::makeString(noEnd)},
                     {"Keep", E::makeString("―‥")},
                     {"Hanging", E::makeString("、。.,")}});
    };
    E::Array mojiKumi;
    // The names are numbered from 1, so the loop runs from 1 to 4 and not from 0.
    for (int i = 1; i <= 4; ++i)
        mojiKumi.push_back(
            dict({{"InternalName", E::makeString("Photoshop6MojiKumiSet" + std::to_string(i))}}));
    const auto face = [](const std::string& name, int fontType) {
        return dict({{"Name", E::makeString(name)},
                     {"Script", integer(0)},
                     {"FontType", integer(fontType)},
                     {"Synthetic", integer(0)}});
    };
    return dict(
        {{"KinsokuSet",
          E::makeArray(
              {kinsoku("PhotoshopKinsokuHard",
                       "、。，．・：；？！ー―’”）〕］｝〉》」』】ヽヾゝゞ々ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ゛゜?!)]},.:;℃℉¢％‰",
                       "‘“（〔［｛〈《「『【([{￥＄£＠§〒＃"),
               kinsoku("PhotoshopKinsokuSoft", "、。，．・：；？！’”）〕］｝〉》」』】ヽヾゝゞ々",
                       "‘“（〔［｛〈《「『【")})},
         {"MojiKumiSet", E::makeArray(std::move(mojiKumi))},
         {"TheNormalStyleSheet", integer(0)},
         {"TheNormalParagraphSheet", integer(0)},
         {"ParagraphSheetSet",
          E::makeArray({dict({{"Name", E::makeString("Normal RGB")},
                              {"DefaultStyleSheet", integer(0)},
                              {"Properties", paragraphProperties(0)}})})},
         {"StyleSheetSet", E::makeArray({dict({{"Name", E::makeString("Normal RGB")},
                                               {"StyleSheetData", normalStyle()}})})},
         {"FontSet", E::makeArray({face(postScript, type), face("AdobeInvisFont", 0),
                                   face("MyriadPro-Regular", 0)})},
         {"SuperscriptSize", number(0.583)},
         {"SuperscriptPosition", number(0.333)},
         {"SubscriptSize", number(0.583)},
         {"SubscriptPosition", number(0.333)},
         {"SmallCapSize", number(0.7)}});
}

// The whole text is described by one paragraph run and one style run, since a text layer has a
// single style and alignment. The text is expected with its lines already joined by carriage
// returns, as encodeTypeTool prepares it.
E engineData(const std::string& text, const TextStyle& style, const std::string& postScript,
             int type, int justification, double red, double green, double blue,
             double leading) {
    // The engine's copy of the text ends in a carriage return that the "Txt " value of the
    // descriptor does not have.
    const std::string editorText = text + "\r";
    // Both run length arrays must equal the length of the text with the added return: "Hi\rYou"
    // becomes 7 units, not 6. Counting before the return is added would leave the last unit
    // outside the runs.
    const std::int64_t length = unitCount(editorText);
    // The points (1, 0), (0, 1) and (0, 0) are the two axes and the origin, so the shape is not
    // transformed here. Position, rotation and scale are carried by the transform in
    // encodeTypeTool.
    const E identity = dict({{"ShapeType", integer(0)},
                             {"TransformPoint0", numbers({1, 0})},
                             {"TransformPoint1", numbers({0, 1})},
                             {"TransformPoint2", numbers({0, 0})}});
    const E shape = dict(
        {{"ShapeType", integer(0)},
         {"Procession", integer(0)},
         {"Lines", dict({{"WritingDirection", integer(0)}, {"Children", E::makeArray({})}})},
         {"Cookie", dict({{"Photoshop", dict({{"ShapeType", integer(0)},
                                              {"PointBase", numbers({0, 0})},
                                              {"Base", identity}})}})}});
    const E gridColor = dict({{"Type", integer(1)}, {"Values", numbers({0, 0, 0, 1})}});
    // Built once and placed under both ResourceDict and DocumentResources, so the font indexes
    // mean the same in either.
    const E resources = resourceDict(postScript, type);
    return dict(
        {{"EngineDict",
          dict({{"Editor", dict({{"Text", E::makeString(editorText)}})},
                {"ParagraphRun",
                 dict({{"DefaultRunData",
                        dict({{"ParagraphSheet", dict({{"DefaultStyleSheet", integer(0)},
                                                       {"Properties", dict({})}})},
                              {"Adjustments", adjustmentsDict()}})},
                       {"RunArray",
                        E::makeArray({dict(
                            {{"ParagraphSheet",
                              dict({{"DefaultStyleSheet", integer(0)},
                                    {"Properties", paragraphProperties(justification)}})},
                             {"Adjustments", adjustmentsDict()}})})},
                       {"RunLengthArray", E::makeArray({integer(length)})},
                       {"IsJoinable", integer(1)}})},
                {"StyleRun",
                 dict({{"DefaultRunData",
                        dict({{"StyleSheet", dict({{"StyleSheetData", dict({})}})}})},
                       {"RunArray",
                        E::makeArray({dict({{"StyleSheet",
                                             dict({{"StyleSheetData",
                                                    runStyle(style, red, green, blue, leading)}})}})})},
                       {"RunLengthArray", E::makeArray({integer(length)})},
                       {"IsJoinable", integer(2)}})},
                {"GridInfo", dict({{"GridIsOn", flag(false)},
                                   {"ShowGrid", flag(false)},
                                   {"GridSize", number(18)},
                                   {"GridLeading", number(22)},
                                   {"GridColor", gridColor},
                                   {"GridLeadingFillColor", gridColor},
                                   {"AlignLineHeightToGridFlags", flag(false)}})},
                {"AntiAlias", integer(4)},
                {"UseFractionalGlyphWidths", flag(true)},
                {"Rendered",
                 dict({{"Version", integer(1)},
                       {"Shapes", dict({{"WritingDirection", integer(0)},
                                        {"Children", E::makeArray({shape})}})}})}})},
         {"ResourceDict", resources},
         {"DocumentResources", resources}});
}

// Keys are four characters long, so "Top " needs its trailing space. encodeTypeTool measures the
// values from the first line's anchor and baseline with y down, which makes the top negative for
// ordinary text.
PSDValue boundsDescriptor(const std::string& classID, double left, double top, double right,
                          double bottom) {
    return PSDValue::makeObject(PSDObject{"", classID,
                                          {{"Left", PSDValue::makeUnit("#Pnt", left)},
                                           {"Top ", PSDValue::makeUnit("#Pnt", top)},
                                           {"Rght", PSDValue::makeUnit("#Pnt", right)},
                                           {"Btom", PSDValue::makeUnit("#Pnt", bottom)}}});
}

std::string postScriptName(const TextStyle& style) {
    const std::string& family = style.fontName;
    // The system families get a name put together from family, weight and slant, without looking
    // up a font: "New York" in semibold italic gives "NewYork-SemiboldItalic".
    if (family == "SF Pro" || family == "SF Pro Rounded" || family == "New York") {
        // No hidden system face exists here: the file names the face the page means, which the
        // reader maps back to the same family.
        std::string name = family == "SF Pro Rounded" ? "SFProRounded"
                           : family == "New York"     ? "NewYork"
                                                      : "SFPro";
        name += "-";
        const bool italic = style.italic;
        switch (style.weight) {
            case FontWeight::light: name += "Light"; break;
            case FontWeight::medium: name += "Medium"; break;
            case FontWeight::semibold: name += "Semibold"; break;
            case FontWeight::bold: name += "Bold"; break;
            case FontWeight::heavy: name += "Heavy"; break;
            case FontWeight::black: name += "Black"; break;
            case FontWeight::regular:
                // Regular is named only when upright, so regular italic ends in "-Italic" and not
                // in "-RegularItalic".
                if (!italic) name += "Regular";
                break;
        }
        if (italic) name += "Italic";
        return name;
    }
    const TextFont font = resolveFont(style, 1);
    std::string name = postScriptNameOf(font.font).toStdString();
    // A name that starts with a dot is handled like a missing one. A family called "Open Sans"
    // would then give "OpenSans".
    if (name.empty() || name.starts_with(".")) {
        // A face without a PostScript name: its family without spaces.
        name = QFontInfo(font.font).family().remove(' ').toStdString();
    }
    return name;
}

// A face whose format is not found counts as 1, the same as one with other than PostScript
// outlines. The result goes into the FontType of the first face in resourceDict.
int fontType(std::string_view name) {
    const std::optional<std::string> format = fontFormatOf(name);
    return format && (*format == "CFF" || *format == "Type 1") ? 0 : 1;
}

// Everything the type engine would draw differently is refused first. Then the text is laid out,
// lines below the frame are dropped and the rest are joined by hard returns, so that the line
// breaks are fixed in the text. All later positions are taken from one point, the first line's
// anchor on its baseline; the transform places that point on the page.
std::optional<PSDBytes> encodeTypeTool(const TextContent& content, const Rect& frame,
                                       double rotation, double scale) {
    const TextStyle& style = content.style;
    const auto* solid = std::get_if<Fill::Color>(&style.fill.value);
    // One colour is all that runStyle can express, so other fills and highlighted text have no
    // live form and stay pixels only.
    if (!solid || style.highlight || content.text.empty()) return std::nullopt;
    // The comparisons are written negated so that NaN is refused along with zero and negative
    // values; infinity needs the separate test.
    if (!(scale > 0) || !std::isfinite(scale) || !(style.size > 0) || !std::isfinite(style.size))
        return std::nullopt;
    if (!(frame.width() > 0) || !(frame.height() > 0)) return std::nullopt;
    for (const double v : {frame.minX(), frame.minY(), frame.width(), frame.height(), rotation}) {
        if (!std::isfinite(v)) return std::nullopt;
    }
    const RGBA fill = solid->color;
    if (!(fill.a >= kOpaque)) return std::nullopt;
    // A stroke matters only if it has both a width and a colour; then it must be opaque, because
    // its alpha is not written.
    if (!(style.strokeWidth <= 0 || !style.strokeColor || style.strokeColor->a >= kOpaque))
        return std::nullopt;

    const TextFont font = resolveFont(style, 1);
    const QFontMetricsF metrics(font.font);
    // The metrics are in the units of the resolved font, so they are divided by its units per
    // point to match the coordinates of the lines.
    const double ascent = metrics.ascent() / font.unitsPerPoint();
    const double descent = metrics.descent() / font.unitsPerPoint();

    std::vector<Line> lines = layoutLines(content, frame.width());
    // The number of lines up to the last one that starts above the frame's bottom edge. With a
    // height of 50 and tops at 2, 22, 42 and 62 it is 3. Since it is an end position and not a
    // tally, a blank line between kept lines stays and the spacing holds.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A line without glyph outlines, such as a blank one, is judged by its baseline less the
        // ascent.
        const double top = lines[i].ink ? lines[i].ink->minY() : lines[i].baseline - ascent;
        if (top < frame.height()) kept = i + 1;
    }
    if (kept == 0) return std::nullopt;
    lines.resize(kept);

    // The lines give their ranges in UTF-16 units, so the text is cut in that form and turned back
    // into UTF-8 afterwards.
    std::u16string source = PSDStrings::utf8ToUtf16(content.text);
    // Capitals can change the length: "straße" has 6 units and "STRASSE" has 7. The ranges are
    // then applied to the capitals. With equal lengths they fit either form, so the text keeps its
    // own case and FontCaps in runStyle asks for capitals.
    if (style.uppercase) {
        const QString upper = QString::fromStdString(content.text).toUpper();
        if (static_cast<std::size_t>(upper.size()) != source.size())
            source.assign(reinterpret_cast<const char16_t*>(upper.utf16()),
                          static_cast<std::size_t>(upper.size()));
    }
    std::u16string written;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto n = static_cast<std::int64_t>(source.size());
        // Clamping keeps the start within the text and the end at or after the start. Without it
        // substr could throw on a start past the end, or a negative length would turn into a huge
        // one.
        const std::int64_t from = std::clamp<std::int64_t>(lines[k].location, 0, n);
        const std::int64_t to = std::clamp<std::int64_t>(lines[k].location + lines[k].length, from, n);
        std::u16string units = source.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        // The break that ended the line is removed, since a return is put between lines below. A
        // return and line feed pair goes as one: "Hi\r\n" becomes "Hi".
        if (!units.empty() && isBreak(units.back())) {
            units.pop_back();
            if (!units.empty() && units.back() == u'\r') units.pop_back();
        } else if (k + 1 < lines.size()) {
            while (!units.empty() && (units.back() == u' ' || units.back() == u'\t')) units.pop_back();
        }
        // Wrapped and hard-broken lines are joined alike: "Hello world" wrapped after the space is
        // written as "Hello\rworld", which leaves the engine no wrapping to decide.
        if (k > 0) written.push_back(u'\r');
        written += units;
    }
    const std::string text = PSDStrings::utf16ToUtf8(written);

    const Line& first = lines.front();
    // The x in the frame that the alignment holds fixed. The transform, the bounds and the
    // bounding box all subtract it, so they must use the same value.
    const double G = anchorX(first, style);
    const int justification =
        style.alignment == TextAlign::center ? 2 : style.alignment == TextAlign::trailing ? 1 : 0;
    // One leading serves the whole run, taken from the first two baselines. A single line has no
    // such distance, so it is measured from the style.
    const double leading =
        lines.size() == 1 ? measureLeading(style) : lines[1].baseline - lines[0].baseline;

    const double theta = rotation * std::numbers::pi / 180;
    const double c = std::cos(theta), s = std::sin(theta);
    // The anchor relative to the frame's centre, because the frame turns about its centre and not
    // about its corner.
    const double ax = G - frame.width() / 2;
    const double ay = first.baseline - frame.height() / 2;
    // Order is xx, xy, yx, yy, tx, ty. The anchor offset is turned, moved to the centre and then
    // scaled. With a scale of 2, a turn of 90 degrees, the centre at (100, 100) and an offset of
    // (-50, -10), the anchor lands at (110, 50) in points, so tx is 220 and ty is 100.
    const double transform[6] = {scale * c,
                                 scale * s,
                                 -scale * s,
                                 scale * c,
                                 scale * (frame.midX() + c * ax - s * ay),
                                 scale * (frame.midY() + s * ax + c * ay)};

    const std::string postScript = postScriptName(style);
    const int type = fontType(postScript);
    const EngineValue engine = engineData(text, style, postScript, type, justification, fill.r,
                                          fill.g, fill.b, leading);

    // Starting from the infinities lets the first line set both sides. At least one line is left
    // at this point, so neither infinity remains as the start value. For centred text 100 wide
    // whose anchor is its middle, the sides are -50 and 50.
    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    std::optional<Rect> ink;
    for (const Line& line : lines) {
        left = std::min(left, line.originX - G);
        right = std::max(right, line.originX + line.width - G);
        // Lines without ink still widen the typographic bounds above but add nothing to the ink
        // box.
        if (!line.ink) continue;
        if (!ink) {
            ink = line.ink;
            continue;
        }
        const double x0 = std::min(ink->minX(), line.ink->minX());
        const double y0 = std::min(ink->minY(), line.ink->minY());
        const double x1 = std::max(ink->maxX(), line.ink->maxX());
        const double y1 = std::max(ink->maxY(), line.ink->maxY());
        ink = Rect{{x0, y0}, {x1 - x0, y1 - y0}};
    }
    PSDObject layer{"", "TxLr", {}};
    layer.setValue("Txt ", PSDValue::makeText(text));
    layer.setValue("textGridding", PSDValue::makeEnumerated("textGridding", "None"));
    layer.setValue("Ornt", PSDValue::makeEnumerated("Ornt", "Hrzn"));
    layer.setValue("AntA", PSDValue::makeEnumerated("Annt", "antiAliasSharp"));
    // The typographic box runs from the first line's ascent to the last line's descent. With
    // ascent 30, descent 8 and baselines at 40 and 88, top is -30 and bottom is 8 + 48 = 56.
    layer.setValue("bounds", boundsDescriptor("bounds", left, -ascent, right,
                                              descent + lines.back().baseline - first.baseline));
    // The same origin as the bounds, but around the glyph outlines; text with no ink at all gets a
    // box of zeros.
    layer.setValue("boundingBox",
                   ink ? boundsDescriptor("boundingBox", ink->minX() - G, ink->minY() - first.baseline,
                                          ink->maxX() - G, ink->maxY() - first.baseline)
                       : boundsDescriptor("boundingBox", 0, 0, 0, 0));
    layer.setValue("TextIndex", PSDValue::makeInteger(0));
    layer.setValue("EngineData", PSDValue::makeRaw("tdta", engine.encodeText()));

    PSDObject warp{"", "warp", {}};
    warp.setValue("warpStyle", PSDValue::makeEnumerated("warpStyle", "warpNone"));
    warp.setValue("warpValue", PSDValue::makeDouble(0));
    warp.setValue("warpPerspective", PSDValue::makeDouble(0));
    warp.setValue("warpPerspectiveOther", PSDValue::makeDouble(0));
    warp.setValue("warpRotate", PSDValue::makeEnumerated("Ornt", "Hrzn"));

    using PSDWriter::append;
    using PSDWriter::int16Field;
    using PSDWriter::int32Field;
    // The fields follow one another without names, so the order of these calls is the format. The
    // six doubles start at byte 2 and the text object at byte 56, after 2 + 48 + 2 + 4 bytes.
    PSDBytes out;
    append(out, int16Field(1));
    for (const double v : transform) append(out, PSDDescriptor::encodeDouble(v));
    append(out, int16Field(50));
    append(out, int32Field(16));
    layer.encodeBodyInto(out);
    append(out, int16Field(1));
    append(out, int32Field(16));
    warp.encodeBodyInto(out);
    // Four zero fields follow the warp, and zero bytes then fill the block up to a multiple of
    // four: 1002 bytes would grow to 1004.
    for (int i = 0; i < 4; ++i) append(out, int32Field(0));
    while (out.size() % 4 != 0) out.push_back(0);
    return out;
}

}  // namespace pelmora::PSDText
