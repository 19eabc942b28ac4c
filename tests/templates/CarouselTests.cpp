/*
 * Checks the carousel generator from its parts up to whole projects: palettes derived from brand
 * colours, the layers of each page, page names and durations, cropping and text fitting. Small
 * helpers build slides and look layers up by name, so the expectations are tied to the layer names
 * the generator gives. Most tests call makeProject and inspect the returned pages; one drives the
 * page builder by hand to learn the title sizes before they are evened out. The text tests compare
 * against real measurements instead of fixed sizes wherever the result depends on fonts.
 */
#include "templates/Carousel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/ColorContrast.h"
#include "render/RenderScope.h"
#include "render/TextLayout.h"

namespace pelmora {
namespace {

using Names = std::vector<std::string>;
using Carousel::Palette;
using Carousel::Role;

// Takes 8-bit levels to the 0 to 1 range of RGBA: 255 becomes 1 and 36 about 0.141. Alpha is
// already in that range and is not divided.
RGBA byte(int r, int g, int b, double a = 1) {
    return RGBA{r / 255.0, g / 255.0, b / 255.0, a};
}

// A fresh random id each time, so slides with the same words are still distinct.
CarouselScript::Slide slide(std::string title, std::string text = {}) {
    return CarouselScript::Slide{Uuid::random(), std::move(title), std::move(text)};
}

std::vector<CarouselScript::Slide> slides(std::size_t count, bool withBody) {
    std::vector<CarouselScript::Slide> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(slide("Title number " + std::to_string(i + 1),
                            withBody ? "One short sentence for this page." : ""));
    return out;
}

// Keeps the order of page.layers, so comparing the result checks order as well as presence.
Names names(const Design& page) {
    Names out;
    for (const Layer& layer : page.layers) out.push_back(layer.name);
    return out;
}

// The first layer of that name, or null. The pointer leads into the page, so the page must outlive
// it.
const Layer* find(const Design& page, std::string_view name) {
    for (const Layer& layer : page.layers)
        if (layer.name == name) return &layer;
    return nullptr;
}

// A missing or non-text layer fails the test but does not stop it, so an empty static content
// stands in and the caller has something to read. Otherwise the reference leads into the page: a
// page built within the same expression lasts just long enough for the check.
const TextContent& text(const Design& page, std::string_view name) {
    const Layer* layer = find(page, name);
    EXPECT_NE(layer, nullptr) << name;
    static const TextContent none;
    if (!layer) return none;
    const TextContent* content = layer->content.get<LayerContent::Text>();
    EXPECT_NE(content, nullptr) << name;
    return content ? *content : none;
}

// A layer that is no shape, or a shape without a fill, gives a default RGBA, so a failed
// comparison may mean a missing fill.
RGBA fillColor(const Layer& layer) {
    const ShapeContent* shape = layer.content.get<LayerContent::Shape>();
    return shape && shape->fill ? shape->fill->getSolidColor() : RGBA{};
}

// The handle has spaces around it on purpose, as typed input may. No colours are set, so pages
// made with this brand use the look's default palette.
CarouselBrand fullBrand() {
    CarouselBrand brand;
    brand.handle = "  @pelmora ";
    brand.logo = CarouselPhoto{Uuid::random(), {400, 200}};
    return brand;
}

// The expected entries run: primary, text on the primary, paper, ink, accent. White and black are
// not taken as primary; in the editorial case they become paper and ink while the default primary
// stays. In the bold case with red and pale yellow, yellow is too pale to be the accent, so red
// fills both places; with two pale colours even the primary fails and the ink takes over.
TEST(CarouselPalette, DerivesFromTheBrandColours) {
    const RGBA white{1, 1, 1, 1}, black{0, 0, 0, 1};
    const RGBA red{0.8, 0.1, 0.1, 1}, green{0.1, 0.6, 0.2, 1};
    const RGBA paleYellow{0.95, 0.9, 0.3, 1}, paleLime{0.9, 0.95, 0.35, 1};
    const RGBA gold = byte(255, 214, 10);
    struct Case {
        const char* name;
        CarouselLook look;
        std::vector<RGBA> colors;
        Palette expected;
    };
    const Case cases[] = {
        {"no colours, bold", CarouselLook::bold, {},
         {byte(36, 64, 240), white, byte(247, 243, 234), byte(18, 19, 26), byte(36, 64, 240)}},
        {"no colours, photo", CarouselLook::photo, {},
         {byte(17, 19, 24), white, byte(13, 14, 18), white, white}},
        {"white and black only", CarouselLook::editorial, {white, black},
         {byte(200, 69, 44), white, white, black, byte(200, 69, 44)}},
        {"notes keeps white paper", CarouselLook::notes, {paleLime, black},
         {paleLime, black, white, black, black}},
        {"alpha 0.5 is left out", CarouselLook::bold, {RGBA{0.8, 0.1, 0.1, 0.5}},
         {byte(36, 64, 240), white, byte(247, 243, 234), byte(18, 19, 26), byte(36, 64, 240)}},
        {"alpha 0.51 counts", CarouselLook::bold, {RGBA{0.8, 0.1, 0.1, 0.51}},
         {RGBA{0.8, 0.1, 0.1, 0.51}, white, byte(247, 243, 234), byte(18, 19, 26),
          RGBA{0.8, 0.1, 0.1, 0.51}}},
        {"a second mid colour is the accent", CarouselLook::bold, {red, green},
         {red, white, byte(247, 243, 234), byte(18, 19, 26), green}},
        {"a pale accent falls back to the primary", CarouselLook::bold, {red, paleYellow},
         {red, white, byte(247, 243, 234), byte(18, 19, 26), red}},
        {"a pale accent and primary fall back to the ink", CarouselLook::bold,
         {paleYellow, paleLime},
         {paleYellow, byte(18, 19, 26), byte(247, 243, 234), byte(18, 19, 26), byte(18, 19, 26)}},
        {"a light primary takes ink for its text", CarouselLook::bold, {gold},
         {gold, byte(18, 19, 26), byte(247, 243, 234), byte(18, 19, 26), byte(18, 19, 26)}},
    };
    for (const Case& c : cases) {
        CarouselBrand brand;
        brand.colors = c.colors;
        EXPECT_EQ(Palette::derive(c.look, brand), c.expected) << c.name;
    }
}

// Three slides give one page of each role: hook, point and close. The full and bare runs show what
// depends on the input: bold has its button only with a handle, notes swaps the logo for an avatar
// and initial, and photo drops both picture and shade when there are no photos. No closing page
// has an arrow, as nothing follows it.
TEST(CarouselBuilder, LayerOrdersByLookAndRole) {
    struct Case {
        CarouselLook look;
        bool full;  // body, logo, handle and photos
        Names hook, point, close;
    };
    const Case cases[] = {
        {CarouselLook::bold, true,
         {"Title", "Text", "Handle", "Arrow disc", "Arrow", "Progress track", "Progress"},
         {"Number", "Title", "Text", "Handle", "Arrow disc", "Arrow", "Progress track", "Progress"},
         {"Logo", "Title", "Text", "Button", "Button text", "Progress track", "Progress"}},
        {CarouselLook::bold, false,
         {"Title", "Arrow disc", "Arrow", "Progress track", "Progress"},
         {"Number", "Title", "Arrow disc", "Arrow", "Progress track", "Progress"},
         {"Title", "Progress track", "Progress"}},
        {CarouselLook::editorial, true,
         {"Head rule", "Handle", "Folio", "Foot rule", "Arrow", "Title", "Text", "Accent"},
         {"Head rule", "Handle", "Folio", "Foot rule", "Arrow", "Number", "Title", "Text"},
         {"Head rule", "Handle", "Folio", "Foot rule", "Logo", "Title", "Text", "Accent"}},
        {CarouselLook::editorial, false,
         {"Head rule", "Folio", "Foot rule", "Arrow", "Title", "Accent"},
         {"Head rule", "Folio", "Foot rule", "Arrow", "Number", "Title"},
         {"Head rule", "Folio", "Foot rule", "Title", "Accent"}},
        {CarouselLook::notes, true,
         {"Card", "Logo", "Handle", "Folio", "Title", "Text", "Divider", "Dot 0", "Dot 1", "Dot 2",
          "Arrow"},
         {"Card", "Logo", "Handle", "Folio", "Title", "Text", "Divider", "Dot 0", "Dot 1", "Dot 2",
          "Arrow"},
         {"Card", "Logo", "Handle", "Folio", "Title", "Text", "Divider", "Dot 0", "Dot 1",
          "Dot 2"}},
        {CarouselLook::notes, false,
         {"Card", "Avatar", "Initial", "Handle", "Folio", "Title", "Divider", "Dot 0", "Dot 1",
          "Dot 2", "Arrow"},
         {"Card", "Avatar", "Initial", "Handle", "Folio", "Title", "Divider", "Dot 0", "Dot 1",
          "Dot 2", "Arrow"},
         {"Card", "Avatar", "Initial", "Handle", "Folio", "Title", "Divider", "Dot 0", "Dot 1",
          "Dot 2"}},
        {CarouselLook::photo, true,
         {"Photo", "Shade", "Folio pill", "Folio", "Title", "Text", "Handle", "Arrow disc", "Arrow",
          "Progress track", "Progress"},
         {"Photo", "Shade", "Folio pill", "Folio", "Title", "Text", "Handle", "Arrow disc", "Arrow",
          "Progress track", "Progress"},
         {"Photo", "Shade", "Folio pill", "Folio", "Title", "Text", "Handle", "Progress track",
          "Progress"}},
        {CarouselLook::photo, false,
         {"Folio pill", "Folio", "Title", "Arrow disc", "Arrow", "Progress track", "Progress"},
         {"Folio pill", "Folio", "Title", "Arrow disc", "Arrow", "Progress track", "Progress"},
         {"Folio pill", "Folio", "Title", "Progress track", "Progress"}},
    };
    for (const Case& c : cases) {
        // One photo is enough for three pages, since photos are reused.
        const std::vector<CarouselPhoto> photos =
            c.full ? std::vector<CarouselPhoto>{{Uuid::random(), {1000, 1000}}}
                   : std::vector<CarouselPhoto>{};
        const std::vector<Design> pages =
            Carousel::makeProject(slides(3, c.full), c.look, CarouselShape::portrait,
                                  c.full ? fullBrand() : CarouselBrand{}, photos);
        // Stops here on a wrong count, because the pages are indexed next.
        ASSERT_EQ(pages.size(), 3u);
        const std::string look(getRawValue(c.look));
        EXPECT_EQ(names(pages[0]), c.hook) << look << (c.full ? " full" : " bare");
        EXPECT_EQ(names(pages[1]), c.point) << look << (c.full ? " full" : " bare");
        EXPECT_EQ(names(pages[2]), c.close) << look << (c.full ? " full" : " bare");
    }
}

// The ends of the range: no slides give no pages, and a single slide is a hook without an arrow,
// since there is no page to go to. With two slides there is no point page at all, just a hook and
// a close, whose button shows the handle.
TEST(CarouselBuilder, OneAndTwoSlides) {
    EXPECT_TRUE(Carousel::makeProject({}, CarouselLook::bold, CarouselShape::portrait, {}, {}).empty());

    CarouselBrand brand;
    brand.handle = "@me";
    const std::vector<Design> one = Carousel::makeProject(
        {slide("Only page")}, CarouselLook::bold, CarouselShape::portrait, brand, {});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(names(one[0]), (Names{"Title", "Handle", "Progress track", "Progress"}));
    EXPECT_EQ(one[0].name, "Hook");
    EXPECT_EQ(find(one[0], "Progress")->frame.size.width,
              find(one[0], "Progress track")->frame.size.width);

    const std::vector<Design> two = Carousel::makeProject(
        {slide("Hook here"), slide("Follow")}, CarouselLook::bold, CarouselShape::portrait, brand, {});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].name, "Hook");
    EXPECT_EQ(two[1].name, "Call to action");
    EXPECT_EQ(text(two[1], "Button text").text, "@me");
    // Progress is the page's share of the whole: page 1 of 2 fills half the track, where the
    // single page above fills all of it.
    EXPECT_DOUBLE_EQ(find(two[0], "Progress")->frame.size.width,
                     find(two[0], "Progress track")->frame.size.width / 2);
}

