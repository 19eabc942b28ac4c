/*
 * Builds the family's tool list by handing the published schemas and a name-to-run map to
 * AgentTools::makeFamilyTools.
 */
#include "agent/families/TalkTools.h"

#include <map>
#include <string_view>

namespace pelmora::TalkTools {

namespace {

const std::map<std::string_view, AgentTool::Run>& talkRuns() {
    // The keys are views of string literals, which live as long as the program, so the static map
    // never holds a dangling name.
    static const std::map<std::string_view, AgentTool::Run> runs{
        {"transcribe_media", transcribeMedia},
        {"import_subtitles", importSubtitles},
        {"translate_captions", translateCaptions},
        {"decal_video", decalVideo},
        {"replace_image", replaceImage},
        {"script_to_video", scriptToVideo},
        {"talk_analysis", talkAnalysis},
        {"talk_edit", talkEdit},
    };
    return runs;
}

}  // namespace

std::vector<AgentTool> makeTools() {
    return AgentTools::makeFamilyTools(toolSchemas(), talkRuns());
}

}  // namespace pelmora::TalkTools
