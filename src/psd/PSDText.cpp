/*
 * Turns the bytes of a Photoshop text layer into text with a single style, a frame and a rotation,
 * and returns nothing where the layer uses features it does not carry over. readTextLayer guards
 * the way in, readBlock parses the bytes into descriptors and engine data, and read draws the
 * style from them and then places the frame. Placement rests on layoutLines, which also feeds the
 * measuring of leading, anchors and ink. Order matters: font, size, spacing and line height must
 * be settled before the text is measured, because each of them can move the lines.
 */
#include "psd/PSDText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>

#include "platform/fonts/PostScriptFonts.h"
#include "psd/PSDStrings.h"
#include "render/TextLayout.h"

namespace pelmora::PSDText {
namespace {

using Path = std::vector<EngineValue::PathComponent>;

// Engine values read by type; a value of another type counts as missing.
std::optional<std::int64_t> integerOf(const EngineValue* v) {
    if (!v) return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(&v->storage)) return *i;
    // The limit of 1e9 keeps the rounded result well inside 64 bits and refuses huge values as
    // missing. 2.5 reads as 3.
    if (const auto* d = std::get_if<double>(&v->storage); d && std::isfinite(*d) && std::abs(*d) < 1e9) {
        return std::llround(*d);  // half away from zero
    }
    return std::nullopt;
}

// Integers are widened, so 12 and 12.0 read alike. A NaN or infinite double counts as missing,
// which lets callers compute without further checks.
std::optional<double> numberOf(const EngineValue* v) {
    if (!v) return std::nullopt;
    if (const auto* d = std::get_if<double>(&v->storage); d && std::isfinite(*d)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v->storage)) return static_cast<double>(*i);
    return std::nullopt;
}

// Strict about type: a number 1 is not taken for true but counts as missing.
std::optional<bool> boolOf(const EngineValue* v) {
    if (const auto* b = v ? std::get_if<bool>(&v->storage) : nullptr) return *b;
    return std::nullopt;
}

std::optional<RGBA> colorOf(const EngineValue* v) {
    // A missing Type reads as nullopt, which differs from 1, so it is refused along with other
    // types.
    if (!v || !v->asDict() || integerOf(v->valueForKey("Type")) != 1) return std::nullopt;
    const EngineValue* values = v->valueForKey("Values");
    if (!values || !values->asArray()) return std::nullopt;
    std::vector<double> numbers;
    for (const EngineValue& item : *values->asArray()) {
        if (const auto n = numberOf(&item)) numbers.push_back(*n);
    }
    // Items that are not numbers were skipped above, so the count covers just the readable ones.
    if (numbers.size() != 4) return std::nullopt;
    const auto unit = [](double x) { return std::clamp(x, 0.0, 1.0); };
    // Alpha comes first in the list: {1, 0.2, 0.4, 0.6} becomes red 0.2, green 0.4, blue 0.6 and
    // alpha 1. Values outside 0 to 1 are clamped.
    return RGBA{unit(numbers[1]), unit(numbers[2]), unit(numbers[3]), unit(numbers[0])};
}

// Character attributes from the first style run, else the normal style sheet; paragraph
// attributes from the first paragraph run, else the normal paragraph sheet.
struct Attributes {
    // These four pointers are borrowed, not owned, so the engine value has to outlive this object.
    // Any of them may be null, which either() allows for.
    const EngineValue* runStyle = nullptr;
    const EngineValue* normalStyle = nullptr;
    const EngineValue* runParagraph = nullptr;
    const EngineValue* normalParagraph = nullptr;

    // The run sheets are taken from entry 0, so later runs have no influence on the style. The
    // normal sheets are found by index, with 0 standing in when the index is missing or not a
    // number.
    explicit Attributes(const EngineValue& engine) {
        runStyle = engine.valueAtPath(Path{"EngineDict", "StyleRun", "RunArray", std::int64_t(0), "StyleSheet", "StyleSheetData"});
        const std::int64_t style = integerOf(engine.valueAtPath(Path{"ResourceDict", "TheNormalStyleSheet"})).value_or(0);
        normalStyle = engine.valueAtPath(Path{"ResourceDict", "StyleSheetSet", style, "StyleSheetData"});
        runParagraph = engine.valueAtPath(Path{"EngineDict", "ParagraphRun", "RunArray", std::int64_t(0), "ParagraphSheet", "Properties"});
        const std::int64_t paragraph = integerOf(engine.valueAtPath(Path{"ResourceDict", "TheNormalParagraphSheet"})).value_or(0);
        normalParagraph = engine.valueAtPath(Path{"ResourceDict", "ParagraphSheetSet", paragraph, "Properties"});
    }

