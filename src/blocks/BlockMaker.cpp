/*
 * Picks the builder for a block's kind and supplies the pieces builders share: styled layers,
 * measured and fitted text, colours, the upward exit and the avatar. makeScene guards both ends,
 * refusing an undrawable unit before building and an undrawable size afterwards, and either
 * refusal gives an empty scene. Text goes from a TextSpec through makeTextContent to makeText,
 * which measures it and returns the layer with the sizes needed to lay out its neighbours.
 */
#include "blocks/BlockMaker.h"

#include <algorithm>
#include <cmath>

#include <QString>

#include "blocks/BlockRenderer.h"
#include "model/Adjustments.h"
#include "model/ColorContrast.h"
#include "model/ShapeContent.h"
#include "model/UnicodeText.h"
#include "render/TextLayout.h"

namespace pelmora::Blocks {
namespace {

// A unit whose scene would surely pass the renderers' limit builds nothing, before any text is
// measured; larger multiples (a count-up at 190u, a comment card at 920u) are refused by the
// scene's size once built.
constexpr double kLargestMultiple = 100;

// The first character of the name that is a letter or a digit, upper-cased.
std::optional<std::string> firstInitial(const std::string& name) {
    // QString holds UTF-16, so a character above 0xFFFF takes two units. The loop joins such a
    // pair before testing it and steps over both; a lone surrogate is tested as it stands.
    const QString text = QString::fromStdString(name);
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : char32_t(text.at(i).unicode());
        const qsizetype length = c > 0xFFFF ? 2 : 1;
        // Upper-casing can lengthen the text: "ß" becomes "SS".
        if (QChar::isLetterOrNumber(c)) return text.mid(i, length).toUpper().toStdString();
        i += length;
    }
    return std::nullopt;
}

// A scene whose size cannot be drawn is the empty scene.
Scene checked(Scene scene) {
    // The finite checks are needed beside the limits, because NaN compares false with any limit
    // and would otherwise pass.
    const Size s = scene.size;
    if (!std::isfinite(s.width) || !std::isfinite(s.height) || s.width > kLargestSide ||
        s.height > kLargestSide || !std::isfinite(scene.reach))
        return Scene{};
    return scene;
}

}  // namespace

// A measured width of 100 at size 40 gives 100 - 8 = 92.
double TextPart::ink() const {
    return std::max(width - 0.2 * size, 0.0);
}

Layer makePartLayer(const std::string& name, LayerContent content, const Rect& frame) {
    Layer layer;
    layer.name = name;
    layer.content = std::move(content);
    layer.frame = frame;
    layer.adjustments = Adjustments::makeDefault();
    return layer;
}

Layer makeShapeLayer(const std::string& name, const RGBA& fill, const Rect& frame,
                     double cornerRadius) {
    Layer layer = makePartLayer(
        name, LayerContent::shape(ShapeContent(ShapeKind::rectangle, Fill::color(fill))), frame);
    layer.cornerRadius = cornerRadius;
    return layer;
}

void setShadow(Layer& layer, const RGBA& color, double blur, double offsetY) {
    layer.effects.shadow = ShadowEffect{color, blur, 0, offsetY};
}

Scene Maker::makeScene() const {
    const double u = block.unit;
    // Testing for finite and above 0 first rejects NaN, infinite, zero and negative units, so
    // builders can scale by the unit freely.
    if (!std::isfinite(u) || !(u > 0) || u * kLargestMultiple > kLargestSide) return Scene{};
    switch (block.kind) {
        case BlockKind::underline:
            return checked(makeUnderline());
        case BlockKind::boldBlock:
            return checked(makeBoldBlock());
        case BlockKind::cleanBar:
            return checked(makeCleanBar());
        case BlockKind::colorBlock:
            return checked(makeColorBlock());
        case BlockKind::darkCard:
            return checked(makeDarkCard());
        case BlockKind::kicker:
            return checked(makeKicker());
        case BlockKind::maskReveal:
            return checked(makeMaskReveal());
        case BlockKind::sideRule:
            return checked(makeSideRule());
        case BlockKind::softPill:
            return checked(makeSoftPill());
        case BlockKind::stackBars:
            return checked(makeStackBars());
        case BlockKind::follow:
            return checked(makeFollow());
        case BlockKind::notification:
            return checked(makeNotification());
        case BlockKind::comment:
            return checked(makeComment());
        case BlockKind::countUp:
            return checked(makeCountUp());
        case BlockKind::progress:
            return checked(makeProgress());
    }
    // Reached only by a kind value that has no case above.
    return Scene{};
}

// The distance is given as a positive number and negated here: 30 moves the part to y = -30. Both
// leaves share start, length and curve, so the part fades out exactly as its move ends.
std::vector<Leave> Maker::leaveUpward(double distance, double length) {
    const Curve curve = Curve::bezier(0.32, 0, 0.67, 0);
    return {Leave{Property::y, -distance, 0, length, curve},
            Leave{Property::opacity, 0, 0, length, curve}};
}

