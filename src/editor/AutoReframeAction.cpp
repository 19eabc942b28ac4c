/*
 * Reframes a video clip in two stages: the checks and copies happen at once, the frames are
 * sampled in the background, and the result is applied in a callback that looks the clip up again.
 * Every early exit and every ending goes through a local finish, which calls done if one was
 * given. The clip is changed in a single updateClip call, after all checks have passed.
 */
#include "editor/AutoReframeAction.h"

#include <string>
#include <utility>

#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "video/AutoReframe.h"

namespace pelmora::AutoReframe {
namespace {

// What the sampling read: a clip changed in any of these meanwhile shows other frames.
bool sameSource(const Clip& a, const Clip& b) {
    // The clip's start, frame and opacity are left out on purpose of this test: a clip merely
    // moved along the timeline still gets its keyframes.
    return a.layer.content == b.layer.content && a.trimIn == b.trimIn && a.speed == b.speed &&
           a.speedRamp == b.speedRamp && a.duration == b.duration;
}

}  // namespace

void reframeClip(const Uuid& clipID, ProjectEditor& editor,
                 std::function<void(const Report&)> done) {
    // Exits before sampling all report the default Report: leftAlone with an empty message.
    const auto finish = [&done](bool) {
        if (done) done(Report{});
    };
    const Project& project = editor.getProject();
    const std::optional<Clip> clip = project.timeline.findClip(clipID);
    if (!clip || !clip->layer.content.is<LayerContent::Video>()) return finish(false);
    const std::optional<Uuid> assetID = clip->layer.content.getAssetID();
    if (!assetID) return finish(false);
    const std::optional<Asset> asset = editor.getApp().getLibrary().findAsset(*assetID);
    if (!asset) return finish(false);
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(*assetID);
    if (!file) return finish(false);

    const Size canvas = project.format.size;
    // An asset without a known pixel width lends no proportions, so the layer's present size
    // stands in for them.
    const Size video = asset->pixelWidth >= 1
                           ? Size{double(asset->pixelWidth), double(asset->pixelHeight)}
                           : clip->layer.frame.size;
    // Both lambdas hold their own copies of the clip, since the project may change while the
    // frames are read; the second keeps its copy to compare with.
    editor.runInBackground(
        [file = *file, clip = *clip] { return sampleSubjectFrames(file, clip, kStep); },
        // Runs only while the editor lives.
        [&editor, read = *clip, canvas, video, done = std::move(done)](Sampling sampling) {
            const auto finish = [&done](Report::Outcome outcome, std::string message) {
                if (done) done(Report{outcome, std::move(message)});
            };
            const std::vector<Sample>& samples = sampling.samples;
            if (samples.empty()) {
                editor.getApp().showToast(std::string(kUnreadableMessage), Toast::Style::error);
                return finish(Report::Outcome::unreadable, std::string(kUnreadableMessage));
            }
            // Found again: a clip deleted, or changed in what was sampled, gets nothing.
            const std::optional<Clip> now = editor.getProject().timeline.findClip(read.id);
            if (!now || !sameSource(*now, read)) return finish(Report::Outcome::leftAlone, {});
            // Keyframes that follow nothing, or what shows on a few frames only, would pan the
            // clip at random: say so, change nothing.
            const std::optional<SubjectKind> followed = findFollowedKind(samples);
            if (!followed || !sampling.subjectFound()) {
                editor.getApp().showToast(std::string(kNoSubjectMessage), Toast::Style::info);
                return finish(Report::Outcome::noSubject, std::string(kNoSubjectMessage));
            }
            // The opacity comes from the clip as it is now, because sameSource lets it change
            // during the sampling.
            const Framing framing = makeKeyframes(samples, video, canvas, now->layer.opacity);
            const Size W = framing.covering;
            editor.updateClip(read.id, kUndoName, [&](Clip& c) {
                // Centres the covering size on the canvas: 3414 × 1920 on 1080 × 1920 gives x =
                // 540 − 1707 = −1167 and y = 0.
                c.layer.frame = {{canvas.width / 2 - W.width / 2, canvas.height / 2 - W.height / 2},
                                 W};
                // A rotation left in place could uncover the canvas corners, and the earlier
                // keyframes are replaced, not merged.
                c.layer.rotation = 0;
                c.kenBurns = false;
                c.keyframes = framing.keyframes;
            });
            const std::string message = "Reframed · follows the subject with " +
                                        std::to_string(framing.keyframes.size()) + " keyframes";
            editor.getApp().showToast(message, Toast::Style::success);
            finish(Report::Outcome::reframed, message);
        });
}

}  // namespace pelmora::AutoReframe
