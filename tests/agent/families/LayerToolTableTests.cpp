// The layer family as the table publishes it, and the shared readers its runs rely on.

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "agent/ToolTable.h"
#include "agent/families/LayerToolFixture.h"
#include "agent/families/PhotoshopTools.h"
#include "model/AIError.h"
#include "model/Json.h"

namespace pelmora::testing {
namespace {

// Pins the published face of the layer tools and the readers behind them. familyOrder is the
// shared reference: one test compares it with the schema list, another with the slice of the whole
// tool table where the built tools stand. namesOf turns schemas into a plain name list, in order,
// so that those comparisons catch a moved tool as well as a missing one. The reader tests call the
// functions directly on JSON values, and only the lookup test opens an editor, because finding a
// layer depends on the current page.
std::vector<std::string> namesOf(const std::vector<AgentTools::ToolSchema>& schemas) {
    std::vector<std::string> names;
    for (const auto& schema : schemas) names.push_back(schema.name);
    return names;
}

// Compared element by element, so position counts: a tool that is added, renamed or moved has to
// change here too. The length, 19, is also the number of built tools expected below.
const std::vector<std::string> familyOrder{
    "get_layer_tree", "group_layers",  "ungroup",          "set_layer",
    "move_layer",     "add_adjustment_layer", "update_adjustment_layer",
    "add_smart_filter", "update_smart_filter", "set_layer_style", "set_layer_mask",
    "distort_layer",  "merge_layers",  "select_pixels",    "use_selection",
    "add_gradient_layer", "page_document", "export_psd",   "open_psd"};

TEST(LayerToolTable, NamesSchemasAndDescriptionsAreThePublishedOnes) {
    const auto& schemas = PhotoshopTools::toolSchemas();
    EXPECT_EQ(namesOf(schemas), familyOrder);

    // Whole descriptions are held for three tools only; the others are checked for name and
    // argument shape. The adjacent literals are joined with nothing between them, so each piece
    // carries its own trailing space.
    const std::map<std::string, std::string> exact{
    {"set_layer",
        "Changes a layer: blend (normal, darken, multiply, colorBurn, linearBurn, lighten, "
        "screen, colorDodge, linearDodge, overlay, softLight, hardLight, difference, "
        "exclusion, subtract, divide, hue, saturation, color, luminosity), opacity 0–1, "
        "visible, locked, clipped (clip to the layer under it), pass_through (groups), name, "
        "x, y, w, h (page px), rotation (degrees)."},
    {"add_adjustment_layer",
        "Adds an adjustment layer above above_layer_id (inside it if it's a group), or on "
        "top. kind: brightnessContrast, levels, curves, exposure, vibrance, hueSaturation, "
        "colorBalance, blackWhite, photoFilter, channelMixer, selectiveColor, invert, "
        "posterize, threshold, gradientMap, cameraRaw. settings (as Photoshop shows them): "
        "brightness/contrast/vibrance/saturation/temperature/tint/highlights/shadows/whites/blacks/clarity/sharpen/vignette/grain "
        "−100…100, exposure (stops), gamma, hue (degrees), lightness, colorize + "
        "colorize_hue/colorize_saturation, levels "
        "{in_black,in_white,gamma,out_black,out_white 0–255}, curves {rgb|red|green|blue: "
        "[[in,out]…] 0–255}, color_balance {shadows|midtones|highlights: [cyan–red, "
        "magenta–green, yellow–blue], preserve_luminosity}, black_white {reds…magentas %, "
        "tint}, photo_filter {color, density, preserve_luminosity}, channel_mixer "
        "{red|green|blue: [r,g,b,constant] %, monochrome}, selective_color {reds…blacks: "
        "[c,m,y,k] %}, posterize_levels, threshold (0–255), gradient [hex…], mixer "
        "{red…magenta: [hue,sat,lum]}, grading {shadows|midtones|highlights: [hue, sat, "
        "lum], balance, blending}. Returns layer_id. Then set_layer for "
        "blend/opacity/clipped, set_layer_mask to limit where."},
    {"add_smart_filter",
        "Adds a smart filter (editable, in order) to a layer with pixels. kind: motionBlur, "
        "zoomBlur, lensBlur, tiltShift, unsharpMask, highPass, reduceNoise, median, emboss, "
        "findEdges, chromaticAberration, twirl, pinch, spherize, mosaic, crystallize, "
        "pointillize, halftone. amount, radius, angle (degrees), center_x/center_y (0–1), "
        "fade (0–1 of the filter's effect); omitted ones take Photoshop's first suggestion. "
        "Returns filter_id."},

    };
    // The loop runs over the schemas and looks each one up in the map, so a tool without an entry
    // skips the text comparison but still has its arguments checked.
    for (const auto& schema : schemas) {
        if (auto it = exact.find(schema.name); it != exact.end()) {
            EXPECT_EQ(schema.description, it->second) << schema.name;
        }
        // Every argument is a bare type, with a choice list or an element schema at most.
        for (const auto& [name, property] : schema.properties.items()) {
            EXPECT_FALSE(property.contains("description")) << schema.name << "." << name;
            EXPECT_TRUE(property.contains("type")) << schema.name << "." << name;
            // With "type" required above, two keys leave room for one extra: type plus enum
            // passes, while type, enum and items make three and fail.
            EXPECT_LE(property.size(), 2u) << schema.name << "." << name;
            EXPECT_FALSE(property.contains("enum") && property.contains("items"));
        }
    }
    // Returns a copy, so each call yields a temporary schema that may be indexed with the
    // non-const operator. Anything needed after the statement has to be copied out of it, as
    // blends is below.
    const auto schema = [&](const std::string& name) {
        for (const auto& s : schemas)
            if (s.name == name) return s;
        // This records the failure without leaving the lambda, which has to return a schema in any
        // case. The first schema stands in, so the checks that follow a wrong name run against
        // another tool.
        ADD_FAILURE() << name;
        return schemas.front();
    };
    EXPECT_TRUE(schema("get_layer_tree").properties.empty());
    EXPECT_TRUE(schema("get_layer_tree").required.empty());
    EXPECT_EQ(schema("set_layer_mask").required, std::vector<std::string>{"layer_id"});
    // The order of the required names counts as well. The parentheses around the vector keep the
    // comma inside its braces from splitting the macro's arguments.
    EXPECT_EQ(schema("move_layer").required, (std::vector<std::string>{"layer_id", "into"}));
    EXPECT_TRUE(schema("export_psd").required.empty());
    EXPECT_EQ(schema("add_gradient_layer").required,
              (std::vector<std::string>{"from", "to", "color"}));
    // A list of lists of numbers, so [[0, 0], [1, 1]] fits its shape. The innermost double braces
    // make an object with the one key "type"; single braces would make an array of two strings.
    EXPECT_EQ(schema("distort_layer").properties["corners"],
              (Json{{"type", "array"}, {"items", {{"type", "array"}, {"items", {{"type", "number"}}}}}}));
    // Choice lists follow the enumerations in declaration order.
    const Json blends = schema("set_layer_style").properties["blend"]["enum"];
    // Stops the test here, because front() and back() must not be called on an empty list.
    ASSERT_EQ(blends.size(), 20u);
    EXPECT_EQ(blends.front(), "normal");
    EXPECT_EQ(blends.back(), "luminosity");
    // The 16 adjustment kinds and the 18 filter kinds match the names spelled out in the
    // descriptions above, so a new kind has to be added to the text and to these counts.
    EXPECT_EQ(schema("update_adjustment_layer").properties["kind"]["enum"].size(), 16u);
    EXPECT_EQ(schema("add_smart_filter").properties["kind"]["enum"].size(), 18u);
    EXPECT_EQ(schema("select_pixels").properties["mode"]["enum"],
              (Json{"replace", "add", "subtract", "intersect"}));
    EXPECT_EQ(schema("set_layer_style").properties["position"]["enum"],
              (Json{"outside", "center", "inside"}));
}

// The family's built tools stand in the whole table right after the families before it, in
// the family's own order.
TEST(LayerToolTable, TheBuiltToolsFollowTheEarlierFamiliesInOrder) {
    // Counts the tools built by the slots ahead of the layer slot. If those made 5 and 3 tools,
    // before would be 8 and this family's 19 would stand at indexes 8 to 26.
    std::size_t before = 0;
    for (const ToolFamilySlot& slot : ToolTable::familySlots()) {
        if (slot.family == ToolFamily::layer) break;
        // A slot may have no make function; it then adds nothing to the offset and must not be
        // called.
        if (slot.make) before += slot.make().size();
    }
    const std::vector<AgentTool> built = PhotoshopTools::makeTools();
    // Every run of the family is built, the two file tools included.
    ASSERT_EQ(built.size(), familyOrder.size());
    const auto& tools = AgentTools::allTools().tools();
    // Guards the indexing below: the loop reads up to tools[before + built.size() - 1].
    ASSERT_GE(tools.size(), before + built.size());
    std::vector<std::string> listed;
    for (std::size_t i = 0; i < built.size(); ++i) listed.push_back(tools[before + i].name);
    std::vector<std::string> expected;
    // A name that the lookup does not find is left out of expected, while listed keeps one entry
    // per built tool, so the two lists then differ in length.
    for (const std::string& name : familyOrder)
        if (AgentTools::findTool(name)) expected.push_back(name);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(tools[before].name, "get_layer_tree");
}

TEST(LayerToolReaders, NumbersListsAndKeys) {
    using PhotoshopTools::readNumber;
    using PhotoshopTools::readNumbers;
    const Json three = 3, half = 0.5, text = "3";
    EXPECT_EQ(readNumber(&three), 3.0);
    EXPECT_EQ(readNumber(&half), 0.5);
    // Digits inside a text are not converted: "3" is no number, although the integer 3 reads as
    // 3.0.
    EXPECT_EQ(readNumber(&text), std::nullopt);
    // A number that is not finite counts as no number at all.
    const Json huge = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 2};
    EXPECT_EQ(readNumber(&huge[0]), std::nullopt);
    EXPECT_EQ(readNumbers(&huge), std::vector<double>{2});
    const Json mixed = json::parse(R"([1, "a", 2.5, null])");
    // Elements that are not numbers are dropped instead of spoiling the list, so later ones move
    // up: 2.5 goes from index 2 to index 1.
    EXPECT_EQ(readNumbers(&mixed), (std::vector<double>{1, 2.5}));
    // A value that is not a list gives nothing at all, which differs from an empty list.
    EXPECT_EQ(readNumbers(&three), std::nullopt);

