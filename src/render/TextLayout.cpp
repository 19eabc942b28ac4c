#include "render/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include <QGlyphRun>
#include <QTextLayout>

#include "platform/fonts/FontCatalog.h"

namespace pelmora {

namespace {

// Text is laid out at a whole pixel size in this range (see the header). The lower bound keeps
// Qt's 1/64-pixel positions fine for small text; the upper bound keeps huge sizes and widths
// within Qt's fixed-point range.
constexpr int kMinLayoutPixelSize = 128;
constexpr int kMaxLayoutPixelSize = 8192;
// Qt's line widths are 26.6 fixed point; wider constraints are as good as unlimited.
constexpr double kMaxLayoutUnits = 1 << 24;

constexpr double kMeasureLimit = 20000;

// Nearest standard weight (100 to 900) for a system-font weight.
int cssWeightForSystemWeight(double systemWeight) {
    struct Step {
        double system;
        int css;
    };
    static constexpr Step steps[] = {{-0.8, 100}, {-0.6, 200}, {-0.4, 300}, {0.0, 400}, {0.23, 500},
                                     {0.3, 600},  {0.4, 700},  {0.56, 800}, {0.62, 900}};
    const Step* best = &steps[0];
    for (const Step& step : steps)
        if (std::abs(step.system - systemWeight) < std::abs(best->system - systemWeight))
            best = &step;
    return best->css;
}

// Standard weight (100 to 900) for a weight on the 0 to 15 scale.
int cssWeightForManagerWeight(int managerWeight) {
    if (managerWeight <= 1) return 100;
    if (managerWeight == 2) return 200;
    if (managerWeight == 3) return 300;
    if (managerWeight <= 5) return 400;
    if (managerWeight == 6) return 500;
    if (managerWeight <= 8) return 600;
    if (managerWeight == 9) return 700;
    if (managerWeight <= 11) return 800;
    return 900;
}

int layoutPixelSize(double pointSize) {
    return std::clamp(int(std::lround(std::min(pointSize, double(kMaxLayoutPixelSize)))),
                      kMinLayoutPixelSize, kMaxLayoutPixelSize);
}

double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

QColor toQColor(const RGBA& c) {
    return QColor::fromRgbF(float(finiteOr(c.r, 0)), float(finiteOr(c.g, 0)),
                            float(finiteOr(c.b, 0)), float(finiteOr(c.a, 0)));
}

double flushFactor(TextAlign alignment) {
    switch (alignment) {
        case TextAlign::leading:
            return 0;
        case TextAlign::center:
            return 0.5;
        case TextAlign::trailing:
            return 1;
    }
    return 0;
}

// Length of the paragraph separator at `i` (CR LF counts as one), 0 when there is none.
int separatorLength(const QString& text, qsizetype i) {
    switch (text[i].unicode()) {
        case u'\r':
            return i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        case u'\n':
        case 0x0085:
        case 0x2028:
        case 0x2029:
            return 1;
        default:
            return 0;
    }
}

}  // namespace

double getSystemWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::light:
            return -0.4;
        case FontWeight::regular:
            return 0.0;
        case FontWeight::medium:
            return 0.23;
        case FontWeight::semibold:
            return 0.3;
        case FontWeight::bold:
            return 0.4;
        case FontWeight::heavy:
            return 0.56;
        case FontWeight::black:
            return 0.62;
    }
    return 0.0;
}

int getFontManagerWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::light:
            return 3;
        case FontWeight::regular:
            return 5;
        case FontWeight::medium:
            return 6;
        case FontWeight::semibold:
            return 8;
        case FontWeight::bold:
            return 9;
        case FontWeight::heavy:
            return 10;
        case FontWeight::black:
            return 12;
    }
    return 5;
}

namespace {

// The face a font name, weight and slant come to.
struct ChosenFace {
    QString family;
    int weight = 400;
    bool italic = false;
};

ChosenFace chooseFace(const std::string& fontName, FontWeight styleWeight, bool wantsItalic) {
    const int systemWeight = cssWeightForSystemWeight(getSystemWeight(styleWeight));
    if (fontName == "SF Pro" || fontName == "SF Pro Rounded") {
        std::optional<FontFace> face;
        if (fontName == "SF Pro Rounded") face = findSystemFont(SystemFontDesign::rounded);
        if (!face) face = findSystemFont(SystemFontDesign::standard);
        return {face->family, systemWeight, wantsItalic && familyHasItalic(face->family)};
    }
    if (fontName == "New York") {
        std::optional<FontFace> face = findSystemFont(SystemFontDesign::serif);
        if (!face) face = findSystemFont(SystemFontDesign::standard);
        return {face->family, systemWeight, false};
    }
    if (std::optional<FontFace> face = findFontFamily(fontName)) {
        // A name that stands for a single face keeps that face's weight, upright.
        if (face->weight) return {face->family, *face->weight, false};
        return {face->family, cssWeightForManagerWeight(getFontManagerWeight(styleWeight)),
                wantsItalic && familyHasItalic(face->family)};
    }
    if (std::optional<FontFace> face = findFontNamed(fontName))
        return {face->family, face->weight.value_or(400), face->italic.value_or(false)};
    return {findSystemFont(SystemFontDesign::standard)->family, systemWeight, false};
}

// Looking a name up in the font database costs more than laying out a short text, and the
// renderer resolves the same few names for every frame. Installed fonts are taken as fixed
// while the program runs.
ChosenFace cachedFace(const std::string& fontName, FontWeight weight, bool italic) {
    using Key = std::tuple<std::string, FontWeight, bool>;
    static std::mutex mutex;
    static std::map<Key, ChosenFace> cache;
    Key key{fontName, weight, italic};
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
    }
    ChosenFace face = chooseFace(fontName, weight, italic);
    std::lock_guard lock(mutex);
    if (cache.size() >= 1024) cache.clear();
    cache.emplace(std::move(key), face);
    return face;
}

}  // namespace

