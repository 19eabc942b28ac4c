/*
 * Pairs each study and motion tool's name with the coroutine that runs it, and passes that pairing
 * with the family's schemas to AgentTools::makeFamilyTools to get the tool records.
 */
#include "agent/families/StudyTools.h"

#include <map>
#include <string_view>

namespace pelmora::StudyTools {

namespace {

const std::map<std::string_view, AgentTool::Run>& studyRuns() {
    // Built on the first call and then shared. The keys view string literals, so they never
    // dangle; the map sorts by name, so it carries no table order.
    static const std::map<std::string_view, AgentTool::Run> runs{
        {"study_video", studyVideo},
        {"video_frames", videoFrames},
        {"video_frame", videoFrame},
        {"cut_out_elements", cutOutElements},
        {"view_asset", viewAsset},
        {"music_rhythm", musicRhythm},
        {"beat_sequence", beatSequence},
        {"music_edit", musicEdit},
        {"impact", impact},
        {"track_motion", trackMotion},
        {"check_layout", checkLayout},
        {"echo", echo},
        {"speed_ramp", speedRamp},
        {"add_title", addTitle},
        {"add_shape_clip", addShapeClip},
        {"camera", camera},
        {"add_flash", addFlash},
        {"add_music", addMusic},
        {"add_overlay", addOverlay},
        {"transform_clip", transformClip},
    };
    return runs;
}

}  // namespace

std::vector<AgentTool> makeTools() {
    return AgentTools::makeFamilyTools(toolSchemas(), studyRuns());
}

}  // namespace pelmora::StudyTools
