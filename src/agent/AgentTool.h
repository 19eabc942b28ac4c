#pragma once
// The tool record: one action that the editing agent and outside MCP clients can take on the
// open project, with the text that tells the model what it does and the schema of its
// arguments. Every tool of every family is one `AgentTool` value in the one table
// (agent/ToolTable.h); both callers reach it only through `AgentTools::callTool`.
//
// Writing a tool (see platform/core/Task.h for the asynchronous rules):
//
//   AgentTool{
//       .name = "rename_clip",
//       .description = "Renames a clip.",
//       .properties = {{"clip_id", {{"type", "string"}, {"description", "The clip."}}},
//                      {"name", {{"type", "string"}}}},
//       .required = {"clip_id", "name"},
//       .run = [](Json args) -> Task<ToolOutput> {   // no captures: see Task.h
//           std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
//           ...                                       // read arguments by their JSON type
//           co_return ToolOutput::text("Renamed.");  // or throw AIError("...")
//       }}
//
// By the time `run` is called the arguments hold only declared names, every required one, and
// values of the JSON types the schema publishes (`callTool` checked that, but for the arguments
// a tool reads in other types itself); what a value means (a listed name, a range, an id, a
// partial entry) is the tool's to read by its rules. A failure is an `AIError` whose message
// the caller shows unchanged.

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "model/Json.h"
#include "platform/core/Task.h"

namespace pelmora {

// What a tool answers: plain text, a JSON value, or a picture.
struct ToolOutput {
    struct Text {
        std::string text;
        bool operator==(const Text&) const = default;
    };
    // An object or array; the caller writes it as compact JSON with sorted keys.
    struct JsonValue {
        Json value;
        bool operator==(const JsonValue&) const = default;
    };
    struct Image {
        std::string bytes;
        std::string mediaType;  // "image/jpeg", "image/png"
        bool operator==(const Image&) const = default;
    };

    std::variant<Text, JsonValue, Image> value;

    static ToolOutput text(std::string s) { return {Text{std::move(s)}}; }
    static ToolOutput json(Json v) { return {JsonValue{std::move(v)}}; }
    static ToolOutput image(std::string bytes, std::string mediaType) {
        return {Image{std::move(bytes), std::move(mediaType)}};
    }

    bool operator==(const ToolOutput&) const = default;
};

struct AgentTool {
    // The tool's run action: main thread, arguments exactly as the caller received them.
    using Run = std::function<Task<ToolOutput>(Json arguments)>;

    std::string name;         // snake case, unique in the table, matched exactly
    std::string description;  // for the model
    // Argument name -> JSON-schema object, published unchanged; an object, possibly empty.
    Json properties = Json::object();
    // Names that must be given (not null), in the order they are reported when missing.
    std::vector<std::string> required;
    Run run;
};

}  // namespace pelmora