    // Tries the first sheet, then the second. A key of the wrong type in the first sheet also
    // falls through, since read returns empty for it. If neither has the value the result is
    // empty, and the caller picks the default.
    template <class Read>
    static auto either(const EngineValue* first, const EngineValue* second, std::string_view key, Read read)
        -> decltype(read(nullptr)) {
        if (first) {
            if (auto v = read(first->valueForKey(key))) return v;
        }
        return second ? read(second->valueForKey(key)) : decltype(read(nullptr)){};
    }
    std::optional<double> number(std::string_view key) const { return either(runStyle, normalStyle, key, numberOf); }
    std::optional<std::int64_t> integer(std::string_view key) const { return either(runStyle, normalStyle, key, integerOf); }
    std::optional<bool> flag(std::string_view key) const { return either(runStyle, normalStyle, key, boolOf); }
    std::optional<RGBA> color(std::string_view key) const { return either(runStyle, normalStyle, key, colorOf); }
    std::optional<double> paragraphNumber(std::string_view key) const {
        return either(runParagraph, normalParagraph, key, numberOf);
    }
    std::optional<std::int64_t> paragraphInteger(std::string_view key) const {
        return either(runParagraph, normalParagraph, key, integerOf);
    }
};

double roundTo3(double x) {
    return std::round(x * 1000) / 1000;  // std::round: half away from zero
}

