// The published names, descriptions and argument schemas of the core tools.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>

#include "agent/CoreToolSchemas.h"
#include "platform/ScratchFolder.h"

namespace pelmora::testing {
namespace {

using AgentTools::coreToolSchemas;
using AgentTools::ToolSchema;

// Compares the table returned by coreToolSchemas() with what callers are meant to see: the order
// of names, the shape of arguments, the wording of descriptions and a digest of the whole. The
// exact comparisons cover chosen tools, the digest covers the full table, and a Python validator
// then judges schemas and sample arguments. schemaOf finds a tool by name and throws for an
// unknown one, which fails the calling test; the reference it returns relies on the table living
// on after the call.
const ToolSchema& schemaOf(const std::string& name) {
    for (const ToolSchema& tool : coreToolSchemas())
        if (tool.name == name) return tool;
    throw std::out_of_range(name);
}

// Wraps a tool's properties into a full object schema. Setting additionalProperties to false is
// what turns an unknown argument into an error. Both the digest and the Python check use this
// form, so a change here shifts the digest even when the table stays as it is.
Json inputSchemaOf(const ToolSchema& tool) {
    return {{"type", "object"},
            {"properties", tool.properties},
            {"required", tool.required},
            {"additionalProperties", false}};
}

TEST(CoreToolSchemas, NamesComeInTableOrder) {
    std::vector<std::string> names;
    for (const ToolSchema& tool : coreToolSchemas()) names.push_back(tool.name);
    // Comparing vectors makes position count: a tool added, removed or moved among these 39 fails
    // the test, even when the names themselves are right.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "get_project",     "list_projects",    "open_project",
                         "create_project",  "switch_workspace", "list_media",
                         "import_media",    "add_to_timeline",  "add_text_clip",
                         "split_at",        "delete_clips",     "update_clip",
                         "adjust_clip",     "get_transcript",   "keep_segments",
                         "remove_silences", "add_captions",     "caption_look",
                         "generate_image",  "generate_video",   "generate_voice",
                         "design_add_text", "design_add_image", "design_set_background",
                         "render_frame",    "export_video",     "set_keyframe",
                         "animate",         "auto_animate",     "render_motion",
                         "clear_keyframes", "auto_reframe",     "detect_beats",
                         "cut_to_beats",    "set_canvas",       "freeze_frame",
                         "chroma_key",      "get_brand",        "undo"}));
}

TEST(CoreToolSchemas, EveryToolIsWellFormed) {
    // One to 64 letters, digits, underscores or hyphens, with both ends anchored so that no other
    // character slips in.
    const std::regex validName("^[a-zA-Z0-9_-]{1,64}$");
    std::set<std::string> seen;
    for (const ToolSchema& tool : coreToolSchemas()) {
        EXPECT_TRUE(std::regex_match(tool.name, validName)) << tool.name;
        // insert reports false for a name already in the set, which is how a duplicate is found.
        EXPECT_TRUE(seen.insert(tool.name).second) << tool.name;
        EXPECT_FALSE(tool.description.empty()) << tool.name;
        // This one is an ASSERT because the loops below look up and walk the properties as an
        // object.
        ASSERT_TRUE(tool.properties.is_object()) << tool.name;
        // A required argument missing from the properties would make the tool impossible to call:
        // the schema would demand it and, through additionalProperties, forbid it at once.
        for (const std::string& required : tool.required)
            EXPECT_TRUE(tool.properties.contains(required)) << tool.name << " " << required;
        // A member is judged by its key alone; whether its value makes sense is left to the
        // meta-schema check at the end.
        for (const auto& [name, schema] : tool.properties.items()) {
            EXPECT_TRUE(schema.is_object()) << tool.name << " " << name;
            // Only the words a model's schema reader knows.
            for (const auto& [member, value] : schema.items())
                EXPECT_TRUE(
                    (std::set<std::string>{"type", "enum", "items", "properties", "required",
                                           "additionalProperties", "anyOf", "description"}
                         .contains(member)))
                    << tool.name << " " << name << " " << member;
        }
    }
}

