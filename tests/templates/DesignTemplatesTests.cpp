// The eight built-in designs: the catalogue, and each layout at a portrait and a square size
// against the table of its page (frames, fills, texts), with text frames fitted by the text
// layout of the installed faces.

#include "templates/DesignTemplates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/Effects.h"
#include "model/Fill.h"
#include "model/ShapeContent.h"
#include "model/TextStyle.h"
#include "render/TextLayout.h"

namespace pelmora {
namespace {

RGBA hexOf(std::uint32_t rgb) { return RGBA::fromHexValue(rgb); }
Fill solidOf(std::uint32_t rgb) { return Fill::color(hexOf(rgb)); }
Fill twoOf(std::uint32_t a, std::uint32_t b, double angle) {
    return Fill::linear({{hexOf(a), 0}, {hexOf(b), 1}}, angle);
}

// One row of a page's table. A text row gives its words and face; a shape row its kind.
struct Row {
    // Row is an aggregate that textRow and shapeRow fill by position, so reordering these fields
    // means changing both helpers as well.
    std::string name;
    Rect frame;
    std::optional<Fill> fill;  // the text's fill or the shape's (none: no fill)
    // Also the switch between the two kinds of row: the layout test treats an empty string as a
    // shape, so a text row must give at least one character.
    std::string text;          // empty for shapes
    // Compared for shapes alone; textRow passes rectangle just to fill the position.
    ShapeKind kind = ShapeKind::rectangle;
    std::string font;
    FontWeight weight = FontWeight::regular;
    double size = 0;
    // Checked for both kinds of row, unlike font, weight and size, which are read for text rows.
    double rotation = 0;
};

Row textRow(std::string name, Rect frame, Fill fill, std::string text, std::string font,
            FontWeight weight, double size, double rotation = 0) {
    return {std::move(name), frame, std::move(fill), std::move(text), ShapeKind::rectangle,
            std::move(font), weight, size, rotation};
}

// The fill is optional here and required in textRow: passing nullopt states that the shape has no
// fill, as for the Circle of the shock page.
Row shapeRow(std::string name, Rect frame, std::optional<Fill> fill, ShapeKind kind,
             double rotation = 0) {
    return {std::move(name), frame, std::move(fill), {}, kind, {}, FontWeight::regular, 0, rotation};
}

Rect at(double x, double y, double w, double h) { return {{x, y}, {w, h}}; }

struct PageCase {
    // The id finds the template in the catalogue. The name below is that of the built design,
    // which may differ from the catalogue's: "sale" builds "Promo" but is listed as "50% off".
    std::string id;
    std::string designName;
    Fill background;
    // Gives the expected rows for a page of w by h, where m is the shorter side. Being a function,
    // one table serves several page sizes. Rows must come in layer order, because the test pairs
    // them by index.
    std::function<std::vector<Row>(double w, double h, double m)> rows;
};

std::vector<PageCase> pageCases() {
    using W = FontWeight;
    return {
        {"shock", "Shock thumbnail", twoOf(0x0B1030, 0x3B0764, 45),
         [](double w, double h, double m) {
             // The title size is the smaller of two limits. At 1080 x 1920 it is min(129.6, 216) =
             // 129.6; the second limit takes over once w exceeds 5/3 of m, as at 1920 x 1080,
             // where 230.4 is cut to 216.
             return std::vector<Row>{
                 textRow("Title", at(0.05 * w, 0.08 * h, 0.55 * w, 0.5 * m), solidOf(0xFFD60A),
                         "I can't believe it", "Impact", W::black, std::min(0.12 * w, 0.2 * m)),
                 shapeRow("Arrow", at(0.45 * w, 0.62 * h, 0.3 * m, 0.18 * m), solidOf(0xEF4444),
                          ShapeKind::arrowRight, -20),
                 shapeRow("Circle", at(0.66 * w, 0.3 * h, 0.42 * m, 0.42 * m), std::nullopt,
                          ShapeKind::ellipse)};
         }},
        {"quote", "Quote", solidOf(0xF5EFE6),
         [](double w, double h, double m) {
             return std::vector<Row>{
                 textRow("Quote marks", at(0.1 * w, 0.12 * h, 0.25 * m, 0.3 * m), solidOf(0xB45309),
                         "\u201C", "Didot", W::bold, 0.3 * m),
                 textRow("Quote", at(0.1 * w, 0.34 * h, 0.8 * w, 0.4 * m), solidOf(0x1F2937),
                         "The best time to start was yesterday. The next best time is now.",
                         "Didot", W::regular, 0.075 * m),
                 textRow("Author", at(0.1 * w, 0.8 * h, 0.8 * w, 0.06 * m), solidOf(0x6B7280),
                         "Your name", "Avenir Next", W::medium, 0.035 * m)};
         }},
        {"launch", "Launch",
         Fill::radial({{hexOf(0x312E81), 0}, {hexOf(0x070A1B), 1}}),
         [](double w, double h, double m) {
             // Centred items subtract half their own size from a centre point. The button (0.11 m
             // high) and its text (0.07 m high) both centre on 0.76 h: at 1080 x 1920 that is y
             // 1459.2, with tops at 1399.8 and 1421.4.
             return std::vector<Row>{
                 shapeRow("Sparkle", at(0.5 * w - 0.08 * m, 0.28 * h - 0.08 * m, 0.16 * m, 0.16 * m),
                          solidOf(0xFFFFFF), ShapeKind::star4),
                 textRow("Title", at(0.08 * w, 0.4 * h, 0.84 * w, 0.16 * m),
                         twoOf(0x22D3EE, 0xA78BFA, 0), "It's live", "Avenir Next", W::heavy, 0.12 * m),
                 textRow("Subtitle", at(0.1 * w, 0.58 * h, 0.8 * w, 0.1 * m), solidOf(0xC7D2FE),
                         "Discover what's new today", "Avenir Next", W::regular, 0.045 * m),
                 shapeRow("Button", at(0.5 * w - 0.25 * m, 0.76 * h - 0.055 * m, 0.5 * m, 0.11 * m),
                          twoOf(0x3B82F6, 0x8B5CF6, 0), ShapeKind::roundedRectangle),
                 textRow("Button text", at(0.5 * w - 0.25 * m, 0.76 * h - 0.035 * m, 0.5 * m, 0.07 * m),
                         solidOf(0xFFFFFF), "Try it", "Avenir Next", W::bold, 0.045 * m)};
         }},
        {"beforeafter", "Before / After", solidOf(0x000000),
         [](double w, double h, double m) {
             // Strictly less, so a square page counts as not portrait and is split left and right:
             // at 1080 x 1080 each half is 540 wide and 1080 high.
             const bool portrait = w < h;
             const Rect before = portrait ? at(0, 0, w, 0.5 * h) : at(0, 0, 0.5 * w, h);
             const Rect after = portrait ? at(0, 0.5 * h, w, 0.5 * h) : at(0.5 * w, 0, 0.5 * w, h);
             // Places a label relative to the corner of its own area, so both labels get the same
             // inset whichever way the page is split. With m = 1080 the inset is 43.2 and the
             // label is 378 x 129.6.
             auto label = [m](const Rect& area) {
                 return at(area.origin.x + 0.04 * m, area.origin.y + 0.04 * m, 0.35 * m, 0.12 * m);
             };
             return std::vector<Row>{
                 shapeRow("Before area", before, solidOf(0x1F2937), ShapeKind::rectangle),
                 shapeRow("After area", after, solidOf(0x111827), ShapeKind::rectangle),
                 textRow("Before", label(before), solidOf(0x000000), "Before", "Avenir Next", W::heavy,
                         0.07 * m),
                 textRow("After", label(after), solidOf(0x22C55E), "After", "Avenir Next", W::heavy,
                         0.07 * m)};
         }},
        {"top3", "Top 3", twoOf(0x0F172A, 0x1E3A8A, 90),
         [](double w, double h, double m) {
             // The title is layer 0 and each pass of the loop adds a badge, a number and a tip, so
             // badge n sits at index 3n - 2. The edge case test relies on this when it reads
             // layers 1, 4 and 7.
             std::vector<Row> rows{textRow("Title", at(0.07 * w, 0.08 * h, 0.86 * w, 0.26 * m),
                                           solidOf(0xFFFFFF), "Top 3 tips", "Futura", W::bold, 0.1 * m)};
             for (int n = 1; n <= 3; ++n) {
                 // Rows start at 0.4, 0.57 and 0.74 of the height, while sizes inside a row scale
                 // with m. On a page 1920 high the tops are 768, 1094.4 and 1420.8.
                 const double y = h * (0.4 + 0.17 * (n - 1));
                 const std::string k = std::to_string(n);
                 rows.push_back(shapeRow("Badge " + k, at(0.08 * w, y, 0.12 * m, 0.12 * m),
                                         twoOf(0x22D3EE, 0x8B5CF6, 45), ShapeKind::ellipse));
                 // The offset of 0.015 m is half the difference between the badge's 0.12 m and
                 // this frame's 0.09 m, so the number shares the badge's vertical centre. The tip
                 // does the same with 0.02 m and 0.08 m.
                 rows.push_back(textRow("Number " + k, at(0.08 * w, y + 0.015 * m, 0.12 * m, 0.09 * m),
                                        solidOf(0xFFFFFF), k, "Futura", W::bold, 0.07 * m));
                 rows.push_back(textRow("Tip " + k, at(0.08 * w + 0.16 * m, y + 0.02 * m, 0.7 * w, 0.08 * m),
                                        solidOf(0xE0E7FF), "Your tip number " + k, "Avenir Next",
                                        W::semibold, 0.05 * m));
             }
             return rows;
         }},
        {"sale", "Promo", solidOf(0xFFD60A),
         [](double w, double h, double m) {
             // The band runs from -0.1 w to 1.1 w, past both page edges, which leaves spare length
             // when it is turned. The code text carries the same rotation of -4, so the two slant
             // alike.
             return std::vector<Row>{
                 textRow("Discount", at(0, 0.3 * h, w, 0.38 * m), solidOf(0x000000), "-50%", "Impact",
                         W::black, 0.32 * m),
                 textRow("Hook", at(0.05 * w, 0.2 * h, 0.9 * w, 0.1 * m), solidOf(0x000000),
                         "This weekend only", "Avenir Next", W::heavy, 0.06 * m),
                 shapeRow("Band", at(-0.1 * w, 0.78 * h, 1.2 * w, 0.1 * m), solidOf(0x000000),
                          ShapeKind::rectangle, -4),
                 textRow("Code", at(0, 0.795 * h, w, 0.07 * m), solidOf(0xFFD60A), "Code: GALAXY",
                         "Avenir Next", W::bold, 0.045 * m, -4)};
         }},
        {"minimal", "Minimal", solidOf(0xFFFFFF),
         [](double w, double h, double m) {
             // The line break in the title is part of the expected text, so it must match the
             // stored string exactly and it counts in the check that no line is left out.
             return std::vector<Row>{
                 textRow("Title", at(0.08 * w, 0.62 * h, 0.84 * w, 0.28 * m), solidOf(0x000000),
                         "Less,\nbut better.", "Helvetica Neue", W::bold, 0.11 * m),
                 shapeRow("Point", at(0.08 * w, 0.1 * h, 0.08 * m, 0.08 * m), solidOf(0x3B82F6),
                          ShapeKind::ellipse)};
         }},
        {"prayer", "Hook question", solidOf(0x000000),
         [](double w, double h, double m) {
             return std::vector<Row>{textRow("Hook", at(0.06 * w, 0.16 * h, 0.88 * w, 0.24 * m),
                                             solidOf(0xFFFFFF), "Did you know that\u2026",
                                             "Avenir Next", W::heavy, 0.085 * m)};
         }},
    };
}

TEST(DesignTemplate, TheCatalogueListsTheEightInOrder) {
    struct Entry {
        std::string id, name;
        std::vector<std::string> tags;
    };
    // Compared by index, so the order here is part of what is tested, as is the order of the tags
    // within an entry.
    const std::vector<Entry> expected = {
        {"shock", "Shock thumbnail", {"youtube", "miniature", "thumbnail"}},
        {"quote", "Quote", {"citation", "quote", "post"}},
        {"launch", "Galaxy launch", {"announcement", "product", "launch", "promo"}},
        {"beforeafter", "Before / After", {"before", "after", "comparison"}},
        {"top3", "Top 3", {"list", "top", "ranking"}},
        {"sale", "50% off", {"promo", "soldes", "sale", "story"}},
        {"minimal", "Minimal", {"simple", "minimal", "post"}},
        {"prayer", "Did you know\u2026?", {"hook", "question", "did you know", "education"}},
    };
    const auto& all = DesignTemplate::all();
    // Fatal on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, expected[i].id);
        EXPECT_EQ(all[i].name, expected[i].name);
        EXPECT_EQ(all[i].tags, expected[i].tags);
        EXPECT_TRUE(all[i].layout);
    }
    // An unknown id must give an empty result rather than some default design.
    EXPECT_FALSE(DesignTemplate::find("nothing"));
    ASSERT_TRUE(DesignTemplate::find("sale"));
    EXPECT_EQ(DesignTemplate::find("sale")->name, "50% off");
}

TEST(DesignTemplate, EachLayoutMatchesItsTableAtPortraitAndSquareSizes) {
    const QtTextMeasurer measurer;
    for (const PageCase& page : pageCases()) {
        // Both sizes have m = 1080, so between them only the terms in h and the portrait choice
        // change. A landscape page is tried in the edge case test.
        for (const Size size : {Size{1080, 1920}, Size{1080, 1080}}) {
            SCOPED_TRACE(page.id + " at " + std::to_string(int(size.width)) + "x" +
                         std::to_string(int(size.height)));
            const auto entry = DesignTemplate::find(page.id);
            // A failed ASSERT ends the whole test, so the pages after this one are not checked;
            // the EXPECT lines below let the run go on.
            ASSERT_TRUE(entry);
            const Design design = entry->layout(size);
            EXPECT_EQ(design.name, page.designName);
            EXPECT_EQ(design.size, size);
            EXPECT_EQ(design.background, page.background);
            EXPECT_DOUBLE_EQ(design.duration, 5);
            EXPECT_FALSE(design.guides);
            const double m = std::min(size.width, size.height);
            const std::vector<Row> rows = page.rows(size.width, size.height, m);
            ASSERT_EQ(design.layers.size(), rows.size());
            // The fitted design is kept apart, so the rows are compared with the frames the
            // template itself laid out. Its layers are read by the same index further down.
            const Design fitted = design.fitTextFrames(measurer);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const Row& row = rows[i];
                const Layer& layer = design.layers[i];
                SCOPED_TRACE(row.name);
                EXPECT_EQ(layer.name, row.name);
                // A small tolerance, since the table and the template may round the same formula
                // differently, for instance by multiplying in another order.
                EXPECT_NEAR(layer.frame.origin.x, row.frame.origin.x, 1e-9);
                EXPECT_NEAR(layer.frame.origin.y, row.frame.origin.y, 1e-9);
                EXPECT_NEAR(layer.frame.size.width, row.frame.size.width, 1e-9);
                EXPECT_NEAR(layer.frame.size.height, row.frame.size.height, 1e-9);
                EXPECT_DOUBLE_EQ(layer.rotation, row.rotation);
                EXPECT_DOUBLE_EQ(layer.opacity, 1);
                EXPECT_TRUE(layer.isVisible);
                EXPECT_FALSE(layer.isLocked);
                EXPECT_FALSE(layer.parentID);
                if (row.text.empty()) {
                    // The pointer is null when the layer holds another kind of content, so the
                    // ASSERT must come before its fields are read.
                    const ShapeContent* shape = layer.content.get<LayerContent::Shape>();
                    ASSERT_TRUE(shape);
                    EXPECT_EQ(shape->kind, row.kind);
                    // Both sides may be without a fill, and two empty values compare equal, so a
                    // row with nullopt fails if the template gives the shape a fill.
                    EXPECT_EQ(shape->fill, row.fill);
                    continue;
                }
                const TextContent* text = layer.content.get<LayerContent::Text>();
                ASSERT_TRUE(text);
                // This is the stored text, not its styled form: the quote page's author stays
                // "Your name" although its style has uppercase set.
                EXPECT_EQ(text->text, row.text);
                EXPECT_EQ(text->style.fontName, row.font);
                EXPECT_EQ(text->style.weight, row.weight);
                EXPECT_NEAR(text->style.size, row.size, 1e-9);
                EXPECT_EQ(std::optional<Fill>(text->style.fill), row.fill);
                EXPECT_FALSE(text->style.italic);
                EXPECT_FALSE(text->style.underline);
                // Fitted with the face actually used: same x, width and centre, and every line
                // of the text fits the box inside its padding.
                const Rect& box = fitted.layers[i].frame;
                EXPECT_DOUBLE_EQ(box.origin.x, layer.frame.origin.x);
                EXPECT_DOUBLE_EQ(box.size.width, layer.frame.size.width);
                // The centre may move by up to half a unit, which leaves room for a rounded frame;
                // the extra 1e-9 keeps a shift of exactly one half from failing through
                // floating-point error.
                EXPECT_NEAR(box.midY(), layer.frame.midY(), 0.5 + 1e-9);
                const double pad = getPadding(text->style);
                // Lays the text out again in the fitted box less the padding on both sides. The
                // width is held to at least 1, so a box narrower than its padding does not give a
                // zero or negative width.
                const TextFrame frame(makeAttributedString(*text),
                                      QSizeF(std::max(box.size.width - 2 * pad, 1.0),
                                             box.size.height - 2 * pad));
                qsizetype shown = 0;
                for (const TextLine& line : frame.lines()) shown += line.length;
                // A line that does not fit is missing from the sum. For "Less,\nbut better.",
                // broken only at its newline, the two lines must give 6 + 11 = 17, so the break
                // has to count in its line.
                EXPECT_EQ(shown, makeAttributedString(*text).text.size()) << "a line left out";
            }
        }
    }
}

