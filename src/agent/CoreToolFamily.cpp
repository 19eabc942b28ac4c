/*
 * Joins the published schemas of the core tools to the functions that carry them out. Two
 * templates bring the CoreTools functions to one signature and turn an Answer into a ToolOutput;
 * builtRuns files the results by tool name, and makeFamilyTools looks up each schema's name there.
 * The schemas decide order and wording, the map decides which of them become tools, and the name
 * is the only link between the two.
 */
#include "agent/CoreToolFamily.h"

#include <map>
#include <string_view>

#include "agent/AgentTools.h"
#include "agent/CoreToolSchemas.h"
#include "agent/CoreTools.h"

namespace pelmora::AgentTools {

namespace {

using CoreRun = CoreTools::Answer (*)(AppModel&, const Json&);

// Most core runs do not suspend: each acts on the model at once and answers.
template <CoreRun run>
Task<ToolOutput> runCore(Json arguments) {
    // The arguments are a by-value parameter kept in the coroutine's frame, so the reference
    // handed to run stays valid throughout the call.
    CoreTools::Answer answer = run(appModel(), arguments);
    // An Answer holds either a text or a JSON value, so when text() is null, json() is not and can
    // be dereferenced.
    if (const std::string* text = answer.text()) co_return ToolOutput::text(*text);
    co_return ToolOutput::json(*answer.json());
}

using SuspendingRun = Task<CoreTools::Answer> (*)(Json);

// The run is a template argument, not a lambda capture, so there is no captured state that would
// have to outlive the suspension.
template <SuspendingRun run>
Task<ToolOutput> runSuspending(Json arguments) {
    // The arguments are moved into the awaited run and must not be read here afterwards.
    CoreTools::Answer answer = co_await run(std::move(arguments));
    if (const std::string* text = answer.text()) co_return ToolOutput::text(*text);
    co_return ToolOutput::json(*answer.json());
}

const std::map<std::string_view, AgentTool::Run>& builtRuns() {
    // The keys are views of string literals, which last as long as the program. render_frame and
    // render_motion need no wrapper because they already return a ToolOutput task.
    static const std::map<std::string_view, AgentTool::Run> runs{
        {"get_project", runCore<CoreTools::getProject>},
        {"list_projects", runCore<CoreTools::listProjects>},
        {"open_project", runCore<CoreTools::openProject>},
        {"create_project", runCore<CoreTools::createProject>},
        {"switch_workspace", runCore<CoreTools::switchWorkspace>},
        {"list_media", runCore<CoreTools::listMedia>},
        {"import_media", runSuspending<CoreTools::importMedia>},
        {"add_to_timeline", runCore<CoreTools::addToTimeline>},
        {"add_text_clip", runCore<CoreTools::addTextClip>},
        {"split_at", runCore<CoreTools::splitAt>},
        {"delete_clips", runCore<CoreTools::deleteClips>},
        {"update_clip", runCore<CoreTools::updateClip>},
        {"adjust_clip", runCore<CoreTools::adjustClip>},
        {"generate_image", runSuspending<CoreTools::generateImage>},
        {"generate_video", runSuspending<CoreTools::generateVideo>},
        {"generate_voice", runSuspending<CoreTools::generateVoice>},
        {"design_add_text", runCore<CoreTools::designAddText>},
        {"design_add_image", runCore<CoreTools::designAddImage>},
        {"design_set_background", runCore<CoreTools::designSetBackground>},
        {"render_frame", CoreTools::renderFrame},
        {"export_video", runSuspending<CoreTools::exportVideo>},
        {"set_keyframe", runCore<CoreTools::setKeyframe>},
        {"animate", runCore<CoreTools::animate>},
        {"auto_animate", runCore<CoreTools::autoAnimate>},
        {"render_motion", CoreTools::renderMotion},
        {"clear_keyframes", runCore<CoreTools::clearKeyframes>},
        {"auto_reframe", runSuspending<CoreTools::autoReframe>},
        {"detect_beats", runSuspending<CoreTools::detectBeats>},
        {"cut_to_beats", runCore<CoreTools::cutToBeats>},
        {"set_canvas", runCore<CoreTools::setCanvas>},
        {"freeze_frame", runSuspending<CoreTools::freezeFrame>},
        {"chroma_key", runCore<CoreTools::chromaKey>},
        {"get_brand", runCore<CoreTools::getBrand>},
        {"add_captions", runSuspending<CoreTools::addCaptions>},
        {"get_transcript", runSuspending<CoreTools::getTranscript>},
        {"keep_segments", runCore<CoreTools::keepSegments>},
        {"remove_silences", runSuspending<CoreTools::removeSilences>},
        {"caption_look", runCore<CoreTools::captionLook>},
        {"undo", runCore<CoreTools::undo>},
    };
    return runs;
}

}  // namespace

std::vector<AgentTool> makeFamilyTools(const std::vector<ToolSchema>& schemas,
                                       const std::map<std::string_view, AgentTool::Run>& runs) {
    std::vector<AgentTool> tools;
    for (const ToolSchema& schema : schemas) {
        // Names must match to the letter: a run filed under "split" would not be found for the
        // schema "split_at".
        auto run = runs.find(schema.name);
        // A run without a schema is dropped just as quietly, since only the schemas are walked. A
        // misspelt name therefore shows up as an absent tool, not as an error.
        if (run == runs.end()) continue;
        tools.push_back(AgentTool{.name = schema.name,
                                  .description = schema.description,
                                  .properties = schema.properties,
                                  .required = schema.required,
                                  .run = run->second});
    }
    return tools;
}

std::vector<AgentTool> makeTools() {
    return makeFamilyTools(coreToolSchemas(), builtRuns());
}

}  // namespace pelmora::AgentTools
