/*
 * Answers two tool calls about what the user has selected or marked in the open project, one with
 * JSON and one with a JPEG. Each run first gets the open editor from AgentTools::requireEditor and
 * reads everything else through it. makeTools pairs the two runs with the text and argument schema
 * that the model sees, and nothing is kept between calls.
 */
#include "agent/ContextTools.h"

#include <optional>
#include <string>

#include "agent/AgentContext.h"
#include "agent/AgentTools.h"
#include "agent/CoreTools.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"

namespace pelmora::ContextTools {

namespace {

// Goes with every call of renderContextPicture; the tool has no argument to change it.
constexpr double viewSide = 1024;

Task<ToolOutput> getContext(Json) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    co_return ToolOutput::json(makeAgentContext(*editor));
}

Task<ToolOutput> viewContext(Json arguments) {
    // The shared pointer lives in the coroutine's frame, so the editor stays alive while the
    // picture is awaited, even if its other owners let go.
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    // Only a JSON number names a moment; "3" or null leaves the choice to the picture.
    std::optional<double> time;
    if (arguments.is_object()) {
        const auto found = arguments.find("time");
        // The bound is applied before the number is used: 12.5 stays 12.5, while a huge value is
        // held within a day.
        if (found != arguments.end() && found->is_number())
            time = CoreTools::boundSeconds(found->get<double>());
    }
    Task<std::optional<std::string>> picture = renderContextPicture(editor, time, viewSide);
    std::optional<std::string> jpeg = co_await picture;
    // A missing picture becomes a failure the model can read; the check has to come before the
    // dereference below.
    if (!jpeg) throw AIError("Render failed");
    co_return ToolOutput::image(std::move(*jpeg), "image/jpeg");
}

}  // namespace

std::vector<AgentTool> makeTools() {
    return {
        AgentTool{
            .name = "get_context",
            .description =
                "What the user is pointing at in the app right now, so they don't have to "
                "describe it: the clips (or layers) selected with their ids, text, times and "
                "place on the frame, the whole track when all of it is selected, the playhead, "
                "and the marks they drew on the picture with what lies under each. Call it "
                "whenever a request says this, that, here, these, the selected one, or names "
                "nothing. Boxes are fractions of the frame from its top left corner.",
            .properties = Json::object(),
            .required = {},
            .run = getContext},
        AgentTool{
            .name = "view_context",
            .description =
                "A picture of what the user is pointing at: the frame at the playhead (or at "
                "the moment of their last mark; or the design page) with the selected clips "
                "outlined in blue, numbered in the order of get_context, and their marks drawn "
                "in red with their numbers. time: another moment of the montage, in seconds.",
            .properties = {{"time", {{"type", "number"}}}},
            .required = {},
            .run = viewContext},
    };
}

}  // namespace pelmora::ContextTools