TEST(DesignTemplate, TextStylesCarryTheirRowsOwnTouches) {
    const Size story{1080, 1920};
    // Builds a fresh design on each call and returns the style by value, since the design is gone
    // when the lambda returns. The id must be in the catalogue, and the name must belong to a text
    // layer.
    auto styleOf = [&](std::string_view id, std::string_view layer) {
        const Design d = DesignTemplate::find(id)->layout(story);
        for (const Layer& l : d.layers)
            if (l.name == layer) return l.content.get<LayerContent::Text>()->style;
        // ASSERT cannot be used in a lambda that returns a value, so a missing layer is recorded
        // here and a default style lets the caller carry on.
        ADD_FAILURE() << layer;
        return TextStyle{};
    };
    struct Touch {
        std::string id, layer;
        // The predicates compare doubles with ==, so a template must store the very value written
        // here, not one computed with rounding.
        std::function<bool(const TextStyle&)> holds;
    };
    const std::vector<Touch> touches = {
        {"shock", "Title", [](const TextStyle& s) {
             return s.uppercase && s.alignment == TextAlign::leading && s.strokeColor == hexOf(0) &&
                    s.strokeWidth == 0.06;
         }},
        {"quote", "Quote", [](const TextStyle& s) { return s.lineHeight == 1.25 && !s.uppercase; }},
        {"quote", "Author", [](const TextStyle& s) { return s.letterSpacing == 0.2 && s.uppercase; }},
        {"beforeafter", "Before", [](const TextStyle& s) {
             return s.uppercase && s.highlight == hexOf(0xFFFFFF) && s.highlightPadding == 0.25 &&
                    s.highlightRadius == 0.2;
         }},
        {"top3", "Tip 2", [](const TextStyle& s) { return s.alignment == TextAlign::leading; }},
        {"sale", "Hook", [](const TextStyle& s) { return s.letterSpacing == 0.1 && s.uppercase; }},
        {"sale", "Code", [](const TextStyle& s) { return s.uppercase; }},
        {"minimal", "Title", [](const TextStyle& s) {
             return s.letterSpacing == -0.03 && s.alignment == TextAlign::leading;
         }},
        {"prayer", "Hook", [](const TextStyle& s) {
             return s.strokeColor == hexOf(0) && s.strokeWidth == 0.08 && s.lineHeight == 1.1;
         }},
    };
    // A predicate yields just true or false, so the id and layer are streamed to show which entry
    // failed.
    for (const Touch& touch : touches) EXPECT_TRUE(touch.holds(styleOf(touch.id, touch.layer)))
        << touch.id << " " << touch.layer;
    const Design launch = DesignTemplate::find("launch")->layout(story);
    // Layer 0 is the Sparkle, and layer 2 of the shock page below is the Circle; both indices
    // follow the row order in pageCases.
    EXPECT_EQ(launch.layers[0].effects.glow, (GlowEffect{hexOf(0x22D3EE), 40, 0.9}));
    const Design shock = DesignTemplate::find("shock")->layout(story);
    // The pointer refers to content held by shock, so the design is kept in a named variable while
    // the pointer is used.
    const ShapeContent* circle = shock.layers[2].content.get<LayerContent::Shape>();
    EXPECT_EQ(circle->strokeColor, hexOf(0xEF4444));
    EXPECT_DOUBLE_EQ(circle->strokeWidth, 0.02 * 1080);
}

