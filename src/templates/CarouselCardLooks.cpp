// The two picture-like carousel looks: notes (a white card on a soft brand gradient) and photo
// (a full-bleed photo behind white type).

#include <algorithm>

#include <QString>

#include <fmt/format.h>

#include "model/ColorContrast.h"
#include "model/ShapeContent.h"
#include "model/UnicodeText.h"
#include "render/TextLayout.h"
#include "templates/Carousel.h"

namespace pelmora::Carousel {

namespace carousel_card_looks {

// Turns the slide held by a Builder into a background and a stack of layers, either as a chat-like
// note card or as white type over a photo. Both layouts first fit the title, then give the body
// what height is left, and only then place things, because the card's height and the photo shade
// depend on the fitted heights. Layers are appended bottom to top, so the order of the add calls
// is the stacking order. The note card draws its own header, dots and arrow, while the photo page
// relies on the shared footer and progress bar.
const RGBA white{1, 1, 1, 1};
const RGBA black{0, 0, 0, 1};

RGBA whiteAt(double alpha) {
    return RGBA{1, 1, 1, alpha};
}
RGBA blackAt(double alpha) {
    return RGBA{0, 0, 0, alpha};
}

// The first letter or digit of the name, upper-cased; empty when there is none.
std::string initialOf(const std::string& name) {
    // Works on UTF-16 so that Qt's character tests apply. Leading marks are skipped: "@anna" gives
    // "A".
    const QString text = QString::fromStdString(name);
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        char32_t c = it->unicode();
        qsizetype length = 1;
        // The end is tested before the next unit is read, so a lone high surrogate at the end of
        // the text is handled as a single unit.
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) {
            c = QChar::surrogateToUcs4(*it, *(it + 1));
            length = 2;
        }
        // Upper-casing works on a string, not one character, so letters outside the basic plane
        // keep both halves and a letter may grow, as "ß" becomes "SS".
        if (QChar::isLetterOrNumber(c))
            return QString(it, length).toUpper().toStdString();
        // Steps over the low half of a pair; the loop's own increment then moves to the next
        // character.
        if (length == 2) ++it;
    }
    return {};
}

}  // namespace carousel_card_looks