    try {
        // "gamma" is known and goes unmentioned. Both lists in the message come out
        // alphabetically, although white is given before black and in_black before gamma.
        PhotoshopTools::checkKeys(Json{{"white", 1}, {"black", 2}, {"gamma", 1}},
                                  {"in_black", "in_white", "gamma", "out_black", "out_white"},
                                  "levels");
        ADD_FAILURE() << "unknown keys were accepted";
    } catch (const AIError& e) {
        EXPECT_STREQ(e.what(),
                     "levels: unknown black, white. Expected: gamma, in_black, in_white, "
                     "out_black, out_white.");
    }
}

// Tests that share a suite name must share a fixture class, so the lookup test, which needs an
// editor, cannot join the plain LayerToolReaders suite.
class LayerLookup : public LayerToolTest {};

TEST_F(LayerLookup, FindsLayersOfTheCurrentPageInEitherLetterCase) {
    ProjectEditor& e = openPage({100, 100}, {colorLayer("A", {1, 0, 0, 1}, {{0, 0}, {10, 10}})});
    const Layer a = layerNamed("A");
    std::string lower = a.id.toString();
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF. Digits and hyphens pass through unchanged.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const Json value = lower;
    EXPECT_EQ(PhotoshopTools::findLayer(e, &value).id, a.id);

    // A layer of another page, and values that are no identifier, are unknown here.
    Layer elsewhere = colorLayer("B", {0, 1, 0, 1}, {{0, 0}, {10, 10}});
    // The second page is a copy of the first with its own id and a single layer. The id in
    // elsewhere is thus real and in the project, yet not on the page being searched.
    e.editProject("Page", [&](Project& p) {
        Design page = p.designs[0];
        page.id = Uuid::random();
        page.layers = {elsewhere};
        p.designs.push_back(page);
    });
    // A foreign id, a malformed text, a number and null all end in the same message, so a caller
    // cannot tell these cases apart by it.
    for (const Json& v : {Json(elsewhere.id.toString()), Json("nope"), Json(5), Json(nullptr)}) {
        try {
            PhotoshopTools::findLayer(e, &v);
            ADD_FAILURE() << v;
        } catch (const AIError& error) {
            EXPECT_STREQ(error.what(), "unknown layer_id (see get_layer_tree)");
        }
    }
}

}  // namespace
}  // namespace pelmora::testing