TEST(CoreToolSchemas, ArgumentsAsPublished) {
    EXPECT_EQ(schemaOf("caption_look").required, std::vector<std::string>{});
    EXPECT_EQ(
        schemaOf("caption_look").properties["key_words"],
        Json::parse(R"({"anyOf":[{"type":"string"},{"type":"array","items":{"type":"string"}}],
                              "description":"\"auto\", or a list of words"})"));
    // Segments are closed objects: start and end are both required and nothing else may stand
    // beside them.
    EXPECT_EQ(schemaOf("keep_segments").properties["segments"],
              Json::parse(R"({"type":"array","items":{"type":"object",
                  "properties":{"start":{"type":"number"},"end":{"type":"number"}},
                  "required":["start","end"],"additionalProperties":false}})"));
    // Unlike a segment, adjustments is open: any key passes as long as its value is a number. The
    // sample further down with the key "anything" relies on this.
    EXPECT_EQ(schemaOf("adjust_clip").properties["adjustments"],
              Json::parse(R"({"type":"object","additionalProperties":{"type":"number"}})"));
    // Required lists are compared with their order, so clip_id comes before time for set_keyframe.
    EXPECT_EQ(schemaOf("freeze_frame").required, std::vector<std::string>{"time"});
    EXPECT_EQ(schemaOf("cut_to_beats").required, std::vector<std::string>{"beats_per_clip"});
    EXPECT_EQ(schemaOf("set_keyframe").required, (std::vector<std::string>{"clip_id", "time"}));
    EXPECT_EQ(schemaOf("add_text_clip").properties["color"],
              Json::parse(R"({"type":"string","description":"hex, e.g. #FFD60A"})"));
    // Model names are compared as a list, so their order counts as well as their spelling.
    EXPECT_EQ(schemaOf("generate_video").properties["model"]["enum"],
              Json::parse(R"(["seedance-1.5","kling-2.5","wan-2.5","kling-3","veo-3.1-fast",
                              "seedance-2.0","veo-3.1"])"));
    EXPECT_EQ(schemaOf("generate_image").properties["model"]["enum"],
              Json::parse(R"(["nano-banana-2","nano-banana-pro","gpt-image-2","seedream-5-lite",
                              "flux-dev"])"));
    const Json animation = schemaOf("add_text_clip").properties["animation"]["enum"];
    // The size is asserted first because the checks below index into the list. The 46 names are 28
    // that move the whole layer, "none" included, then 18 that work on letters, words or lines.
    // That puts "typewriter", the first of the latter, at index 28 and "count" last.
    ASSERT_EQ(animation.size(), 46u);
    EXPECT_EQ(animation.front(), "none");
    EXPECT_EQ(animation[28], "typewriter");
    EXPECT_EQ(animation.back(), "count");
    const Json plan = schemaOf("animate").properties["clips"]["items"];
    // A plan entry must give all its fields, even those it does not want to change; "keep", first
    // in the loop list, is the value that leaves a field alone.
    EXPECT_EQ(plan["required"], Json::parse(R"(["clip_id","in","out","loop","transition",
                                                 "transition_duration"])"));
    EXPECT_EQ(plan["additionalProperties"], false);
    EXPECT_EQ(plan["properties"]["in"]["properties"]["curve"]["enum"].front(), "auto");
    EXPECT_EQ(plan["properties"]["loop"]["enum"].front(), "keep");
}

TEST(CoreToolSchemas, DescriptionsReadExactly) {
    // These texts are compared byte for byte, so the dashes and ellipses in them must stay the
    // same characters. Editing a description in the table means editing it here and renewing the
    // digest below.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"get_project",
         "Returns the open project: format, pages (designs) with their layers, and the timeline "
         "(tracks, clips with ids, start, duration, trim, content). Call this first."},
        {"update_clip",
         "Changes a clip. Times in seconds. transition: fade, dissolve, slideLeft, slideUp, zoom, "
         "flash, blur, whip, zoomThrough, spin, push, glitch, wipe, iris, lightLeak, shatter, "
         "pixelate, none. filter: vivid, galaxy, cinema, noir, mono, retro, vintage, instant, "
         "chrome, warm, cold, drama, pastel, night, sepia, fade, neon, matte, none. animation_in "
         "/ animation_out: none, fade, pop, bounce, slideUp, slideDown, slideLeft, slideRight, "
         "zoomIn, zoomOut, blur, drop, spin, swing, stretch, flicker, glitch, wipe, revealUp, "
         "whip, flip, punch, skew, iris, elastic, slam, pixelate, shatter, typewriter, letters, "
         "rise, words, wave, cascade, converge, decode, neon, lineReveal, blurIn, tracking, "
         "flipUp, springy, kinetic, shimmer, slideWords, count (the letter ones — typewriter, "
         "letters, rise, words, wave, cascade, converge, decode, neon, lineReveal, blurIn, "
         "tracking, flipUp, springy, kinetic, shimmer, slideWords, count — move each letter, word "
         "or line of text and captions; for curves, letter order and several clips at once, use "
         "animate). animation_loop: none, pulse, float, shake, swing, heartbeat, jelly, flicker, "
         "wave, rainbow, spin. all_captions: apply the animations to every caption on the clip's "
         "track. behind_subject: true makes a title, a caption, a block or a sticker pass behind "
         "who or what stands in front of the video under it, a speaker, a product, a pet (found "
         "on this computer, frame by frame; with all_captions, every caption of the track): for "
         "one big word behind a speaker, not for text that must all be read."},
        {"adjust_clip",
         "Color and tone of a visual clip. Keys: exposure, brightness, contrast, highlights, "
         "shadows, whites, blacks, saturation, vibrance, temperature, tint, hue, sharpen, clarity, "
         "vignette, grain, blur, fade. Values -1…1 (exposure -3…3, hue in degrees)."},
        {"caption_look",
         "Restyles the captions already on the timeline (all of them, or those of the track of "
         "clip_id). preset: karaoke, pop, box, clean, bounce, pill, neon, gradient, slam. "
         "active_color: hex. key_words: the words to keep lit for as long as their caption shows, "
         "the one or two that carry a phrase (a figure, a name, the point), given as they are "
         "said; \"auto\" picks them (at most one a caption, two captions in five); [] puts every "
         "word back. Keep them rare: a caption in three at most."},
        {"set_keyframe",
         "Animates a visual clip: sets a keyframe `time` seconds into the clip. x, y: center as "
         "fractions of the canvas (0–1); scale: 1 = the clip's own size; rotation in degrees; "
         "opacity 0–1. Omitted values keep what the clip shows at that time. Pelmora eases "
         "between keyframes."},
        {"generate_voice",
         "Speaks a text (voice-over) and puts it on an audio track at `start`. voice: an "
         "ElevenLabs name (Aria, Roger, Sarah, Laura, Charlie, George…) or 'mac' for the free "
         "on-device voice."},
        {"set_canvas",
         "What shows behind main-track clips that don't fill the frame: black, blur (a blurred "
         "copy of the clip), or a hex color like #101020. Also sets the frame rate if fps is "
         "given (24, 25, 30 or 60)."},
        {"undo", "Undoes the last edit."},
    };
    for (const auto& [name, description] : cases)
        EXPECT_EQ(schemaOf(name).description, description) << name;
    // Only the opening of this long text is compared; a change further on is caught by the digest.
    EXPECT_TRUE(schemaOf("animate").description.starts_with(
        "Motion design, as a senior motion designer would: sets entrances, exits, loops and "
        "transitions for several clips at once, with curves and letter timing. One undo step. "
        "Pass clips as in the plan format below; use \"keep\" to leave a field alone. An entry "
        "for any caption clip styles all captions of its track.\nLayer entrances/exits (any "
        "clip): fade (plain), "));
}