void Builder::layoutNotes() {
    using namespace carousel_card_looks;
    const double u = unit(), f = shapeFactor() * u;
    const Rect s = safeRect();
    const Palette& p = palette;
    const std::string font = "SF Pro";
    const std::string trimmedHandle(trimWhitespaceAndNewlines(brand.handle));
    // A blank handle falls back to "Notes", which also makes the avatar's initial "N".
    const std::string name = trimmedHandle.empty() ? "Notes" : trimmedHandle;

    background = Fill::linear({{mixColors(p.primary, white, 0.9), 0},
                               {mixColors(p.primary, white, 0.72), 1}},
                              90);
    const double pad = 60 * u;
    const double inner = s.size.width - 2 * pad;
    // The height left for title and body. The card's fixed parts take 352u, so a text block that
    // fits leaves at least 18u of the safe height unused.
    const double room = s.size.height - 370 * u;
    const bool point = role.isPoint();
    // The cap acts before fitting, so in the second pass a point page starts from the common size
    // and can only shrink further.
    const TextStyle titleStyle = capped(
        makeStyle(font, FontWeight::bold, (point ? 68 : 84) * f, p.ink, -0.012, 1.12), Cap::title);
    const TextStyle bodyStyle = capped(
        makeStyle(font, FontWeight::regular, 44 * f, mixColors(p.ink, white, 0.28), 0, 1.36),
        Cap::text);
    const bool body = hasBody();
    // With a body the title may take at most 60 % of the room; alone it may take all of it.
    const FittedText title = fitText(slide.title, titleStyle, inner, body ? room * 0.6 : room, 44 * u);
    std::optional<FittedText> text;
    double bodyBlock = 0;
    if (body) {
        // Whatever the title left unused goes to the body. The 60u minimum keeps the height limit
        // positive when the title takes nearly everything.
        text = fitText(slide.text, bodyStyle, inner, std::max(room - title.height - 26 * u, 60 * u),
                       32 * u);
        bodyBlock = 26 * u + text->height;
    }
    // 352u is 60 padding, 96 avatar and 44 gap above the title, then 44 gap, 2 divider and 106 for
    // the dot row. At u = 1, a title of 200 and a body of 300 give 352 + 200 + 326 = 878.
    const double cardHeight = 352 * u + title.height + bodyBlock;
    // Places the card a little above the middle: 300 spare points put 138 above it and 162 below.
    // A card taller than the safe area starts at its top.
    const double offset = std::max((s.size.height - cardHeight) * 0.46, 0.0);
    const Rect card{{s.minX(), s.minY() + offset}, {s.size.width, std::min(cardHeight, s.size.height)}};
    // Must come before the other pieces, as it is the bottom layer and would cover them.
    addRectangle("Card", Fill::color(white), card, 46 * u,
                 ShadowEffect{RGBA{0.06, 0.08, 0.16, 0.16}, 70 * u, 0, 26 * u});

    const Rect avatar{{card.minX() + pad, card.minY() + pad}, {96 * u, 96 * u}};
    const double avatarMid = avatar.minY() + avatar.size.height / 2;
    if (brand.logo) {
        Layer layer;
        layer.name = "Logo";
        ImageContent image;
        image.assetID = brand.logo->id;
        // Cropped to fill the square frame; the corner radius of half the width below then rounds
        // it to a circle.
        image.crop = aspectFillCrop(brand.logo->size.width, brand.logo->size.height,
                                    avatar.size.width, avatar.size.height);
        layer.content = LayerContent::image(image);
        layer.frame = avatar;
        layer.cornerRadius = avatar.size.width / 2;
        layers.push_back(std::move(layer));
    } else {
        Layer layer;
        layer.name = "Avatar";
        layer.content = LayerContent::shape(
            ShapeContent(ShapeKind::ellipse, Fill::color(p.primary), std::nullopt, 0));
        layer.frame = avatar;
        layers.push_back(std::move(layer));
        const TextStyle initialStyle =
            makeStyle(font, FontWeight::bold, 46 * u, p.onPrimary, 0, 1.1, TextAlign::center);
        const std::string initial = initialOf(name);
        // Measured with the avatar's width, the same that addText uses, so the offset of half the
        // height centres the letter on the disc.
        const double h = measureHeight(TextContent{initial, initialStyle}, avatar.size.width).height;
        addText("Initial", initial, initialStyle, avatar.minX(), avatarMid - h / 2,
                avatar.size.width);
    }
    const double lineX = avatar.maxX() + 24 * u;
    // The 120u are the 96u avatar plus the 24u gap, so the lines end at the card's inner right
    // edge.
    const double lineWidth = inner - 120 * u;
    const TextStyle handleStyle = makeStyle(font, FontWeight::bold, 36 * u, p.ink, 0, 1.1);
    const double handleHeight = measureHeight(TextContent{name, handleStyle}, lineWidth).height;
    // Placed by its bottom edge, 4u below the avatar's middle, while the folio starts 6u below it.
    // The two lines stay 2u apart whatever the font's height.
    addText("Handle", name, handleStyle, lineX, avatarMid - handleHeight + 4 * u, lineWidth);
    addText("Folio", fmt::format("{} of {}", index + 1, count),
            makeStyle(font, FontWeight::regular, 28 * u, mixColors(p.ink, white, 0.5), 0, 1.1),
            lineX, avatarMid + 6 * u, lineWidth);

    const double top = avatar.maxY() + 44 * u;
    addText("Title", slide.title, title.style, card.minX() + pad, top, inner);
    if (text)
        addText("Text", slide.text, text->style, card.minX() + pad, top + title.height + 26 * u,
                inner);
    // Uses the same fitted heights and gaps as the card's height, so a change to the 44u or 26u
    // spacing must be made in both places.
    const Rect divider{{card.minX() + pad, top + title.height + bodyBlock + 44 * u}, {inner, 2 * u}};
    addRectangle("Divider", Fill::color(mixColors(p.ink, white, 0.9)), divider, 0);

    // Dots and arrow share this centre line, halfway between the divider and the card's bottom
    // edge.
    const double dotMid = (divider.maxY() + card.maxY()) / 2;
    // Twelve dots at a 22u pitch span 11 x 22 + 12 = 254u, which keeps the row short of the arrow
    // at the right.
    const int dots = std::min(count, 12);
    for (int i = 0; i < dots; ++i) {
        Layer dot;
        dot.name = fmt::format("Dot {}", i);
        dot.content = LayerContent::shape(ShapeContent(
            ShapeKind::ellipse,
            Fill::color(i == index ? p.primary : mixColors(p.ink, white, 0.84)), std::nullopt, 0));
        dot.frame = Rect{{card.minX() + pad + i * 22 * u, dotMid - 6 * u}, {12 * u, 12 * u}};
        layers.push_back(std::move(dot));
    }
    // The last page has nothing to swipe to, so it gets no arrow.
    if (!isLastPage())
        addArrow("Arrow", p.ink, 4 * u,
                 Rect{{card.maxX() - pad - 64 * u, dotMid - 11 * u}, {64 * u, 22 * u}});
}