// Fifteen pages but twelve dots: pages 1 to 12 light their own dot, and on pages 13 to 15 none is
// lit, which the loop records as -1.
TEST(CarouselBuilder, NotesDotsStopAtTwelve) {
    const std::vector<Design> pages =
        Carousel::makeProject(slides(15, false), CarouselLook::notes, CarouselShape::portrait, {}, {});
    ASSERT_EQ(pages.size(), 15u);
    const RGBA primary = Palette::derive(CarouselLook::notes, {}).primary;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        int dots = 0, lit = -1;
        for (const Layer& layer : pages[i].layers) {
            // rfind from position 0 can match only at the start, so this keeps names beginning
            // with "Dot ".
            if (layer.name.rfind("Dot ", 0) != 0) continue;
            // Taken before the count goes up, so it is the dot's index from 0. It relies on unlit
            // dots having a fill other than the primary.
            if (fillColor(layer) == primary) lit = dots;
            ++dots;
        }
        EXPECT_EQ(dots, 12) << i;
        EXPECT_EQ(lit, i < 12 ? static_cast<int>(i) : -1) << i;
    }
    EXPECT_EQ(text(pages[2], "Folio").text, "3 of 15");
    EXPECT_EQ(text(pages[0], "Handle").text, "Notes");
    EXPECT_EQ(text(pages[0], "Initial").text, "N");

    // A handle with no letter or digit gives an empty initial, yet the layer is still there, or
    // the lookup itself would fail.
    CarouselBrand punctuation;
    punctuation.handle = "...!";
    const std::vector<Design> marks = Carousel::makeProject(
        slides(2, false), CarouselLook::notes, CarouselShape::portrait, punctuation, {});
    EXPECT_EQ(text(marks[0], "Handle").text, "...!");
    EXPECT_EQ(text(marks[0], "Initial").text, "");
}

