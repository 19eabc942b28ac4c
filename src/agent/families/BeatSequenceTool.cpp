// beat_sequence: the main track laid as shots whose cuts fall on the music's beats.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "agent/AgentTools.h"
#include "agent/ArgumentReaders.h"
#include "agent/CoreTools.h"
#include "agent/ToolArguments.h"
#include "agent/ToolJSON.h"
#include "agent/families/StudyClipSupport.h"
#include "agent/families/StudyTools.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorBeats.h"
#include "model/AIError.h"
#include "state/MediaLibrary.h"

namespace pelmora::StudyTools {

namespace {

// Grid places from the model stay far inside what an integer index can hold.
constexpr double largestBeatCount = 100000;
// In beats, not seconds: at 120 beats a minute it is 0.0625 s. Being above zero, it makes each
// shot move the grid place forward.
constexpr double shortestShot = 0.125;

double boundBeats(double beats) {
    return std::clamp(beats, -largestBeatCount, largestBeatCount);
}

// The shot's content and its layer, or none when it names neither an asset nor a colour.
std::optional<Layer> makeShotLayer(const ProjectEditor& editor, const Json& shot) {
    // Sources are tried in order: asset, gradient, colour. An asset_id that resolves to nothing
    // falls through to the fills instead of failing.
    if (std::optional<Asset> asset = AgentTools::resolveAsset(AgentTools::appModel().getLibrary(),
                                                              ToolArguments::member(shot, "asset_id"))) {
        LayerContent content =
            asset->kind == AssetKind::video
                ? LayerContent::video(MediaContent{asset->id, {{0, 0}, {1, 1}}})
                : LayerContent::image(ImageContent{asset->id, {{0, 0}, {1, 1}}, std::nullopt, std::nullopt});
        // An asset's frame is computed from its pixel size, whereas the fills below cover the
        // whole canvas.
        const Rect frame = editor.computeClipFrame(true, static_cast<double>(asset->pixelWidth),
                                                   static_cast<double>(asset->pixelHeight));
        return makeNewLayer(asset->name, std::move(content), frame);
    }

    const Size canvas = editor.getCanvasSize();
    const Rect whole{{0, 0}, {canvas.width, canvas.height}};
    // Only the first two texts count. If either is not a readable hex colour, the gradient is
    // dropped and the plain colour is tried.
    if (auto texts = ArgumentReaders::readTexts(shot, "gradient"); texts && texts->size() >= 2) {
        const std::optional<RGBA> top = RGBA::parseHex((*texts)[0]);
        const std::optional<RGBA> bottom = RGBA::parseHex((*texts)[1]);
        if (top && bottom)
            return makeNewLayer("Background",
                                LayerContent::color(Fill::linear(
                                    {GradientStop{*top, 0}, GradientStop{*bottom, 1}}, 90)),
                                whole);
    }
    if (std::optional<RGBA> color = readColor(shot, "color"))
        return makeNewLayer("Background", LayerContent::color(Fill::color(*color)), whole);
    return std::nullopt;
}

// Three decimals for the answer: 12.34567 becomes 12.346.
double roundThousandths(double v) {
    return std::round(v * 1000) / 1000;
}

}  // namespace

// Builds all the clips first and places them in one call at the end, so an error in any shot
// leaves the timeline as it was.
Task<ToolOutput> beatSequence(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();

    // The grid: the given beats when there are two, else the beats marked on the timeline.
    std::vector<double> grid = readTimes(arguments, "beats").value_or(std::vector<double>{});
    // A single given beat sets no interval, so it is replaced by the timeline's beats, not merged
    // with them.
    if (grid.size() < 2) grid = editor->getBeatTimes();
    if (grid.size() < 2)
        throw AIError("No beats: pass beats (from music_rhythm) or detect the beats of the song first.");
    // Places count along the grid in time order, and the given beats may come in any order.
    std::sort(grid.begin(), grid.end());

    // Counted in beats along the grid and allowed to be fractional; beatTime turns it into
    // seconds.
    double place = 0;
    if (auto first = ToolArguments::readInteger(ToolArguments::member(arguments, "start_beat")))
        place = boundBeats(static_cast<double>(*first));
    const bool append = readFlag(arguments, "append").value_or(false);

    // A list of objects; any other value counts as no shots.
    std::vector<const Json*> shots;
    if (const Json* list = ToolArguments::readArray(ToolArguments::member(arguments, "shots"))) {
        // The pointers look into arguments, which this call holds by value and doesn't change, so
        // they stay valid throughout.
        for (const Json& element : *list) shots.push_back(&element);
        // One element that isn't an object empties the whole list, so the shots are never laid
        // with a gap in their numbering.
        if (!std::all_of(shots.begin(), shots.end(), [](const Json* s) { return s->is_object(); }))
            shots.clear();
    }

    // At least 1, because the shortest clip length below divides by it.
    const int fps = std::max(editor->getProject().timeline.fps, 1);
    std::vector<Clip> made;
    made.reserve(shots.size());
    for (std::size_t n = 0; n < shots.size(); ++n) {
        const Json& shot = *shots[n];
        // A shot without beats lasts one beat; zero or a negative number becomes 0.125.
        const double beats =
            std::max(boundBeats(readNumber(shot, "beats").value_or(1.0)), shortestShot);
        // The first shot of a sequence that isn't appended starts at time zero, whatever
        // start_beat says, while its end still comes from the grid.
        const bool joined = n > 0 || append;
        const double start = joined ? beatTime(grid, place) : 0.0;
        // The place carries over from shot to shot. With start_beat 4 and shots of 2 and 1 beats,
        // the ends fall at places 6 and 7, and the second shot starts from the same place 6 where
        // the first ended.
        place += beats;
        const double end = beatTime(grid, place);

        std::optional<Layer> layer = makeShotLayer(*editor, shot);
        if (!layer)
            throw AIError("shot " + std::to_string(n + 1) + ": give an asset_id, a color or a gradient");

        // Lasts at least one frame, about 0.033 s at 30 fps, even where the grid gives no time
        // between start and end.
        Clip clip = makeNewClip(std::move(*layer), start, std::max(end - start, 1.0 / fps));
        if (auto trim = readSeconds(shot, "trim_in"); trim && *trim >= 0) clip.trimIn = *trim;
        clip.kenBurns = readFlag(shot, "ken_burns").value_or(false);
        // An unknown animation name counts as none.
        if (auto name = readText(shot, "animation"))
            clip.motionIn = parseRawValue<MotionPreset>(*name).value_or(MotionPreset::none);
        // A transition needs a clip before it, so one named on the first shot is ignored unless
        // the sequence is appended.
        if (joined) {
            if (auto name = readText(shot, "transition")) {
                if (auto kind = parseRawValue<TransitionKind>(*name)) {
                    // Without a given duration, the length is the default for that kind of
                    // transition.
                    const double length = readSeconds(shot, "transition_duration")
                                              .value_or(CoreTools::getDefaultTransitionDuration(*kind));
                    clip.transition = Transition{*kind, length};
                }
            }
        }
        made.push_back(std::move(clip));
    }

    // The ids are collected now because the clips are moved away in the placing call.
    Json ids = Json::array();
    for (const Clip& clip : made) ids.push_back(clip.id.toString());
    placeBeatSequence(*editor, std::move(made), append);

    const Timeline& timeline = editor->getProject().timeline;
    const std::size_t main = timeline.findMainTrackIndex();
    // With no main track the index lies past the last track, and the end is given as 0.
    const double end = main < timeline.tracks.size() ? timeline.tracks[main].computeEndTime() : 0;
    co_return ToolOutput::json({{"clip_ids", std::move(ids)}, {"ends_at", roundThousandths(end)}});
}

}  // namespace pelmora::StudyTools
