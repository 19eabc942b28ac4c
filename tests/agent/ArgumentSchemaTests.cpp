// Every tool of the whole table holds its calls to its published schema: a value of another
// type, a missing required argument or an unknown one is an error naming the argument, and the
// project stays byte for byte as it was. The same refusal reaches an MCP client through the real
// server over loopback. What a value means (a listed name, a range, a partial entry) is each
// tool's to read, as its rules say.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "agent/AgentBridge.h"
#include "agent/CoreToolFixture.h"
#include "motion/MotionPlanFormat.h"
#include "platform/net/RawHttpClient.h"

namespace pelmora::testing {
namespace {

// A value the schema accepts: the first listed choice, or the simplest value of its type, with
// the required members of an object filled in.
std::string typeOf(const Json& schema) {
    const auto type = schema.find("type");
    return type != schema.end() && type->is_string() ? type->get<std::string>() : "";
}

Json validValueFor(const Json& schema) {
    if (schema.contains("anyOf")) return validValueFor(schema["anyOf"][0]);
    if (schema.contains("enum")) return schema["enum"][0];
    const std::string type = typeOf(schema);
    if (type == "number") return 1.0;
    if (type == "integer") return 1;
    if (type == "boolean") return true;
    if (type == "array") return Json::array();
    if (type == "object") {
        Json object = Json::object();
        for (const Json& name : schema.value("required", Json::array()))
            object[name.get<std::string>()] =
                validValueFor(schema["properties"][name.get<std::string>()]);
        return object;
    }
    return "x";
}

// A value of a type the schema does not accept, or null when it accepts every type.
Json wrongValueFor(const Json& schema) {
    if (schema.contains("anyOf")) return 12345;  // no alternative of the table takes a number
    const std::string type = typeOf(schema);
    if (type == "string") return 123;
    if (type == "number" || type == "integer") return "abc";
    if (type == "boolean") return "yes";
    if (type == "array" || type == "object") return "abc";
    return nullptr;
}

class ArgumentSchemaTest : public CoreToolTest {
protected:
    void SetUp() override {
        CoreToolTest::SetUp();
        Project project = makeMontageProject(64, 48);
        project.timeline.tracks.mutableAt(0).clips = {
            makeContentClip(LayerContent::color(Fill::color(RGBA{0, 0.5, 1, 1})), 0, 2)};
        open(project);
    }
    std::string projectText() { return Json(editor().getProject()).dump(); }
};

TEST_F(ArgumentSchemaTest, EveryToolRefusesWhatItsSchemaRefuses) {
    const std::string before = projectText();
    int calls = 0;
    for (const AgentTool& tool : AgentTools::allTools().tools()) {
        Json required = Json::object();
        for (const std::string& name : tool.required)
            required[name] = validValueFor(tool.properties[name]);
        const auto refuses = [&](const Json& arguments, const std::string& start) {
            ++calls;
            const ToolResult result = call(tool.name, arguments);
            EXPECT_TRUE(result.isError) << tool.name << " " << arguments.dump();
            EXPECT_EQ(result.text.substr(0, start.size()), start)
                << tool.name << " " << arguments.dump() << ": " << result.text;
            ASSERT_EQ(projectText(), before) << tool.name << " " << arguments.dump();
        };
        for (const auto& [key, schema] : tool.properties.items()) {
            // The tool reads other types of this argument itself, as its rules say.
            if (AgentTools::readsOtherTypes(tool.name, key)) continue;
            Json arguments = required;
            const Json wrong = wrongValueFor(schema);
            if (!wrong.is_null()) {
                arguments[key] = wrong;
                refuses(arguments, tool.name + ": " + key + " must be ");
                arguments[key] = nullptr;
                if (!required.contains(key)) refuses(arguments, tool.name + ": " + key + " must be ");
            }
            // A list of the wrong elements names the element.
            if (typeOf(schema) == "array" && schema.contains("items")) {
                const Json element = wrongValueFor(schema["items"]);
                if (!element.is_null()) {
                    arguments[key] = Json::array({element});
                    refuses(arguments, tool.name + ": " + key + "[0] ");
                }
            }
        }
        for (const std::string& name : tool.required) {
            Json arguments = required;
            arguments.erase(name);
            refuses(arguments, tool.name + ": missing " + name + ".");
        }
        Json arguments = required;
        arguments["no_such_argument"] = 1;
        refuses(arguments, tool.name + ": unknown argument no_such_argument.");
    }
    EXPECT_GT(calls, 500);
}

// The arguments whose Parts give a reading of other names, or of other types, publish what
// those rules say: plain texts where the tool reads any name, and the listed names where a
// list is published.
TEST_F(ArgumentSchemaTest, SchemasPublishWhatTheToolsRead) {
    const auto schemaOf = [](const std::string& tool, const std::string& key) {
        return AgentTools::findTool(tool)->properties[key];
    };
    const Json text = {{"type", "string"}};
    for (const char* key : {"transition", "animation_in", "animation_out", "animation_loop", "filter"})
        EXPECT_EQ(schemaOf("update_clip", key), text) << key;
    EXPECT_EQ(schemaOf("create_project", "format")["enum"],
              (Json{"tiktok", "youtube", "short", "thumbnail", "post", "story", "square",
                    "presentation", "logo", "a4"}));
    EXPECT_EQ(schemaOf("export_video", "resolution")["enum"], (Json{"720p", "1080p", "2K", "4K"}));
    EXPECT_EQ(schemaOf("add_captions", "preset"), text);
    EXPECT_EQ(schemaOf("generate_video", "duration"), (Json{{"type", "integer"}}));
    EXPECT_EQ(schemaOf("add_to_timeline", "track")["enum"], (Json{"main", "overlay", "audio"}));
    EXPECT_EQ(schemaOf("add_block", "texts")["additionalProperties"], text);
    EXPECT_EQ(schemaOf("animate", "clips")["items"], MotionDirector::makeClipPlanSchema());
    EXPECT_EQ(schemaOf("beat_sequence", "shots")["items"]["required"], Json::array({"beats"}));

    // Each argument read in other types is one the table publishes.
    for (const auto& [tool, argument] : AgentTools::argumentsReadingOtherTypes()) {
        const AgentTool* found = AgentTools::findTool(tool);
        ASSERT_TRUE(found) << tool;
        EXPECT_TRUE(found->properties.contains(argument)) << tool << " " << argument;
    }
}

// Names outside a published list, partial entries and fractions where a whole number is asked
// reach the tool, which reads them by its rules; the same call with a wrong type is refused.
TEST_F(ArgumentSchemaTest, ListedNamesPartialEntriesAndFractionsReachTheTool) {
    const Uuid clip = editor().getProject().timeline.tracks[0].clips[0].id;
    EXPECT_FALSE(call("update_clip", {{"clip_id", clip.toString()}, {"transition", "crossfade"},
                                      {"animation_in", "explode"}, {"filter", "sparkle"}})
                     .isError);
    EXPECT_FALSE(editor().getProject().timeline.findClip(clip)->transition);
    EXPECT_EQ(call("add_to_timeline", {{"asset_id", Uuid::random().toString()},
                                       {"track", "sideways"}})
                  .text,
              "add_to_timeline: track must be one of main, overlay, audio; not \"sideways\".");
    EXPECT_FALSE(
        call("animate", {{"clips", {{{"clip_id", clip.toString()}, {"transition", "whip"}}}}})
            .isError);
    EXPECT_EQ(call("render_motion", {{"frames", 4.5}}).isError, false);
    EXPECT_EQ(call("beat_sequence", {{"beats", {0, 1}}, {"shots", {{{"color", "#000000"}}}}})
                  .json["clip_ids"]
                  .size(),
              1u);
    EXPECT_EQ(call("update_clip", {{"clip_id", clip.toString()}, {"transition", 3}}).text,
              "update_clip: transition must be a text, not 3.");
}

// Numbers no one can mean and ids that are not there are refused, naming the argument and what
// is allowed; the clamps the tools' own rules give still apply.
TEST_F(ArgumentSchemaTest, RangesAndIdsAreRefusedByName) {
    Project project = editor().getProject();
    Asset movie = Asset::make(AssetKind::video, "Film", "film.mp4");
    movie.duration = 20;
    Asset picture = Asset::make(AssetKind::image, "Logo", "logo.png");
    Asset song = Asset::make(AssetKind::audio, "Song", "song.m4a");
    song.duration = 30;
    app->getLibrary().setAssets({movie, picture, song});
    Clip film = makeContentClip(LayerContent::video(MediaContent{movie.id, {{0, 0}, {1, 1}}}), 2, 4);
    project.timeline.tracks.mutableAt(0).clips.push_back(film);
    open(project);
    const std::string clip = film.id.toString();
    const std::string other = Uuid::random().toString();

    struct Case {
        const char* tool;
        Json arguments;
        std::string refusal;
    };
    const Case cases[] = {
        {"update_clip", {{"clip_id", clip}, {"duration", 1e308}},
         "update_clip: duration 1e+308 is out of range; allowed: 0–86400 s."},
        {"update_clip", {{"clip_id", clip}, {"trim_in", 100}},
         "update_clip: trim_in 100 is out of range; allowed: 0–20 s."},
        {"update_clip", {{"clip_id", clip}, {"start", 1e12}},
         "update_clip: start 1000000000000 is out of range; allowed: 0–86406 s."},
        {"update_clip", {{"clip_id", clip}, {"start", "NaN"}},
         "update_clip: start must be a number, not \"NaN\"."},
        {"add_title", {{"text", "Hi"}, {"start", 1e12}, {"duration", 2}},
         "add_title: start 1000000000000 is out of range; allowed: 0–86406 s."},
        {"add_title", {{"text", "Hi"}, {"start", 0}, {"duration", 1e300}},
         "add_title: duration 1e+300 is out of range; allowed: 0–86400 s."},
        {"add_title", {{"text", std::string(200000, 'a')}, {"start", 0}, {"duration", 2}},
         "add_title: text has 200000 characters; at most 2000."},
        {"add_title", {{"text", 123}, {"start", 0}, {"duration", 2}},
         "add_title: text must be a text, not 123."},
        {"add_to_timeline", {{"asset_id", movie.id.toString()}, {"start", 1e308}},
         "add_to_timeline: start 1e+308 is out of range; allowed: 0–86406 s."},
        {"split_at", {{"time", 1e308}}, "split_at: time 1e+308 is out of range; allowed: 0–86406 s."},
        {"split_at", {{"time", 100}}, "split_at: time 100 is out of range; allowed: 0–6 s."},
        {"split_at", {{"time", -1}}, "split_at: time -1 is out of range; allowed: 0–6 s."},
        {"split_at", {{"time", 3}, {"clip_id", other}},
         "split_at: unknown clip_id \"" + other + "\"."},
        {"add_block", {{"kind", "lowerThird"}, {"texts", "Name"}},
         "add_block: texts must be an object, not \"Name\"."},
        {"add_music", {{"asset_id", picture.id.toString()}},
         "add_music: Logo is a picture, not a sound or a video."},
        {"add_music", {{"asset_id", other}}, "Give a path or an asset_id."},
    };
    for (const Case& c : cases) {
        const std::string before = projectText();
        const ToolResult result = call(c.tool, c.arguments);
        EXPECT_TRUE(result.isError) << c.tool << " " << c.arguments.dump().substr(0, 200);
        EXPECT_EQ(result.text, c.refusal) << c.tool;
        EXPECT_EQ(projectText(), before) << c.tool;
    }

    // The clamps the tools' rules give: a start before 0 is 0, a short or negative duration
    // 0.1 s, a fast speed 8x and a speed of 0 0.1x.
    callJSON("update_clip", {{"clip_id", clip}, {"start", -3}, {"duration", 0}});
    const std::optional<Clip> now = editor().getProject().timeline.findClip(film.id);
    ASSERT_TRUE(now);
    EXPECT_DOUBLE_EQ(now->duration, 0.1);
    callJSON("update_clip", {{"clip_id", clip}, {"duration", -3}});
    EXPECT_DOUBLE_EQ(editor().getProject().timeline.findClip(film.id)->duration, 0.1);
    EXPECT_FALSE(call("update_clip", {{"clip_id", clip}, {"speed", 20}}).isError);
    EXPECT_EQ(editor().getProject().timeline.findClip(film.id)->speed, 8);
    EXPECT_FALSE(call("update_clip", {{"clip_id", clip}, {"speed", 0}}).isError);
    EXPECT_DOUBLE_EQ(editor().getProject().timeline.findClip(film.id)->speed, 0.1);

    // The fallbacks the tools' rules give for names and ids they do not know.
    EXPECT_FALSE(call("set_canvas", {{"fps", 0}}).isError);
    EXPECT_EQ(editor().getProject().timeline.fps, project.timeline.fps);
    EXPECT_EQ(call("delete_clips", {{"clip_ids", Json::array()}}).text, "Deleted.");
    EXPECT_EQ(call("adjust_clip", {{"clip_id", other}, {"adjustments", {{"exposure", 1}}}}).text,
              "OK");
}

// The refusal as an MCP client receives it, through the server over loopback.
TEST_F(ArgumentSchemaTest, AWrongTypeOverMcpIsAnError) {
    const Uuid clip = editor().getProject().timeline.tracks[0].clips[0].id;
    const std::string before = projectText();
    AgentBridge bridge(*app, AgentTools::allTools(), {0, "0123456789abcdef0123456789abcdef"},
                       defaults);
    bridge.start();
    ASSERT_TRUE(bridge.isRunning());
    const std::string body =
        R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"update_clip",)"
        R"("arguments":{"clip_id":")" + clip.toString() + R"(","start":"abc"}}})";
    const std::string request =
        "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
        "0123456789abcdef0123456789abcdef\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    const std::uint16_t port = bridge.port();
    const RawReply reply = RawReply::parse(
        whileServing([port, request] { return exchange(port, {request}); }));
    EXPECT_EQ(Json::parse(reply.body),
              (Json{{"jsonrpc", "2.0"},
                    {"id", 4},
                    {"result",
                     {{"content",
                       {{{"type", "text"},
                         {"text", "update_clip: start must be a number, not \"abc\"."}}}},
                      {"isError", true}}}}));
    EXPECT_EQ(projectText(), before);
}

}  // namespace
}  // namespace pelmora::testing