// Page i takes photo i modulo 3, so the fourth page starts again with the first photo.
TEST(CarouselBuilder, PhotosCycleOverThePages) {
    std::vector<CarouselPhoto> photos;
    for (int i = 0; i < 3; ++i) photos.push_back({Uuid::random(), {2000, 1000}});
    const std::vector<Design> pages = Carousel::makeProject(
        slides(5, true), CarouselLook::photo, CarouselShape::portrait, {}, photos);
    ASSERT_EQ(pages.size(), 5u);
    const int expected[] = {0, 1, 2, 0, 1};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const Layer* photo = find(pages[i], "Photo");
        ASSERT_NE(photo, nullptr);
        const ImageContent* image = photo->content.get<LayerContent::Image>();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->assetID, photos[static_cast<std::size_t>(expected[i])].id) << i;
        // The portrait page is 1080 by 1350, a ratio of 0.8. A photo 1000 high then shows 800 of
        // its 2000 width, a share of 0.4, and centring leaves 0.3 on each side.
        EXPECT_EQ(image->crop, (Rect{{0.3, 0}, {0.4, 1}}));
    }
}

// The square page brings bold's number from 150 to 129, a factor of 0.86, while the editorial
// folio stays at 24. On the tall page both photo titles are 1.06 times a whole size: 124 gives
// 131.44 and 96 gives 101.76.
TEST(CarouselBuilder, ShapeScalesTheLooksType) {
    auto page = [](CarouselLook look, CarouselShape shape, std::size_t index) {
        return Carousel::makeProject(slides(5, false), look, shape, {}, {})[index];
    };
    // Bold numbers and point titles: F sized; editorial labels: not.
    const double e = 1e-9;
    EXPECT_NEAR(text(page(CarouselLook::bold, CarouselShape::portrait, 1), "Number").style.size, 150, e);
    EXPECT_NEAR(text(page(CarouselLook::bold, CarouselShape::square, 1), "Number").style.size, 129, e);
    EXPECT_NEAR(text(page(CarouselLook::editorial, CarouselShape::square, 1), "Folio").style.size, 24, e);
    EXPECT_NEAR(text(page(CarouselLook::photo, CarouselShape::tall, 0), "Title").style.size, 131.44, e);
    EXPECT_NEAR(text(page(CarouselLook::photo, CarouselShape::tall, 1), "Title").style.size, 101.76, e);

    // Index 1 is the second page but the first point, so Number reads 1 where the photo folio
    // reads 2 of 5. Bold pads its number to two digits and editorial does not, though editorial
    // pads its folio.
    EXPECT_EQ(text(page(CarouselLook::bold, CarouselShape::portrait, 1), "Number").text, "01");
    EXPECT_EQ(text(page(CarouselLook::editorial, CarouselShape::portrait, 1), "Number").text, "1");
    EXPECT_EQ(text(page(CarouselLook::editorial, CarouselShape::portrait, 0), "Folio").text, "01 / 05");
    EXPECT_EQ(text(page(CarouselLook::photo, CarouselShape::portrait, 1), "Folio").text, "2 / 5");
}

