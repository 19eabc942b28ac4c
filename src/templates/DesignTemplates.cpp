/*
 * Builds complete starter pages, each from nothing but a canvas size, and lists them in a fixed
 * catalogue. A layout function takes the sides from measuresOf, gets a page from makePage and
 * appends layers made by textLayer and shapeLayer. Positions mostly follow the width and height,
 * while text and shapes are mostly sized by the shorter side, so they keep their proportions when
 * the page turns from portrait to landscape. Text that sits on a shape is appended after that
 * shape. The catalogue stores the functions themselves, so no page is built until a caller runs an
 * entry's layout.
 */
#include "templates/DesignTemplates.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "model/Effects.h"
#include "model/Fill.h"
#include "model/Layer.h"
#include "model/LayerContent.h"
#include "model/RGBA.h"
#include "model/ShapeContent.h"
#include "model/TextStyle.h"

namespace pelmora {

namespace {

RGBA hex(std::uint32_t rgb) { return RGBA::fromHexValue(rgb); }

Fill solid(std::uint32_t rgb) { return Fill::color(hex(rgb)); }

// The stops sit at 0 and 1, the two ends of the gradient; the angle is passed on unchanged.
Fill twoStops(std::uint32_t from, std::uint32_t to, double angle) {
    return Fill::linear({{hex(from), 0}, {hex(to), 1}}, angle);
}

// Nothing is clamped to the page: a negative origin or a width beyond the canvas passes through,
// and the band of makeSaleDesign relies on that.
Rect box(double x, double y, double width, double height) { return {{x, y}, {width, height}}; }

// The text style every template starts from: not italic, no spacing, line height 1.1, no
// stroke or highlight, centred.
TextStyle templateStyle(std::string family, FontWeight weight, double size, Fill fill,
                        TextAlign alignment = TextAlign::center) {
    // Italic, letter spacing, line height and uppercase are not assigned here and keep the
    // defaults of TextStyle, so a change to those defaults reaches the templates that don't
    // override them.
    TextStyle style;
    style.fontName = std::move(family);
    style.weight = weight;
    style.size = size;
    style.fill = std::move(fill);
    style.alignment = alignment;
    style.strokeColor.reset();
    style.strokeWidth = 0;
    style.highlight.reset();
    // These two have no use while the highlight is empty; they are ready for a caller that sets
    // one afterwards, as makeBeforeAfterDesign does for its labels.
    style.highlightPadding = 0.25;
    style.highlightRadius = 0.2;
    return style;
}

// Text and style are taken by value and moved into the content, so a caller that passes a named
// style hands over a copy and keeps its own.
Layer textLayer(std::string name, std::string text, TextStyle style, Rect frame) {
    Layer layer;
    layer.name = std::move(name);
    layer.content = LayerContent::text(TextContent{std::move(text), std::move(style)});
    layer.frame = frame;
    return layer;
}

Layer shapeLayer(std::string name, ShapeContent shape, Rect frame) {
    Layer layer;
    layer.name = std::move(name);
    layer.content = LayerContent::shape(std::move(shape));
    layer.frame = frame;
    return layer;
}

// Shorthand for a shape described by its kind and fill alone; a shape that needs more, such as the
// circle in makeShockDesign, builds its own ShapeContent and uses the other overload.
Layer shapeLayer(std::string name, ShapeKind kind, Fill fill, Rect frame) {
    return shapeLayer(std::move(name), ShapeContent(kind, std::move(fill)), frame);
}

Design makePage(std::string name, Size size, Fill background) {
    Design design;
    design.name = std::move(name);
    design.size = size;
    design.background = std::move(background);
    design.duration = 5;
    // Cleared explicitly, so a template page starts without guides whatever a new Design holds.
    design.guides.reset();
    return design;
}

// The layouts unpack this with a structured binding, which goes by position. The three members
// share one type, so reordering them would still compile and silently swap the sides.
struct Measures {
    double w, h, m;
};

// The last value is the shorter side: 720 for 1280 × 720, and 1080 for both 1080 × 1920 and 1920 ×
// 1080.
Measures measuresOf(Size size) {
    return {size.width, size.height, std::min(size.width, size.height)};
}

Design makeShockDesign(Size size) {
    const auto [w, h, m] = measuresOf(size);
    Design design = makePage("Shock thumbnail", size, twoStops(0x0B1030, 0x3B0764, 45));
    // The smaller limit wins, because the title has just 55% of the width to wrap in. At 1280 ×
    // 720 the limits are 153.6 and 144, giving 144; at 1080 × 1920 they are 129.6 and 216, giving
    // 129.6.
    TextStyle title = templateStyle("Impact", FontWeight::black, std::min(0.12 * w, 0.2 * m),
                                    solid(0xFFD60A), TextAlign::leading);
    title.uppercase = true;
    title.strokeColor = hex(0x000000);
    title.strokeWidth = 0.06;
    design.layers.push_back(
        textLayer("Title", "I can't believe it", title, box(0.05 * w, 0.08 * h, 0.55 * w, 0.5 * m)));
    // At 1280 × 720 the unrotated arrow spans x from 576 to 792 and so ends just left of the
    // circle, which starts at 844.8.
    Layer arrow = shapeLayer("Arrow", ShapeKind::arrowRight, solid(0xEF4444),
                             box(0.45 * w, 0.62 * h, 0.3 * m, 0.18 * m));
    arrow.rotation = -20;
    design.layers.push_back(std::move(arrow));
    // The fill is nullopt, so the circle gets just a red and a width of 0.02 of the shorter side,
    // 14.4 at 1280 × 720.
    design.layers.push_back(
        shapeLayer("Circle", ShapeContent(ShapeKind::ellipse, std::nullopt, hex(0xEF4444), 0.02 * m),
                   box(0.66 * w, 0.3 * h, 0.42 * m, 0.42 * m)));
    return design;
}

Design makeQuoteDesign(Size size) {
    const auto [w, h, m] = measuresOf(size);
    Design design = makePage("Quote", size, solid(0xF5EFE6));
    design.layers.push_back(textLayer("Quote marks", "\u201C",
                                      templateStyle("Didot", FontWeight::bold, 0.3 * m, solid(0xB45309)),
                                      box(0.1 * w, 0.12 * h, 0.25 * m, 0.3 * m)));
    TextStyle quote = templateStyle("Didot", FontWeight::regular, 0.075 * m, solid(0x1F2937));
    quote.lineHeight = 1.25;
    // The quote's box ends at 0.34 of the height plus 0.4 of the shorter side. The shorter side is
    // at most the height, so that is 0.74 of the height at the lowest, above the author line at
    // 0.8.
    design.layers.push_back(
        textLayer("Quote", "The best time to start was yesterday. The next best time is now.",
                  quote, box(0.1 * w, 0.34 * h, 0.8 * w, 0.4 * m)));
    TextStyle author = templateStyle("Avenir Next", FontWeight::medium, 0.035 * m, solid(0x6B7280));
    author.letterSpacing = 0.2;
    author.uppercase = true;
    design.layers.push_back(
        textLayer("Author", "Your name", author, box(0.1 * w, 0.8 * h, 0.8 * w, 0.06 * m)));
    return design;
}

Design makeBeforeAfterDesign(Size size) {
    const auto [w, h, m] = measuresOf(size);
    Design design = makePage("Before / After", size, solid(0x000000));
    // The page is split across its longer side: 1080 × 1920 gives two stacked halves of 1080 ×
    // 960. The comparison is strict, so a square page such as 1080 × 1080 counts as landscape and
    // gets two columns of 540 × 1080. Either way the halves cover the whole background.
    const bool portrait = w < h;
    const Rect before = portrait ? box(0, 0, w, 0.5 * h) : box(0, 0, 0.5 * w, h);
    const Rect after = portrait ? box(0, 0.5 * h, w, 0.5 * h) : box(0.5 * w, 0, 0.5 * w, h);
    // The initialiser makes a plain copy of the structured binding, which could not be captured by
    // its bare name before C++20.
    auto label = [m = m](std::uint32_t fill) {
        TextStyle style = templateStyle("Avenir Next", FontWeight::heavy, 0.07 * m, solid(fill));
        style.uppercase = true;
        style.highlight = hex(0xFFFFFF);
        return style;
    };
    // Insets the label from the top left corner of its own half. On 1080 × 1920 the second half
    // starts at y 960, so its label box starts at (43.2, 1003.2) and measures 378 × 129.6.
    auto labelBox = [m = m](const Rect& area) {
        return box(area.origin.x + 0.04 * m, area.origin.y + 0.04 * m, 0.35 * m, 0.12 * m);
    };
    design.layers.push_back(shapeLayer("Before area", ShapeKind::rectangle, solid(0x1F2937), before));
    design.layers.push_back(shapeLayer("After area", ShapeKind::rectangle, solid(0x111827), after));
    design.layers.push_back(textLayer("Before", "Before", label(0x000000), labelBox(before)));
    design.layers.push_back(textLayer("After", "After", label(0x22C55E), labelBox(after)));
    return design;
}

Design makeTopThreeDesign(Size size) {
    const auto [w, h, m] = measuresOf(size);
    Design design = makePage("Top 3", size, twoStops(0x0F172A, 0x1E3A8A, 90));
    TextStyle title = templateStyle("Futura", FontWeight::bold, 0.1 * m, solid(0xFFFFFF));
    title.uppercase = true;
    design.layers.push_back(
        textLayer("Title", "Top 3 tips", title, box(0.07 * w, 0.08 * h, 0.86 * w, 0.26 * m)));
    for (int n = 1; n <= 3; ++n) {
        const std::string number = std::to_string(n);
        // The rows start at 0.4, 0.57 and 0.74 of the height. The step of 0.17 of the height
        // exceeds the badge's 0.12 of the shorter side on any canvas, so badges never touch, and
        // the title above ends by 0.34 of the height.
        const double y = h * (0.4 + 0.17 * (n - 1));
        design.layers.push_back(shapeLayer("Badge " + number, ShapeKind::ellipse,
                                           twoStops(0x22D3EE, 0x8B5CF6, 45),
                                           box(0.08 * w, y, 0.12 * m, 0.12 * m)));
        // An offset of 0.015 and a height of 0.09 leave another 0.015 below within the badge's
        // 0.12, so the number's box is centred on the badge. Changing the badge size means
        // changing these too.
        design.layers.push_back(
            textLayer("Number " + number, number,
                      templateStyle("Futura", FontWeight::bold, 0.07 * m, solid(0xFFFFFF)),
                      box(0.08 * w, y + 0.015 * m, 0.12 * m, 0.09 * m)));
        // Starts 0.04 of the shorter side after the badge's right edge and is centred on it in the
        // same way: 0.02 above, 0.08 tall, 0.02 below. On a portrait or square page the box ends
        // at 0.94 of the width.
        design.layers.push_back(textLayer(
            "Tip " + number, "Your tip number " + number,
            templateStyle("Avenir Next", FontWeight::semibold, 0.05 * m, solid(0xE0E7FF),
                          TextAlign::leading),
            box(0.08 * w + 0.16 * m, y + 0.02 * m, 0.7 * w, 0.08 * m)));
    }
    return design;
}

Design makeSaleDesign(Size size) {
    const auto [w, h, m] = measuresOf(size);
    Design design = makePage("Promo", size, solid(0xFFD60A));
    design.layers.push_back(textLayer("Discount", "-50%",
                                      templateStyle("Impact", FontWeight::black, 0.32 * m, solid(0x000000)),
                                      box(0, 0.3 * h, w, 0.38 * m)));
    TextStyle hook = templateStyle("Avenir Next", FontWeight::heavy, 0.06 * m, solid(0x000000));
    hook.letterSpacing = 0.1;
    hook.uppercase = true;
    design.layers.push_back(
        textLayer("Hook", "This weekend only", hook, box(0.05 * w, 0.2 * h, 0.9 * w, 0.1 * m)));
    // The band starts a tenth of the width before the page and ends a tenth after it, so its
    // tilted ends stay out of sight.
    Layer band = shapeLayer("Band", ShapeKind::rectangle, solid(0x000000),
                            box(-0.1 * w, 0.78 * h, 1.2 * w, 0.1 * m));
    band.rotation = -4;
    design.layers.push_back(std::move(band));
    TextStyle code = templateStyle("Avenir Next", FontWeight::bold, 0.045 * m, solid(0xFFD60A));
    code.uppercase = true;
    // Repeats the band's tilt so that the text runs parallel to it, and is added later to lie over
    // it. Both boxes are centred across the page; on a square page their vertical centres also
    // agree, at 0.78 + 0.05 = 0.795 + 0.035 = 0.83 of the side.
    Layer codeLayer = textLayer("Code", "Code: GALAXY", code, box(0, 0.795 * h, w, 0.07 * m));
    codeLayer.rotation = -4;
    design.layers.push_back(std::move(codeLayer));
    return design;
}

Design makeMinimalDesign(Size size) {
    const auto [w, h, m] = measuresOf(size);
    Design design = makePage("Minimal", size, solid(0xFFFFFF));
    TextStyle title = templateStyle("Helvetica Neue", FontWeight::bold, 0.11 * m, solid(0x000000),
                                    TextAlign::leading);
    title.letterSpacing = -0.03;
    // The line break in the text is part of the layout. The box and the dot below share the left
    // edge at 0.08 of the width, so move them together.
    design.layers.push_back(
        textLayer("Title", "Less,\nbut better.", title, box(0.08 * w, 0.62 * h, 0.84 * w, 0.28 * m)));
    design.layers.push_back(shapeLayer("Point", ShapeKind::ellipse, solid(0x3B82F6),
                                       box(0.08 * w, 0.1 * h, 0.08 * m, 0.08 * m)));
    return design;
}

Design makeHookQuestionDesign(Size size) {
    const auto [w, h, m] = measuresOf(size);
    Design design = makePage("Hook question", size, solid(0x000000));
    TextStyle hook = templateStyle("Avenir Next", FontWeight::heavy, 0.085 * m, solid(0xFFFFFF));
    hook.strokeColor = hex(0x000000);
    hook.strokeWidth = 0.08;
    // The box ends by 0.4 of the height on any canvas, which leaves the lower part of the page
    // free.
    design.layers.push_back(textLayer("Hook", "Did you know that\u2026", hook,
                                      box(0.06 * w, 0.16 * h, 0.88 * w, 0.24 * m)));
    return design;
}

}  // namespace

// Defined outside the unnamed namespace because the header declares it; the other layouts are
// reached through the catalogue.
Design makeLaunchDesign(Size size) {
    const auto [w, h, m] = measuresOf(size);
    Design design = makePage("Launch", size, Fill::radial({{hex(0x312E81), 0}, {hex(0x070A1B), 1}}));
    // Subtracting half the side centres the star on the point at half the width and 0.28 of the
    // height. On 1080 × 1920 the side is 172.8 and the box starts at (453.6, 451.2).
    Layer sparkle = shapeLayer("Sparkle", ShapeKind::star4, solid(0xFFFFFF),
                               box(0.5 * w - 0.08 * m, 0.28 * h - 0.08 * m, 0.16 * m, 0.16 * m));
    sparkle.effects.glow = GlowEffect{hex(0x22D3EE), 40, 0.9};
    design.layers.push_back(std::move(sparkle));
    design.layers.push_back(textLayer(
        "Title", "It's live",
        templateStyle("Avenir Next", FontWeight::heavy, 0.12 * m, twoStops(0x22D3EE, 0xA78BFA, 0)),
        box(0.08 * w, 0.4 * h, 0.84 * w, 0.16 * m)));
    design.layers.push_back(textLayer(
        "Subtitle", "Discover what's new today",
        templateStyle("Avenir Next", FontWeight::regular, 0.045 * m, solid(0xC7D2FE)),
        box(0.1 * w, 0.58 * h, 0.8 * w, 0.1 * m)));
    design.layers.push_back(shapeLayer("Button", ShapeKind::roundedRectangle,
                                       twoStops(0x3B82F6, 0x8B5CF6, 0),
                                       box(0.5 * w - 0.25 * m, 0.76 * h - 0.055 * m, 0.5 * m, 0.11 * m)));
    // Shares the button's centre line at 0.76 of the height: the button reaches 0.055 of the
    // shorter side above it and the text box 0.035, each half of its own height.
    design.layers.push_back(textLayer(
        "Button text", "Try it",
        templateStyle("Avenir Next", FontWeight::bold, 0.045 * m, solid(0xFFFFFF)),
        box(0.5 * w - 0.25 * m, 0.76 * h - 0.035 * m, 0.5 * m, 0.07 * m)));
    return design;
}

// Built on the first call and kept until the program ends, so the reference stays valid. Each id
// is the key that find compares and must stay unique, or the later entry could not be found. The
// entry's name is separate from the name of the page it builds: "launch" is listed as "Galaxy
// launch" but makes a design called "Launch".
const std::vector<DesignTemplate>& DesignTemplate::all() {
    static const std::vector<DesignTemplate> catalogue{
        {"shock", "Shock thumbnail", {"youtube", "miniature", "thumbnail"}, makeShockDesign},
        {"quote", "Quote", {"citation", "quote", "post"}, makeQuoteDesign},
        {"launch", "Galaxy launch", {"announcement", "product", "launch", "promo"}, makeLaunchDesign},
        {"beforeafter", "Before / After", {"before", "after", "comparison"}, makeBeforeAfterDesign},
        {"top3", "Top 3", {"list", "top", "ranking"}, makeTopThreeDesign},
        {"sale", "50% off", {"promo", "soldes", "sale", "story"}, makeSaleDesign},
        {"minimal", "Minimal", {"simple", "minimal", "post"}, makeMinimalDesign},
        {"prayer", "Did you know\u2026?", {"hook", "question", "did you know", "education"},
         makeHookQuestionDesign},
    };
    return catalogue;
}

// Compares ids exactly, including case, and returns a copy that the caller owns; an unknown id
// gives nullopt.
std::optional<DesignTemplate> DesignTemplate::find(std::string_view id) {
    for (const DesignTemplate& entry : all())
        if (entry.id == id) return entry;
    return std::nullopt;
}

}  // namespace pelmora
