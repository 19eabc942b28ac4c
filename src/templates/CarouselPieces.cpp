// The pieces every carousel look places: margins, progress bar, footer, logo, button, texts.

#include <algorithm>

#include "model/ShapeContent.h"
#include "model/UnicodeText.h"
#include "render/TextLayout.h"
#include "templates/Carousel.h"

namespace pelmora::Carousel {

// Supplies the text style factory, page geometry and layer helpers from which the looks are
// assembled. Positions derive from the safe rectangle: the progress bar sits on its bottom edge,
// the footer row above that, and contentBottom marks where a look's own content has to stop. The
// adders append to the same layer list, so a later call lands on top of an earlier one. Heights of
// text come from measuring with the width that the layer will have, and addText and addLogo return
// the height used so that a caller can place the next piece below.
TextStyle makeStyle(const std::string& font, FontWeight weight, double size, const RGBA& color,
                    double letterSpacing, double lineHeight, TextAlign alignment) {
    TextStyle style;
    style.fontName = font;
    style.weight = weight;
    style.italic = false;
    style.size = size;
    style.fill = Fill::color(color);
    style.alignment = alignment;
    style.letterSpacing = letterSpacing;
    style.lineHeight = lineHeight;
    style.uppercase = false;
    style.underline = false;
    style.strokeColor.reset();
    style.strokeWidth = 0;
    style.highlight.reset();
    style.highlightPadding = 0.25;
    style.highlightRadius = 0.2;
    return style;
}

double Builder::shapeFactor() const {
    switch (shape) {
        case CarouselShape::portrait: return 1;
        case CarouselShape::tall: return 1.06;
        case CarouselShape::square: return 0.86;
    }
    // Reached only when the shape holds a value outside the enum; the switch covers the named
    // ones.
    return 1;
}

bool Builder::hasBody() const {
    return !trimWhitespaceAndNewlines(slide.text).empty();
}

Rect Builder::safeRect() const {
    const double u = unit(), w = size.width, h = size.height;
    switch (shape) {
        // The tall margins are uneven: 84u left, 132u right, 200u above and 400u below. A page of
        // 1080 x 1920 keeps an area of 864 x 1320.
        case CarouselShape::tall: return Rect{{84 * u, 200 * u}, {w - 216 * u, h - 600 * u}};
        case CarouselShape::square: return Rect{{78 * u, 78 * u}, {w - 156 * u, h - 156 * u}};
        case CarouselShape::portrait: break;
    }
    return Rect{{84 * u, 84 * u}, {w - 168 * u, h - 168 * u}};
}

double Builder::contentBottom() const {
    // Adds up what stands below the content: 6 for the progress bar, 30 gap, 84 footer row and 36
    // clearance. A portrait page 1350 tall has its safe bottom at 1266 and so its content limit at
    // 1110. The first three numbers recur in addFooter and must change together.
    return safeRect().maxY() - (6 + 30 + 84 + 36) * unit();
}

std::string Builder::bodyFont() const {
    if (brand.bodyFont) return *brand.bodyFont;
    if (brand.headingFont) return *brand.headingFont;
    return "Avenir Next";
}

TextStyle Builder::capped(TextStyle style, Cap cap) const {
    // Without caps, as in the first pass, and on hook and close pages the style passes through
    // unchanged.
    if (!role.isPoint() || !caps) return style;
    // A cap only lowers a size: with a cap of 80, a 106 title becomes 80 and a 72 title stays 72.
    style.size = std::min(style.size, cap == Cap::title ? caps->title : caps->text);
    return style;
}

void Builder::addRectangle(const std::string& name, const Fill& fill, const Rect& frame,
                           double cornerRadius, const std::optional<ShadowEffect>& shadow) {
    Layer layer;
    layer.name = name;
    layer.content = LayerContent::shape(ShapeContent(ShapeKind::rectangle, fill, std::nullopt, 0));
    layer.frame = frame;
    layer.cornerRadius = cornerRadius;
    layer.effects.shadow = shadow;
    layers.push_back(std::move(layer));
}

void Builder::addProgress(const RGBA& track, const RGBA& bar) {
    const Rect s = safeRect();
    const double h = 6 * unit();
    const double y = s.maxY() - h;
    // Keeps the divisor at 1 or more, so a count of 0 can't divide by zero.
    const double divisor = count < 2 ? 1 : count;
    addRectangle("Progress track", Fill::color(track), Rect{{s.minX(), y}, {s.size.width, h}},
                 h / 2);
    // Drawn over the track. Page 2 of 5 on a 912 wide area fills 912 x 2 / 5 = 364.8, and the last
    // page fills it all.
    addRectangle("Progress", Fill::color(bar),
                 Rect{{s.minX(), y}, {s.size.width * (index + 1) / divisor, h}}, h / 2);
}

double Builder::addText(const std::string& name, const std::string& text, const TextStyle& style,
                        double x, double y, double width) {
    TextContent content{text, style};
    // Has to be measured before the content is moved into the layer below.
    const double height = measureHeight(content, width).height;
    Layer layer;
    layer.name = name;
    layer.content = LayerContent::text(std::move(content));
    layer.frame = Rect{{x, y}, {width, height}};
    layers.push_back(std::move(layer));
    return height;
}

void Builder::addArrow(const std::string& name, const RGBA& color, double strokeWidth,
                       const Rect& frame) {
    Layer layer;
    layer.name = name;
    layer.content =
        LayerContent::shape(ShapeContent(ShapeKind::arrowLine, Fill::color(color), color, strokeWidth));
    layer.frame = frame;
    layers.push_back(std::move(layer));
}

void Builder::addFooter(bool showHandle, const RGBA& handleColor, const RGBA& discColor,
                        const RGBA& arrowColor) {
    const double u = unit();
    const Rect s = safeRect();
    // The row ends 36u above the safe bottom, which leaves room for the 6u bar and a 30u gap.
    const Rect row{{s.minX(), s.maxY() - (6 + 30 + 84) * u}, {s.size.width, 84 * u}};
    const std::string handle(trimWhitespaceAndNewlines(brand.handle));
    // A handle of nothing but white space counts as missing and adds no layer.
    if (showHandle && !handle.empty()) {
        const TextStyle style =
            makeStyle(bodyFont(), FontWeight::semibold, 32 * u, handleColor, 0.01, 1.1);
        // Reserves the 84u disc and a 20u gap even on the last page, where no disc is drawn, so
        // the handle wraps the same way on each page.
        const double width = row.size.width - (84 + 20) * u;
        TextContent content{handle, style};
        const double height = measureHeight(content, width).height;
        Layer layer;
        layer.name = "Handle";
        layer.content = LayerContent::text(std::move(content));
        layer.frame = Rect{{row.minX(), row.minY() + row.size.height / 2 - height / 2},
                           {width, height}};
        layers.push_back(std::move(layer));
    }
    if (!isLastPage()) {
        const Rect disc{{row.maxX() - 84 * u, row.minY()}, {84 * u, 84 * u}};
        Layer layer;
        layer.name = "Arrow disc";
        layer.content = LayerContent::shape(
            ShapeContent(ShapeKind::ellipse, Fill::color(discColor), std::nullopt, 0));
        layer.frame = disc;
        layers.push_back(std::move(layer));
        // The arrow's 42u x 24u frame is centred on the disc, and it is added after the disc to
        // lie on top.
        const double cx = disc.minX() + disc.size.width / 2;
        const double cy = disc.minY() + disc.size.height / 2;
        addArrow("Arrow", arrowColor, 5 * u, Rect{{cx - 21 * u, cy - 12 * u}, {42 * u, 24 * u}});
    }
}

double Builder::addLogo(const CarouselPhoto& logo, double x, double y, double height) {
    // A picture without a height is treated as square instead of dividing by zero.
    const double aspect = logo.size.height > 0 ? logo.size.width / logo.size.height : 1;
    const double width = std::min(height * aspect, safeRect().size.width * 0.6);
    // Recomputes the height from the width that was granted, to keep the proportions. With a safe
    // width of 912 the limit is 547.2: a 10:1 logo asked for at 96 would be 960 wide, so it
    // becomes 547.2 x 54.72. The 0.01 guards against a picture of zero width.
    const double actual = width / std::max(aspect, 0.01);
    Layer layer;
    layer.name = "Logo";
    ImageContent image;
    image.assetID = logo.id;
    image.crop = Rect{{0, 0}, {1, 1}};
    layer.content = LayerContent::image(image);
    layer.frame = Rect{{x, y}, {width, actual}};
    layers.push_back(std::move(layer));
    return actual;
}

void Builder::addButton(const std::string& label, double x, double y, const RGBA& buttonColor,
                        const RGBA& labelColor) {
    const double u = unit();
    // These are 38 times the shape factor: 38 x 1.06 = 40.28 and 38 x 0.86 = 32.68.
    const double s = shape == CarouselShape::tall     ? 40.28
                     : shape == CarouselShape::square ? 32.68
                                                      : 38;
    const TextStyle style =
        makeStyle(bodyFont(), FontWeight::bold, s * u, labelColor, 0, 1.1, TextAlign::center);
    // Leaves 38u on each side of the label, unless the safe width is reached first.
    const double width =
        std::min(76 * u + measureWidth(TextContent{label, style}), safeRect().size.width);
    // Measured at the final width, after the limit, so a long label that wraps makes the button
    // taller.
    const double labelHeight = measureHeight(TextContent{label, style}, width).height;
    const double buttonHeight = 36 * u + labelHeight;
    addRectangle("Button", Fill::color(buttonColor), Rect{{x, y}, {width, buttonHeight}},
                 buttonHeight / 2);
    // Comes after the rectangle so that the label is on top; the button's height already includes
    // 18u above and below it.
    addText("Button text", label, style, x, y + buttonHeight / 2 - labelHeight / 2, width);
}

}  // namespace pelmora::Carousel