void Builder::layoutPhoto(const std::optional<CarouselPhoto>& photo) {
    using namespace carousel_card_looks;
    const double u = unit(), f = shapeFactor() * u;
    const Rect s = safeRect();
    const Palette& p = palette;
    const double W = size.width, H = size.height;
    const std::string heading = brand.headingFont.value_or("Avenir Next");
    const std::string body = bodyFont();

    // Lies under all layers, so it is what shows when the page has no photo.
    background = Fill::linear({{mixColors(p.primary, black, 0.35), 0},
                               {mixColors(p.primary, black, 0.78), 1}},
                              90);
    const std::string folio = fmt::format("{} / {}", index + 1, count);
    const TextStyle folioStyle =
        makeStyle(body, FontWeight::bold, 28 * u, white, 0.04, 1.1, TextAlign::center);
    // The pill is sized from its own text, with 22u of space at each end; "10 / 12" gets a wider
    // pill than "1 / 5".
    const double pillWidth = measureWidth(TextContent{folio, folioStyle}) + 44 * u;
    const double folioHeight = measureHeight(TextContent{folio, folioStyle}, pillWidth).height;
    const Rect pill{{s.minX(), s.minY()}, {pillWidth, folioHeight + 22 * u}};

    const double bottom = contentBottom() - 14 * u;
    // Type may fill the space from 60u below the pill down to 14u above the content limit.
    const double avail = bottom - pill.maxY() - 60 * u;
    const bool point = role.isPoint();
    const TextStyle titleStyle = capped(
        makeStyle(heading, FontWeight::heavy, (point ? 96 : 124) * f, white, -0.012, 1.0),
        Cap::title);
    const TextStyle bodyStyle =
        capped(makeStyle(body, FontWeight::medium, 44 * f, whiteAt(0.9), 0, 1.3), Cap::text);
    const bool hasText = hasBody();
    // The 56u floor is higher than the body's 32u, so the title stops shrinking for height at a
    // larger size.
    const FittedText title =
        fitText(slide.title, titleStyle, s.size.width, hasText ? avail * 0.62 : avail, 56 * u);
    std::optional<FittedText> text;
    if (hasText)
        text = fitText(slide.text, bodyStyle, s.size.width,
                       std::max(avail - title.height - 28 * u, 60 * u), 32 * u);
    // The block stands on its bottom edge and grows upward, so the shade must be computed after
    // both texts are fitted.
    const double blockTop = bottom - title.height - (text ? 28 * u + text->height : 0);

    if (photo) {
        Layer layer;
        layer.name = "Photo";
        ImageContent image;
        image.assetID = photo->id;
        image.crop = aspectFillCrop(photo->size.width, photo->size.height, W, H);
        layer.content = LayerContent::image(image);
        layer.frame = Rect{{0, 0}, {W, H}};
        layers.push_back(std::move(layer));
        // The shade darkens to 0.6 where the text begins. On a page 1350 tall with blockTop 810
        // the fraction is 0.6 and the stops are 0, 0.36, 0.6 and 1. The clamp to 0.2 to 0.78, with
        // the 0.04 minimum of the second stop, keeps the stops in rising order.
        const double fraction = std::min(std::max(blockTop / H, 0.2), 0.78);
        addRectangle("Shade",
                     Fill::linear({{blackAt(0.25), 0},
                                   {blackAt(0.08), std::max(fraction - 0.24, 0.04)},
                                   {blackAt(0.6), fraction},
                                   {blackAt(0.88), 1}},
                                  90),
                     Rect{{0, 0}, {W, H}}, 0);
    }
    // Added after the photo and the shade so that it stays visible above them; a radius of half
    // the height gives round ends.
    addRectangle("Folio pill", Fill::color(blackAt(0.42)), pill, pill.size.height / 2);
    addText("Folio", folio, folioStyle, pill.minX(),
            pill.minY() + pill.size.height / 2 - folioHeight / 2, pillWidth);
    addText("Title", slide.title, title.style, s.minX(), blockTop, s.size.width);
    if (text)
        addText("Text", slide.text, text->style, s.minX(), blockTop + title.height + 28 * u,
                s.size.width);
    addFooter(true, whiteAt(0.82), white, black);
    addProgress(whiteAt(0.3), white);
}

}  // namespace pelmora::Carousel
