// What the checked call holds for every tool of the table, read from the published schemas: a
// value outside a published list is refused naming its argument and the list (but where the
// tool's rules give it a fallback), and every time and length has one bound; NaN and the
// infinities are no numbers anywhere. Refused calls leave the project as it was.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "agent/ArgumentRanges.h"
#include "agent/CoreToolFixture.h"

namespace pelmora::testing {
namespace {

// One place in a tool's arguments: member names, and "[]" for the first element of a list.
using Path = std::vector<std::string>;

std::string shown(const Path& path) {
    std::string text;
    for (const std::string& step : path) {
        if (step == "[]") text += "[0]";
        else text += (text.empty() ? "" : ".") + step;
    }
    return text;
}

std::string pattern(const Path& path) {
    std::string text;
    for (const std::string& step : path)
        text += step == "[]" ? "[]" : (text.empty() ? "" : ".") + step;
    return text;
}

// A value of the schema's own type (the first listed name for a list of names).
Json fitting(const Json& schema) {
    if (const auto any = schema.find("anyOf"); any != schema.end()) return fitting((*any)[0]);
    if (const auto listed = schema.find("enum"); listed != schema.end()) return (*listed)[0];
    const std::string type = schema.value("type", "");
    if (type == "number") return 0.5;
    if (type == "integer") return 1;
    if (type == "boolean") return false;
    if (type == "array") return Json::array();
    if (type == "object") return Json::object();
    return "x";
}

// Every place under `schema` whose schema `wanted` picks, with that schema.
template <class Wanted>
void collect(const Json& schema, Path path, const Wanted& wanted,
             std::vector<std::pair<Path, Json>>& out) {
    if (!schema.is_object()) return;
    if (wanted(schema)) out.emplace_back(path, schema);
    if (const auto items = schema.find("items"); items != schema.end()) {
        Path inner = path;
        inner.push_back("[]");
        collect(*items, inner, wanted, out);
    }
    if (const auto members = schema.find("properties"); members != schema.end())
        for (const auto& [key, member] : members->items()) {
            Path inner = path;
            inner.push_back(key);
            collect(member, inner, wanted, out);
        }
}

// The tool's required arguments with fitting values, and `value` at `path`.
Json argumentsWith(const AgentTool& tool, const Path& path, const Json& value) {
    Json arguments = Json::object();
    for (const std::string& name : tool.required) arguments[name] = fitting(tool.properties[name]);
    Json* at = &arguments;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const bool last = i + 1 == path.size();
        if (path[i] == "[]") {
            if (!at->is_array()) *at = Json::array();
            if (at->empty()) at->push_back(nullptr);
            at = &(*at)[0];
        } else {
            if (!at->is_object()) *at = Json::object();
            at = &(*at)[path[i]];
        }
        if (last) *at = value;
    }
    return arguments;
}

std::string joined(const Json& names) {
    std::string text;
    for (const Json& name : names) text += (text.empty() ? "" : ", ") + name.get<std::string>();
    return text;
}

bool isKept(std::string_view tool, std::string_view argument) {
    for (const AgentTools::KeptFallback& kept : AgentTools::keptFallbacks())
        if (kept.tool == tool && kept.argument == argument) return true;
    return false;
}

const AgentTools::OwnRefusal* ownRefusal(std::string_view tool, std::string_view argument) {
    for (const AgentTools::OwnRefusal& own : AgentTools::ownRefusals())
        if (own.tool == tool && own.argument == argument) return &own;
    return nullptr;
}

class DispatchGuardTest : public CoreToolTest {
protected:
    void SetUp() override {
        CoreToolTest::SetUp();
        Project project = makeMontageProject(64, 48);
        project.timeline.tracks.mutableAt(0).clips = {
            makeContentClip(LayerContent::color(Fill::color(RGBA{0, 0.5, 1, 1})), 0, 4)};
        open(project);
    }

