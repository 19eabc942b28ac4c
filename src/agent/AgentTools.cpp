#include "agent/AgentTools.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/ArgumentCheck.h"
#include "agent/ColourArguments.h"
#include "agent/JsonText.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "platform/core/FailureText.h"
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

// Arguments whose values outside their schema's "enum" the tool reads itself: it falls back to
// a default, passes the text on, or answers its own message. Every other text outside a listed
// "enum" is refused before the tool runs.
const std::set<std::pair<std::string_view, std::string_view>>& toolsReadingOtherChoices() {
    static const std::set<std::pair<std::string_view, std::string_view>> arguments{
        {"create_project", "format"},
        {"create_project", "workspace"},
        {"switch_workspace", "workspace"},
        {"list_media", "kind"},
        {"add_text_clip", "position"},
        {"add_text_clip", "animation"},
        {"caption_look", "preset"},
        {"generate_image", "model"},
        {"generate_image", "add_to"},
        {"generate_video", "model"},
        {"animate", "clips"},
        {"auto_animate", "style"},
        {"beat_sequence", "shots"},
        {"impact", "kind"},
        {"music_edit", "pace"},
        {"music_edit", "framing"},
        {"music_edit", "order"},
        {"speed_ramp", "preset"},
        {"add_title", "animation"},
        {"add_title", "animation_out"},
        {"add_title", "curve"},
        {"add_title", "loop"},
        {"add_shape_clip", "kind"},
        {"add_shape_clip", "animation"},
        {"add_shape_clip", "animation_out"},
        {"add_shape_clip", "curve"},
        {"add_shape_clip", "loop"},
        {"camera", "kind"},
        {"camera", "animation"},
        {"camera", "loop"},
        {"add_overlay", "animation"},
        {"add_overlay", "animation_out"},
        {"add_overlay", "curve"},
        {"add_overlay", "loop"},
        {"transcribe_media", "format"},
        {"import_subtitles", "style"},
        {"translate_captions", "style"},
        {"script_to_video", "style"},
        {"talk_edit", "pace"},
        {"set_layer", "blend"},
        {"add_adjustment_layer", "kind"},
        {"update_adjustment_layer", "kind"},
        {"add_smart_filter", "kind"},
        {"set_layer_style", "style"},
        {"set_layer_style", "position"},
        {"set_layer_style", "blend"},
        {"set_layer_mask", "action"},
        {"select_pixels", "shape"},
        {"select_pixels", "mode"},
        {"use_selection", "action"},
        {"page_document", "action"},
        {"add_block", "kind"},
        {"export_video", "resolution"},
        {"make_carousel", "writer"},
        {"make_carousel", "voice"},
        {"make_carousel", "look"},
        {"make_carousel", "shape"},
        {"export_pages", "format"},
        {"create_3d_scene", "lighting"},
        {"create_3d_scene", "camera_move"},
        {"set_3d_camera", "move"},
        {"set_3d_camera", "lighting"},
        {"add_3d_object", "material"},
        {"add_3d_object", "motions"},
        {"update_3d_object", "material"},
        {"update_3d_object", "motions"},
        {"add_3d_to_video", "animation"},
        {"add_3d_to_video", "animation_out"},
        {"capture_3d", "detail"},
    };
    return arguments;
}

}  // namespace

bool readsOtherChoices(std::string_view tool, std::string_view argument) {
    return toolsReadingOtherChoices().contains({tool, argument});
}

std::vector<std::pair<std::string, std::string>> argumentsReadingOtherChoices() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [tool, argument] : toolsReadingOtherChoices())
        out.emplace_back(std::string(tool), std::string(argument));
    return out;
}

namespace {

// Fails with the unknown-argument or the missing-argument message, in that order, then with the
// message of the first value that does not fit its schema.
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
    checkArgumentValues(tool.name, tool.properties, arguments, [&](std::string_view key) {
        return readsOtherChoices(tool.name, key);
    });
    checkColourArguments(tool.name, arguments);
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

std::string describeFailure(const std::exception_ptr& error) { return failureText(error); }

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
