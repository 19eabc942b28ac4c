// The talk and subtitle family's table: the eight records in order with their texts and
// schemas as values, built once, and the built tools in their slot of the whole table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/AgentTools.h"
#include "agent/ToolTable.h"
#include "agent/families/PhotoshopTools.h"
#include "agent/families/TalkTools.h"
#include "agent/families/Tools3D.h"

namespace pelmora::testing {
namespace {

using AgentTools::ToolSchema;

// Returns a reference into the table itself, which stays valid because toolSchemas hands out the
// same object on each call. An unknown name throws, so a renamed tool fails its test with that
// name instead of giving a wrong record.
const ToolSchema& talkSchema(const std::string& name) {
    for (const ToolSchema& schema : TalkTools::toolSchemas())
        if (schema.name == name) return schema;
    throw std::out_of_range(name);
}

TEST(TalkToolTable, EightRecordsInOrderBuiltOnce) {
    const auto& schemas = TalkTools::toolSchemas();
    // Comparing addresses, not contents, shows that the second call builds nothing new. talkSchema
    // relies on this for the references it returns.
    EXPECT_EQ(&schemas, &TalkTools::toolSchemas());
    struct Row {
        std::string name;
        std::vector<std::string> required;
        std::vector<std::string> properties;
    };
    // The required names are compared in the order the schema lists them, so replace_image has
    // clip_id before asset_id. The property names are in alphabetical order, which is how the JSON
    // object walks its keys, so a new property goes in its sorted place here and not at the end.
    const std::vector<Row> expected{
        {"transcribe_media", {}, {"asset_id", "format", "language", "path", "save_to"}},
        {"import_subtitles", {}, {"path", "style", "text"}},
        {"translate_captions", {"language"}, {"language", "style"}},
        {"decal_video", {}, {"asset_id", "elements_per_shot", "keep_sound", "path", "rebuild"}},
        {"replace_image", {"clip_id", "asset_id"}, {"asset_id", "clip_id"}},
        {"script_to_video", {"script"}, {"brand", "cta", "from", "script", "song", "style"}},
        {"talk_analysis", {"clip_id"}, {"clip_id", "language", "target_seconds"}},
        {"talk_edit",
         {"clip_id"},
         {"captions", "clip_id", "designs", "icons_3d", "jump_zoom", "keep_ids", "language", "pace",
          "screenshots", "target_fraction", "target_seconds"}},
    };
    // The loop indexes schemas up to the expected size, so a shorter table has to stop the test
    // here.
    ASSERT_EQ(schemas.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(schemas[i].name, expected[i].name);
        EXPECT_EQ(schemas[i].required, expected[i].required) << expected[i].name;
        std::vector<std::string> names;
        for (const auto& [name, schema] : schemas[i].properties.items()) names.push_back(name);
        EXPECT_EQ(names, expected[i].properties) << expected[i].name;
        // The texts name this computer, never the other platform.
        EXPECT_EQ(schemas[i].description.find("Mac"), std::string::npos) << expected[i].name;
    }
}

TEST(TalkToolTable, DescriptionsAndSchemasAsValues) {
    // The text is compared whole, and the adjacent literals are joined with nothing between them,
    // so each piece has to carry its own space at the end.
    EXPECT_EQ(talkSchema("transcribe_media").description,
              "The whole text of what's said (free, on this computer, private): in a file on disk "
              "(path), in a library asset (asset_id), or with neither, in the open project's "
              "timeline, in the order of the edit. language: e.g. fr-FR, en-US; left out, it is "
              "found by listening (among the languages installed on this computer). format: text "
              "(paragraphs, the default), timed (each paragraph after its time), srt, vtt, or json "
              "(every word with its start and end in seconds). save_to: a path to also write it "
              "to. About a second per minute of sound; a library asset is kept, so asking again is "
              "instant.");
    EXPECT_EQ(talkSchema("transcribe_media").properties,
              Json::parse(R"({
        "path": {"type": "string", "description": "Absolute path of a video or audio file"},
        "asset_id": {"type": "string", "description": "Or a library asset id"},
        "language": {"type": "string"},
        "format": {"type": "string", "enum": ["text", "timed", "srt", "vtt", "json"]},
        "save_to": {"type": "string"}})"));
    // Two tools offer these looks, import_subtitles and translate_captions, and both are held to
    // this one list. JSON arrays compare in order, so moving a look fails as surely as removing
    // one.
    const Json looks = Json::parse(
        R"(["karaoke", "pop", "box", "clean", "bounce", "pill", "neon", "gradient", "slam"])");
    EXPECT_EQ(talkSchema("import_subtitles").properties,
              Json({{"path",
                     {{"type", "string"}, {"description", "Absolute path of an .srt or .vtt file"}}},
                    {"text", {{"type", "string"}, {"description", "SRT or VTT text"}}},
                    {"style", {{"type", "string"}, {"enum", looks}}}}));
    // Only this stretch from inside the description is fixed; the wording around it can change
    // without failing here.
    EXPECT_NE(talkSchema("import_subtitles")
                  .description.find("(path), or the same text given directly (text). Times are "
                                    "timeline seconds; each subtitle is shown whole when it says. "
                                    "This computer translates on its own with translate_captions;"),
              std::string::npos);
    // The record is const, so [] on its JSON cannot add a missing key: the key has to exist for
    // the lookup to be valid. Keep the names used here in step with the property list checked in
    // the test above.
    const ToolSchema& translate = talkSchema("translate_captions");
    EXPECT_EQ(translate.properties["style"]["enum"], looks);
    EXPECT_EQ(translate.properties["language"]["description"],
              "The language to translate to: Arabic, Chinese (Simplified), Chinese (Traditional), "
              "Danish, Dutch, English, Finnish, French, German, Hebrew, Hindi, Indonesian, Italian, "
              "Japanese, Korean, Malay, Norwegian, Polish, Portuguese (Brazil), Portuguese "
              "(Portugal), Russian, Spanish, Swedish, Thai, Turkish, Ukrainian, Vietnamese");
    EXPECT_TRUE(translate.description.starts_with(
        "Subtitles in another language, translated on this computer (free, private): "));
    EXPECT_TRUE(translate.description.ends_with("Undo brings the captions back."));

    // The property has a description and no type, since its text allows both a number and the word
    // drop. Adding a type would make the objects unequal.
    EXPECT_EQ(talkSchema("script_to_video").properties["from"],
              Json({{"description", "seconds, or \"drop\""}}));
    EXPECT_EQ(talkSchema("script_to_video").properties["style"]["enum"],
              Json::parse(R"(["hype", "clean", "luxury", "comic"])"));
    // The schema asks for integers, while readTalkOptions also takes 5.0 as 5 and ignores the
    // whole list when it meets 2.5 or a string.
    EXPECT_EQ(talkSchema("talk_edit").properties["keep_ids"],
              Json::parse(R"({"type": "array", "items": {"type": "integer"}})"));
    // The reader matches these words by exact case: "Snappy" falls back to natural.
    EXPECT_EQ(talkSchema("talk_edit").properties["pace"]["enum"],
              Json::parse(R"(["relaxed", "natural", "snappy"])"));
    EXPECT_EQ(talkSchema("talk_analysis").properties["language"]["description"],
              "e.g. fr-FR, en-US");
    // The search compares bytes, so the dot and the dashes have to be encoded here exactly as they
    // are in the description.
    EXPECT_NE(talkSchema("decal_video").description.find(
                  "(named \"Shot N · element k\", tagged decal and shot-N), and — rebuild: true, "),
              std::string::npos);
    EXPECT_NE(talkSchema("talk_analysis").description.find("transcribes it on this computer and"),
              std::string::npos);
}

// Only the tools with runs are listed, after the study and 3D tools and before the layer tools.
TEST(TalkToolTable, TheBuiltToolsSitInTheirSlot) {
    const std::vector<AgentTool> built = TalkTools::makeTools();
    std::vector<std::string> names;
    for (const AgentTool& tool : built) names.push_back(tool.name);
    EXPECT_EQ(names, (std::vector<std::string>{"transcribe_media", "import_subtitles",
                                               "translate_captions", "decal_video", "replace_image",
                                               "script_to_video", "talk_analysis",
                                               "talk_edit"}));
    // Adds up the tools of the families ahead of talk, which gives the index of the first talk
    // tool in the whole list. A slot with no make function adds nothing. With 12 tools ahead, for
    // example, the eight talk tools would sit at 12 to 19, with their neighbours at 11 and 20.
    std::size_t before = 0;
    for (const ToolFamilySlot& slot : ToolTable::familySlots()) {
        if (slot.family == ToolFamily::talk) break;
        if (slot.make) before += slot.make().size();
    }
    const auto& tools = AgentTools::allTools().tools();
    // Strictly greater, because the entry just after the last talk tool is read below as well.
    ASSERT_GT(tools.size(), before + built.size());
    // Reading before - 1 needs at least one tool ahead of this family, since before is unsigned.
    // This line and the one after the loop fix both neighbours, so a family slipped in on either
    // side of talk fails here.
    EXPECT_EQ(tools[before - 1].name, Tools3D::makeTools().back().name);
    for (std::size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(tools[before + i].name, names[i]);
        EXPECT_EQ(tools[before + i].description, built[i].description);
    }
    EXPECT_EQ(tools[before + built.size()].name, PhotoshopTools::makeTools().front().name);
    // The lookup by name has to reach the tool as well as the list does.
    EXPECT_NE(AgentTools::findTool("decal_video"), nullptr);
}

}  // namespace
}  // namespace pelmora::testing
