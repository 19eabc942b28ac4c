// Every tool of the whole table holds its calls to its published schema: a value of another
// type, a text outside a listed choice, a missing required argument or an unknown one is an
// error naming the argument, and the project stays byte for byte as it was. The same refusal
// reaches an MCP client through the real server over loopback.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "agent/AgentBridge.h"
#include "agent/ColourArguments.h"
#include "agent/CoreToolFixture.h"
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
            if (schema.contains("enum") && !AgentTools::readsOtherChoices(tool.name, key)) {
                arguments[key] = "no-such-choice";
                refuses(arguments, tool.name + ": unknown " + key + " \"no-such-choice\".");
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

// What the schemas list is what clients see, and the choices the tools read.
TEST_F(ArgumentSchemaTest, ListedChoicesArePublished) {
    const auto choices = [](const std::string& tool, const std::string& key) {
        return AgentTools::findTool(tool)->properties[key]["enum"];
    };
    EXPECT_EQ(choices("update_clip", "transition").back(), "none");
    EXPECT_EQ(choices("update_clip", "transition").size(), 18u);
    EXPECT_EQ(choices("update_clip", "filter").size(), 19u);
    EXPECT_EQ(choices("update_clip", "animation_in").size(), 46u);
    EXPECT_EQ(choices("update_clip", "animation_loop").size(), 11u);
    EXPECT_EQ(choices("add_captions", "preset").size(), 9u);
    EXPECT_EQ(choices("create_project", "format").size(), 10u);
    EXPECT_EQ(choices("export_video", "resolution"), (Json{"720p", "1080p", "2K", "4K"}));
    EXPECT_EQ(choices("add_to_timeline", "track"), (Json{"main", "overlay", "audio"}));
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
        {"update_clip", {{"clip_id", clip}, {"duration", -3}},
         "update_clip: duration -3 is out of range; allowed: 0–86400 s."},
        {"update_clip", {{"clip_id", clip}, {"duration", 1e308}},
         "update_clip: duration 1e+308 is out of range; allowed: 0–86400 s."},
        {"update_clip", {{"clip_id", clip}, {"speed", 0}},
         "update_clip: speed 0 is out of range; allowed: more than 0 (0.1–8 is played)."},
        {"update_clip", {{"clip_id", clip}, {"trim_in", 1e6}},
         "update_clip: trim_in 1000000 is out of range; allowed: 0–20 s."},
        {"update_clip", {{"clip_id", clip}, {"start", 1e12}},
         "update_clip: start 1000000000000 is out of range; allowed: 0–86406 s."},
        {"update_clip", {{"clip_id", clip}, {"transition", "nope"}},
         "update_clip: unknown transition \"nope\". Expected: fade, dissolve, slideLeft, slideUp, "
         "zoom, flash, blur, whip, zoomThrough, spin, push, glitch, wipe, iris, lightLeak, "
         "shatter, pixelate, none."},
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
        {"add_to_timeline", {{"asset_id", movie.id.toString()}, {"track", "sideways"}},
         "add_to_timeline: unknown track \"sideways\". Expected: main, overlay, audio."},
        {"add_to_timeline", {{"asset_id", picture.id.toString()}, {"track", "audio"}},
         "add_to_timeline: track audio cannot hold Logo, a picture."},
        {"add_to_timeline", {{"asset_id", song.id.toString()}, {"track", "overlay"}},
         "add_to_timeline: track overlay cannot hold Song, a sound."},
        {"split_at", {{"time", 1e308}}, "split_at: time 1e+308 is out of range; allowed: 0–6 s."},
        {"split_at", {{"time", -1}}, "split_at: time -1 is out of range; allowed: 0–6 s."},
        {"split_at", {{"time", 3}, {"clip_id", other}},
         "split_at: unknown clip_id \"" + other + "\"."},
        {"split_at", {{"time", 3}, {"clip_id", "clip-1"}}, "split_at: unknown clip_id \"clip-1\"."},
        {"delete_clips", {{"clip_ids", {clip, other}}},
         "delete_clips: unknown clip_ids \"" + other + "\". Nothing was deleted."},
        {"delete_clips", {{"clip_ids", Json::array()}},
         "delete_clips: clip_ids is empty; nothing was deleted."},
        {"keep_segments", {{"clip_id", clip}, {"segments", Json::array()}},
         "keep_segments: segments is empty; give at least one range within 0–4 s."},
        {"keep_segments",
         {{"clip_id", clip}, {"segments", {{{"start", 1}, {"end", 2}}, {{"start", 3}, {"end", 1}}}}},
         "keep_segments: segments[1] keeps nothing; start must be before end, within 0–4 s."},
        {"keep_segments", {{"clip_id", clip}, {"segments", {{{"start", 2}, {"end", 2}}}}},
         "keep_segments: segments[0] keeps nothing; start must be before end, within 0–4 s."},
        {"set_canvas", {{"fps", 0}},
         "set_canvas: fps 0 is not a frame rate it can set; allowed: 24, 25, 30 or 60."},
        {"set_canvas", {{"fill", "black"}, {"fps", 1000000000}},
         "set_canvas: fps 1000000000 is not a frame rate it can set; allowed: 24, 25, 30 or 60."},
        {"add_captions", {{"clip_id", clip}, {"preset", "nope"}},
         "add_captions: unknown preset \"nope\". Expected: karaoke, pop, box, clean, bounce, "
         "pill, neon, gradient, slam."},
        {"add_block", {{"kind", "lowerThird"}, {"texts", "Name"}},
         "add_block: texts must be an object, not \"Name\"."},
        {"add_music", {{"asset_id", picture.id.toString()}},
         "add_music: Logo is a picture, not a sound or a video."},
        {"add_music", {{"asset_id", other}}, "add_music: unknown asset_id \"" + other + "\"."},
    };
    for (const Case& c : cases) {
        const std::string before = projectText();
        const ToolResult result = call(c.tool, c.arguments);
        EXPECT_TRUE(result.isError) << c.tool << " " << c.arguments.dump().substr(0, 200);
        EXPECT_EQ(result.text, c.refusal) << c.tool;
        EXPECT_EQ(projectText(), before) << c.tool;
    }

    // The clamps the tools' rules give: a short duration is 0.1 s, a fast speed 8x.
    callJSON("update_clip", {{"clip_id", clip}, {"start", -3}, {"duration", 0}});
    const std::optional<Clip> now = editor().getProject().timeline.findClip(film.id);
    ASSERT_TRUE(now);
    EXPECT_DOUBLE_EQ(now->duration, 0.1);
    EXPECT_FALSE(call("update_clip", {{"clip_id", clip}, {"speed", 20}}).isError);
    EXPECT_EQ(editor().getProject().timeline.findClip(film.id)->speed, 8);
}

