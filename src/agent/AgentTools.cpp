#include "agent/AgentTools.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/ArgumentCheck.h"
#include "agent/ArgumentRanges.h"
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

// Arguments whose values of another JSON type than the schema's the tool reads itself, as its
// own rules say (ignored, taken as text, or refused with the tool's own message). A name ending
// in "[]" covers what the value holds as well. Every other value of the wrong type is refused
// before the tool runs.
const std::set<std::pair<std::string_view, std::string_view>>& toolsReadingOtherTypes() {
    static const std::set<std::pair<std::string_view, std::string_view>> arguments{
        {"design_add_text", "text"},       // a number adds an empty text
        {"design_set_background", "color"},  // another type fails with "invalid color"
        {"export_pages", "folder"},        // another type fails with the tool's message
        {"open_psd", "path"},              // another type fails with "path"
        {"use_selection", "action"},       // another type fails with "unknown action"
        {"page_document", "action"},
        {"translate_captions", "language"},  // another type fails with the list of languages
        {"animate", "clips"},              // a text animates nothing
        {"add_block", "accent"},           // a number is ignored
        {"add_block", "image_asset_id"},   // any other value fails with the tool's message
        {"add_block", "start"},            // present, whatever its type, makes the "Block" edit
        {"add_block", "duration"},
        {"add_block", "x"},                // present, whatever its type, places the block
        {"add_block", "y"},
        {"add_block", "scale"},
        {"check_video", "sound"},          // the text "false" counts as absent
        {"mix_audio", "clip_id"},          // a number mixes the whole project
        {"distort_layer", "corners[]"},    // a text among the pairs is skipped
        {"use_selection", "px"},           // a text fails with the tool's own "px"
        {"add_gradient_layer", "radial"},  // a text makes a linear gradient
        {"add_adjustment_layer", "kind"},  // another type fails with "unknown kind"
        {"talk_edit", "keep_ids[]"},       // a list holding a text is ignored as a whole
        {"render_3d", "times[]"},          // a list holding a text falls back to time
        {"set_3d_camera", "frame_all"},    // the text "true" is ignored
    };
    return arguments;
}

// Whether the tool reads a value outside the published list at `argument` itself: by a
// fallback, or by its own refusal.
bool readsUnlisted(std::string_view tool, std::string_view argument) {
    const auto names = [&](const auto& entry) {
        return entry.tool == tool && entry.argument == argument;
    };
    return std::any_of(keptFallbacks().begin(), keptFallbacks().end(), names) ||
           std::any_of(ownRefusals().begin(), ownRefusals().end(), names);
}

OwnReading readingOf(std::string_view tool, std::string_view argument) {
    const auto& arguments = toolsReadingOtherTypes();
    const std::string items = std::string(argument) + "[]";
    if (arguments.contains({tool, items})) return OwnReading::everything;
    if (arguments.contains({tool, argument})) return OwnReading::value;
    return OwnReading::none;
}

}  // namespace