// Prefers the engine's text and falls back to the descriptor's when the engine has no string. Line
// endings are then reduced to a single newline form.
std::string readText(const Block& block) {
    std::string text;
    if (const EngineValue* v = block.engine.valueAtPath(Path{"EngineDict", "Editor", "Text"});
        v && std::holds_alternative<std::string>(v->storage)) {
        text = std::get<std::string>(v->storage);
    } else if (auto plain = block.layer.readText("Txt ")) {
        text = *plain;
    }
    // Drops one closing paragraph mark, not several, so an empty last line survives: "A\r\r"
    // becomes "A" and one newline.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // Skips the second half of a \r\n pair, which would otherwise give two line breaks.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.push_back('\n');
        } else if (c == '\x03') {
            out.push_back('\n');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Expects lower-case input. The first match wins, so the order of the words counts: "semibold" and
// "demi" must stand before "bold", or a semibold name would come out as bold. A name with none of
// the words is regular.
FontWeight weightFromName(const std::string& lower) {
    static const std::pair<std::string_view, FontWeight> kWords[] = {
        {"black", FontWeight::black},       {"heavy", FontWeight::heavy}, {"semibold", FontWeight::semibold},
        {"demi", FontWeight::semibold},     {"bold", FontWeight::bold},   {"medium", FontWeight::medium},
        {"light", FontWeight::light},       {"thin", FontWeight::light}};
    for (const auto& [word, weight] : kWords) {
        if (lower.find(word) != std::string::npos) return weight;
    }
    return FontWeight::regular;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    // The parameter is unsigned char because tolower is undefined for negative values, which bytes
    // above 127 would be as plain char on many platforms.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The metrics are in the resolved font's own units; dividing by unitsPerPoint brings the ascent to
// the scale of the line baselines it is subtracted from.
double ascentOf(const TextStyle& style) {
    const TextFont font = resolveFont(style, 1);
    return QFontMetricsF(font.font).ascent() / font.unitsPerPoint();
}

// The frame that puts the anchor (aX, aY) of an unrotated w × h box, once the box is turned by
// θ about its centre, onto (tx, ty).
std::optional<Rect> placeFrame(double tx, double ty, double theta, double w, double h, double aX, double aY) {
    const double c = std::cos(theta * std::numbers::pi / 180), s = std::sin(theta * std::numbers::pi / 180);
    // The vector from anchor to centre is turned by θ and added to (tx, ty), which gives the
    // centre; half the size then leads back to the corner. With a 100 × 40 box, anchor (0, 30), θ
    // = 90 and target (0, 0), the centre is (10, 50) and the origin (-40, 30).
    const double x0 = tx + c * (w / 2 - aX) - s * (h / 2 - aY) - w / 2;
    const double y0 = ty + s * (w / 2 - aX) + c * (h / 2 - aY) - h / 2;
    // Coordinates and sizes that are not finite or reach 1e7 give no frame, so callers must expect
    // an empty result.
    for (const double v : {x0, y0, w, h}) {
        if (!std::isfinite(v) || std::abs(v) >= 1e7) return std::nullopt;
    }
    if (!(w > 0 && h > 0)) return std::nullopt;
    return Rect{{x0, y0}, {w, h}};
}

// Works in three stages: refuse what the style cannot carry, build the style, then measure and
// place the frame. It may throw, so it is called through readTextLayer, which turns exceptions
// into nullopt.
std::optional<PSDTextLayer> read(PSDByteView bytes, const Rect& bounds) {
    const std::optional<Block> block = readBlock(bytes);
    if (!block) return std::nullopt;
    if (block->layer.readEnum("Ornt") == "Vrtc") return std::nullopt;
    // A missing warpStyle is accepted just like warpNone.
    if (const auto warp = block->warp.readEnum("warpStyle"); warp && *warp != "warpNone") return std::nullopt;
    const auto [xx, xy, yx, yy, tx, ty] = block->transform;
    // The length of the first row is the scale factor m, used below to bring sizes from the text's
    // own space into the document's.
    const double m = std::hypot(xx, xy);
    // Accepts a rotation with one uniform scale, within 0.1 percent of m. A quarter turn at scale
    // 2 (0, 2, -2, 0) passes; a mirrored layer with xx = 1 and yy = -1 differs by 2 and is
    // refused, as are skewed ones.
    if (!(m > 1e-6 && m < 10000) || !(std::abs(tx) < 1e7) || !(std::abs(ty) < 1e7) ||
        std::abs(yy - xx) > 0.001 * m || std::abs(xy + yx) > 0.001 * m) {
        return std::nullopt;
    }

    const std::string text = readText(*block);
    // The limit counts UTF-16 units, so a character outside the basic plane counts as two.
    if (PSDStrings::utf8ToUtf16(text).size() > 20000) return std::nullopt;

    const Attributes a(block->engine);
    // Comparing the optional with true means that a missing flag does not refuse the layer.
    for (const char* key : {"FauxBold", "FauxItalic", "Strikethrough"}) {
        if (a.flag(key) == true) return std::nullopt;
    }
    for (const char* key : {"HorizontalScale", "VerticalScale"}) {
        if (const auto v = a.number(key); v && std::abs(*v - 1) > 0.001) return std::nullopt;
    }
    // A value of 1 refuses the layer, while 2 is carried over as style.uppercase further down.
    const auto caps = a.integer("FontCaps");
    if (caps == 1) return std::nullopt;
    if (const auto baseline = a.integer("FontBaseline"); baseline && *baseline != 0) return std::nullopt;
    if (const auto shift = a.number("BaselineShift"); shift && std::abs(*shift) > 0.001) return std::nullopt;
    const double s = a.number("FontSize").value_or(12);
    if (s <= 0) return std::nullopt;
    // s is the size in the text's own space and t the size in the document: 12 at scale 2 gives
    // 24. Ratios below use s, measurements use t.
    const double t = m * s;
    if (!(t >= 0.5 && t <= 5000)) return std::nullopt;

    // The font.
    const std::int64_t fontIndex = a.integer("Font").value_or(0);
    std::string postScript;
    if (const EngineValue* v = block->engine.valueAtPath(Path{"ResourceDict", "FontSet", fontIndex, "Name"});
        v && std::holds_alternative<std::string>(v->storage)) {
        postScript = std::get<std::string>(v->storage);
    }
    const bool installed = findFaceByPostScriptName(postScript).has_value();
    // An installed face goes first, and the built-in family names are tried when there is none. If
    // both fail, the PostScript name itself becomes the font name, weight and italic keep their
    // defaults, and fontAvailable ends up false.
    const std::optional<FontMatch> match = installed ? matchInstalledFont(postScript) : matchSystemFont(postScript);

    TextStyle style;
    style.fontName = match ? std::get<0>(*match) : postScript;
    if (match) {
        style.weight = std::get<1>(*match);
        style.italic = std::get<2>(*match);
    }
    style.size = t;
    style.fill = Fill::color(a.color("FillColor").value_or(RGBA{0, 0, 0, 1}));
    // A missing value becomes -1 and lands in the default, as do 0 and unlisted numbers.
    switch (a.paragraphInteger("Justification").value_or(-1)) {
    case 1: case 4: style.alignment = TextAlign::trailing; break;
    case 2: case 5: style.alignment = TextAlign::center; break;
    default: style.alignment = TextAlign::leading; break;
    }
    // Tracking is in thousandths of the font size: 50 becomes 0.05, which is 5 units at size 100.
    style.letterSpacing = std::clamp(a.number("Tracking").value_or(0) / 1000, -1.0, 5.0);
    if (style.letterSpacing == 0 && a.flag("AutoKerning") != false) style.letterSpacing = 0.00001;
    style.uppercase = caps == 2;
    style.underline = a.flag("Underline").value_or(false);
    const auto outline = a.number("OutlineWidth");
    const auto strokeColor = a.color("StrokeColor");
    // A stroke needs the flag, a positive width and a readable colour together; otherwise the text
    // stays unstroked.
    if (a.flag("StrokeFlag") == true && outline && *outline > 0 && strokeColor) {
        style.strokeColor = strokeColor;
        // Half the outline width relative to the font size: 2 at size 20 gives 0.05. Both are in
        // the text's own space, so m cancels out. The cap is 1.
        style.strokeWidth = std::min(*outline * 0.5 / s, 1.0);
    }
    double leading = 0;
    // The character sheet's AutoLeading is a flag, the paragraph sheet's a factor. Fixed leading
    // applies when the flag is explicitly false; otherwise size 10 with factor 1.2 gives 12.
    if (a.flag("AutoLeading") == false) {
        leading = a.number("Leading").value_or(s * 1.2);
    } else {
        const auto automatic = a.paragraphNumber("AutoLeading");
        leading = automatic ? s * *automatic : s * 1.2;
    }
    // Has to follow the font and size settings, because lineHeightMultiple lays out sample lines
    // with this style. The leading is multiplied by m to match the size t.
    if (leading > 0) style.lineHeight = lineHeightMultiple(style, m * leading);

    // The frame.
    const TextContent content{text, style};
    const double inset = getPadding(style);
    const double theta = std::atan2(xy, xx) * 180 / std::numbers::pi;
    double w = 0, h = 0, aX = 0, aY = 0;
    std::optional<std::vector<double>> box;
    const EngineValue* cookie = block->engine.valueAtPath(
        Path{"EngineDict", "Rendered", "Shapes", "Children", std::int64_t(0), "Cookie", "Photoshop"});
    // ShapeType 1 with usable BoxBounds means the text wraps in a box. Anything else leaves box
    // empty and is measured as free-standing text.
    if (cookie && integerOf(cookie->valueForKey("ShapeType")) == 1) {
        if (const EngineValue* list = cookie->valueForKey("BoxBounds"); list && list->asArray()) {
            std::vector<double> numbers;
            for (const EngineValue& item : *list->asArray()) {
                if (const auto n = numberOf(&item)) numbers.push_back(*n);
            }
            // The four numbers are left, top, right and bottom. An empty or reversed box is
            // ignored, as is one reaching 100000 in the document on either side.
            if (numbers.size() == 4 && numbers[2] > numbers[0] && numbers[3] > numbers[1] &&
                m * (numbers[2] - numbers[0]) < 100000 && m * (numbers[3] - numbers[1]) < 100000) {
                box = numbers;
            }
        }
    }
    if (box) {
        const double bl = (*box)[0], bt = (*box)[1], br = (*box)[2], bb = (*box)[3];
        // The padding is added on both sides so that the wrapping width stays that of the original
        // box: 100 wide at scale 2 with an inset of 4 gives 208.
        w = std::ceil(2 * inset + m * (br - bl));
        const std::vector<Line> lines = layoutLines(content, w);
        if (lines.empty()) return std::nullopt;
        // (aX, aY) is where the origin of the text's own space falls inside the frame. Here the
        // top of the first line, its baseline less the ascent, is made to meet the box top bt.
        aY = lines.front().baseline - ascentOf(style) - m * bt;
        h = std::ceil(std::max(m * bb + aY, 1.0));
        // Puts the left edge of the box at the inset, since aX + m * bl equals inset.
        aX = inset - m * bl;
    } else {
        double widest = 0;
        // The very large width prevents wrapping, so the lines break just where the text itself
        // does.
        for (const Line& line : layoutLines(content, 100000)) widest = std::max(widest, line.width);
        // The extra fifth of the font size keeps the widest line from wrapping when the text is
        // laid out at this width.
        w = std::ceil(0.2 * t + 2 * inset + widest);
        h = measureHeight(content, w).height;
        // The layout is repeated because centred and trailing lines start elsewhere once the width
        // has changed.
        const std::vector<Line> lines = layoutLines(content, w);
        if (lines.empty()) return std::nullopt;
        aX = anchorX(lines.front(), style);
        aY = lines.front().baseline;
    }
    std::optional<Rect> frame = placeFrame(tx, ty, theta, w, h, aX, aY);
    if (!frame) return std::nullopt;

    // The layer's own pixels show where the text really is when the sizes agree.
    if (bounds.width() >= 1 && bounds.height() >= 1) {
        if (const auto ink = inkBounds(content, *frame, theta)) {
            // The tolerance is 5 percent plus 4: ink 200 wide may differ by 14. A larger
            // difference means that the two boxes do not show the same shapes, so their centres
            // would be a poor guide.
            const bool sameSize = std::abs(bounds.width() - ink->width()) <= 0.05 * ink->width() + 4 &&
                                  std::abs(bounds.height() - ink->height()) <= 0.05 * ink->height() + 4;
            const double dx = bounds.midX() - ink->midX(), dy = bounds.midY() - ink->midY();
            // Small offsets are left alone, as the computed anchor is good enough there. At size
            // 40 the centres must lie more than 20 apart, and at small sizes more than 8, before
            // the frame moves.
            if (sameSize && std::hypot(dx, dy) > std::max(t / 2, 8.0)) {
                frame->origin.x += dx;
                frame->origin.y += dy;
            }
        }
    }

    PSDTextLayer result;
    result.content = content;
    result.frame = *frame;
    result.rotation = theta;
    result.fontPostScriptName = postScript;
    result.fontAvailable = match.has_value() || installed;
    return result;
}

}  // namespace

// Reads in strict order: version, six transform numbers, a version pair and the text descriptor,
// another pair and the warp descriptor. A marker that differs ends the reading, because what
// follows could not be interpreted.
std::optional<Block> readBlock(PSDByteView bytes) {
    try {
        PSDReader::Cursor cursor(bytes);
        if (cursor.readUInt16() != 1) return std::nullopt;
        Block block;
        for (double& value : block.transform) {
            const PSDByteView eight = cursor.readView(8);
            std::uint64_t bits = 0;
            // Builds the number from big-endian bytes on any host: the first byte read ends in the
            // top eight bits.
            for (const std::uint8_t b : eight) bits = (bits << 8) | b;
            value = std::bit_cast<double>(bits);
            // Later arithmetic in read relies on the transform being finite.
            if (!std::isfinite(value)) return std::nullopt;
        }
        if (cursor.readUInt16() != 50 || cursor.readUInt32() != 16) return std::nullopt;
        block.layer = PSDObject::readBody(cursor, 0);
        if (block.layer.classID != "TxLr") return std::nullopt;
        if (cursor.readUInt16() != 1 || cursor.readUInt32() != 16) return std::nullopt;
        block.warp = PSDObject::readBody(cursor, 0);
        cursor.require(16);
        // The pointer refers to data inside block.layer, so the engine data is parsed before the
        // block is handed back.
        const PSDBytes* engine = block.layer.readRaw("EngineData");
        if (!engine) return std::nullopt;
        block.engine = EngineValue::parse(*engine);
        return block;
    } catch (...) {
        // Damaged input that makes a reader throw counts as no text block.
        return std::nullopt;
    }
}

std::optional<PSDTextLayer> readTextLayer(PSDByteView bytes, const Rect& bounds) {
    // Measuring text needs fonts, and fonts need a GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
    try {
        return read(bytes, bounds);
    } catch (...) {
        return std::nullopt;
    }
}

// Returns line geometry measured from the frame's top left corner, padding included, so callers
// can use it as frame coordinates. An empty list means that nothing could be laid out, and callers
// have to check before taking the first line.
std::vector<Line> layoutLines(const TextContent& content, double width) {
    const TextStyle& style = content.style;
    const double inset = getPadding(style);
    const AttributedText text = makeAttributedString(content);
    // At least 1, so a frame narrower than its padding still gives the layout a positive width.
    const double box = std::max(width - 2 * inset, 1.0);
    double height = 20000;
    TextFrame frame(text, QSizeF(box, height));
    const auto shown = [&frame] {
        return frame.lines().empty() ? 0 : frame.lines().back().start + frame.lines().back().length;
    };
    // The first frame of 20000 is enough for most texts. If its last line ends before the text
    // does, the needed height is measured and the layout redone with some room to spare; otherwise
    // the lines at the end would be lost.
    if (shown() < text.text.size()) {
        const QSizeF suggested = suggestFrameSize(text, QSizeF(box, std::numeric_limits<double>::max()));
        if (!std::isfinite(suggested.height()) || suggested.height() >= 1e8) return {};
        height = std::ceil(suggested.height()) + 2 * style.size + 100;
        // shown and the code below refer to frame by reference, so they see the new layout.
        frame = TextFrame(text, QSizeF(box, height));
    }
    const double k = frame.unitsPerPoint();
    std::vector<Line> lines;
    lines.reserve(frame.lines().size());
    for (std::size_t i = 0; i < frame.lines().size(); ++i) {
        const TextLine& l = frame.lines()[i];
        Line line;
        line.location = l.start;
        line.length = l.length;
        line.originX = inset + l.origin.x();
        line.baseline = inset + l.origin.y();
        // Trailing spaces are left out, since they would push centred and trailing anchors off the
        // visible text.
        line.width = l.width - l.trailingWhitespace;
        QRectF ink;
        for (const TextFrame::GlyphRun& run : frame.glyphRuns(i)) {
            for (qsizetype g = 0; g < run.glyphs.size(); ++g) {
                const QRectF outline = run.font.pathForGlyph(run.glyphs[g]).boundingRect();
                if (outline.isEmpty()) continue;
                // Glyph outlines come in the font's units and are divided by k, while the run
                // positions are already in points.
                const QRectF placed(run.positions[std::size_t(g)].x() + outline.x() / k,
                                    run.positions[std::size_t(g)].y() + outline.y() / k, outline.width() / k,
                                    outline.height() / k);
                ink = ink.isNull() ? placed : ink.united(placed);
            }
        }
        // A line of spaces has no outline, so its ink stays unset and inkBounds skips it.
        if (!ink.isNull() && !ink.isEmpty()) {
            line.ink = Rect{{line.originX + ink.x(), line.baseline + ink.y()}, {ink.width(), ink.height()}};
        }
        lines.push_back(line);
    }
    return lines;
}

// The sample breaks by its own newline, and the width of 100000 rules out wrapping. The result is
// 0 when fewer than two lines come back.
double measureLeading(const TextStyle& style) {
    const std::vector<Line> lines = layoutLines(TextContent{"X\nX", style}, 100000);
    return lines.size() < 2 ? 0 : lines[1].baseline - lines[0].baseline;
}

// Finds the multiple that gives the wanted baseline distance in two steps, because the distance
// need not grow in exact proportion. For pitch 30 and a natural 20 the guess is 1.5; if that
// measures 32, the result is 1.5 * 30 / 32, rounded to 1.406.
double lineHeightMultiple(const TextStyle& style, double pitch) {
    TextStyle probe = style;
    probe.lineHeight = 1;
    const double natural = measureLeading(probe);
    // Without a usable measurement or pitch, the style keeps the line height it came with.
    if (natural <= 0.01 || !std::isfinite(pitch) || pitch <= 0) return style.lineHeight;
    const double c = pitch / natural;
    probe.lineHeight = std::clamp(c, 0.5, 4.0);
    const double measured = measureLeading(probe);
    const double result = measured > 0.01 ? c * pitch / measured : c;
    return std::clamp(roundTo3(result), 0.5, 4.0);
}

double anchorX(const Line& line, const TextStyle& style) {
    // Letter spacing also follows the last character, so one step is taken off: a width of 105
    // with spacing 0.05 at size 100 leaves 100. Otherwise centred text would sit half a step off.
    const double content = line.width - style.letterSpacing * style.size;
    switch (style.alignment) {
    case TextAlign::center: return line.originX + content / 2;
    case TextAlign::trailing: return line.originX + content;
    case TextAlign::leading: break;
    }
    return line.originX;
}

// Joins the ink of the lines, turns its corners about the frame's centre and returns the upright
// box around them, so ink of 100 × 20 turned by 90 degrees gives 20 × 100. Text without ink gives
// nullopt.
std::optional<Rect> inkBounds(const TextContent& content, const Rect& frame, double rotation) {
    std::optional<Rect> ink;
    for (const Line& line : layoutLines(content, frame.width())) {
        if (!line.ink) continue;
        if (!ink) {
            ink = line.ink;
            continue;
        }
        const double x0 = std::min(ink->minX(), line.ink->minX()), y0 = std::min(ink->minY(), line.ink->minY());
        const double x1 = std::max(ink->maxX(), line.ink->maxX()), y1 = std::max(ink->maxY(), line.ink->maxY());
        ink = Rect{{x0, y0}, {x1 - x0, y1 - y0}};
    }
    if (!ink) return std::nullopt;
    const double c = std::cos(rotation * std::numbers::pi / 180), s = std::sin(rotation * std::numbers::pi / 180);
    const double w = frame.width(), h = frame.height();
    // Starting from opposite infinities lets the first corner set all four limits.
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const auto& [x, y] : {std::pair{ink->minX(), ink->minY()}, std::pair{ink->maxX(), ink->minY()},
                               std::pair{ink->minX(), ink->maxY()}, std::pair{ink->maxX(), ink->maxY()}}) {
        // Ink is measured from the frame's corner, so half the size is subtracted before turning
        // and the centre's position added afterwards.
        const double px = frame.midX() + c * (x - w / 2) - s * (y - h / 2);
        const double py = frame.midY() + s * (x - w / 2) + c * (y - h / 2);
        x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
    }
    return Rect{{x0, y0}, {x1 - x0, y1 - y0}};
}