// FNV-1a over every tool's name, description and schema: any change of the published table
// changes it.
TEST(CoreToolSchemas, DigestOfTheWholeFamily) {
    // Starts from the standard 64-bit FNV offset. The multiplication is meant to overflow:
    // unsigned arithmetic wraps modulo 2 to the 64th, which is part of the algorithm.
    std::uint64_t hash = 14695981039346656037ull;
    for (const ToolSchema& tool : coreToolSchemas()) {
        // The line breaks mark where name, description and schema end, so text moved from the end
        // of one to the start of the next still changes the hash. The order of the tools counts
        // too, since one hash runs through them all.
        const std::string text =
            tool.name + '\n' + tool.description + '\n' + json::dump(inputSchemaOf(tool)) + '\n';
        // The byte must be unsigned: the descriptions hold non-ASCII characters, and a signed char
        // would be sign-extended before the XOR and give another value on some platforms.
        for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    }
    // Tells that something changed, not what. After an intended change to the table the new value
    // goes here; the tests above help to find an unintended one.
    EXPECT_EQ(hash, 2929122831260073984u);
}

// The schemas pass the JSON Schema meta-schema, and sample arguments pass or fail as the
// descriptions promise, as checked by Python's jsonschema.
TEST(CoreToolSchemas, SchemasAreValidJSONSchemas) {
    // Declared first, so the folder outlives the files and the command that reads them.
    ScratchFolder scratch;
    Json schemas = Json::object();
    for (const ToolSchema& tool : coreToolSchemas()) schemas[tool.name] = inputSchemaOf(tool);
    const auto schemaFile = scratch.write("schemas.json", json::dump(schemas));
    // Each sample holds a tool, its arguments and whether they should be valid. For instance, the
    // number 3 for key_words matches neither branch of its anyOf, a segment without end lacks a
    // required member, and "wobble" is an argument update_clip does not have.
    const Json samples = Json::parse(R"([
        ["caption_look", {"key_words": "auto"}, true],
        ["caption_look", {"key_words": ["price", "now"]}, true],
        ["caption_look", {"key_words": 3}, false],
        ["adjust_clip", {"clip_id": "A", "adjustments": {"exposure": 1, "anything": -2}}, true],
        ["adjust_clip", {"clip_id": "A", "adjustments": {"exposure": "1"}}, false],
        ["keep_segments", {"clip_id": "A", "segments": [{"start": 1, "end": 2}]}, true],
        ["keep_segments", {"clip_id": "A", "segments": [{"start": 1}]}, false],
        ["update_clip", {"clip_id": "A", "wobble": 1}, false],
        ["get_project", {}, true]
    ])");
    const auto sampleFile = scratch.write("samples.json", json::dump(samples));
    // check_schema raises on a malformed schema, and sys.exit with a message gives status 1, so
    // both kinds of failure end the script with a status other than zero. The message names the
    // tool and the sample at fault.
    const auto script = scratch.write("check.py", R"(import json, sys
from jsonschema import Draft202012Validator
schemas = json.load(open(sys.argv[1]))
for name, schema in schemas.items():
    Draft202012Validator.check_schema(schema)
for name, arguments, valid in json.load(open(sys.argv[2])):
    if Draft202012Validator(schemas[name]).is_valid(arguments) != valid:
        sys.exit(f"{name} {arguments} should be {'valid' if valid else 'invalid'}")
)");
    // The quotes keep a path with spaces in one piece for the shell.
    const std::string command = "python3 '" + script.string() + "' '" + schemaFile.string() +
                                "' '" + sampleFile.string() + "'";
    // Zero means that the script ran to its end. The test needs python3 with the jsonschema
    // package: without them the command fails, and so does the test, rather than being skipped.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
}  // namespace pelmora::testing
