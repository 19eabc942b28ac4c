// The cutting tools: a clip re-cut to the stretches the model chose from its transcript, and a
// spoken clip without its pauses.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "agent/AgentTools.h"
#include "agent/ArgumentReaders.h"
#include "agent/ClipWords.h"
#include "agent/CoreTools.h"
#include "agent/CuttingTools.h"
#include "agent/MediaClip.h"
#include "agent/ToolJSON.h"
#include "appmodel/AppModel.h"
#include "autoedit/RushPlan.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "model/PlaybackRate.h"
#include "sound/Transcriber.h"
#include "sound/TranscriptStore.h"

namespace pelmora::AgentTools {

std::optional<KeptRange> segmentRange(const Json& segment, const Clip& clip) {
    const std::optional<double> start = PhotoshopTools::readNumber(args::find(segment, "start"));
    const std::optional<double> end = PhotoshopTools::readNumber(args::find(segment, "end"));
    if (!start || !end || !(*start < *end)) return std::nullopt;
    const double used = withUsableSpeed(clip).computeSourceDuration();
    const KeptRange range{clip.trimIn + std::max(*start, 0.0), clip.trimIn + std::min(*end, used)};
    // A segment that begins at or past the end of the span keeps nothing.
    if (!(range.start < range.end)) return std::nullopt;
    return range;
}

}  // namespace pelmora::AgentTools

namespace pelmora::CoreTools {

namespace {

constexpr double sentencePause = 0.7;

// The segments as a list of objects; anything else, a list holding anything else included,
// counts as no segment.
std::vector<Json> readSegmentObjects(const Json& arguments) {
    const Json* segments = args::find(arguments, "segments");
    if (!segments || !segments->is_array()) return {};
    if (!std::all_of(segments->begin(), segments->end(), [](const Json& s) { return s.is_object(); }))
        return {};
    return segments->get<std::vector<Json>>();
}

}  // namespace

Answer keepSegments(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    const std::optional<Uuid> id = ToolArguments::readUUID(args::find(arguments, "clip_id"));
    const std::optional<Clip> clip = id ? editor.getProject().timeline.findClip(*id) : std::nullopt;
    if (!clip) throw AIError("unknown clip_id");
    std::vector<KeptRange> ranges;
    for (const Json& segment : readSegmentObjects(arguments))
        if (const std::optional<KeptRange> range = AgentTools::segmentRange(segment, *clip))
            ranges.push_back(*range);
    editor.applyRoughCut(clip->id, ranges);
    const Json overview = AgentTools::projectJSON(editor);
    const auto timeline = overview.find("timeline");
    return timeline != overview.end() ? *timeline : Json::object();
}

Task<Answer> removeSilences(Json arguments) {
    // Held by this frame: the cut goes to the editor of the call.
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const MediaClip media = resolveMediaClip(*editor, arguments);
    const std::string locale = readTranscriptionLocale(arguments);
    std::vector<TranscriptWord> words;
    const std::vector<TranscriptWord>* heard = AgentTools::clipWords().find(media.clip, locale);
    if (heard && !heard->empty()) {
        words = *heard;
    } else {
        const double from = media.clip.trimIn;
        const double to = from + withUsableSpeed(media.clip).computeSourceDuration();
        // A named awaiter: GCC 12 destroys lambda temporaries of a co_await expression twice.
        auto hearing = onWorker([asset = media.asset, file = media.file, locale, from, to] {
            return TranscriptStore::shared().loadWords(asset, file, locale, {}, from, to);
        });
        words = co_await hearing;
        // Closed while the words were heard: nothing of it can be cut any more.
        if (!editor->isAlive()) throw AIError("The project was closed before its silences were removed.");
    }
    editor->applyRushPlan(RushPlan::makeSilenceOnlyPlan(
        media.clip.id, Transcriber::groupSentences(words, sentencePause)));
    co_return "Silences removed.";
}

}  // namespace pelmora::CoreTools