// A colour that does not read is refused by name at every colour argument, before the tool runs;
// a hex colour never is.
// The arguments of `tool` with `value` at `path` ("shots[].color") and what its schema requires.
Json placedAt(const Json& schema, std::string_view path, const Json& value) {
    if (path.empty()) return value;
    const std::size_t dot = path.find('.');
    std::string step(path.substr(0, dot));
    const std::string_view rest = dot == std::string_view::npos ? "" : path.substr(dot + 1);
    const bool list = step.ends_with("[]");
    if (list) step.resize(step.size() - 2);
    Json object = typeOf(schema) == "object" ? validValueFor(schema) : Json::object();
    const Json member = schema.contains("properties") && schema["properties"].contains(step)
                            ? schema["properties"][step]
                            : Json::object();
    object[step] = list ? Json::array({placedAt(member.value("items", Json::object()), rest, value)})
                        : placedAt(member, rest, value);
    return object;
}

std::string shownPath(std::string path) {
    for (std::size_t at = path.find("[]"); at != std::string::npos; at = path.find("[]"))
        path.replace(at, 2, "[0]");
    return path;
}

TEST_F(ArgumentSchemaTest, AColourThatDoesNotReadIsRefusedByName) {
    const Project opened = editor().getProject();
    for (const AgentTools::ColourArgument& argument : AgentTools::colourArguments()) {
        open(opened);
        const std::string before = projectText();
        const AgentTool* tool = AgentTools::findTool(std::string(argument.tool));
        ASSERT_TRUE(tool) << argument.tool;
        const Json schema = {{"type", "object"},
                             {"properties", tool->properties},
                             {"required", tool->required}};
        const Json refused = placedAt(schema, argument.path, "notacolour");
        const ToolResult result = call(tool->name, refused);
        EXPECT_TRUE(result.isError) << tool->name << " " << refused;
        std::string give;
        for (const std::string_view word : argument.words) give += std::string(word) + ", ";
        if (!give.empty()) give.replace(give.size() - 2, 2, " or ");
        EXPECT_EQ(result.text, tool->name + ": " + shownPath(std::string(argument.path)) +
                                   " \"notacolour\" is not a colour; give " + give +
                                   "a hex colour like #FF5A36.")
            << refused;
        ASSERT_EQ(projectText(), before) << tool->name << " " << refused;
        // A hex colour, and each word the tool reads, pass the check.
        for (const Json& colour : {Json("#FF5A36"), Json(" 00ff00 ")}) {
            const ToolResult passed = call(tool->name, placedAt(schema, argument.path, colour));
            EXPECT_EQ(passed.text.find("is not a colour"), std::string::npos)
                << tool->name << " " << colour << ": " << passed.text;
        }
        for (const std::string_view word : argument.words) {
            const ToolResult passed =
                call(tool->name, placedAt(schema, argument.path, std::string(word)));
            EXPECT_EQ(passed.text.find("is not a colour"), std::string::npos)
                << tool->name << " " << word << ": " << passed.text;
        }
    }
}

