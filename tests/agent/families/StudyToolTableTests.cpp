// The study and motion family as the table publishes it: the twenty records in order, their
// texts and schemas, and the built tools' place in the whole table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/ToolTable.h"
#include "agent/families/StudyTools.h"
#include "model/Json.h"

namespace pelmora::testing {
namespace {

// The order is part of what is checked: the names are compared as a list, so moving a schema fails
// as surely as dropping one. The last test writes the same order out for the built tools, so a new
// tool has to be entered in both places.
const std::vector<std::string> studyFamilyOrder{
    "study_video",  "video_frames",  "video_frame", "cut_out_elements", "view_asset",
    "music_rhythm", "beat_sequence", "impact",      "music_edit",       "track_motion",
    "check_layout", "echo",          "speed_ramp",  "add_title",        "add_shape_clip",
    "camera",       "add_flash",     "add_music",   "add_overlay",      "transform_clip"};

// Finds a schema by name with a linear search and returns a reference into the published list,
// which therefore has to outlive the call. An unknown name records a failure and yields the first
// schema, so the calling test can run on; its later failures then speak of the wrong schema, and
// the "no schema" line is the one to read first.
const AgentTools::ToolSchema& studySchemaOf(const std::string& name) {
    for (const auto& schema : StudyTools::toolSchemas())
        if (schema.name == name) return schema;
    ADD_FAILURE() << "no schema " << name;
    return StudyTools::toolSchemas().front();
}

TEST(StudyToolTable, TwentyRecordsInOrderWithTheirRequiredArguments) {
    std::vector<std::string> names;
    for (const auto& schema : StudyTools::toolSchemas()) names.push_back(schema.name);
    EXPECT_EQ(names, studyFamilyOrder);

    // Each list is compared in order, so {"end", "start"} would not match {"start", "end"}.
    // Fifteen of the twenty tools have a row; cut_out_elements, music_rhythm, check_layout, echo
    // and speed_ramp have none, and only the loop over all schemas further down looks at their
    // required arguments. An empty row says that the tool can be called with no arguments as far
    // as its schema goes.
    const std::vector<std::pair<std::string, std::vector<std::string>>> required{
        {"study_video", {}},
        {"video_frames", {"start", "end"}},
        {"video_frame", {"time"}},
        {"view_asset", {"asset_id"}},
        {"beat_sequence", {"shots"}},
        {"impact", {"clip_id", "times", "kind"}},
        {"music_edit", {}},
        {"track_motion", {"target_clip_id"}},
        {"add_title", {"text", "start", "duration"}},
        {"add_shape_clip", {"kind", "start", "duration"}},
        {"camera", {"start", "duration"}},
        {"add_flash", {"time"}},
        {"add_music", {}},
        {"add_overlay", {"asset_id", "start", "duration"}},
        {"transform_clip", {"clip_id"}}};
    for (const auto& [name, list] : required) EXPECT_EQ(studySchemaOf(name).required, list) << name;

    // Every required argument is one the schema names.
    for (const auto& schema : StudyTools::toolSchemas())
        for (const std::string& name : schema.required)
            EXPECT_TRUE(schema.properties.contains(name)) << schema.name << "." << name;
    // These counts change with every property added or removed, so such an edit has to be matched
    // here.
    EXPECT_EQ(studySchemaOf("add_title").properties.size(), 29u);
    EXPECT_EQ(studySchemaOf("add_shape_clip").properties.size(), 19u);
    EXPECT_EQ(studySchemaOf("add_overlay").properties.size(), 17u);
}

TEST(StudyToolTable, DescriptionsCarryTheirListsAndTypography) {
    const std::string& beats = studySchemaOf("beat_sequence").description;
    // The texts are compared byte by byte: an em dash, an ellipsis character or a curly quote is
    // not equal to its plain ASCII look-alike. Neighbouring literals are joined with nothing
    // between them, so the space at the end of a piece is part of the expected text.
    EXPECT_TRUE(beats.starts_with("Builds the main track as a sequence of shots timed on the "
                                  "music's beats. Each shot: an asset (image or video) — or a"));
    // The seventeen names here are as many as the entries of the transition choice list checked in
    // the next test; a new transition has to be added to both the text and the list.
    EXPECT_NE(beats.find("from the previous shot (fade, dissolve, slideLeft, slideUp, zoom, "
                         "flash, blur, whip, zoomThrough, spin, push, glitch, wipe, iris, "
                         "lightLeak, shatter, pixelate; transition_duration in seconds)."),
              std::string::npos);
    EXPECT_TRUE(beats.ends_with("Returns the clip ids in order."));
    EXPECT_NE(beats.find("(0.5, 1, 2… fractions"), std::string::npos);

    const std::string& shapes = studySchemaOf("add_shape_clip").description;
    EXPECT_TRUE(shapes.starts_with("Adds a shape over the video: rectangle, roundedRectangle, "));
    EXPECT_NE(shapes.find("arrowLine, doubleArrowLine — speedLines, burst (sunburst rays)"),
              std::string::npos);
    EXPECT_NE(shapes.find("blend: normal, darken, multiply, "), std::string::npos);
    EXPECT_NE(shapes.find("color, luminosity. animation / animation_out / loop as for titles"),
              std::string::npos);

    // This text and the one of impact are compared whole, so any change of wording fails; most
    // others are checked only by a fragment or by their beginning.
    EXPECT_EQ(studySchemaOf("add_flash").description,
              "A full-frame colour flash over everything (a white hit frame, a black dip, a "
              "colour pop): at `time`, lasting `duration` (0.05–0.3 s is a hit), fading out.");
    EXPECT_EQ(studySchemaOf("impact").description,
              "Adds the energy of an edit to a clip at given moments (timeline seconds), as "
              "keyframes: punch (a quick zoom-in that settles back — on a beat or a hit), shake "
              "(the camera shudders and calms), slam (arrives big and hits, then shakes), "
              "zoom_in / zoom_out (a continuous push over `duration`). strength 0.5–3 (1 = "
              "tasteful).");
    EXPECT_NE(studySchemaOf("video_frames").description.find("are marked ◆."), std::string::npos);
    EXPECT_NE(studySchemaOf("speed_ramp").description.find("(normal → fast → slow-motion"),
              std::string::npos);
    EXPECT_NE(studySchemaOf("add_title")
                  .description.find(
                      "font: any installed font (e.g. \"Avenir Next\", \"Futura\", \"Impact\", "
                      "\"Arial Black\")"),
              std::string::npos);
    EXPECT_NE(studySchemaOf("music_edit").description.find("or \"drop\" to start 4 beats"),
              std::string::npos);

    // The texts name this computer and no other product.
    EXPECT_TRUE(studySchemaOf("study_video")
                    .description.starts_with("Studies a video on this computer (free): "));
    EXPECT_NE(studySchemaOf("music_rhythm").description.find("(free, on this computer)"),
              std::string::npos);
    // The search is for a substring and minds case: "Machine" at the start of a sentence would
    // fail, "machine" would not.
    for (const auto& schema : StudyTools::toolSchemas())
        EXPECT_EQ(schema.description.find("Mac"), std::string::npos) << schema.name;
    EXPECT_TRUE(studySchemaOf("track_motion").description.starts_with("Motion tracking"));
    EXPECT_NE(
        studySchemaOf("track_motion")
            .description.find(": makes a clip (a title, sticker, shape, cut-out) follow something"),
        std::string::npos);
    EXPECT_NE(studySchemaOf("echo").description.find(
                  ": fading copies trail it where it was a moment before"),
              std::string::npos);
    EXPECT_NE(studySchemaOf("cut_out_elements")
                  .description.find(" and adds them to the library as PNG images you can animate"),
              std::string::npos);
}

TEST(StudyToolTable, ChoiceListsAndSharedSchemas) {
    const Json title = studySchemaOf("add_title").properties;
    // ASSERT and not EXPECT: a list of the wrong length ends the test before its first and last
    // entries are read.
    ASSERT_EQ(title["animation"]["enum"].size(), 46u);
    EXPECT_EQ(title["animation"]["enum"].front(), "none");
    EXPECT_EQ(title["animation"]["enum"].back(), "count");
    ASSERT_EQ(title["curve"]["enum"].size(), 13u);
    EXPECT_EQ(title["curve"]["enum"].front(), "Smooth");
    EXPECT_EQ(title["curve"]["enum"].back(), "Hold");
    EXPECT_EQ(title["loop"]["enum"].size(), 11u);
    // Whole objects are compared, so an extra key, such as a minimum, would fail here as well as a
    // changed description.
    EXPECT_EQ(title["width"],
              (Json{{"type", "number"}, {"description", "max width, fraction of the frame"}}));
    EXPECT_EQ(title["above_camera"]["description"], "stays still while the camera moves the shot");
    // The same property carries a description for titles but only its type here, so the two tools'
    // schemas can't simply share one object.
    EXPECT_EQ(studySchemaOf("add_shape_clip").properties["above_camera"],
              (Json{{"type", "boolean"}}));
    EXPECT_EQ(studySchemaOf("add_shape_clip").properties["kind"]["enum"].size(), 40u);
    // Blends are plain strings; the description lists them.
    EXPECT_EQ(studySchemaOf("add_shape_clip").properties["blend"], (Json{{"type", "string"}}));
    EXPECT_EQ(studySchemaOf("add_flash").properties["blend"], (Json{{"type", "string"}}));
    EXPECT_EQ(studySchemaOf("impact").properties["kind"]["enum"],
              (Json{"punch", "shake", "slam", "zoom_in", "zoom_out"}));
    // The double braces around "type" matter: they make an object with one key, where a single
    // pair of braces would make a list of two strings.
    EXPECT_EQ(studySchemaOf("impact").properties["times"],
              (Json{{"type", "array"}, {"items", {{"type", "number"}}}}));

    const Json shot = studySchemaOf("beat_sequence").properties["shots"]["items"];
    // Json::array states plainly that this is a list of one; a single value in bare braces can be
    // read as the value itself.
    EXPECT_EQ(shot["required"], Json::array({"beats"}));
    EXPECT_EQ(shot["properties"]["transition"]["enum"].size(), 17u);
    EXPECT_EQ(shot["properties"]["gradient"], (Json{{"type", "array"}, {"items", {{"type", "string"}}}}));
    const Json point = studySchemaOf("speed_ramp").properties["points"]["items"];
    // Unlike a shot, which must give its beats, a point of a speed ramp has no required field at
    // all.
    EXPECT_FALSE(point.contains("required"));
    EXPECT_EQ(studySchemaOf("speed_ramp").properties["preset"]["enum"],
              (Json{"velocity", "ramp_up", "slow_down", "bullet", "punch"}));

    // "from" of music_edit has a description and no type: a number or "drop".
    EXPECT_EQ(studySchemaOf("music_edit").properties["from"],
              (Json{{"description", "seconds, or \"drop\""}}));
    EXPECT_EQ(
        studySchemaOf("video_frame").properties["size"],
        (Json{{"type", "integer"}, {"description", "longest side in pixels (default 1080)"}}));

    // The two shared schemas, and the plain asset_id elsewhere.
    EXPECT_EQ(StudyTools::pathSchema(),
              (Json{{"type", "string"}, {"description", "Absolute path of a video or image file"}}));
    EXPECT_EQ(StudyTools::assetIDSchema(),
              (Json{{"type", "string"}, {"description", "Or a library asset id"}}));
    // The wording of the two shared schemas is pinned just above, so here it is enough that each
    // tool uses them unchanged.
    for (const char* name : {"study_video", "video_frames", "video_frame", "cut_out_elements",
                             "music_rhythm", "add_music"}) {
        EXPECT_EQ(studySchemaOf(name).properties["asset_id"], StudyTools::assetIDSchema()) << name;
        EXPECT_EQ(studySchemaOf(name).properties["path"], StudyTools::pathSchema()) << name;
    }
    // Both tools require asset_id, so the shared description, which begins with "Or", would not
    // fit: there is no path to choose instead.
    EXPECT_EQ(studySchemaOf("view_asset").properties["asset_id"], (Json{{"type", "string"}}));
    EXPECT_EQ(studySchemaOf("add_overlay").properties["asset_id"], (Json{{"type", "string"}}));
}

// The built tools follow the core family in the whole table, in the family's order.
TEST(StudyToolTable, TheBuiltToolsFollowTheCoreToolsInFamilyOrder) {
    // These are the runnable tools, a separate list from the schemas checked above, so their names
    // and order are checked again.
    const std::vector<AgentTool> built = StudyTools::makeTools();
    std::vector<std::string> names;
    for (const AgentTool& tool : built) names.push_back(tool.name);
    EXPECT_EQ(names, (std::vector<std::string>{"study_video", "video_frames", "video_frame",
                                               "cut_out_elements", "view_asset", "music_rhythm",
                                               "beat_sequence", "impact", "music_edit",
                                               "track_motion",
                                               "check_layout", "echo",
                                               "speed_ramp", "add_title", "add_shape_clip",
                                               "camera", "add_flash", "add_music", "add_overlay",
                                               "transform_clip"}));

    // Adds up the tools of the families in front of this one to find where it begins. If two
    // earlier families made 3 and 2 tools, the first study tool would be at index 5.
    std::size_t before = 0;
    for (const ToolFamilySlot& slot : ToolTable::familySlots()) {
        if (slot.family == ToolFamily::study) break;
        // A family without a maker adds nothing to the count, and its empty function must not be
        // called.
        if (slot.make) before += slot.make().size();
    }
    const auto& tools = AgentTools::allTools().tools();
    // Guards the indexing below. It asks for at least this many tools, not exactly, since other
    // families may follow this one.
    ASSERT_GE(tools.size(), before + built.size());
    for (std::size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(tools[before + i].name, names[i]);
        EXPECT_EQ(tools[before + i].description, built[i].description);
        // In JSON Schema this forbids arguments that the schema doesn't name, so a misspelt one is
        // not valid input.
        EXPECT_EQ(AgentTools::inputSchema(tools[before + i])["additionalProperties"], false);
    }
    // The tool right before the family closes the one in front of it, so adding a tool at that end
    // changes this name. The index needs at least one earlier tool, because before is unsigned and
    // 0 - 1 would wrap round to a huge number.
    EXPECT_EQ(tools[before - 1].name, "undo");
}

}  // namespace
}  // namespace pelmora::testing