TextFont resolveFont(const TextStyle& style, double scale) {
    double pointSize = style.size * scale;
    // A size that cannot be laid out (not a number, or infinite) falls back to the smallest.
    if (!std::isfinite(pointSize)) pointSize = 1;
    pointSize = std::max(pointSize, 1.0);

    const ChosenFace face = cachedFace(style.fontName, style.weight, style.italic);
    QFont font(face.family);
    font.setPixelSize(layoutPixelSize(pointSize));
    font.setWeight(QFont::Weight(face.weight));
    font.setItalic(face.italic);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return TextFont{font, pointSize};
}

AttributedText makeAttributedString(const TextContent& content, std::optional<RGBA> colorOverride,
                                    double scale) {
    const TextStyle& style = content.style;
    AttributedText out;
    out.font = resolveFont(style, scale);
    out.alignment = style.alignment;
    out.lineHeightMultiple = style.lineHeight;
    // An explicit kerning value replaces the font's pair kerning, even when it is zero.
    out.kerning = finiteOr(scale * style.letterSpacing * style.size, 0);
    out.foreground = toQColor(colorOverride ? *colorOverride : style.fill.getSolidColor());
    out.underline = style.underline;
    out.font.font.setLetterSpacing(QFont::AbsoluteSpacing, out.kerning * out.font.unitsPerPoint());
    out.font.font.setUnderline(style.underline);

    out.text = QString::fromStdString(content.text);
    if (style.uppercase) out.text = out.text.toUpper();
    if (out.text.isEmpty()) out.text = QStringLiteral(" ");
    return out;
}

TextFrame::TextFrame(const AttributedText& text, QSizeF size) : size_(size) {
    const double k = text.font.unitsPerPoint();
    unitsPerPoint_ = k;
    const double frameWidth = std::isnan(size.width()) ? 0 : std::max(size.width(), 0.0);
    const double maxHeight = std::isnan(size.height()) ? 0 : size.height();
    const double lineWidthUnits = std::min(frameWidth * k, kMaxLayoutUnits);
    const double multiple = std::isfinite(text.lineHeightMultiple) && text.lineHeightMultiple > 0
                                ? text.lineHeightMultiple
                                : 1.0;
    const double flush = flushFactor(text.alignment);

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setUseDesignMetrics(true);

    const QString& string = text.text;
    double y = 0;
    qsizetype start = 0;
    bool full = false;
    while (!full && start < string.size()) {
        qsizetype end = start;
        int separator = 0;
        while (end < string.size() && (separator = separatorLength(string, end)) == 0) ++end;

        auto layout = std::make_unique<QTextLayout>(string.mid(start, end - start), text.font.font);
        layout->setTextOption(option);
        const std::size_t paragraph = paragraphs_.size();
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(lineWidthUnits);
            TextLine out;
            out.ascent = line.ascent() / k;
            out.descent = line.descent() / k;
            out.leading = std::max(line.leading(), 0.0) / k;
            out.height = multiple * (out.ascent + out.descent + out.leading);
            if (y + out.height > maxHeight) {
                // Lines that do not fit in full are not part of the frame.
                full = true;
                break;
            }
            // The Qt line stays at the layout's origin: positions live in `out`, in points, where
            // very tall frames cannot overflow Qt's fixed-point coordinates.

            const int lineStart = line.textStart();
            const int lineEnd = lineStart + line.textLength();
            const QString& local = layout->text();
            int contentEnd = lineEnd;
            while (contentEnd > lineStart && local[contentEnd - 1].isSpace()) --contentEnd;
            // Widths are advances, as cursor positions give them: Qt's natural width adds the
            // ink overhang of the last glyph and leaves out the trailing spaces of wrapped lines.
            const double advance = std::abs(line.cursorToX(lineEnd) - line.cursorToX(lineStart));
            out.width = std::max(advance, line.horizontalAdvance()) / k;
            out.trailingWhitespace = std::min(
                std::abs(line.cursorToX(lineEnd) - line.cursorToX(contentEnd)) / k, out.width);
            out.start = start + lineStart;
            out.length = lineEnd - lineStart;
            if (lineEnd == local.size()) out.length += separator;
            const double contentWidth = out.width - out.trailingWhitespace;
            const double x = flush == 0 ? 0 : (frameWidth - contentWidth) * flush;
            out.origin = QPointF(x, y + out.height - out.descent - out.leading);
            y += out.height;

            placements_.push_back({paragraph, line.lineNumber()});
            lines_.push_back(out);
        }
        layout->endLayout();
        paragraphs_.push_back(std::move(layout));
        paragraphStarts_.push_back(start);
        // A separator at the very end opens no further line.
        start = end + separator;
    }
}

