/*
 * Pins the text and flags that the editor's tool, panel and mode enums map to, then the equality
 * rules of a few small value types. The larger tables list one row per enum case, and a size check
 * against allCases comes first, so adding a case without a row stops the test before a row is
 * looked up. The rows are then matched either by position, by the enumerator's numeric value, or
 * by a case stored in the row, which decides whether their order matters. No application or editor
 * is opened; the tests call free functions on plain values.
 */
#include "editor/EditorTools.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "editor/EditKey.h"

namespace pelmora {
namespace {

TEST(CanvasTool, CasesWithSymbolsHelpAndTests) {
    struct Row {
        CanvasTool tool;
        const char* raw;
        const char* symbol;
        const char* help;
        bool brush;
        bool selection;
    };
    // Row order is part of the check: the loop below expects allCases to yield the tools in this
    // same sequence, so a reordered enum needs its rows moved too. The two flags are independent
    // columns; move, gradient, eyedropper and hand have neither set.
    const Row rows[] = {
        {CanvasTool::move, "move", "cursorarrow", "Move (V)", false, false},
        {CanvasTool::marquee, "marquee", "rectangle.dashed", "Rectangle select (M)", false, true},
        {CanvasTool::lasso, "lasso", "lasso", "Lasso (L)", false, true},
        {CanvasTool::wand, "wand", "wand.and.rays", "Magic wand (W)", false, true},
        {CanvasTool::brush, "brush", "paintbrush.pointed", "Brush (B)", true, false},
        {CanvasTool::eraser, "eraser", "eraser", "Eraser (E)", true, false},
        {CanvasTool::maskBrush, "maskBrush", "theatermask.and.paintbrush", "Mask brush (Q)", true,
         false},
        {CanvasTool::heal, "heal", "bandage", "Healing brush (J)", true, false},
        {CanvasTool::clone, "clone", "seal", "Clone stamp (S) · Alt-click for the source", true,
         false},
        {CanvasTool::tone, "tone", "circle.lefthalf.filled.righthalf.striped.horizontal",
         "Dodge, Burn, Sponge (O)", true, false},
        {CanvasTool::focus, "focus", "drop", "Blur, Sharpen, Smudge (R)", true, false},
        {CanvasTool::liquify, "liquify", "hand.draw", "Liquify (K)", true, false},
        {CanvasTool::gradient, "gradient", "square.fill.and.line.vertical.and.square",
         "Gradient, Paint Bucket (G)", false, false},
        {CanvasTool::eyedropper, "eyedropper", "eyedropper", "Eyedropper (I)", false, false},
        {CanvasTool::hand, "hand", "hand.raised", "Hand (H)", false, false},
    };
    const auto all = allCases<CanvasTool>();
    // A fatal assertion, because the loop indexes rows by positions taken from allCases; with more
    // cases than rows it would read past the array.
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(all[i], row.tool);
        // Together with the parse on the following line this proves a round trip: a tool turns
        // into its raw text and that text turns back into the same tool.
        EXPECT_EQ(getRawValue(row.tool), row.raw);
        EXPECT_EQ(parseRawValue<CanvasTool>(row.raw), row.tool);
        EXPECT_EQ(getSymbol(row.tool), row.symbol);
        EXPECT_EQ(getHelp(row.tool), row.help);
        // Streaming the raw name tells which row failed, since a bare true or false mismatch would
        // not show the tool.
        EXPECT_EQ(isBrushTool(row.tool), row.brush) << row.raw;
        EXPECT_EQ(isSelectionTool(row.tool), row.selection) << row.raw;
    }
    // Parsing is exact: a different capital, as in MaskBrush or maskbrush against maskBrush, gives
    // nullopt, and so does the help text shown to the user.
    for (const char* other : {"MaskBrush", "maskbrush", "Mask brush (Q)", ""})
        EXPECT_EQ(parseRawValue<CanvasTool>(other), std::nullopt) << other;
}

TEST(EditorPanels, TitlesAndSymbols) {
    struct Row {
        std::string raw;
        std::string title;
        std::string symbol;
    };
    const std::vector<Row> design = {
        {"templates", "Templates", "rectangle.3.group"},
        {"elements", "Elements", "square.on.circle"},
        {"text", "Text", "textformat"},
        {"uploads", "Uploads", "icloud.and.arrow.up"},
        {"tools", "Tools", "wand.and.stars"},
        {"projects", "Projects", "folder"},
        {"apps", "Apps", "square.grid.2x2"},
    };
    // Compares counts before any lookup, because the rows are reached through the numeric value of
    // each panel.
    ASSERT_EQ(allCases<DesignPanel>().size(), design.size());
    for (DesignPanel panel : allCases<DesignPanel>()) {
        // The enumerator's value serves as the row index, so values must run from zero without
        // gaps and the table must follow them. For example, the panel with value 2 is compared
        // with the text row.
        const Row& row = design[static_cast<std::size_t>(panel)];
        EXPECT_EQ(getRawValue(panel), row.raw);
        EXPECT_EQ(getTitle(panel), row.title);
        EXPECT_EQ(getSymbol(panel), row.symbol);
    }

    // Raw value and title are separate strings, not one derived from the other: effects is titled
    // Filters and ai is titled AI Studio. Renaming a title must therefore leave the raw value
    // alone.
    const std::vector<Row> montage = {
        {"media", "Media", "photo.on.rectangle.angled"},
        {"audio", "Audio", "music.note"},
        {"text", "Text", "textformat"},
        {"captions", "Captions", "captions.bubble"},
        {"elements", "Elements", "square.on.circle"},
        {"effects", "Filters", "camera.filters"},
        {"transitions", "Transitions", "rectangle.righthalf.inset.filled.arrow.right"},
        {"ai", "AI Studio", "sparkles"},
    };
    ASSERT_EQ(allCases<MontagePanel>().size(), montage.size());
    for (MontagePanel panel : allCases<MontagePanel>()) {
        const Row& row = montage[static_cast<std::size_t>(panel)];
        EXPECT_EQ(getRawValue(panel), row.raw);
        EXPECT_EQ(getTitle(panel), row.title);
        EXPECT_EQ(getSymbol(panel), row.symbol);
    }

    // Only titles are checked for these tabs, again indexed by enumerator value, so Layers must
    // belong to value 0 and History to value 5.
    const std::vector<std::string> tabs = {"Layers",  "Adjust", "Effects",
                                           "Filters", "Masks",  "History"};
    ASSERT_EQ(allCases<ProTab>().size(), tabs.size());
    for (ProTab tab : allCases<ProTab>())
        EXPECT_EQ(getTitle(tab), tabs[static_cast<std::size_t>(tab)]);
}

// Tone and focus titles are checked by direct calls on chosen values, whereas the liquify modes
// are counted against their whole list.
TEST(ToolModes, TitlesAndLiquifyBrushes) {
    EXPECT_EQ(getTitle(ToneMode::dodge), "Dodge");
    EXPECT_EQ(getTitle(ToneMode::sponge), "Sponge");
    EXPECT_EQ(getTitle(ToneRange::shadows), "Shadows");
    EXPECT_EQ(getTitle(ToneRange::midtones), "Midtones");
    EXPECT_EQ(getTitle(ToneRange::highlights), "Highlights");
    EXPECT_EQ(getTitle(FocusMode::smudge), "Smudge");

    struct Row {
        LiquifyMode mode;
        const char* symbol;
        const char* help;
    };
    const Row rows[] = {
        {LiquifyMode::forward, "hand.draw", "Forward warp"},
        {LiquifyMode::twirl, "tornado", "Twirl (Alt the other way)"},
        {LiquifyMode::pucker, "arrow.down.right.and.arrow.up.left", "Pucker"},
        {LiquifyMode::bloat, "arrow.up.left.and.arrow.down.right", "Bloat"},
        {LiquifyMode::reconstruct, "arrow.uturn.backward", "Reconstruct"},
        {LiquifyMode::smooth, "water.waves", "Smooth"},
    };
    ASSERT_EQ(allCases<LiquifyMode>().size(), std::size(rows));
    // Each row carries its own mode, so unlike the panel tables the order here is free; the count
    // check only holds its meaning while no mode is listed twice.
    for (const Row& row : rows) {
        EXPECT_EQ(getSymbol(row.mode), row.symbol);
        EXPECT_EQ(getHelp(row.mode), row.help);
    }
    EXPECT_EQ(parseRawValue<DocumentSheet>("canvasSize"), DocumentSheet::canvasSize);
    // A capitalised name is refused here too, so displayed wording cannot stand in for a raw
    // value.
    EXPECT_EQ(parseRawValue<DistortMode>("Perspective"), std::nullopt);
}

TEST(EditorRecords, EqualityAndHashing) {
    // The two readouts are written alike except for the final flag, which must take part in the
    // comparison.
    EXPECT_NE((ClipReadout{Uuid{}, "0:02", false}), (ClipReadout{Uuid{}, "0:02", true}));
    const SnapGuide a{SnapGuide::Axis::vertical, 540};
    // Equal guides must hash equally or hashed containers would fail to find them. Unequal hashes
    // are not demanded of different guides, since collisions are legal.
    EXPECT_EQ(std::hash<SnapGuide>{}(a), std::hash<SnapGuide>{}(SnapGuide{a}));
    // The position is 540 on both sides, so the axis alone has to tell them apart.
    EXPECT_NE(a, (SnapGuide{SnapGuide::Axis::horizontal, 540}));

    // Keys compare by value within one type, never across types.
    EXPECT_EQ(EditKey("layers"), EditKey(std::string("layers")));
    // In plain C++ 1 == 1.0 is true; the keys differ because one holds an int and the other a
    // double.
    EXPECT_FALSE(EditKey(1) == EditKey(1.0));
    // Both sets have the same type and size, so the elements themselves must be compared.
    EXPECT_FALSE(EditKey(std::set<int>{1}) == EditKey(std::set<int>{2}));
}

}  // namespace
}  // namespace pelmora