    // The call is refused with `message` and nothing changed.
    void expectRefused(const AgentTool& tool, const Json& arguments, const std::string& message) {
        const Project before = editor().getProject();
        const std::vector<std::string> edits = history();
        const ToolResult result = call(tool.name, arguments);
        EXPECT_TRUE(result.isError) << tool.name << " " << arguments.dump();
        EXPECT_EQ(result.text, message) << arguments.dump();
        EXPECT_EQ(editor().getProject(), before) << tool.name;
        EXPECT_EQ(history(), edits) << tool.name;
    }
};

// Every published list of names, of every tool, refuses one name it does not hold: the call
// with the list, or the tool in its own words where it has them.
TEST_F(DispatchGuardTest, EveryListedValueIsHeldAtTheCall) {
    std::size_t lists = 0, own = 0;
    for (const AgentTool& tool : AgentTools::allTools().tools()) {
        std::vector<std::pair<Path, Json>> places;
        for (const auto& [key, schema] : tool.properties.items())
            collect(schema, {key}, [](const Json& s) { return s.contains("enum"); }, places);
        for (const auto& [path, schema] : places) {
            SCOPED_TRACE(tool.name + " " + shown(path));
            if (isKept(tool.name, pattern(path))) continue;
            ++lists;
            const Json arguments = argumentsWith(tool, path, "not-listed");
            if (ownRefusal(tool.name, pattern(path))) {
                ++own;
                const Project before = editor().getProject();
                const ToolResult result = call(tool.name, arguments);
                EXPECT_TRUE(result.isError) << arguments.dump();
                EXPECT_EQ(result.text.find(" must be one of "), std::string::npos) << result.text;
                EXPECT_EQ(editor().getProject(), before);
                continue;
            }
            expectRefused(tool, arguments,
                          tool.name + ": " + shown(path) + " must be one of " +
                              joined(schema["enum"]) + "; not \"not-listed\".");
        }
    }
    // Every list but the kept fallbacks, each own refusal among them once.
    EXPECT_GE(lists, 15u);
    EXPECT_EQ(own, AgentTools::ownRefusals().size());
}

// Where the tool refuses an unlisted name itself, its message is the answer, in its place
// among the tool's own checks: with a project open, each refusal reads as listed and changes
// nothing.
TEST_F(DispatchGuardTest, OwnRefusalsAnswerInTheToolsWords) {
    struct Case {
        std::string tool, argument;
        Json arguments;
    };
    for (const Case& row : std::vector<Case>{
             {"transcribe_media", "format", {{"format", "SRT"}, {"path", "/no/such/file.mp4"}}},
             {"add_shape_clip", "kind", {{"kind", "hexagram"}, {"start", 0}, {"duration", 1}}},
             {"add_adjustment_layer", "kind", {{"kind", "foo"}}},
             {"page_document", "action", {{"action", "Trim"}}},
             {"add_3d_object", "kind", {{"kind", "Cube"}}}}) {
        const std::string& name = row.tool;
        const AgentTools::OwnRefusal* refusal = ownRefusal(name, row.argument);
        ASSERT_TRUE(refusal) << name;
        const Project before = editor().getProject();
        const ToolResult result = call(name, row.arguments);
        EXPECT_TRUE(result.isError) << name;
        EXPECT_TRUE(result.text.starts_with(refusal->message)) << name << ": " << result.text;
        // A 3D object of no kind makes no scene for it either.
        EXPECT_EQ(editor().getProject(), before) << name;
    }
}

// The fallbacks the tools' rules give are kept: each names a place of its tool, and where the
// schema publishes a list there, a name outside it reaches the tool.
TEST_F(DispatchGuardTest, KeptFallbacksReachTheTool) {
    for (const AgentTools::KeptFallback& kept : AgentTools::keptFallbacks()) {
        const AgentTool* tool = AgentTools::findTool(std::string(kept.tool));
        ASSERT_TRUE(tool) << kept.tool;
        std::vector<std::pair<Path, Json>> places;
        for (const auto& [key, schema] : tool->properties.items())
            collect(schema, {key}, [](const Json& s) { return s.contains("enum"); }, places);
        const bool found = std::any_of(places.begin(), places.end(), [&](const auto& place) {
            return pattern(place.first) == kept.argument;
        });
        EXPECT_TRUE(found) << kept.tool << " " << kept.argument << " publishes no list";
        EXPECT_FALSE(kept.rule.empty());
    }
    // Where the schema publishes no list, the rule reads any name: an unknown transition
    // removes it, an unknown animation is ignored, a clip id that is no id splits every clip.
    const Clip clip = editor().getProject().timeline.tracks[0].clips[0];
    EXPECT_FALSE(AgentTools::findTool("update_clip")->properties["transition"].contains("enum"));
    EXPECT_FALSE(AgentTools::findTool("add_captions")->properties["preset"].contains("enum"));
    EXPECT_FALSE(call("update_clip", {{"clip_id", clip.id.toString()},
                                      {"transition", "crossfade"},
                                      {"animation_in", "explode"}})
                     .isError);
    EXPECT_FALSE(editor().getProject().timeline.tracks[0].clips[0].transition);
    EXPECT_FALSE(call("split_at", {{"time", 2}, {"clip_id", "not an id"}}).isError);
    EXPECT_EQ(editor().getProject().timeline.tracks[0].clips.size(), 2u);
    // A listed fallback runs: an unknown style is the premium one.
    EXPECT_FALSE(call("auto_animate", {{"style", "disco"}}).isError);
}

// Every time and length of every tool has the one bound, and no number argument anywhere is
// NaN or infinite.
TEST_F(DispatchGuardTest, TimesAndLengthsHaveOneBound) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double latest = ArgumentRanges::latestStart(editor().getProject().timeline);
    std::size_t times = 0, numbers = 0;
    for (const AgentTool& tool : AgentTools::allTools().tools()) {
        std::vector<std::pair<Path, Json>> places;
        for (const auto& [key, schema] : tool.properties.items())
            collect(schema, {key},
                    [](const Json& s) {
                        const std::string type = s.value("type", "");
                        return type == "number" || type == "integer";
                    },
                    places);
        for (const auto& [path, schema] : places) {
            SCOPED_TRACE(tool.name + " " + shown(path));
            // The name that says what the number measures: the member that holds it.
            std::string name;
            for (const std::string& step : path)
                if (step != "[]") name = step;
            const bool inShot = path.size() > 1 && path.front() == "shots";
            const ArgumentRanges::TimeMeasure measure =
                inShot && name == "beats" ? ArgumentRanges::TimeMeasure::none
                                          : ArgumentRanges::measureOf(tool.name, name);
            ++numbers;
            for (const double value : {nan, inf, -inf}) {
                const std::string text = std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
                expectRefused(tool, argumentsWith(tool, path, value),
                              tool.name + ": " + shown(path) + " must be a finite number, not " +
                                  text + ".");
            }
            if (measure == ArgumentRanges::TimeMeasure::none) continue;
            ++times;
            const std::string high =
                measure == ArgumentRanges::TimeMeasure::moment ? ArgumentRanges::numberText(latest)
                                                               : "86400";
            expectRefused(tool, argumentsWith(tool, path, 1e308),
                          tool.name + ": " + shown(path) +
                              " 1e+308 is out of range; allowed: 0–" + high + " s.");
        }
    }
    EXPECT_GE(times, 60u);
    EXPECT_GE(numbers, 150u);

    // The two the issue found: a flash a day and more past the end, an overlay a day long.
    const std::string asset = Uuid::random().toString();
    expectRefused(*AgentTools::findTool("add_flash"), {{"time", 1e308}},
                  "add_flash: time 1e+308 is out of range; allowed: 0–86404 s.");
    expectRefused(*AgentTools::findTool("add_overlay"), {{"asset_id", asset}, {"start", 0}, {"duration", 1e308}},
                  "add_overlay: duration 1e+308 is out of range; allowed: 0–86400 s.");
    // Within the bound a tool keeps its own rule: a negative length where none is allowed.
    expectRefused(*AgentTools::findTool("add_text_clip"), {{"text", "Hi"}, {"duration", -1}},
                  "add_text_clip: duration -1 is out of range; allowed: 0–86400 s.");
    expectRefused(*AgentTools::findTool("split_at"), {{"time", -1}},
                  "split_at: time -1 is out of range; allowed: 0–4 s.");
}

}  // namespace
}  // namespace pelmora::testing