std::optional<FontMatch> matchSystemFont(std::string_view postScriptName) {
    // The order matters, because the prefixes of SF Pro also begin the names of the others:
    // ".AppleSystemUIFontRounded" starts with ".AppleSystemUIFont". With SF Pro first, rounded and
    // serif names would be taken for it.
    static const std::pair<std::string_view, std::vector<std::string_view>> kFamilies[] = {
        {"SF Pro Rounded", {".AppleSystemUIFontRounded", "SFProRounded", "SFRounded"}},
        {"New York", {".AppleSystemUIFontSerif", ".NewYork", "NewYork"}},
        {"SF Pro", {".AppleSystemUIFont", ".SFNS", "SFPro", "SFUI", "SFNS"}},
    };
    for (const auto& [family, prefixes] : kFamilies) {
        const bool matches = std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view prefix) {
            return postScriptName.starts_with(prefix);
        });
        if (!matches) continue;
        const std::string lower = lowered(postScriptName);
        const bool italic = lower.find("italic") != std::string::npos;
        // An italic name is accepted for SF Pro alone; for the other two families the match fails
        // instead of losing the slant.
        if (italic && family != "SF Pro") return std::nullopt;
        return FontMatch{std::string(family), weightFromName(lower), italic};
    }
    return std::nullopt;
}

