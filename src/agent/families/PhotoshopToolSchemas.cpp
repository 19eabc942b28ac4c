// The published face of the layer family: its 19 tools in table order, each with the
// description the model reads and the schema of its arguments. No argument carries a
// description of its own.

#include "agent/SchemaParts.h"
#include "agent/families/PhotoshopTools.h"
#include "model/AdjustmentLayerContent.h"
#include "model/BlendMode.h"
#include "model/SmartFilter.h"
#include "render/SelectionMode.h"

namespace pelmora::PhotoshopTools {

namespace {

using namespace SchemaParts;
using AgentTools::ToolSchema;

// Builds the whole table in one pass. Each entry is a name, the description, the argument schema
// and the list of required arguments. The name must match a key of photoshopRuns() in
// PhotoshopTools.cpp exactly, because schemas and runs are brought together from these two tables.
std::vector<ToolSchema> buildSchemas() {
    // These four lists come from the enums, so the values offered to the model follow the model
    // types without a second list to maintain. Where a list is also joined into a description,
    // prose and schema draw on the same variable and cannot drift apart.
    const auto blends = namesOf<BlendMode>();
    const auto adjustments = namesOf<AdjustmentKind>();
    const auto filters = namesOf<SmartFilterKind>();
    const auto modes = namesOf<SelectionMode>();
    // From here on the lists are typed by hand. The code that reads an argument compares plain
    // strings, so a spelling changed here and not there still compiles and only fails when the
    // tool is called.
    const std::vector<std::string_view> styles{
        "drop_shadow",   "outer_glow",    "stroke",           "inner_shadow",
        "inner_glow",    "color_overlay", "gradient_overlay", "bevel"};
    const std::vector<std::string_view> strokePositions{"outside", "center", "inside"};
    const std::vector<std::string_view> maskActions{"reveal_all", "hide_all", "subject",
                                                    "from_selection", "invert", "enable",
                                                    "disable", "delete"};
    const std::vector<std::string_view> shapes{"all",          "rect",    "ellipse", "subject",
                                               "transparency", "inverse", "none"};
    const std::vector<std::string_view> selectionActions{
        "expand",        "contract",     "feather", "smooth", "border",      "copy_to_layer",
        "cut_to_layer",  "fill",         "crop",    "erase",  "content_fill"};
    // pageDocument() tests for exactly these seven strings and answers anything else with "unknown
    // action"; a new entry needs a branch there too.
    const std::vector<std::string_view> pageActions{"canvas_size",     "image_size",
                                                    "trim",            "rotate_cw",
                                                    "rotate_ccw",      "flip_horizontal",
                                                    "flip_vertical"};

    std::vector<ToolSchema> tools;
    // The count of entries pushed below. It only saves regrowth, so a stale number would cost a
    // reallocation and not change the result.
    tools.reserve(19);
    // Takes no arguments, yet the schema is an explicit empty object: a default-constructed Json
    // would be null instead. The ids it reports are what the other tools expect as layer_id, and
    // unknownLayerMessage sends the model back here.
    tools.push_back({"get_layer_tree",
                     "The current page's layers, top first, as Photoshop's Layers panel: id, name, "
                     "kind (Image, Text, Shape, Group, an adjustment's name…), parent_id (its "
                     "group), clipped, blend, opacity, visible, frame (page px), mask, filters, "
                     "styles.",
                     Json::object(),
                     {}});
    // Only the ids are required, so a group can be asked for without a name.
    tools.push_back({"group_layers",
                     "Puts layers in a new group (folder) where the topmost of them was. Returns "
                     "group_id.",
                     {{"layer_ids", strings()}, {"name", string()}},
                     {"layer_ids"}});
    tools.push_back({"ungroup",
                     "Takes the layers out of a group, in place, and removes the group.",
                     {{"group_id", string()}},
                     {"group_id"}});
    // Everything but layer_id is optional, which lets one call change a single property, such as
    // opacity alone. The blend names appear both in the prose and as the allowed values.
    tools.push_back({"set_layer",
                     "Changes a layer: blend (" + join(blends) +
                         "), opacity 0–1, visible, locked, clipped (clip to the layer under it), "
                         "pass_through (groups), name, x, y, w, h (page px), rotation (degrees).",
                     {{"layer_id", string()},
                      {"blend", choice(blends)},
                      {"opacity", number()},
                      {"visible", flag()},
                      {"locked", flag()},
                      {"clipped", flag()},
                      {"pass_through", flag()},
                      {"name", string()},
                      {"x", number()},
                      {"y", number()},
                      {"w", number()},
                      {"h", number()},
                      {"rotation", number()}},
                     {"layer_id"}});
    // into is a free string and not a choice, because it holds either the fixed word "page" or the
    // id of a group. It is required even for a move within the page: {layer_id: A, into: "page"}
    // without above_id sends A to the bottom of the page.
    tools.push_back({"move_layer",
                     "Moves a layer (with what it holds) in the stack: into a group (group_id, or "
                     "\"page\"), just above another layer of it (above_id), or at its bottom when "
                     "above_id is omitted.",
                     {{"layer_id", string()}, {"into", string()}, {"above_id", string()}},
                     {"layer_id", "into"}});
    // settings is declared as a bare object, so its keys, units and ranges are told to the model
    // only in this text. applySettings() rejects unknown keys, which means a key renamed or added
    // there has to be changed here as well, or the model will keep sending the old one.
    tools.push_back(
        {"add_adjustment_layer",
         "Adds an adjustment layer above above_layer_id (inside it if it's a group), or on top. "
         "kind: " +
             join(adjustments) +
             ". settings (as Photoshop shows them): "
             "brightness/contrast/vibrance/saturation/temperature/tint/highlights/shadows/whites/"
             "blacks/clarity/sharpen/vignette/grain −100…100, exposure (stops), gamma, hue "
             "(degrees), lightness, colorize + colorize_hue/colorize_saturation, levels "
             "{in_black,in_white,gamma,out_black,out_white 0–255}, curves {rgb|red|green|blue: "
             "[[in,out]…] 0–255}, color_balance {shadows|midtones|highlights: [cyan–red, "
             "magenta–green, yellow–blue], preserve_luminosity}, black_white {reds…magentas %, "
             "tint}, photo_filter {color, density, preserve_luminosity}, channel_mixer "
             "{red|green|blue: [r,g,b,constant] %, monochrome}, selective_color {reds…blacks: "
             "[c,m,y,k] %}, posterize_levels, threshold (0–255), gradient [hex…], mixer "
             "{red…magenta: [hue,sat,lum]}, grading {shadows|midtones|highlights: [hue, sat, "
             "lum], balance, blending}. Returns layer_id. Then set_layer for "
             "blend/opacity/clipped, set_layer_mask to limit where.",
         {{"kind", choice(adjustments)}, {"settings", object()}, {"above_layer_id", string()}},
         {"kind"}});
    // Refers to add_adjustment_layer for the keys, so the long list is kept in one place. Here
    // kind is optional: leaving it out changes settings alone, and giving only kind switches the
    // layer over.
    tools.push_back({"update_adjustment_layer",
                     "Changes an adjustment layer's settings (same keys as add_adjustment_layer); "
                     "kind switches its kind and keeps the rest.",
                     {{"layer_id", string()}, {"settings", object()}, {"kind", choice(adjustments)}},
                     {"layer_id"}});
    // The numeric arguments stay optional because omitted ones are filled with suggested values;
    // layer and kind alone make a valid call. The returned filter_id is what update_smart_filter
    // needs.
    tools.push_back({"add_smart_filter",
                     "Adds a smart filter (editable, in order) to a layer with pixels. kind: " +
                         join(filters) +
                         ". amount, radius, angle (degrees), center_x/center_y (0–1), fade (0–1 "
                         "of the filter's effect); omitted ones take Photoshop's first "
                         "suggestion. Returns filter_id.",
                     {{"layer_id", string()},
                      {"kind", choice(filters)},
                      {"amount", number()},
                      {"radius", number()},
                      {"angle", number()},
                      {"center_x", number()},
                      {"center_y", number()},
                      {"fade", number()}},
                     {"layer_id", "kind"}});
    // Both ids are required, since one layer can carry several filters. Removal is a flag on this
    // tool and not a tool of its own, and kind is not offered, so the schema has no way to turn
    // one filter into another.
    tools.push_back({"update_smart_filter",
                     "Changes a layer's smart filter (amount, radius, angle, center_x, center_y, "
                     "fade, enabled), or delete: true.",
                     {{"layer_id", string()},
                      {"filter_id", string()},
                      {"amount", number()},
                      {"radius", number()},
                      {"angle", number()},
                      {"center_x", number()},
                      {"center_y", number()},
                      {"fade", number()},
                      {"enabled", flag()},
                      {"delete", flag()}},
                     {"layer_id", "filter_id"}});
    // Eight styles share one flat set of arguments, and the schema cannot say which belong to
    // which; only the description does. A stroke, for example, uses color, size and position,
    // while gradient_overlay takes the list colors in place of the single color. An argument added
    // for one style therefore needs a mention in that style's brackets.
    tools.push_back({"set_layer_style",
                     "Turns on (or remove: true off) one of Photoshop's layer styles: drop_shadow "
                     "(color, size, x, y), outer_glow (color, size, opacity), stroke (color, size, "
                     "position outside|center|inside), inner_shadow (color, size, x, y), "
                     "inner_glow (color, size, opacity), color_overlay (color, blend, opacity), "
                     "gradient_overlay (colors [hex…], angle, blend, opacity), bevel (size, depth, "
                     "angle, emboss). Sizes in page px.",
                     {{"layer_id", string()},
                      {"style", choice(styles)},
                      {"remove", flag()},
                      {"color", string()},
                      {"colors", strings()},
                      {"size", number()},
                      {"x", number()},
                      {"y", number()},
                      {"opacity", number()},
                      {"position", choice(strokePositions)},
                      {"blend", choice(blends)},
                      {"angle", number()},
                      {"depth", number()},
                      {"emboss", flag()}},
                     {"layer_id", "style"}});
    // action is not required, so the schema accepts a call that carries only a feather for the
    // layer's mask.
    tools.push_back({"set_layer_mask",
                     "A layer's mask: action reveal_all (white), hide_all (black), subject "
                     "(images: on-device vision keeps the subject), from_selection (the pixel "
                     "selection on it), invert, enable, disable, delete; feather (px) softens it. "
                     "Any layer can have one: texts and shapes over their frame, groups and "
                     "adjustment layers over the page.",
                     {{"layer_id", string()}, {"action", choice(maskActions)}, {"feather", number()}},
                     {"layer_id"}});
    // The corners are offsets and not positions, so four [0,0] pairs mean no distortion. On a
    // frame 200 px wide, [[40,0],[-40,0],[0,0],[0,0]] moves both top corners in by 40 and leaves a
    // top edge of 120 px above a bottom edge of 200.
    tools.push_back({"distort_layer",
                     "Free transform's Distort: corners [[dx,dy]×4] (top-left, top-right, "
                     "bottom-right, bottom-left), how far each corner moves from the layer's own "
                     "frame in page px (before its rotation); reset: true for the plain "
                     "rectangle. A perspective: move the two top corners in by the same amount.",
                     {{"layer_id", string()}, {"corners", numberLists()}, {"reset", flag()}},
                     {"layer_id"}});
    // One array serves three cases: several ids merge together, a single id merges downwards, and
    // with rasterize: true each id is handled on its own. The flag changes what the same list
    // means.
    tools.push_back({"merge_layers",
                     "Merges layers (with what they hold) into one picture where the topmost was; "
                     "one layer_id merges it into the layer under it. rasterize: true turns each "
                     "given layer (text, shape, group) into pixels on its own instead.",
                     {{"layer_ids", strings()}, {"rasterize", flag()}},
                     {"layer_ids"}});
    // rect is needed only by two of the shapes, so it cannot be listed as required. The schema
    // asks merely for numbers; that there are four of them, in the order x, y, w, h, is said in
    // the description alone.
    tools.push_back({"select_pixels",
                     "A pixel selection on an image layer (Photoshop's marching ants): shape all, "
                     "rect or ellipse (rect: [x, y, w, h] in page px), subject (on-device "
                     "vision), transparency (the layer's opaque pixels), inverse, none. mode: "
                     "replace, add, subtract, intersect.",
                     {{"layer_id", string()},
                      {"shape", choice(shapes)},
                      {"rect", numbers()},
                      {"mode", choice(modes)}},
                     {"layer_id", "shape"}});
    // Has no layer_id: it works on the selection that exists, so select_pixels comes first. px
    // belongs to the first five actions and color to fill.
    tools.push_back({"use_selection",
                     "Acts on the pixel selection: expand, contract, feather, smooth or border by "
                     "px; copy_to_layer / cut_to_layer (Ctrl+J / Shift+Ctrl+J); fill (color); crop "
                     "(the layer to the selection's box); erase (clears the pixels); content_fill "
                     "(fills from the surroundings, on this computer).",
                     {{"action", choice(selectionActions)}, {"px", number()}, {"color", string()}},
                     {"action"}});
    // All three required arguments are checked again in addGradientLayer(), which wants exactly
    // two numbers per point. Points may lie off the page, but are clamped: on a 1080 by 1920 page
    // each coordinate is held within 1,920,000 either way.
    tools.push_back({"add_gradient_layer",
                     "Photoshop's Gradient tool: a layer of color fading to transparent between "
                     "from [x, y] and to [x, y] (page px), linear, or radial around from.",
                     {{"from", numbers()}, {"to", numbers()}, {"color", string()}, {"radial", flag()}},
                     {"from", "to", "color"}});
    // Only action is required, because pageDocument() takes the page's present width and height
    // for omitted ones and 0.5 for omitted anchors. Anchors are shares of the change in size:
    // widening a canvas from 1000 to 1200 with anchor_x 0.5 puts 100 of the 200 new pixels on the
    // left.
    tools.push_back({"page_document",
                     "Photoshop's Image menu on the current page: canvas_size (width, height, "
                     "anchor_x/anchor_y 0–1: where the page stays put), image_size (width, height: "
                     "everything scales), trim (to what's drawn), rotate_cw, rotate_ccw, "
                     "flip_horizontal, flip_vertical.",
                     {{"action", choice(pageActions)},
                      {"width", number()},
                      {"height", number()},
                      {"anchor_x", number()},
                      {"anchor_y", number()}},
                     {"action"}});
    // path may be left out; exportPSD() then builds one from the export folder and the project's
    // name, which is why the answer carries the path.
    tools.push_back({"export_psd",
                     "Writes the current page as a layered Photoshop file (layers, groups, masks, "
                     "clipping, blend modes, most adjustment layers) and returns its path.",
                     {{"path", string()}},
                     {}});
    // Unlike the export there is no fallback, so path is required and openPSD() fails without a
    // string there.
    tools.push_back({"open_psd",
                     "Opens a Photoshop .psd/.psb with its layers as a new project (folders, "
                     "masks, clipping, blend modes, adjustment layers; live type, shapes and "
                     "smart objects come in as their pixels).",
                     {{"path", string()}},
                     {"path"}});
    return tools;
}

}  // namespace

// Returns a reference to a table built on the first call and kept until the program ends, so
// callers may hold on to it. Initialization of a local static is thread-safe in C++, and later
// calls cost no rebuilding.
const std::vector<AgentTools::ToolSchema>& toolSchemas() {
    static const std::vector<AgentTools::ToolSchema> schemas = buildSchemas();
    return schemas;
}

}  // namespace pelmora::PhotoshopTools