// The brand's second colour becomes the accent, and the arrow drawn on it must stay readable. At
// luminance 0.09 white gives 1.05 / 0.14, about 7.5:1. At 0.37 it gives 1.05 / 0.42, or 2.5:1,
// while the dark ink reaches about 7:1.
TEST(CarouselBuilder, BoldArrowContrastsWithTheAccent) {
    struct Case {
        RGBA accent;
        RGBA arrow;
    };
    // Luminance 0.09 (white reads on it) and 0.37 (white gives 2.5:1, so ink).
    const Case cases[] = {{RGBA{0.1, 0.3, 0.7, 1}, RGBA{1, 1, 1, 1}},
                          {RGBA{0.642, 0.642, 0.642, 1}, byte(18, 19, 26)}};
    for (const Case& c : cases) {
        CarouselBrand brand;
        brand.colors = {RGBA{0.7, 0.1, 0.1, 1}, c.accent};
        const Design point = Carousel::makeProject(slides(3, false), CarouselLook::bold,
                                                   CarouselShape::portrait, brand, {})[1];
        const Layer* disc = find(point, "Arrow disc");
        const Layer* arrow = find(point, "Arrow");
        ASSERT_TRUE(disc && arrow);
        EXPECT_EQ(fillColor(*disc), c.accent);
        EXPECT_EQ(fillColor(*arrow), c.arrow);
    }
}