TEST(DesignTemplate, EdgeCasesOfTheLayouts) {
    // A 1080 x 1350 canvas: m is 1080.
    const Design top = DesignTemplate::find("top3")->layout({1080, 1350});
    // The three badges: 1350 times 0.4, 0.57 and 0.74 gives 540, 769.5 and 999, and the width
    // stays 0.12 * 1080 = 129.6.
    for (const auto& [index, y] : std::vector<std::pair<int, double>>{{1, 540}, {4, 769.5}, {7, 999}}) {
        EXPECT_NEAR(top.layers[index].frame.origin.y, y, 1e-9);
        EXPECT_NEAR(top.layers[index].frame.size.width, 129.6, 1e-9);
    }
    const Design shock = DesignTemplate::find("shock")->layout({1080, 1350});
    EXPECT_NEAR(shock.layers[0].content.get<LayerContent::Text>()->style.size, 129.6, 1e-9);
    // A landscape page splits left and right.
    const Design wide = DesignTemplate::find("beforeafter")->layout({1920, 1080});
    // Compared exactly, which works because half of 1920 is a whole number. Here m is 1080, from
    // the height.
    EXPECT_EQ(wide.layers[1].frame, (Rect{{960, 0}, {960, 1080}}));
    // The After label is inset from its own half, not from the page: 960 + 43.2 = 1003.2.
    EXPECT_NEAR(wide.layers[3].frame.origin.x, 960 + 0.04 * 1080, 1e-9);
    // Two builds: new ids everywhere, content otherwise equal.
    for (const DesignTemplate& entry : DesignTemplate::all()) {
        const Design a = entry.layout({1080, 1920});
        Design b = entry.layout({1080, 1920});
        EXPECT_NE(a.id, b.id);
        ASSERT_EQ(a.layers.size(), b.layers.size());
        for (std::size_t i = 0; i < a.layers.size(); ++i) {
            // Must run before the next line, which copies the id across and would make the two
            // equal.
            EXPECT_NE(a.layers[i].id, b.layers[i].id);
            b.layers.mutableAt(i).id = a.layers[i].id;
        }
        b.id = a.id;
        // With the ids aligned, one comparison covers the remaining content, including fields that
        // the tables do not list. No parent links need adjusting, since the layouts leave parentID
        // unset.
        EXPECT_EQ(a, b) << entry.id;
    }
}

}  // namespace
}  // namespace pelmora
