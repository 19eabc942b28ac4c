// camera: the whole frame moved like a camera filming everything below it, by impacts on a
// camera clip at chosen moments or on every cut of the main track. A camera clip that already
// covers the span is reused; otherwise one is made on a free camera track or a new one.

#include <algorithm>
#include <vector>

#include "agent/AgentTools.h"
#include "agent/families/StudyClipSupport.h"
#include "agent/families/StudyTools.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorCamera.h"
#include "model/AIError.h"

namespace pelmora::StudyTools {

namespace {

constexpr double coverTolerance = 0.001;  // seconds

// The first clip of a camera track, in track and clip order, that covers s ... s + d.
std::optional<Uuid> findCoveringCamera(const Timeline& timeline, double s, double d) {
    for (const Track& track : timeline.tracks) {
        if (track.kind != TrackKind::camera) continue;
        for (const Clip& clip : track.clips)
            if (clip.start <= s + coverTolerance && clip.start + clip.duration >= s + d - coverTolerance)
                return clip.id;
    }
    return std::nullopt;
}

// The cuts of the main track strictly inside the span, kept clear of its edges.
void appendCuts(const Timeline& timeline, double s, double d, std::vector<double>& moments) {
    const std::size_t main = timeline.findMainTrackIndex();
    if (main >= timeline.tracks.size()) return;  // no tracks: no cuts
    for (const Clip& clip : timeline.tracks[main].clips)
        if (clip.start > s + 0.01 && clip.start < s + d - 0.05) moments.push_back(clip.start);
}

Clip makeCameraClip(Size canvas, double s, double d) {
    Layer layer = makeNewLayer("Camera", LayerContent::color(Fill::color(RGBA{0, 0, 0, 0})),
                               {{0, 0}, {canvas.width, canvas.height}});
    return makeNewClip(std::move(layer), s, d);
}

}  // namespace

Task<ToolOutput> camera(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Size canvas = readCanvasSize(*editor);

    const double s = std::max(readSeconds(arguments, "start").value_or(0.0), 0.0);
    const double d = std::max(readSeconds(arguments, "duration").value_or(1.0), 0.1);

    std::vector<double> moments = readTimes(arguments, "times").value_or(std::vector<double>{});
    if (readFlag(arguments, "on_cuts").value_or(false))
        appendCuts(editor->getProject().timeline, s, d, moments);

    std::optional<Uuid> id = findCoveringCamera(editor->getProject().timeline, s, d);
    if (!id) {
        Clip clip = makeCameraClip(canvas, s, d);
        id = clip.id;
        addCameraClip(*editor, std::move(clip));
    }
    const std::optional<Clip> cameraClip = editor->getProject().timeline.findClip(*id);
    if (!cameraClip) throw AIError("camera clip missing");

    const std::optional<std::string> kind = readText(arguments, "kind");
    const double strength = std::clamp(readNumber(arguments, "strength").value_or(1.0), 0.2, 3.0);
    const std::optional<double> hitDuration = readSeconds(arguments, "hit_duration");

    std::vector<double> kept;
    for (double t : moments) {
        const double r = t - cameraClip->start;
        if (r >= 0 && r <= cameraClip->duration) kept.push_back(r);
    }

    const std::optional<std::string> animation = readText(arguments, "animation");
    const std::optional<std::string> loop = readText(arguments, "loop");
    ClipMotionChange motion;
    if (animation) motion.in = parseRawValue<MotionPreset>(*animation);
    // "none" reads as LoopMotion::none, which removes the loop.
    if (loop) motion.loop = parseRawValue<LoopMotion>(*loop);
    ClipImpacts hits{kind.value_or(""), hitDuration, strength, {}};
    if (kind) hits.times = kept;
    animateCameraClip(*editor, *id, motion, hits);
    co_return ToolOutput::json({{"camera_clip_id", id->toString()},
                                {"hits", static_cast<std::int64_t>(kept.size())}});
}

}  // namespace pelmora::StudyTools