TEST_F(ArgumentSchemaTest, ColoursAreRefusedWhereverTheyStand) {
    struct Case {
        const char* tool;
        Json arguments;
        std::string refusal;
    };
    const Case cases[] = {
        {"add_title", {{"text", "Hi"}, {"start", 0}, {"duration", 2}, {"fill", "notacolour"}},
         "add_title: fill \"notacolour\" is not a colour; give a hex colour like #FF5A36."},
        {"add_title",
         {{"text", "Hi"}, {"start", 0}, {"duration", 2}, {"gradient", {"#FFFFFF", "#12"}}},
         "add_title: gradient[1] \"#12\" is not a colour; give a hex colour like #FF5A36."},
        {"beat_sequence",
         {{"beats", {0, 1}}, {"shots", {{{"color", "#000000"}}, {{"beats", 1}, {"color", "red"}}}}},
         "beat_sequence: shots[1].color \"red\" is not a colour; give a hex colour like #FF5A36."},
        {"chroma_key", {{"clip_id", Uuid::random().toString()}, {"color", "purple"}},
         "chroma_key: color \"purple\" is not a colour; give green, blue or a hex colour like "
         "#FF5A36."},
        {"set_3d_camera", {{"background", "transparent"}},
         "set_3d_camera: background \"transparent\" is not a colour; give none or a hex colour "
         "like #FF5A36."},
        {"update_adjustment_layer",
         {{"layer_id", Uuid::random().toString()}, {"settings", {{"photo_filter", {{"color", ""}}}}}},
         "update_adjustment_layer: settings.photo_filter.color \"\" is not a colour; give a hex "
         "colour like #FF5A36."},
    };
    for (const Case& c : cases) {
        const std::string before = projectText();
        const ToolResult result = call(c.tool, c.arguments);
        EXPECT_TRUE(result.isError) << c.tool;
        EXPECT_EQ(result.text, c.refusal) << c.tool;
        EXPECT_EQ(projectText(), before) << c.tool;
    }
    // The first colour of a title is its fill: a good one is taken as given.
    const Json title = callJSON("add_title", {{"text", "Hi"}, {"start", 0}, {"duration", 2}, {"fill", "#00FF00"}});
    EXPECT_FALSE(title.is_null());
}

// Every argument of the table named like a colour is held by the check or by its own tool.
TEST_F(ArgumentSchemaTest, EveryColourArgumentIsChecked) {
    std::set<std::pair<std::string, std::string>> held;
    for (const auto* list : {&AgentTools::colourArguments(), &AgentTools::coloursToolsCheckThemselves()})
        for (const AgentTools::ColourArgument& argument : *list)
            held.insert({std::string(argument.tool), std::string(argument.path)});
    const auto colourName = [](const std::string& name) {
        return name.find("color") != std::string::npos || name.find("colour") != std::string::npos ||
               name == "fill" || name == "accent" || name == "background" || name == "tint" ||
               name == "gradient";
    };
    int found = 0;
    const std::function<void(const std::string&, const std::string&, const std::string&, const Json&)>
        walk = [&](const std::string& tool, const std::string& path, const std::string& name,
                   const Json& schema) {
            if (!schema.is_object()) return;
            const std::string type = typeOf(schema);
            if (type == "string" && colourName(name)) {
                ++found;
                EXPECT_TRUE(held.contains({tool, path})) << tool << " " << path;
            }
            if (type == "array" && schema.contains("items"))
                walk(tool, path + "[]", name, schema["items"]);
            if (schema.contains("properties"))
                for (const auto& [key, member] : schema["properties"].items())
                    walk(tool, path + "." + key, key, member);
        };
    for (const AgentTool& tool : AgentTools::allTools().tools())
        for (const auto& [key, schema] : tool.properties.items()) {
            if (!schema.is_object()) continue;
            const std::string type = typeOf(schema);
            if (type == "string" && colourName(key)) {
                ++found;
                EXPECT_TRUE(held.contains({tool.name, key})) << tool.name << " " << key;
            }
            if (type == "array" && schema.contains("items"))
                walk(tool.name, key + "[]", key, schema["items"]);
            if (schema.contains("properties"))
                for (const auto& [member, inner] : schema["properties"].items())
                    walk(tool.name, key + "." + member, member, inner);
        }
    EXPECT_GE(found, 25);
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