std::optional<FontMatch> matchInstalledFont(std::string_view postScriptName) {
    const std::optional<InstalledFace> face = findFaceByPostScriptName(postScriptName);
    if (!face) return std::nullopt;
    const int w = fontManagerWeightForFontconfig(face->weight);
    std::vector<FontWeight> order = {FontWeight::light, FontWeight::regular, FontWeight::medium, FontWeight::semibold,
                                     FontWeight::bold,  FontWeight::heavy,   FontWeight::black};
    // Sorts the weights by distance from the face's own, so the likeliest is tried first. In a tie
    // the lighter one stays ahead, because the sort is stable.
    std::stable_sort(order.begin(), order.end(), [w](FontWeight a, FontWeight b) {
        return std::abs(getFontManagerWeight(a) - w) < std::abs(getFontManagerWeight(b) - w);
    });
    const std::string family = face->family.toStdString();
    // A family name with a leading dot is matched by the system font table, and the search through
    // weights is skipped.
    if (family.starts_with(".")) {
        if (auto system = matchSystemFont(postScriptName)) return system;
    } else {
        for (const FontWeight weight : order) {
            TextStyle style;
            style.fontName = family;
            style.weight = weight;
            style.italic = face->italic;
            // A weight is accepted when the style resolves back to exactly the PostScript name
            // asked for, which proves that the family, weight and slant select this very face.
            if (postScriptNameOf(resolveFont(style, 1).font).toStdString() == postScriptName) {
                return FontMatch{family, weight, face->italic};
            }
        }
    }
    // When no weight leads back to the face, the PostScript name is used as the font name with the
    // nearest weight, so an installed face still gives a match.
    return FontMatch{std::string(postScriptName), order.front(), face->italic};
}

}  // namespace pelmora::PSDText
