/*
 * Checks colour texts inside a tool's JSON arguments against a table of tool names and paths.
 * checkColourArguments picks the rows of the tool, visit follows each path down through objects
 * and lists, and checkColour judges the value at its end. Absent members and values of other types
 * pass without a message. The first unreadable colour throws, so the order of rows and list
 * elements decides which one is reported.
 */
#include "agent/ColourArguments.h"

#include <string>

#include "agent/ArgumentCheck.h"
#include "model/AIError.h"
#include "model/RGBA.h"

namespace pelmora::AgentTools {
namespace {

// Folds ASCII letters only, whatever the locale: "Green" equals "green", and other bytes must
// match exactly.
bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

void checkColour(const ColourArgument& argument, const Json& value, const std::string& shown) {
    if (!value.is_string()) return;
    const std::string& text = value.get_ref<const std::string&>();
    if (RGBA::parseHex(text)) return;
    for (const std::string_view word : argument.words)
        if (sameLetters(text, word)) return;
    std::string give;
    for (const std::string_view word : argument.words) give += std::string(word) + ", ";
    // The words green and blue first give "green, blue, "; swapping the last two characters yields
    // "green, blue or ", ready for the hex hint. With no words the text is empty, and size() - 2
    // would wrap round, hence the test.
    if (!give.empty()) give.replace(give.size() - 2, 2, " or ");
    throw AIError(std::string(argument.tool) + ": " + shown + " " + shownValue(value) +
                  " is not a colour; give " + give + "a hex colour like #FF5A36.");
}

// Walks `path` from `value`, naming each step as the messages do ("shots[2].color").
void visit(const ColourArgument& argument, const Json& value, std::string_view path,
           const std::string& shown) {
    // The path is used up, so this value is the colour itself.
    if (path.empty()) {
        checkColour(argument, value, shown);
        return;
    }
    // For "shots[].color" the step is "shots[]" and the rest "color". The last step has no dot,
    // and its rest must be empty: npos + 1 is 0, so substr would give the whole path again and the
    // walk would not end.
    const std::size_t dot = path.find('.');
    std::string_view step = path.substr(0, dot);
    const std::string_view rest = dot == std::string_view::npos ? "" : path.substr(dot + 1);
    const bool everyElement = step.ends_with("[]");
    if (everyElement) step.remove_suffix(2);
    if (!value.is_object()) return;
    const auto found = value.find(std::string(step));
    if (found == value.end()) return;
    // The first step gets no leading dot; later ones are joined, as in
    // "settings.photo_filter.color".
    const std::string name = shown.empty() ? std::string(step) : shown + "." + std::string(step);
    if (!everyElement) {
        visit(argument, *found, rest, name);
        return;
    }
    // Each element is visited under its zero-based index, so the third shot is named shots[2].
    if (!found->is_array()) return;
    for (std::size_t i = 0; i < found->size(); ++i)
        visit(argument, (*found)[i], rest, name + "[" + std::to_string(i) + "]");
}

}  // namespace

// One row per tool and path; a tool with several colours has several rows. A tool name or path
// that matches nothing raises no error, so a misspelt row simply checks nothing.
const std::vector<ColourArgument>& colourArguments() {
    static const std::vector<ColourArgument> arguments{
        {"add_text_clip", "color", {}},
        {"add_captions", "active_color", {}},
        {"design_add_text", "color", {}},
        {"design_set_background", "color2", {}},
        {"chroma_key", "color", {"green", "blue"}},
        {"beat_sequence", "shots[].color", {}},
        {"beat_sequence", "shots[].gradient[]", {}},
        {"add_title", "fill", {}},
        {"add_title", "gradient[]", {}},
        {"add_title", "stroke_color", {}},
        {"add_title", "shadow_color", {}},
        {"add_title", "glow_color", {}},
        {"add_shape_clip", "fill", {}},
        {"add_shape_clip", "gradient[]", {}},
        {"add_flash", "color", {}},
        {"create_3d_scene", "background", {}},
        {"add_3d_object", "color", {}},
        {"add_3d_object", "outline_color", {}},
        {"update_3d_object", "color", {}},
        {"update_3d_object", "outline_color", {}},
        {"set_3d_camera", "background", {"none"}},
        {"set_layer_style", "color", {}},
        {"set_layer_style", "colors[]", {}},
        {"use_selection", "color", {}},
        {"add_gradient_layer", "color", {}},
        {"add_adjustment_layer", "settings.black_white.tint", {}},
        {"add_adjustment_layer", "settings.photo_filter.color", {}},
        {"add_adjustment_layer", "settings.gradient[]", {}},
        {"update_adjustment_layer", "settings.black_white.tint", {}},
        {"update_adjustment_layer", "settings.photo_filter.color", {}},
        {"update_adjustment_layer", "settings.gradient[]", {}},
    };
    return arguments;
}

// checkColourArguments does not walk this list, so a row here refuses nothing.
// design_set_background is split between the two lists: color here, color2 above.
const std::vector<ColourArgument>& coloursToolsCheckThemselves() {
    static const std::vector<ColourArgument> arguments{
        {"set_canvas", "fill", {"black", "blur"}},
        {"caption_look", "active_color", {}},
        {"design_set_background", "color", {}},
        {"add_block", "accent", {}},
    };
    return arguments;
}

void checkColourArguments(std::string_view tool, const Json& arguments) {
    for (const ColourArgument& argument : colourArguments())
        if (argument.tool == tool) visit(argument, arguments, argument.path, "");
}

}  // namespace pelmora::AgentTools