// Hook and close pages have fixed names whatever their title. A point is named by its number and
// the first four words, with runs of spaces closed up, so "five" is dropped; with no words the
// number alone makes the name.
TEST(CarouselPages, NamesAndDurations) {
    EXPECT_EQ(Carousel::pageName(slide("Anything"), Role::hook()), "Hook");
    EXPECT_EQ(Carousel::pageName(slide("Anything"), Role::close()), "Call to action");
    EXPECT_EQ(Carousel::pageName(slide("  one two  three four five"), Role::point(2)),
              "2 \u00b7 one two three four");
    EXPECT_EQ(Carousel::pageName(slide(""), Role::point(3)), "Point 3");

    std::string thirty;
    for (int i = 0; i < 29; ++i) thirty += "word ";
    // The same count of three words lasts 2.4 on a hook and 2.8 on a point. The next line has
    // thirty words, one in the title and 29 in the body.
    EXPECT_DOUBLE_EQ(Carousel::pageDuration(slide("three short words"), Role::hook()), 2.4);
    EXPECT_DOUBLE_EQ(Carousel::pageDuration(slide("word", thirty), Role::point(1)), 7);
    EXPECT_DOUBLE_EQ(Carousel::pageDuration(slide("three\nshort", "words"), Role::point(1)), 2.8);
    EXPECT_DOUBLE_EQ(Carousel::pageDuration(slide("a b c d e f g h i j k l"), Role::close()), 5.2);
    // The Unicode line separator and next-line characters split words here, but a tab does not.
    EXPECT_EQ(Carousel::splitWords("a\u2028b\u0085c\td"), (Names{"a", "b", "c\td"}));
}

