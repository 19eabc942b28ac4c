// The layer tree, grouping, layer settings, stacking, adjustment layers, smart filters and
// layer styles through the checked call on a real editor.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "agent/families/LayerToolFixture.h"
#include "agent/families/PhotoshopTools.h"
#include "model/AIError.h"

namespace pelmora::testing {
namespace {

// Runs the layer tools by name against a real editor and checks three things: the answer, the
// layers afterwards and the history entries. Most tests start from openTree, whose layers are then
// found by name, so those names have to stay unique. The page stores layers from bottom to top,
// while get_layer_tree lists them from top to bottom, which is why the same layer has different
// indexes in the two. History is expected to be empty right after openTree, so the entry lists in
// the tests count from there.
class LayerTools : public LayerToolTest {
protected:
    // A page of 200 × 100: a group holding a box, a clipped box above a base, a levels layer.
    ProjectEditor& openTree() {
        // The group has to exist before its member, because inside() takes the group that the
        // layer goes into.
        Layer group = groupLayer("Folder");
        // The fractions tell truncation from rounding: 10.9, -3.7 and 99.6 are reported as 10, -3
        // and 99, where rounding would give 11, -4 and 100.
        Layer member = inside(colorLayer("Member", {0, 0, 1, 1}, {{10.9, -3.7}, {99.6, 20}}), group);
        Layer base = colorLayer("Base", {1, 0, 0, 1}, {{0, 0}, {50, 50}});
        Layer clipped = colorLayer("Clipped", {0, 1, 0, 1}, {{0, 0}, {20, 20}});
        clipped.clipped = true;
        Layer levels;
        levels.name = "Levels";
        levels.content = LayerContent::adjustment(AdjustmentLayerContent::makeDefault(AdjustmentKind::levels));
        levels.frame = {{0, 0}, {200, 100}};
        // Bottom to top: the member comes before its group, and Clipped directly after Base, the
        // layer it clips to. Reordering this list changes the indexes used on tree["layers"].
        return openPage({200.7, 100.2}, {member, group, base, clipped, levels});
    }
};

TEST_F(LayerTools, TheTreeListsTheTopFirstWithOnlyTheKeysThatApply) {
    openTree();
    // Gives Base one of each conditional property, so that its row can be compared with the Levels
    // row, which has none. The row shows the mask only as a flag, so a random id is enough, and
    // moving one corner pin is enough to count as distorted.
    editor().updateLayer(layerNamed("Base").id, "Edit", [](Layer& l) {
        l.rotation = 30;
        l.effects.shadow = ShadowEffect{{0, 0, 0, 1}, 2, 0, 2};
        l.filters = std::vector<SmartFilter>{SmartFilter::make(SmartFilterKind::median)};
        l.mask = LayerMask{Uuid::random()};
        l.corners = CornerPins{{1, 1}, {}, {}, {}};
    });
    const Json tree = callJSON("get_layer_tree");
    // The page size is cut to whole pixels as well: 200.7 becomes 200, not 201.
    EXPECT_EQ(tree["page"], (Json{{"width", 200}, {"height", 100}}));
    std::vector<std::string> names;
    for (const Json& row : tree["layers"]) names.push_back(row["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Levels", "Clipped", "Base", "Folder", "Member"}));