TextFrame::~TextFrame() = default;
TextFrame::TextFrame(TextFrame&&) noexcept = default;
TextFrame& TextFrame::operator=(TextFrame&&) noexcept = default;

QSizeF TextFrame::usedSize() const {
    double width = 0;
    double height = 0;
    for (const TextLine& line : lines_) {
        width = std::max(width, line.width - line.trailingWhitespace);
        height += line.height;
    }
    return QSizeF(width, height);
}

double TextFrame::offsetForIndex(std::size_t line, qsizetype index) const {
    if (line >= lines_.size()) return 0;
    const Placement& place = placements_[line];
    const QTextLayout& layout = *paragraphs_[place.paragraph];
    QTextLine qtLine = layout.lineAt(place.lineNumber);
    const qsizetype local =
        std::clamp<qsizetype>(index - paragraphStarts_[place.paragraph], qtLine.textStart(),
                              qtLine.textStart() + qtLine.textLength());
    return qtLine.cursorToX(int(local)) / unitsPerPoint_;
}

std::vector<TextFrame::GlyphRun> TextFrame::glyphRuns(std::size_t line, qsizetype from,
                                                      qsizetype length) const {
    std::vector<GlyphRun> out;
    if (line >= lines_.size()) return out;
    const Placement& place = placements_[line];
    const QTextLayout& layout = *paragraphs_[place.paragraph];
    QTextLine qtLine = layout.lineAt(place.lineNumber);
    const qsizetype lineStart = qtLine.textStart();
    const qsizetype lineEnd = lineStart + qtLine.textLength();
    qsizetype a = lineStart, b = lineEnd;
    if (length >= 0) {
        const qsizetype local = from - paragraphStarts_[place.paragraph];
        a = std::max(lineStart, local);
        b = std::min(lineEnd, local + length);
        if (a >= b) return out;
    }
    // Qt places glyphs on the line's baseline at the line's own position; every line of the
    // frame stays at the layout's origin, so that is the origin to take off.
    const double baseX = qtLine.x();
    const double baseY = qtLine.y() + qtLine.ascent();
    const double k = unitsPerPoint_;
    for (const QGlyphRun& run : qtLine.glyphRuns(int(a), int(b - a))) {
        GlyphRun g;
        g.font = run.rawFont();
        g.glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        g.positions.reserve(positions.size());
        for (const QPointF& p : positions)
            g.positions.emplace_back((p.x() - baseX) / k, (p.y() - baseY) / k);
        out.push_back(std::move(g));
    }
    return out;
}

QSizeF suggestFrameSize(const AttributedText& text, QSizeF constraints) {
    return TextFrame(text, constraints).usedSize();
}

double getPadding(const TextStyle& style) {
    double margin = style.strokeWidth * style.size;
    if (style.highlight) margin = std::max(margin, style.highlightPadding * style.size);
    return margin;
}

double measureWidth(const TextContent& content) {
    const AttributedText text = makeAttributedString(content);
    const QSizeF suggested = suggestFrameSize(text, QSizeF(kMeasureLimit, kMeasureLimit));
    return std::ceil(0.2 * content.style.size + suggested.width() + 2 * getPadding(content.style));
}

Size measureHeight(const TextContent& content, double width) {
    const double margin = getPadding(content.style);
    double constraint = width - 2 * margin;
    if (!(constraint >= 1)) constraint = 1;
    const AttributedText text = makeAttributedString(content);
    const QSizeF suggested =
        suggestFrameSize(text, QSizeF(constraint, std::numeric_limits<double>::max()));
    return Size{width, std::ceil(0.08 * content.style.size + 2 * margin + suggested.height())};
}

double QtTextMeasurer::measureHeight(const TextContent& text, double constraintWidth) const {
    const AttributedText attributed = makeAttributedString(text);
    return suggestFrameSize(attributed, QSizeF(constraintWidth, std::numeric_limits<double>::max()))
        .height();
}

}  // namespace pelmora
