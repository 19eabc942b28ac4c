// The two typographic carousel looks: bold (heavy type, brand-coloured hook and close) and
// editorial (paper, rules, a folio and serif headings).

#include <algorithm>

#include <fmt/format.h>

#include "model/ColorContrast.h"
#include "model/UnicodeText.h"
#include "render/TextLayout.h"
#include "templates/Carousel.h"

namespace pelmora::Carousel {

namespace carousel_type_looks {

// Lays out the two looks that are carried by type alone, each with one arrangement for hook and
// close pages and another for points. Both reserve their fixed parts first, pass the remaining
// height to a shared fitting step, and place title and body from the heights it reports. On hook
// and close pages the block floats slightly above the middle of its space; on point pages it hangs
// directly below a large number. The gap given to the fitting step must equal the one used when
// the body is placed, or the block's reported height no longer matches the page.
RGBA withAlpha(RGBA color, double alpha) {
    color.a = alpha;
    return color;
}

// A title and an optional body fitted one above the other into `avail`, as a look's block.
struct TitleBlock {
    FittedText title;
    std::optional<FittedText> body;
    // The height of the whole block: title, gap and body, or the title alone without a body.
    double used = 0;
};

// The gap arrives already scaled to page points, whereas the two floors are plain numbers that are
// multiplied by u in here.
TitleBlock fitTitleBlock(const Builder& b, const TextStyle& titleStyle, const TextStyle& bodyStyle,
                         double width, double avail, double titleShare, double titleFloor,
                         double gap, double bodyFloor) {
    const double u = b.unit();
    TitleBlock block;
    const bool body = b.hasBody();
    // The share is a ceiling, not a reservation. With avail 700 and a share of 0.62 the title may
    // take 434; if it needs only 220 and the gap is 34, the body gets 446.
    block.title = fitText(b.slide.title, b.capped(titleStyle, Builder::Cap::title), width,
                          body ? avail * titleShare : avail, titleFloor * u);
    block.used = block.title.height;
    if (body) {
        // Depends on the fitted title height, so the title has to be fitted first. The 60u minimum
        // keeps the limit positive when little is left.
        block.body = fitText(b.slide.text, b.capped(bodyStyle, Builder::Cap::text), width,
                             std::max(avail - block.title.height - gap, 60 * u), bodyFloor * u);
        block.used += gap + block.body->height;
    }
    return block;
}

}  // namespace carousel_type_looks

void Builder::layoutBold() {
    using namespace carousel_type_looks;
    const double u = unit(), f = shapeFactor() * u;
    const Rect s = safeRect();
    const Palette& p = palette;
    const std::string heading = brand.headingFont.value_or("Avenir Next");
    const std::string body = bodyFont();

    if (!role.isPoint()) {
        background = Fill::color(p.primary);
        const RGBA c2 = mixColors(p.primary, p.onPrimary, 0.82);
        double y = s.minY();
        // A logo pushes the start of the content down by its actual height, which can be less than
        // 96u for a wide picture, plus 40u.
        if (role.kind == Role::Kind::close && brand.logo)
            y += addLogo(*brand.logo, s.minX(), y, 96 * u) + 40 * u;
        const TextStyle titleStyle =
            makeStyle(heading, FontWeight::heavy, 148 * f, p.onPrimary, -0.012, 0.98);
        const TextStyle bodyStyle = makeStyle(body, FontWeight::medium, 46 * f, c2, 0, 1.28);
        // The lower bound keeps the fitting height positive however much the pieces above have
        // taken.
        const double avail = std::max(contentBottom() - y, 40 * u);
        const TitleBlock block =
            fitTitleBlock(*this, titleStyle, bodyStyle, s.size.width, avail, 0.62, 70, 34 * u, 34);
        // Puts 44 % of the spare height above the block: with avail 1000 and 600 used, 176 go
        // above and 224 below. A block that is too tall starts at y instead of moving up.
        const double offset = std::max((avail - block.used) * 0.44, 0.0);
        addText("Title", slide.title, block.title.style, s.minX(), y + offset, s.size.width);
        if (block.body)
            addText("Text", slide.text, block.body->style, s.minX(),
                    y + offset + block.title.height + 34 * u, s.size.width);
        const std::string handle(trimWhitespaceAndNewlines(brand.handle));
        // On the close the handle becomes a button below the block, in swapped colours, and is
        // left out of the footer so that it doesn't appear twice.
        if (role.kind == Role::Kind::close && !handle.empty())
            addButton(handle, s.minX(), y + offset + block.used + 44 * u, p.onPrimary, p.primary);
        addFooter(role.kind == Role::Kind::hook, c2, p.onPrimary, p.primary);
        addProgress(withAlpha(p.onPrimary, 0.28), p.onPrimary);
        return;
    }

    background = Fill::color(p.paper);
    // The returned height, not a fixed one, decides where the title starts, since it varies with
    // the heading font. Index 7 shows as "07".
    const double numberHeight =
        addText("Number", fmt::format("{:02d}", role.index),
                makeStyle(heading, FontWeight::heavy, 150 * f, p.accent, -0.02, 1.0), s.minX(),
                s.minY() - 18 * u, s.size.width);
    // Repeats the number's 18u lift, so this is its real bottom edge plus a 26u gap.
    const double y0 = s.minY() - 18 * u + numberHeight + 26 * u;
    const double avail = std::max(contentBottom() - y0, 40 * u);
    const TextStyle titleStyle = makeStyle(heading, FontWeight::heavy, 106 * f, p.ink, -0.01, 1.02);
    const TextStyle bodyStyle =
        makeStyle(body, FontWeight::regular, 49 * f, mixColors(p.ink, p.paper, 0.2), 0, 1.3);
    const TitleBlock block =
        fitTitleBlock(*this, titleStyle, bodyStyle, s.size.width, avail, 0.62, 56, 30 * u, 34);
    addText("Title", slide.title, block.title.style, s.minX(), y0, s.size.width);
    if (block.body)
        addText("Text", slide.text, block.body->style, s.minX(),
                y0 + block.title.height + 30 * u, s.size.width);
    const double l = relativeLuminance(p.accent);
    // The contrast of white, whose luminance is 1, against the accent. A luminance of 0.18 gives
    // 1.05 / 0.23 = 4.57 and a white arrow; 0.6 gives 1.05 / 0.65 = 1.62, below 2.6, and the arrow
    // takes the ink colour.
    const double ratio = (std::max(l, 1.0) + 0.05) / (std::min(l, 1.0) + 0.05);
    const RGBA arrow = ratio >= 2.6 ? RGBA{1, 1, 1, 1} : p.ink;
    addFooter(true, mixColors(p.ink, p.paper, 0.42), p.accent, arrow);
    addProgress(withAlpha(p.ink, 0.12), p.accent);
}

void Builder::layoutEditorial() {
    using namespace carousel_type_looks;
    const double u = unit(), f = shapeFactor() * u;
    const Rect s = safeRect();
    const Palette& p = palette;
    const std::string heading = brand.headingFont.value_or("New York");
    const std::string body = bodyFont();

    background = Fill::color(p.paper);
    const RGBA label = mixColors(p.ink, p.paper, 0.45);
    addRectangle("Head rule", Fill::color(p.ink), Rect{{s.minX(), s.minY()}, {s.size.width, 3 * u}},
                 0);
    TextStyle labelStyle = makeStyle(body, FontWeight::semibold, 24 * u, label, 0.14, 1.1);
    labelStyle.uppercase = true;
    const std::string handle(trimWhitespaceAndNewlines(brand.handle));
    // The handle gets the left 60 % of the line and the folio the right 40 %, so they can't run
    // into each other. Without a handle the folio keeps its place.
    if (!handle.empty())
        addText("Handle", handle, labelStyle, s.minX(), s.minY() + 20 * u, 0.6 * s.size.width);
    // Copied after the upper-case flag is set, so only the alignment differs between the two
    // labels.
    TextStyle folioStyle = labelStyle;
    folioStyle.alignment = TextAlign::trailing;
    addText("Folio", fmt::format("{:02d} / {:02d}", index + 1, count), folioStyle,
            s.minX() + 0.6 * s.size.width, s.minY() + 20 * u, 0.4 * s.size.width);
    addRectangle("Foot rule", Fill::color(p.ink),
                 Rect{{s.minX(), s.maxY() - 64 * u}, {s.size.width, 3 * u}}, 0);
    // The arrow sits under the foot rule, from 40u to 18u above the safe bottom; the rule itself
    // ends at 61u.
    if (!isLastPage())
        addArrow("Arrow", p.ink, 4 * u,
                 Rect{{s.maxX() - 84 * u, s.maxY() - 40 * u}, {84 * u, 22 * u}});
    double y = s.minY() + 96 * u;
    // Content stops 40u above the foot rule. This look has no shared footer or progress bar, so
    // contentBottom doesn't apply here.
    const double bottom = s.maxY() - 104 * u;

    if (!role.isPoint()) {
        if (role.kind == Role::Kind::close && brand.logo)
            y += addLogo(*brand.logo, s.minX(), y, 84 * u) + 36 * u;
        const TextStyle titleStyle =
            makeStyle(heading, FontWeight::bold, 150 * f, p.ink, -0.015, 1.0);
        const TextStyle bodyStyle =
            makeStyle(body, FontWeight::regular, 44 * f, mixColors(p.ink, p.paper, 0.22), 0, 1.34);
        const double avail = std::max(bottom - y, 40 * u);
        const TitleBlock block =
            fitTitleBlock(*this, titleStyle, bodyStyle, s.size.width, avail, 0.62, 70, 36 * u, 34);
        const double offset = std::max((avail - block.used) * 0.44, 0.0);
        addText("Title", slide.title, block.title.style, s.minX(), y + offset, s.size.width);
        if (block.body)
            addText("Text", slide.text, block.body->style, s.minX(),
                    y + offset + block.title.height + 36 * u, s.size.width);
        // The accent bar follows the block at 34u but is held so that its 10u height ends no lower
        // than `bottom`. With bottom at 1162 and a block ending at 1140, it moves from 1174 up to
        // 1152.
        addRectangle("Accent", Fill::color(p.accent),
                     Rect{{s.minX(), std::min(y + offset + block.used + 34 * u, bottom - 10 * u)},
                          {120 * u, 10 * u}},
                     0);
        // Hook and close pages end here; the number and the layout below it belong to points.
        return;
    }

    // The frame starts 30u above the content's top, and the index is printed without a leading
    // zero, unlike the folio.
    const double numberHeight =
        addText("Number", fmt::format("{}", role.index),
                makeStyle(heading, FontWeight::bold, 190 * f, p.accent, -0.02, 1.0), s.minX(),
                y - 30 * u, s.size.width);
    // Takes the number's measured height from its lifted position, then adds 14u.
    const double y0 = y - 30 * u + numberHeight + 14 * u;
    const double avail = std::max(bottom - y0, 40 * u);
    const TextStyle titleStyle = makeStyle(heading, FontWeight::bold, 102 * f, p.ink, -0.01, 1.04);
    const TextStyle bodyStyle =
        makeStyle(body, FontWeight::regular, 47 * f, mixColors(p.ink, p.paper, 0.22), 0, 1.34);
    // Points accept smaller titles than hook and close, with a floor of 56 instead of 70.
    const TitleBlock block =
        fitTitleBlock(*this, titleStyle, bodyStyle, s.size.width, avail, 0.62, 56, 28 * u, 34);
    // No centring offset here: the title starts right below the number, and spare height stays at
    // the bottom of the page.
    addText("Title", slide.title, block.title.style, s.minX(), y0, s.size.width);
    if (block.body)
        addText("Text", slide.text, block.body->style, s.minX(), y0 + block.title.height + 28 * u,
                s.size.width);
}

}  // namespace pelmora::Carousel