    const Json& levels = tree["layers"][0];
    EXPECT_EQ(levels["kind"], "Levels");
    // The exact count catches a conditional key written with a false or empty value, and it has to
    // grow when every row gains a key.
    EXPECT_EQ(levels.size(), 10u) << levels;  // no conditional key applies
    EXPECT_EQ(tree["layers"][1]["clipped"], true);
    const Json& base = tree["layers"][2];
    EXPECT_EQ(base["rotation"], 30);
    EXPECT_EQ(base["mask"], true);
    EXPECT_EQ(base["styles"], true);
    EXPECT_EQ(base["distorted"], true);
    ASSERT_EQ(base["filters"].size(), 1u);
    EXPECT_EQ(base["filters"][0]["kind"], "median");
    EXPECT_EQ(base["filters"][0]["enabled"], true);
    // A flag that does not apply is left out instead of being written as false.
    EXPECT_FALSE(base.contains("clipped"));
    EXPECT_EQ(tree["layers"][3]["pass_through"], true);
    EXPECT_EQ(tree["layers"][3]["kind"], "Group");
    const Json& member = tree["layers"][4];
    EXPECT_EQ(member["parent_id"], idOf("Folder"));
    // Truncation goes towards zero, so -3.7 becomes -3; rounding down would give -4.
    EXPECT_EQ((std::vector<Json>{member["x"], member["y"], member["w"], member["h"]}),
              (std::vector<Json>{10, -3, 99, 20}));
    EXPECT_EQ(member["blend"], "normal");
    EXPECT_EQ(member["visible"], true);
    EXPECT_EQ(member["opacity"], 1);
}

TEST_F(LayerTools, EveryFailureLeavesTheProjectAndItsHistoryAlone) {
    openTree();
    // With a filter on Base, the unknown filter_id cases search a list that has an entry, while
    // the same case on Folder meets a layer without filters. Both must give the same message.
    editor().updateLayer(layerNamed("Base").id, "Filter", [](Layer& l) {
        l.filters = std::vector<SmartFilter>{SmartFilter::make(SmartFilterKind::median)};
    });
    const std::string base = idOf("Base");
    const std::string group = idOf("Folder");
    const std::string levels = idOf("Levels");
    Layer elsewhere = colorLayer("Elsewhere", {1, 1, 1, 1}, {{0, 0}, {1, 1}});
    // Puts a layer on a second page, so that its id is well formed and present in the project but
    // must still be refused by tools that work on the current page.
    editor().editProject("Page", [&](Project& p) {
        Design page = p.designs[0];
        page.id = Uuid::random();
        page.layers = {elsewhere};
        p.designs.push_back(page);
    });
    const std::string other = elsewhere.id.toString();
    const std::string unknown = "unknown layer_id (see get_layer_tree)";
    const std::string settingsMessage =
        "settings: unknown opacity. Expected: black_white, blacks, brightness, channel_mixer, "
        "clarity, color_balance, colorize, colorize_hue, colorize_saturation, contrast, "
        "curves, exposure, gamma, gradient, grading, grain, highlights, hue, levels, lightness, mixer, "
        "photo_filter, posterize_levels, saturation, selective_color, shadows, sharpen, "
        "temperature, threshold, tint, vibrance, vignette, whites.";
    const std::string levelsMessage =
        "levels: unknown white. Expected: gamma, in_black, in_white, out_black, out_white.";

    // Each row names a tool, its arguments and the exact message. Some fail on an argument's type,
    // others only once the layers are looked at, and both kinds must leave no trace.
    const struct {
        std::string tool;
        Json arguments;
        std::string message;
    } cases[] = {
        {"set_layer", {{"layer_id", "nope"}, {"opacity", 1}}, unknown},
        {"set_layer", {{"layer_id", other}}, unknown},
        {"set_layer", {{"layer_id", 7}}, "set_layer: layer_id must be a text, not 7."},
        {"ungroup", {{"group_id", Uuid::random().toString()}}, unknown},
        {"ungroup", {{"group_id", base}}, "group_id is not a group"},
        {"group_layers", {{"layer_ids", Json::array()}}, "layer_ids: give existing layer ids"},
        {"group_layers", {{"layer_ids", {"x", "y"}}}, "layer_ids: give existing layer ids"},
        {"group_layers", {{"layer_ids", {base, other}}}, "layer_ids: give existing layer ids"},
        {"group_layers", {{"layer_ids", "not a list"}},
         "group_layers: layer_ids must be a list, not \"not a list\"."},
        {"move_layer", {{"layer_id", base}, {"into", "Page"}}, unknown},
        {"move_layer", {{"layer_id", base}, {"into", levels}}, "into: a group_id or \"page\""},
        {"move_layer", {{"layer_id", "nope"}, {"into", "page"}}, unknown},
        {"add_adjustment_layer", {{"kind", "foo"}}, "unknown kind"},
        {"add_adjustment_layer", {{"kind", 3}}, "unknown kind"},
        {"add_adjustment_layer", {{"kind", "levels"}, {"settings", {{"levels", {{"white", 1}}}}}},
         levelsMessage},
        {"add_adjustment_layer", {{"kind", "levels"}, {"settings", {{"opacity", 1}}}},
         settingsMessage},
        {"update_adjustment_layer", {{"layer_id", base}}, "layer_id is not an adjustment layer"},
        {"update_adjustment_layer",
         {{"layer_id", levels}, {"kind", "curves"}, {"settings", {{"brightness", 10}, {"levels", {{"white", 1}}}}}},
         levelsMessage},
        {"update_adjustment_layer", {{"layer_id", other}}, unknown},
        {"add_smart_filter", {{"layer_id", group}, {"kind", "median"}},
         "a layer with pixels and a known kind"},
        {"add_smart_filter", {{"layer_id", levels}, {"kind", "median"}},
         "a layer with pixels and a known kind"},
        {"add_smart_filter", {{"layer_id", base}, {"kind", "blur"}},
         "a layer with pixels and a known kind"},
        {"add_smart_filter", {{"layer_id", "nope"}, {"kind", "median"}}, unknown},
        {"update_smart_filter", {{"layer_id", base}, {"filter_id", "nope"}}, "unknown filter_id"},
        {"update_smart_filter", {{"layer_id", base}, {"filter_id", Uuid::random().toString()}},
         "unknown filter_id"},
        {"update_smart_filter", {{"layer_id", group}, {"filter_id", Uuid::random().toString()}},
         "unknown filter_id"},
        {"set_layer_style", {{"layer_id", other}, {"style", "bevel"}}, unknown},
        {"get_layer_tree", {{"layer_id", base}},
         "get_layer_tree: unknown argument layer_id. Expected: ."},
    };
    // Taken after the setup edits, so only the calls in the loop can make a difference. The cases
    // share one editor with no reset between them, so a change that slips through also fails every
    // later row.
    const Project before = editor().getProject();
    // The local variable hides the fixture's method of the same name, hence this->history() here
    // and in the loop.
    const std::vector<std::string> history = this->history();
    for (const auto& c : cases) {
        const ToolResult result = call(c.tool, c.arguments);
        EXPECT_TRUE(result.isError) << c.tool << " " << c.arguments;
        EXPECT_EQ(result.text, c.message) << c.tool << " " << c.arguments;
        // Arguments that are partly valid must not be partly applied: the row with kind curves,
        // brightness 10 and a bad key inside levels has to leave both the kind and the brightness
        // alone.
        EXPECT_EQ(editor().getProject(), before) << c.tool << " " << c.arguments;
        EXPECT_EQ(this->history(), history) << c.tool << " " << c.arguments;
    }

    app->closeEditor();
    EXPECT_EQ(call("get_layer_tree").text, AgentTools::noProjectMessage);
    EXPECT_EQ(call("set_layer_style", {{"layer_id", base}, {"style", "bevel"}}).text,
              AgentTools::noProjectMessage);
    // The missing project is reported ahead of the bad kind: the same arguments gave "unknown
    // kind" while a project was open.
    EXPECT_EQ(call("add_adjustment_layer", {{"kind", "foo"}}).text, AgentTools::noProjectMessage);
}

TEST_F(LayerTools, GroupingRenamingAndUngroupingAreNamedEntries) {
    openTree();
    const std::string base = idOf("Base"), clipped = idOf("Clipped");
    // The unknown "junk" is dropped because two usable ids remain. The failing cases show the
    // limit: Base with a layer of another page leaves one usable id and is refused.
    const Json grouped = callJSON("group_layers", {{"layer_ids", {base, clipped, "junk"}}, {"name", "Pair"}});
    // Giving a name adds a second entry after the grouping, so undoing the whole call takes both.
    EXPECT_EQ(history(), (std::vector<std::string>{"Group layers", "Rename"}));
    const Layer group = layerNamed("Pair");
    EXPECT_EQ(grouped["group_id"], group.id.toString());
    EXPECT_TRUE(group.isGroupLayer());
    EXPECT_EQ(layerNamed("Base").parentID, group.id);

    EXPECT_EQ(call("ungroup", {{"group_id", grouped["group_id"]}}).text, "Ungrouped.");
    EXPECT_EQ(history().back(), "Ungroup");
    // Ungrouping keeps the members and clears their parent; Base is still found by name.
    EXPECT_FALSE(layerNamed("Base").parentID.has_value());
}

TEST_F(LayerTools, SetLayerChangesWhatItIsGivenWithinBounds) {
    openTree();
    const std::string base = idOf("Base");
    // Infinity is no number: refused, nothing changes.
    EXPECT_EQ(call("set_layer", {{"layer_id", base},
                                 {"rotation", 45},
                                 {"y", std::numeric_limits<double>::infinity()}})
                  .text,
              "set_layer: y must be a finite number, not Infinity.");
    // The refusal covers the whole call: the valid rotation sent along with the infinite y leaves
    // no entry either.
    EXPECT_TRUE(history().empty());
    // Values out of range are pulled in instead of refused: opacity 1.5 becomes 1, w 0 becomes 1,
    // and x 1e300 becomes 1000 × 200.7 = 200700. The unknown blend "foo" is ignored, and the rest
    // of the call still applies.
    const Json answer = callJSON(
        "set_layer", {{"layer_id", base}, {"opacity", 1.5}, {"w", 0}, {"blend", "foo"},
                      {"x", 1e300}, {"rotation", 45}, {"name", "Renamed"}, {"locked", true},
                      {"visible", false}});
    EXPECT_EQ(answer, (Json{{"clipped", false}}));
    // Eight settings in one call make a single history entry.
    EXPECT_EQ(history(), std::vector<std::string>{"Set layer"});
    const Layer& layer = layerNamed("Renamed");
    EXPECT_EQ(layer.opacity, 1);
    EXPECT_EQ(layer.frame.width(), 1);
    EXPECT_EQ(layer.blend, BlendMode::normal);
    // A position from the model is held within a thousand page sizes.
    EXPECT_EQ(layer.frame.minX(), 1000 * 200.7);
    // y was not part of the accepted call, and the earlier call that carried it was refused, so it
    // is still 0.
    EXPECT_EQ(layer.frame.minY(), 0);
    EXPECT_EQ(layer.rotation, 45);
    EXPECT_TRUE(layer.isLocked);
    EXPECT_FALSE(layer.isVisible);

    // Clipping is stored as true or nothing; groups keep their frame and rotation.
    EXPECT_EQ(callJSON("set_layer", {{"layer_id", idOf("Clipped")}, {"clipped", false}}),
              (Json{{"clipped", false}}));
    // Setting false empties the optional instead of storing false, although the answer still says
    // false.
    EXPECT_FALSE(layerNamed("Clipped").clipped.has_value());
    EXPECT_EQ(callJSON("set_layer", {{"layer_id", base}, {"clipped", true}}), (Json{{"clipped", true}}));
    // A copy, so that it keeps the old frame for the comparison after the call.
    const Layer groupBefore = layerNamed("Folder");
    callJSON("set_layer", {{"layer_id", idOf("Folder")}, {"x", 500}, {"rotation", 10},
                           {"pass_through", false}, {"blend", "multiply"}});
    const Layer& group = layerNamed("Folder");
    // x and rotation are dropped without an error, while blend and pass_through from the same call
    // take effect.
    EXPECT_EQ(group.frame, groupBefore.frame);
    EXPECT_EQ(group.rotation, 0);
    EXPECT_EQ(group.blend, BlendMode::multiply);
    EXPECT_FALSE(group.content.get<LayerContent::Group>()->passThrough);
}

TEST_F(LayerTools, MovingKeepsTheTreeWhole) {
    openTree();
    const std::string folder = idOf("Folder"), member = idOf("Member");
    EXPECT_EQ(call("move_layer", {{"layer_id", idOf("Base")}, {"into", folder}}).text, "Moved.");
    EXPECT_EQ(layerNamed("Base").parentID, layerNamed("Folder").id);
    EXPECT_EQ(call("move_layer", {{"layer_id", idOf("Base")}, {"into", "page"}, {"above_id", idOf("Levels")}}).text,
              "Moved.");
    // Base goes directly above Levels, which was the top layer, so it becomes the last in the
    // bottom-to-top list.
    EXPECT_EQ(editor().getCurrentDesign().layers.back().name, "Base");

    // A group moved into its own member changes nothing but still makes its one entry.
    Layer inner = groupLayer("Inner");
    // Inner becomes a child of Folder, so moving Folder into it would close a loop: Folder in
    // Inner, Inner in Folder.
    inner.parentID = layerNamed("Folder").id;
    editor().editCurrentDesign("Add", [&](Design& page) {
        page.layers.insert(0, inner);
        // The new group is inserted at the bottom whatever its parent, so the tree is put back in
        // order within the same edit, before the snapshot below is taken.
        page.normalizeLayerTree();
    });
    // Both snapshots have to come after the "Add" edit, which changes the page and the history
    // itself.
    const Project before = editor().getProject();
    const std::size_t entries = history().size();
    EXPECT_EQ(call("move_layer", {{"layer_id", folder}, {"into", inner.id.toString()}}).text, "Moved.");
    EXPECT_EQ(history().size(), entries + 1);
    EXPECT_EQ(history().back(), "Move layer");
    EXPECT_EQ(editor().getCurrentDesign(), before.designs[0]);
    (void)member;
}

TEST_F(LayerTools, AdjustmentLayersAreAddedAndChangedAsNamedEntries) {
    openTree();
    const Json plain = callJSON("add_adjustment_layer", {{"kind", "levels"}});
    EXPECT_EQ(history(), std::vector<std::string>{"New Levels layer"});
    // Without above_layer_id the new layer goes on top, which is the end of the list.
    EXPECT_EQ(editor().getCurrentDesign().layers.back().id.toString(), plain["layer_id"]);

    // Above a layer of the page; one of another page puts it on top instead.
    const std::string base = idOf("Base");
    const Json above = callJSON("add_adjustment_layer",
                                {{"kind", "curves"}, {"above_layer_id", base}, {"settings", {{"brightness", 40}}}});
    // Settings given while adding make a second entry named after the kind; the plain add before
    // it made just one.
    EXPECT_EQ(history(), (std::vector<std::string>{"New Levels layer", "New Curves layer", "Curves"}));
    const auto& layers = editor().getCurrentDesign().layers;
    const std::size_t at = *editor().getCurrentDesign().findLayerIndex(*Uuid::parse(above["layer_id"].get<std::string>()));
    // A higher index means nearer the top, so this shows that the layer lies above Base.
    EXPECT_GT(at, *editor().getCurrentDesign().findLayerIndex(layerNamed("Base").id));
    const auto* content = layers[at].content.get<LayerContent::Adjustment>();
    ASSERT_TRUE(content);
    // Settings arrive on the scale of −100 to 100 and are stored as fractions: 40 becomes 0.4.
    EXPECT_DOUBLE_EQ(content->adjustments.brightness, 0.4);
    // The neutral settings of its kind plus what settings said, not the editor's first nudge.
    EXPECT_EQ(content->adjustments.curves, Curves{});

    const std::string id = above["layer_id"];
    EXPECT_EQ(call("update_adjustment_layer", {{"layer_id", id}, {"kind", "levels"}, {"settings", {{"levels", {{"in_black", 255}}}}}}).text,
              "Updated.");
    EXPECT_EQ(history().back(), "Levels");
    const auto* updated = layerNamed(layers[at].name).content.get<LayerContent::Adjustment>();
    EXPECT_EQ(updated->kind, AdjustmentKind::levels);
    EXPECT_DOUBLE_EQ(updated->adjustments.brightness, 0.4);  // kept
    // Levels inputs are divided by 255, so in_black 255 is stored as 1.
    EXPECT_DOUBLE_EQ(updated->adjustments.levels.inBlack, 1);
    // An unknown kind is ignored when updating, while add_adjustment_layer refuses it: the layer
    // stays a levels layer.
    call("update_adjustment_layer", {{"layer_id", id}, {"kind", "foo"}, {"settings", {{"contrast", -150}}}});
    EXPECT_EQ(layerNamed(layers[at].name).content.get<LayerContent::Adjustment>()->kind, AdjustmentKind::levels);
}

TEST_F(LayerTools, SmartFiltersAreAddedChangedAndDeleted) {
    openTree();
    const std::string base = idOf("Base");
    // The two out-of-range values fare differently: fade 3 is limited to 1, but center_x 2 is
    // stored as given.
    const Json added = callJSON("add_smart_filter", {{"layer_id", base}, {"kind", "motionBlur"}, {"fade", 3}, {"center_x", 2}});
    EXPECT_EQ(history(), std::vector<std::string>{"Motion Blur"});
    ASSERT_TRUE(layerNamed("Base").filters);
    // A copy of the filter, so it has to be read again after the update below.
    SmartFilter filter = layerNamed("Base").filters->front();
    EXPECT_EQ(filter.id.toString(), added["filter_id"]);
    EXPECT_EQ(filter.opacity, 1);
    EXPECT_EQ(filter.center.x, 2);
    // amount was not given, so it takes the default of its kind.
    EXPECT_EQ(filter.amount, getDefaultAmount(SmartFilterKind::motionBlur));

    // "delete" set to false counts as an ordinary update, and the other arguments are applied.
    EXPECT_EQ(call("update_smart_filter", {{"layer_id", base}, {"filter_id", added["filter_id"]}, {"delete", false},
                                           {"enabled", false}, {"amount", 5}}).text,
              "Updated.");
    EXPECT_EQ(history().back(), "Filter");
    filter = layerNamed("Base").filters->front();
    EXPECT_FALSE(filter.enabled);
    EXPECT_EQ(filter.amount, 5);

    EXPECT_EQ(call("update_smart_filter", {{"layer_id", base}, {"filter_id", added["filter_id"]}, {"delete", true}}).text,
              "Deleted.");
    EXPECT_EQ(history().back(), "Delete filter");
    // Deleting the last filter clears the optional instead of leaving an empty list, which is why
    // the row in the tree has no "filters" key.
    EXPECT_FALSE(layerNamed("Base").filters.has_value());
    EXPECT_FALSE(callJSON("get_layer_tree")["layers"][2].contains("filters"));
}

TEST_F(LayerTools, LayerStylesStartFromTheirDefaultsAndKeepWhatIsOn) {
    openTree();
    const std::string base = idOf("Base");
    // Adds the layer id to every call and hands back only the answer's text, so the cases below
    // list nothing but the style's own arguments.
    const auto style = [&](Json arguments) {
        arguments["layer_id"] = base;
        return call("set_layer_style", std::move(arguments)).text;
    };
    // Reads the layer anew on each call and returns a copy, so kept further down stays unchanged
    // while later calls edit the layer.
    const auto effects = [&] { return layerNamed("Base").effects; };

    EXPECT_EQ(style({{"style", "drop_shadow"}}), "Styled.");
    EXPECT_EQ(effects().shadow, (ShadowEffect{{0, 0, 0, 0.55}, 24, 0, 12}));
    // Stores a shadow that differs from the default in every field except its alpha's kind of
    // value, so the next call can show which fields survive: size 10 replaces 30, while the red
    // colour and the 5, 5 offset stay.
    editor().updateLayer(layerNamed("Base").id, "Edit", [](Layer& l) { l.effects.shadow = ShadowEffect{{1, 0, 0, 1}, 30, 5, 5}; });
    style({{"style", "drop_shadow"}, {"size", 10}});
    EXPECT_EQ(effects().shadow, (ShadowEffect{{1, 0, 0, 1}, 10, 5, 5}));

    // Unlike the opacity of set_layer, this one is not limited to 1: 2 is stored as 2.
    style({{"style", "outer_glow"}, {"opacity", 2}, {"color", "#000000"}});
    EXPECT_EQ(effects().glow, (GlowEffect{{0, 0, 0, 1}, 30, 2}));
    style({{"style", "stroke"}, {"position", "inside"}});
    EXPECT_EQ(effects().outline->position, StrokePosition::inside);
    // An unknown position is ignored and the stored one stays.
    style({{"style", "stroke"}, {"position", "middle"}});
    EXPECT_EQ(effects().outline->position, StrokePosition::inside);
    // "outside" is stored as no value at all, so code that reads the position has to treat an
    // empty one as outside.
    style({{"style", "stroke"}, {"position", "outside"}});
    EXPECT_EQ(effects().outline, (OutlineEffect{{1, 1, 1, 1}, 8, std::nullopt}));

    // One colour does not make a gradient, so the default stops are used.
    style({{"style", "gradient_overlay"}, {"colors", {"#FF0000"}}});
    EXPECT_EQ(effects().gradientOverlay, GradientOverlayEffect::makeDefault());
    // Colours are spread evenly from 0 to 1, so the second of three lands at 1 / 2 = 0.5.
    style({{"style", "gradient_overlay"}, {"colors", {"#000000", "#FF0000", "#FFFFFF"}}, {"angle", 10}});
    ASSERT_EQ(effects().gradientOverlay->stops.size(), 3u);
    EXPECT_EQ(effects().gradientOverlay->stops[1].location, 0.5);
    EXPECT_EQ(effects().gradientOverlay->angle, 10);
    style({{"style", "color_overlay"}, {"blend", "foo"}});
    EXPECT_EQ(effects().colorOverlay->blend, BlendMode::normal);
    style({{"style", "inner_shadow"}});
    EXPECT_EQ(effects().innerShadow, (InnerShadowEffect{{0, 0, 0, 0.6}, 14, 6, 8}));
    style({{"style", "inner_glow"}});
    EXPECT_EQ(effects().innerGlow, (InnerGlowEffect{{1, 246.0 / 255, 200.0 / 255, 1}, 24, 0.8}));
    // Only depth and emboss are given; the remaining fields come from the default bevel.
    style({{"style", "bevel"}, {"emboss", true}, {"depth", 3}});
    EXPECT_EQ(effects().bevel, (BevelEffect{12, 3, 120, {1, 1, 1, 0.75}, {0, 0, 0, 0.6}, true}));

    const std::size_t entries = history().size();
    EXPECT_EQ(style({{"style", "bevel"}, {"remove", true}}), "Removed.");
    EXPECT_FALSE(effects().bevel.has_value());
    // Removing a style that is already off still answers "Removed." and still makes an entry.
    EXPECT_EQ(style({{"style", "bevel"}, {"remove", true}}), "Removed.");
    const Effects kept = effects();
    EXPECT_EQ(style({{"style", "sparkle"}}),
              "set_layer_style: style must be one of drop_shadow, outer_glow, stroke, inner_shadow, "
              "inner_glow, color_overlay, gradient_overlay, bevel; not \"sparkle\".");
    EXPECT_EQ(effects(), kept);
    // The two removals account for both new entries; the refused "sparkle" call adds none.
    EXPECT_EQ(history().size(), entries + 2);
    for (std::size_t i = entries; i < history().size(); ++i) EXPECT_EQ(history()[i], "Layer style");
}

}  // namespace
}  // namespace pelmora::testing