const std::vector<KeptFallback>& keptFallbacks() {
    // Only where the tool's rules say in so many words what an unlisted value does; every other
    // value outside a published list is refused.
    static const std::vector<KeptFallback> kept{
        {"create_project", "workspace", "an unknown text gives none"},
        {"list_media", "kind", "an unknown text gives no filter"},
        {"add_text_clip", "animation", "an unknown name leaves the entrance as added"},
        {"add_text_clip", "position", "anything else is the middle (0.5)"},
        {"generate_image", "add_to", "any other value: it stays in the library only"},
        {"generate_image", "model", "an id the catalogue lacks: its first image model"},
        {"generate_video", "model", "an unknown model id: the default video model"},
        {"make_carousel", "writer", "any other value or none: the on-device writer"},
        {"make_carousel", "voice", "absent or not a raw name, casual"},
        {"make_carousel", "look", "absent or not a raw name gives bold"},
        {"make_carousel", "shape", "absent or not a raw name gives portrait"},
        {"export_pages", "format", "only \"jpg\" selects JPEG; anything else is PNG"},
        {"auto_animate", "style", "absent, not a string or unknown means premium"},
        {"animate", "clips[].loop", "names outside the list remove the loop"},
        {"animate", "clips[].transition", "a name outside the list removes the transition"},
        {"animate", "clips[].in.preset", "a name outside the list leaves the entrance"},
        {"animate", "clips[].out.preset", "a name outside the list leaves the exit"},
        {"animate", "clips[].in.curve", "other names give no curve"},
        {"animate", "clips[].out.curve", "other names give no curve"},
        {"animate", "clips[].in.unit", "anything else gives none"},
        {"animate", "clips[].out.unit", "anything else gives none"},
        {"animate", "clips[].in.order", "anything else gives none"},
        {"animate", "clips[].out.order", "anything else gives none"},
        {"beat_sequence", "shots[].animation", "unknown animation names are ignored"},
        {"beat_sequence", "shots[].transition", "unknown names give no transition"},
        {"music_edit", "pace", "absent or unknown gives groove"},
        {"music_edit", "framing", "any other value or none means fill"},
        {"music_edit", "order", "any other value or none means best"},
        {"add_title", "animation", "an unknown value gives none"},
        {"add_title", "animation_out", "the same way as animation"},
        {"add_title", "loop", "\"none\" or an unknown value gives no loop"},
        {"add_title", "curve", "another text gives no curve"},
        {"add_shape_clip", "animation", "every other unusable argument falls back"},
        {"add_shape_clip", "animation_out", "every other unusable argument falls back"},
        {"add_shape_clip", "loop", "every other unusable argument falls back"},
        {"add_shape_clip", "curve", "every other unusable argument falls back"},
        {"add_overlay", "animation", "any other value changes nothing"},
        {"add_overlay", "animation_out", "every other unusable argument falls back"},
        {"add_overlay", "loop", "any other value changes nothing"},
        {"add_overlay", "curve", "every other unusable argument falls back"},
        {"camera", "kind", "an unknown kind adds nothing; its moments are still counted"},
        {"camera", "animation", "unusable arguments fall back to their defaults"},
        {"camera", "loop", "unusable arguments fall back to their defaults"},
        {"create_3d_scene", "lighting", "other strings are ignored"},
        {"create_3d_scene", "camera_move", "a value not one of the raw values is ignored"},
        {"update_3d_object", "motions[]", "names that are not motions are dropped"},
        {"update_3d_object", "material", "an unknown material keeps the current one"},
        {"add_3d_to_video", "animation", "an unknown animation gives none"},
        {"add_3d_to_video", "animation_out", "an unknown animation gives none"},
        {"set_3d_camera", "lighting", "a value not one of the raw values is ignored"},
        {"set_3d_camera", "move", "a value not one of the raw values is ignored"},
        {"capture_3d", "detail", "any other name counts as reduced"},
        {"import_subtitles", "style", "absent or not a preset name gives clean"},
        {"translate_captions", "style", "not a preset name: the captions keep their look"},
        {"script_to_video", "style", "absent or not a style name gives hype"},
        {"talk_edit", "pace", "absent or not a pace name gives natural"},
        {"set_layer", "blend", "an unknown string is ignored"},
        {"set_layer_style", "blend", "unknown blend modes are ignored"},
        {"set_layer_style", "position", "any other string keeps the current position"},
        {"select_pixels", "mode", "absent, not a string or no match gives replace"},
        {"select_pixels", "shape", "any other string: the pixel selection becomes absent"},
        {"add_block", "kind", "an unknown name also gives none"},
        {"update_adjustment_layer", "kind", "an unknown or non-string kind is ignored"},
    };
    return kept;
}

const std::vector<OwnRefusal>& ownRefusals() {
    static const std::vector<OwnRefusal> refusals{
        {"transcribe_media", "format", "format is one of text, timed, srt, vtt, json"},
        {"caption_look", "preset", "unknown preset "},
        {"add_shape_clip", "kind", "unknown kind"},
        {"speed_ramp", "preset", "give a preset or at least two points"},
        {"add_adjustment_layer", "kind", "unknown kind"},
        {"add_smart_filter", "kind", "a layer with pixels and a known kind"},
        {"set_layer_mask", "action", "unknown action"},
        {"use_selection", "action", "unknown action"},
        {"page_document", "action", "unknown action"},
        {"add_3d_object", "kind", "unknown kind "},
    };
    return refusals;
}

bool readsOtherTypes(std::string_view tool, std::string_view argument) {
    return readingOf(tool, argument) != OwnReading::none;
}

std::vector<std::pair<std::string, std::string>> argumentsReadingOtherTypes() {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto [tool, argument] : toolsReadingOtherTypes()) {
        if (argument.ends_with("[]")) argument.remove_suffix(2);
        out.emplace_back(std::string(tool), std::string(argument));
    }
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
    checkArgumentValues(
        tool.name, tool.properties, arguments,
        [&](std::string_view key) { return readingOf(tool.name, key); },
        [&](std::string_view path) { return readsUnlisted(tool.name, path); });
}

}  // namespace

Task<ToolOutput> callTool(AgentTool tool, Json arguments) {
    // The tool is a copy owned by this frame. A refused call never starts the tool.
    checkArguments(tool, arguments);
    // Times and lengths against the open timeline (an empty one without a project).
    const ProjectEditor* editor = appModel().getEditor();
    ArgumentRanges::requireTimelineBounds(tool.name, arguments,
                                          editor ? editor->getProject().timeline : Timeline{});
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