// A name ends at the first sentence only when that is long enough: 21 characters in "Why? Because
// it works" are, the 5 of "Short" are not. Names stop at 60 characters, cut back to a word's end
// without a trailing comma or space; a single 70-letter word has no such place and is cut at 60.
// Line breaks become spaces, and blank titles fall back to "Carousel".
TEST(CarouselPages, ProjectNames) {
    struct Case {
        std::string title;
        std::string name;
    };
    const std::string seventy(70, 'x');
    const Case cases[] = {
        {"", "Carousel"},
        {"   ", "Carousel"},
        {"Thirty six characters in a sentence. And more text after it", "Thirty six characters in a sentence"},
        {"Why? Because it works. Really", "Why? Because it works"},
        {"Short. Then more", "Short. Then more"},
        {"Ends with a period.", "Ends with a period"},
        {"Line\nbreak  ", "Line break"},
        {seventy, std::string(60, 'x')},
        {"Words words words words words words words words words, words: tail", "Words words words words words words words words words"},
        {std::string(59, 'a') + " \u00e9t\u00e9 long tail", std::string(59, 'a')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Carousel::projectName({slide(c.title)}), c.name) << c.title;
    EXPECT_EQ(Carousel::projectName({}), "Carousel");
}

// Arguments are the picture's width and height, then the page's; the result is in shares of the
// picture. A 1000 by 2000 picture on a square page shows 1000 of its height, so 0.5 starting at
// 0.25. A zero or negative side gives the whole picture instead of a division by zero.
TEST(CarouselPages, AspectFillCrop) {
    EXPECT_EQ(Carousel::aspectFillCrop(2000, 1000, 1080, 1350), (Rect{{0.3, 0}, {0.4, 1}}));
    EXPECT_EQ(Carousel::aspectFillCrop(1000, 2000, 1000, 1000), (Rect{{0, 0.25}, {1, 0.5}}));
    EXPECT_EQ(Carousel::aspectFillCrop(0, 1000, 1080, 1350), (Rect{{0, 0}, {1, 1}}));
    EXPECT_EQ(Carousel::aspectFillCrop(100, 100, 100, -1), (Rect{{0, 0}, {1, 1}}));
}

// The arguments after the style are the width, the height and the smallest size. Too much height
// shrinks the text no further than that size, but a word too wide for the line may go on down to
// 0.55 of it. The returned height must match a fresh measurement at the returned size, since
// layouts place the next block by it.
TEST(CarouselFitText, ShrinksToFitWithinItsBounds) {
    const TextStyle style = Carousel::makeStyle("Avenir Next", FontWeight::heavy, 148, {0, 0, 0, 1},
                                                -0.012, 0.98);
    // Short text: unchanged, its block the measured height.
    const Carousel::FittedText same = Carousel::fitText("Hi", style, 912, 1000, 70);
    EXPECT_DOUBLE_EQ(same.style.size, 148);
    EXPECT_DOUBLE_EQ(same.height, measureHeight(TextContent{"Hi", style}, 912).height);

    // Long text: down to where it fits the height, never below the floor.
    const std::string long_text =
        "A title that keeps going on and on with many words so that it needs several lines";
    const Carousel::FittedText tall = Carousel::fitText(long_text, style, 912, 420, 70);
    EXPECT_LT(tall.style.size, 148);
    EXPECT_GE(tall.style.size, 70);
    EXPECT_TRUE(tall.height <= 420 || tall.style.size == 70) << tall.height;
    EXPECT_DOUBLE_EQ(tall.height, measureHeight(TextContent{long_text, tall.style}, 912).height);
    // A height of 40 cannot hold these lines at size 70, so the result stays at the floor and
    // overflows the height.
    const Carousel::FittedText floor = Carousel::fitText(long_text, style, 912, 40, 70);
    EXPECT_DOUBLE_EQ(floor.style.size, 70);

    // One word wider than the page: below the floor until it fits, never under 0.55 of it.
    const std::string word = "Supercalifragilisticexpialidocious";
    const Carousel::FittedText narrow = Carousel::fitText(word, style, 912, 2000, 70);
    EXPECT_LT(narrow.style.size, 70);
    EXPECT_GE(narrow.style.size, 0.55 * 70);
    EXPECT_LE(measureWidth(TextContent{word, narrow.style}), 912);
    // The doubled word does not fit 300 even at the lowest size, so fitting stops at 0.55 of 70,
    // which is 38.5.
    const Carousel::FittedText hopeless = Carousel::fitText(word + word, style, 300, 2000, 70);
    EXPECT_DOUBLE_EQ(hopeless.style.size, 0.55 * 70);
}

// Titles of point pages should look alike, so makeProject lowers them to the smallest size any of
// them needed by itself. The test rebuilds that first pass with one builder per page, then
// compares it with the finished pages. The very long third title makes the sizes differ.
TEST(CarouselFitText, PointTitlesAreCappedToTheSmallestFirstPass) {
    const std::vector<CarouselScript::Slide> script = {
        slide("The hook of this carousel"),
        slide("Short"),
        slide("A much longer point title that needs to shrink a lot to fit its place, and then "
              "goes on for a good while longer with more and more words, so many that no look "
              "could set it at its first size within the room the page gives it"),
        slide("Medium point title here"),
        slide("Follow for more"),
    };
    for (const CarouselLook look : allCases<CarouselLook>()) {
        const std::vector<Design> pages =
            Carousel::makeProject(script, look, CarouselShape::portrait, {}, {});
        // The first pass, page by page.
        std::vector<double> firstPass;
        for (int i = 0; i < 5; ++i) {
            // Size, palette, index, count and role must equal what makeProject uses for this
            // script, or the first-pass sizes would not be comparable.
            Carousel::Builder b;
            b.size = {1080, 1350};
            b.palette = Palette::derive(look, {});
            b.index = i;
            b.count = 5;
            b.role = i == 0 ? Role::hook() : i == 4 ? Role::close() : Role::point(i);
            b.slide = script[static_cast<std::size_t>(i)];
            // A new look needs its case here: allCases would reach it, no layout would run and the
            // count check below would fail.
            switch (look) {
                case CarouselLook::bold: b.layoutBold(); break;
                case CarouselLook::editorial: b.layoutEditorial(); break;
                case CarouselLook::notes: b.layoutNotes(); break;
                case CarouselLook::photo: b.layoutPhoto(std::nullopt); break;
            }
            for (const Layer& layer : b.layers)
                if (layer.name == "Title")
                    firstPass.push_back(layer.content.get<LayerContent::Text>()->style.size);
        }
        ASSERT_EQ(firstPass.size(), 5u);
        const double smallest = std::min({firstPass[1], firstPass[2], firstPass[3]});
        // If the three points already had one size, the cap would have nothing to do and the
        // checks below would prove nothing.
        ASSERT_LT(smallest, std::max({firstPass[1], firstPass[2], firstPass[3]}));
        // At most, not equal: laying a page out again under the cap may still shrink its title
        // further.
        for (int i = 1; i < 4; ++i)
            EXPECT_LE(text(pages[static_cast<std::size_t>(i)], "Title").style.size, smallest)
                << getRawValue(look) << " " << i;
        // The cap is for points alone; hook and close keep their first-pass size.
        EXPECT_DOUBLE_EQ(text(pages[0], "Title").style.size, firstPass[0]);
        EXPECT_DOUBLE_EQ(text(pages[4], "Title").style.size, firstPass[4]);
    }
}

// Runs every look with every shape, using a full brand and a photo so the optional layers take up
// their room too. Only text layers are held to the page bounds; other layers are skipped. The
// failure message names the look, shape, page and layer, as one run covers many combinations.
TEST(CarouselBuilder, EveryLookAndShapeKeepsItsTextsOnThePage) {
    const std::vector<CarouselScript::Slide> script = {
        slide("Seven habits that quietly change the way you work",
              "What each one does, and how to start it this week without any new tool."),
        slide("Write the plan the night before",
              "Ten minutes at the end of the day saves an hour of wondering in the morning."),
        slide("Batch the small things", "Mail, messages and calls in two windows a day."),
        slide("Follow for the next part", "Save this post to come back to it."),
    };
    for (const CarouselLook look : allCases<CarouselLook>()) {
        for (const CarouselShape shape : allCases<CarouselShape>()) {
            const std::vector<Design> pages = Carousel::makeProject(
                script, look, shape, fullBrand(), {{Uuid::random(), {1200, 800}}});
            ASSERT_EQ(pages.size(), 4u);
            for (const Design& page : pages) {
                EXPECT_EQ(page.size, getFormat(shape).size);
                for (const Layer& layer : page.layers) {
                    if (!layer.isTextLayer()) continue;
                    const Rect& f = layer.frame;
                    EXPECT_TRUE(f.minX() >= 0 && f.minY() >= 0 && f.maxX() <= page.size.width &&
                                f.maxY() <= page.size.height)
                        << getRawValue(look) << " " << getRawValue(shape) << " " << page.name
                        << " " << layer.name;
                }
            }
            // Rendering the first page of each set shows that the layers can be drawn, not just
            // laid out; 160 is the height asked for.
            const std::optional<QImage> picture =
                RenderScope::renderDesign(pages[0], RenderScope::init(pages, {}), 160);
            ASSERT_TRUE(picture) << getRawValue(look) << " " << getRawValue(shape);
            EXPECT_EQ(picture->height(), 160);
        }
    }
}

}  // namespace
}  // namespace pelmora