RGBA Maker::inkColor(const RGBA& fill) {
    const auto contrast = [](const RGBA& a, const RGBA& b) {
        const double la = relativeLuminance(a), lb = relativeLuminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // The 0.72 favours white. Contrasts of 4.6 with dark ink and 4 with white compare 3.31 to 4
    // and give white; 6.2 and 3 compare 4.46 to 3 and give dark ink.
    return contrast(fill, kDarkInk) * 0.72 <= contrast(fill, kWhite) ? kWhite : kDarkInk;
}

bool Maker::hasRole() const {
    return !trimWhitespaceAndNewlines(block.getText(BlockField::role)).empty();
}

RGBA Maker::accent() const {
    return block.accent.value_or(getDefaultAccent(block.kind));
}

std::string Maker::text(BlockField field) const {
    std::string text = block.getText(field);
    return text.empty() ? std::string(" ") : text;
}

// Upper case is set as a style flag; the stored text keeps the case it was given.
TextContent makeTextContent(const std::string& text, const TextSpec& spec) {
    TextContent content;
    content.text = text.empty() ? std::string(" ") : text;
    TextStyle& style = content.style;
    style.fontName = spec.font;
    style.weight = spec.weight;
    style.size = spec.size;
    style.fill = Fill::color(spec.fill);
    style.alignment = spec.alignment;
    style.letterSpacing = spec.letterSpacing;
    style.lineHeight = spec.lineHeight;
    style.uppercase = spec.uppercase;
    return content;
}

// A layer that holds no text measures 0.
double measureTextHeight(const Layer& textLayer, double width) {
    const auto* text = textLayer.content.get<LayerContent::Text>();
    return text ? measureHeight(*text, width).height : 0;
}

// Measures, shrinks if needed, then measures again, so the returned width, height and size
// describe the text as finally set. A limit of 0 or less turns fitting off.
TextPart Maker::makeText(const std::string& layerName, const std::string& text,
                         const TextSpec& spec, double limit, double x, double y) const {
    TextContent content = makeTextContent(text, spec);
    TextStyle& style = content.style;
    double width = measureWidth(content);
    if (0 < limit && limit < width) {
        // A size of 40 measuring 400 against a limit of 300 becomes 40 x 0.75 x 0.98 = 29.4,
        // aiming 2% under the limit. The floor of 8 wins over the limit, so very long text can
        // stay wider than it.
        style.size = std::max(style.size * limit / width * 0.98, 8.0);
        width = measureWidth(content);
    }
    const double height = measureHeight(content, width).height;
    TextPart part;
    part.width = width;
    part.height = height;
    // `style` refers into `content`, so the final size is copied before `content` is moved into
    // the layer.
    part.size = style.size;
    part.layer = makePartLayer(layerName, LayerContent::text(std::move(content)),
                               Rect{{x, y}, {width, height}});
    return part;
}

// Returns one layer for a picture, or two for the fallback, the disc followed by its initial.
// Callers must not count on a fixed number of layers.
std::vector<Layer> Maker::makeAvatar(const Rect& rect, double cornerRadius,
                                     const std::string& name) const {
    if (block.imageID) {
        ImageContent image;
        image.assetID = *block.imageID;
        // The crop is in fractions of the image, so this rectangle takes the whole picture.
        image.crop = Rect{{0, 0}, {1, 1}};
        Layer picture = makePartLayer("Picture", LayerContent::image(image), rect);
        picture.cornerRadius = cornerRadius;
        return {picture};
    }
    RGBA base = accent();
    // Plain components, not linearised: a near-black accent gives no readable disc.
    if (0.2126 * base.r + 0.7152 * base.g + 0.0722 * base.b < 0.08) base = kAvatarBlue;
    const Fill gradient = Fill::linear({GradientStop{mixColors(base, RGBA{1, 1, 1, 1}, 0.25), 0},
                                        GradientStop{mixColors(base, RGBA{0, 0, 0, 1}, 0.2), 1}},
                                       135);
    Layer disc = makePartLayer(
        "Picture", LayerContent::shape(ShapeContent(ShapeKind::rectangle, gradient)), rect);
    disc.cornerRadius = cornerRadius;

    // The first letter or digit, upper-cased; "•" when there is none.
    std::string initial = "•";
    if (const std::optional<std::string> found = firstInitial(name)) initial = *found;
    TextSpec spec;
    spec.font = block.headingFont.value_or("Avenir Next");
    spec.weight = FontWeight::bold;
    // The letter scales with the disc: a height of 50 gives size 23.
    spec.size = 0.46 * rect.height();
    spec.fill = kWhite;
    spec.alignment = TextAlign::center;
    spec.letterSpacing = 0;
    spec.lineHeight = 1.12;
    // Built only to learn the letter's height: the limit of 0 leaves it unfitted, and its frame is
    // replaced next.
    TextPart letter = makeText("Initial", initial, spec, 0, rect.minX(), 0);
    // The frame spans the disc's full width, so centre alignment places the letter horizontally,
    // while the measured height centres it vertically. A disc from y 10 with height 50 and a
    // letter 26 high puts the top at 35 - 13 = 22.
    letter.layer.frame = Rect{{rect.minX(), rect.midY() - letter.height / 2},
                              {rect.width(), letter.height}};
    return {disc, letter.layer};
}

}  // namespace pelmora::Blocks
