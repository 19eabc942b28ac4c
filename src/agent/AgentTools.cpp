#include "agent/AgentTools.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "agent/JsonText.h"
#include "appmodel/AppModel.h"
#include "model/AIError.h"
#include "platform/net/Base64.h"

namespace pelmora::AgentTools {
namespace {

AppModel* boundModel = nullptr;

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

// Fails with the unknown-argument or the missing-argument message, in that order.
void checkArguments(const AgentTool& tool, const Json& arguments) {
    std::vector<std::string> unknown;
    if (arguments.is_object())
        for (const auto& [key, value] : arguments.items())
            if (!tool.properties.is_object() || !tool.properties.contains(key))
                unknown.push_back(key);
    if (!unknown.empty()) {
        std::sort(unknown.begin(), unknown.end());
        std::vector<std::string> expected;
        if (tool.properties.is_object())
            for (const auto& [key, value] : tool.properties.items()) expected.push_back(key);
        std::sort(expected.begin(), expected.end());
        throw AIError(tool.name + ": unknown argument" + (unknown.size() >= 2 ? "s" : "") + " " +
                      joined(unknown) + ". Expected: " + joined(expected) + ".");
    }
    std::vector<std::string> missing;
    for (const auto& name : tool.required) {
        auto it = arguments.is_object() ? arguments.find(name) : arguments.end();
        if (!arguments.is_object() || it == arguments.end() || it->is_null())
            missing.push_back(name);
    }
    if (!missing.empty()) throw AIError(tool.name + ": missing " + joined(missing) + ".");
}

}  // namespace

Task<ToolOutput> callTool(AgentTool tool, Json arguments) {
    // The tool is a copy owned by this frame. A refused call never starts the tool.
    checkArguments(tool, arguments);
    co_return co_await tool.run(std::move(arguments));
}

AppModel& appModel() {
    return boundModel ? *boundModel : AppModel::shared();
}

void bindAppModel(AppModel* model) {
    boundModel = model;
}

std::shared_ptr<ProjectEditor> requireEditor() {
    std::shared_ptr<ProjectEditor> editor = appModel().shareEditor();
    if (!editor) throw AIError(std::string(noProjectMessage));
    return editor;
}

bool isOpenEditor(const std::shared_ptr<ProjectEditor>& editor) {
    return editor && appModel().getEditor() == editor.get();
}

std::string describeFailure(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "Unknown error";
}

Json toolContent(const ToolOutput& output) {
    Json block = std::visit(
        [](const auto& v) -> Json {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, ToolOutput::Text>)
                return {{"type", "text"}, {"text", v.text}};
            else if constexpr (std::is_same_v<V, ToolOutput::JsonValue>)
                return {{"type", "text"}, {"text", jsonAnswerText(v.value)}};
            else
                return {
                    {"type", "image"}, {"data", encodeBase64(v.bytes)}, {"mimeType", v.mediaType}};
        },
        output.value);
    return {{"content", Json::array({std::move(block)})}};
}

Json errorContent(const std::string& message) {
    return {{"content", Json::array({{{"type", "text"}, {"text", message}}})}, {"isError", true}};
}

Json toolResultBlock(const std::string& toolUseID, const ToolOutput& output) {
    Json block = {{"type", "tool_result"}, {"tool_use_id", toolUseID}};
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, ToolOutput::Text>)
                block["content"] = v.text;
            else if constexpr (std::is_same_v<V, ToolOutput::JsonValue>)
                block["content"] = jsonAnswerText(v.value);
            else
                block["content"] = Json::array({{{"type", "image"},
                                                 {"source",
                                                  {{"type", "base64"},
                                                   {"media_type", v.mediaType},
                                                   {"data", encodeBase64(v.bytes)}}}}});
        },
        output.value);
    return block;
}

Json errorResultBlock(const std::string& toolUseID, const std::string& message) {
    return {{"type", "tool_result"},
            {"tool_use_id", toolUseID},
            {"content", message},
            {"is_error", true}};
}

}  // namespace pelmora::AgentTools
