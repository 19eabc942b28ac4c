// Every refusal of the mask, distort, merge, selection, gradient and page tools leaves the
// project, the library and the history as they were.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/families/LayerToolFixture.h"

namespace pelmora::testing {
namespace {

// Runs tables of calls that must be refused, and compares the error text of each with the exact
// message expected. Around each table the shared lambda holds a copy of the project, the history
// entries and the asset count, and compares them again after every row. The three tables depend on
// their order: first nothing is selected, then the whole picture is, then the layer has lost its
// picture. Last the editor is closed, and the same tools must all answer that there is no project.
class LayerPixelToolFailures : public LayerToolTest {};

TEST_F(LayerPixelToolFailures, EveryMessageChangesNothing) {
    // One flat colour, so the subject rows have nothing to find. The picture is 40 by 20 but its
    // layer is 80 by 40, so bounds reported in source pixels differ from the layer's size on the
    // page.
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(QColor(200, 60, 30));
    const Uuid asset = addPicture(picture);
    // Built before the page because inside() copies this layer's id into the member's parentID.
    // The member is the group's only child, so it has nothing to merge into although other layers
    // lie lower in the list.
    Layer group = groupLayer("Folder");
    openPage({200, 100}, {colorLayer("Bottom", {0, 0, 1, 1}, {{0, 0}, {200, 100}}),
                          imageLayer("Photo", asset, {{0, 0}, {80, 40}}),
                          inside(colorLayer("Member", {0, 1, 0, 1}, {{10, 10}, {20, 20}}), group),
                          group, colorLayer("Box", {1, 0, 0, 1}, {{100, 10}, {50, 50}})});
    const std::string photo = idOf("Photo"), box = idOf("Box"), folder = idOf("Folder");
    // Messages are compared whole, so a changed word in a tool fails here. This text also serves
    // as a layer_id in one distort_layer row, as a string that matches no layer.
    const std::string unknown = "unknown layer_id (see get_layer_tree)";
    const std::string corners = "corners: four [dx, dy] pairs";
    const std::string sizes = "width and height: 1 to 20000";

    struct Case {
        std::string tool;
        Json arguments;
        std::string message;
    };
    // The snapshot is taken once per table, so edits made between two tables don't count as
    // changes. It isn't renewed between rows: if one refused call did change something, the rows
    // after it would fail too, and the first one reported is the cause.
    const auto check = [&](const std::vector<Case>& cases) {
        const Project before = editor().getProject();
        const std::vector<std::string> entries = history();
        const std::size_t assets = assetCount();
        for (const Case& c : cases) {
            const ToolResult result = call(c.tool, c.arguments);
            EXPECT_TRUE(result.isError) << c.tool << " " << c.arguments;
            EXPECT_EQ(result.text, c.message) << c.tool << " " << c.arguments;
            EXPECT_EQ(editor().getProject(), before) << c.tool << " " << c.arguments;
            EXPECT_EQ(history(), entries) << c.tool << " " << c.arguments;
            EXPECT_EQ(assetCount(), assets) << c.tool << " " << c.arguments;
        }
    };
    // Nothing may be selected during this table: the use_selection row expects that refusal, so
    // the refused select_pixels rows before it must not leave a selection behind. Action names are
    // case-sensitive, as "Hide_all" and "Trim" show. The sizes 0, 20001 and -5 fall outside 1 to
    // 20000, while 19999.6 lies inside that range and meets image_size's own limit of 19999.
    check({
        {"set_layer_mask", {{"layer_id", "nope"}, {"action", "hide_all"}}, unknown},
        {"set_layer_mask", {{"layer_id", box}, {"action", "subject"}}, "subject: an image layer"},
        {"set_layer_mask", {{"layer_id", photo}, {"action", "from_selection"}},
         "from_selection: select pixels on this layer first (select_pixels)"},
        {"set_layer_mask", {{"layer_id", box}, {"action", "Hide_all"}, {"feather", 3}}, "unknown action"},
        // No subject is found here: never an empty mask.
        {"set_layer_mask", {{"layer_id", photo}, {"action", "subject"}}, "couldn't make the mask"},
        {"distort_layer", {{"layer_id", folder}, {"reset", true}}, "a layer with pixels"},
        {"distort_layer", {{"layer_id", photo}, {"corners", {{0, 0}, {1, 1}, {2, 2}}}}, corners},
        {"distort_layer", {{"layer_id", photo}, {"corners", {{0, 0}, {1, 1}, {2, 2}, {3, 3, 3}}}}, corners},
        {"distort_layer", {{"layer_id", photo}, {"corners", "no"}}, corners},
        {"distort_layer", {{"layer_id", unknown}}, unknown},
        {"merge_layers", {{"layer_ids", {"a", "b"}}}, "layer_ids"},
        {"merge_layers", {{"layer_ids", {idOf("Bottom")}}}, "nothing under it to merge into"},
        {"merge_layers", {{"layer_ids", {Uuid::random().toString()}}}, "nothing under it to merge into"},
        {"merge_layers", {{"layer_ids", {idOf("Member")}}}, "nothing under it to merge into"},
        {"select_pixels", {{"layer_id", box}, {"shape", "all"}}, "an image layer"},
        {"select_pixels", {{"layer_id", photo}, {"shape", "rect"}, {"rect", {10, 20, 30}}},
         "rect: [x, y, w, h]"},
        {"select_pixels", {{"layer_id", photo}, {"shape", "ellipse"}, {"rect", {10, 20, 30, 40, 50}}},
         "rect: [x, y, w, h]"},
        {"select_pixels", {{"layer_id", photo}, {"shape", "subject"}}, "No subject found"},
        {"use_selection", {{"action", "expand"}, {"px", 3}}, "no pixel selection: call select_pixels first"},
        {"add_gradient_layer", {{"from", {0, 0, 0}}, {"to", {1, 1}}, {"color", "#FF0000"}},
         "from, to: [x, y]; color: hex"},
        {"add_gradient_layer", {{"from", {0, 0}}, {"to", {1, 1}}, {"color", "reddish"}},
         "from, to: [x, y]; color: hex"},
        {"page_document", {{"action", "trim"}, {"width", 0}}, sizes},
        {"page_document", {{"action", "canvas_size"}, {"width", 20001}}, sizes},
        {"page_document", {{"action", "rotate_cw"}, {"height", -5}}, sizes},
        {"page_document", {{"action", "Trim"}}, "unknown action"},
        {"page_document", {{"action", "image_size"}, {"width", 19999.6}},
         "That size can't be used: each side must be a number from 1 to 19999 pixels"},
    });

    // With everything of the picture selected.
    EXPECT_EQ(callJSON("select_pixels", {{"layer_id", photo}, {"shape", "all"}}),
              (Json{{"selected", true}, {"bounds_source_px", {0, 0, 40, 20}}}));
    // With a selection in place these calls get past the "no pixel selection" answer and reach the
    // checks on px, the action and the fill. A px sent as the string "3" is refused just like a
    // missing one.
    check({
        {"use_selection", {{"action", "expand"}}, "px"},
        {"use_selection", {{"action", "expand"}, {"px", "3"}}, "px"},
        {"use_selection", {{"action", "Erase"}}, "unknown action"},
        // Nothing around the selection to fill it from.
        {"use_selection", {{"action", "content_fill"}}, "couldn't do it"},
    });

    // A picture that can no longer be read.
    editor().updateLayer(layerNamed("Photo").id, "Lose",
                         [](Layer& l) { l.content.getMutable<LayerContent::Image>()->assetID = Uuid::random(); });
    // The layer now points to a random id, so the erase gets as far as looking for its picture.
    // The lambda takes a new snapshot here, which already includes the "Lose" edit.
    check({{"use_selection", {{"action", "erase"}}, "no picture"}});

    // Nothing below may use editor(), because the project is gone.
    app->closeEditor();
    for (const char* tool : {"set_layer_mask", "distort_layer", "merge_layers", "select_pixels",
                             "use_selection", "add_gradient_layer", "page_document"}) {
        const AgentTool* found = AgentTools::findTool(tool);
        ASSERT_TRUE(found);
        // Starts as an empty object, not null, so a tool without required fields still receives an
        // object.
        Json arguments = Json::object();
        // Values of the published types: only the missing project is refused.
        for (const std::string& name : found->required)
            arguments[name] = found->properties[name].value("type", "") == "array" ? Json::array()
                              : name == "color"                                     ? Json("#000000")
                              : found->properties[name].contains("enum")
                                  ? found->properties[name]["enum"][0]
                                  : Json("x");
        EXPECT_EQ(call(tool, arguments).text, AgentTools::noProjectMessage) << tool;
    }
}

}  // namespace
}  // namespace pelmora::testing
