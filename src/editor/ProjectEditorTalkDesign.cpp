// The talking-head designer: one clip of someone speaking cut to its kept speech, then
// punch-ins, captions, text cards, 3D icons and screenshots laid over the pieces.

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "autoedit/TalkDesigner.h"
#include "autoedit/TalkPlan.h"
#include "autoedit/TalkText.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorCaptions.h"
#include "model/PlaybackRate.h"
#include "sound/Transcriber.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"

namespace pelmora {

namespace {

constexpr double talkSentencePause = 0.7;
constexpr std::int64_t talkCaptionWords = 5;
constexpr double iconSceneLength = 2.0;
constexpr double unplacedCardLength = 2;
constexpr double unplacedScreenshotLength = 3;

// False once the token has expired or its flag is down. It needs checking after each wait, before
// a member is used.
bool stillOpen(const std::weak_ptr<const bool>& alive) {
    const std::shared_ptr<const bool> held = alive.lock();
    return held && *held;
}

// The ids of the pieces still on the timeline, in the order given.
std::vector<Uuid> findRemainingPieces(const Project& project, const std::vector<Uuid>& pieces) {
    std::vector<Uuid> remaining;
    for (const Uuid& id : pieces)
        if (project.timeline.locateClip(id)) remaining.push_back(id);
    return remaining;
}

// Whether a caption plays anywhere over the pieces.
bool hasCaptionsOver(const Timeline& timeline, const std::vector<Clip>& pieces) {
    for (const Track& track : timeline.tracks)
        for (const Clip& clip : track.clips) {
            if (!clip.layer.content.is<LayerContent::Caption>()) continue;
            // Two spans overlap when each starts before the other ends. Merely touching does not
            // count: a caption from 2 to 4 is not over a piece from 4 to 6.
            for (const Clip& piece : pieces)
                if (clip.start < piece.start + piece.duration && piece.start < clip.start + clip.duration)
                    return true;
        }
    return false;
}

// The key a dropped sentence counts under.
std::string removalKey(const std::string& reason) {
    // Reasons that start alike but differ in their details are counted together; other reasons are
    // their own key in lower case.
    if (reason.starts_with("Earlier take")) return "Earlier takes";
    if (reason.starts_with("Less important")) return "less important sentences";
    return TalkEditor::lowerCase(reason);
}

// A plan that drops no sentence, used to measure the speech before the cut with the same function
// as after it.
RushPlan keepEverySentence(const Uuid& clipID, const std::vector<Sentence>& sentences) {
    RushPlan plan;
    plan.clipID = clipID;
    for (const Sentence& sentence : sentences) plan.decisions.push_back({sentence, true, "", {}});
    return plan;
}

}  // namespace

// The cut comes first, because everything laid over it is placed by the times of the pieces. An
// empty result means there was nothing to work on, the cut did not happen, or the project closed
// during a wait; in that last case the edits made so far have already been applied.
Task<std::optional<TalkResult>> ProjectEditor::designTalk(Uuid clipID,
                                                          std::vector<TranscriptWord> words,
                                                          TalkOptions options) {
    const std::optional<Clip> clip = project_.timeline.findClip(clipID);
    if (!clip) co_return std::nullopt;
    const std::optional<Uuid> assetID = clip->layer.content.getAssetID();
    if (!assetID) co_return std::nullopt;
    const std::vector<Sentence> sentences = Transcriber::groupSentences(words, talkSentencePause);
    if (sentences.empty()) co_return std::nullopt;

    // A plan handed in wins, and options.target is then not used.
    RushPlan plan = options.plan ? *options.plan : TalkEditor::makePlan(clipID, sentences, options.target);
    // The user's choice overrides the plan in both directions. The reason is kept in step because
    // the removal counts at the end are grouped by it.
    if (options.keep) {
        for (RushPlan::Decision& decision : plan.decisions) {
            const bool chosen = options.keep->contains(decision.sentence.id);
            if (chosen && !decision.keep) {
                decision.keep = true;
                decision.reason.clear();
            } else if (!chosen && decision.keep) {
                decision.keep = false;
                decision.reason = "Left out";
            }
        }
    }

    TalkResult result;
    result.speechBefore = RushPlan::measureKeptSpeech(keepEverySentence(clipID, sentences));
    const KeptRange window = getSourceWindow(*clip);
    const std::vector<KeptRange> ranges =
        TalkEditor::findKeptRanges(plan, options.pace, window.start, window.end);
    // Leaves before the cut, so a plan that keeps nothing does not touch the timeline.
    if (ranges.empty()) co_return std::nullopt;

    // Every time mapping below uses the timing the cut gives its pieces.
    const double clipStart = clip->start;
    const double rate = getMeanRate(*clip);
    const double trimIn = clip->trimIn;
    applyRoughCut(clipID, ranges);
    if (project_.timeline.findClip(clipID)) co_return std::nullopt;  // the cut was refused

    // The pieces are read from the selection the cut leaves, right away, before a wait gives the
    // user time to select something else.
    std::vector<Clip> pieceClips = listClipsByID(*this, selectedClips_);
    std::vector<Uuid> pieces;
    for (const Clip& piece : pieceClips) pieces.push_back(piece.id);
    result.pieces = int(pieces.size());
    const std::weak_ptr<const bool> alive = watchAlive();

    // With a single piece there is no cut for a punch-in to soften, so the search for the subject
    // is spared.
    if (options.jumpZoom && pieces.size() >= 2) {
        if (const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(*assetID)) {
            // The middle of the first kept range: a range from 2 to 6 s is looked at 4 s in.
            const double time = (ranges.front().start + ranges.front().end) / 2;
            // A named awaiter: GCC 12 destroys a temporary of a co_await expression twice.
            auto searching = onWorker([file = *file, time] { return TalkDesigner::findTalkSubject(file, time); });
            const std::optional<Point> subject = co_await searching;
            if (!stillOpen(alive)) co_return std::nullopt;
            // Pieces may have been deleted during the search; the punch-ins go to those that
            // remain.
            pieces = findRemainingPieces(project_, pieces);
            editProject(punchInsEditName, [&](Project& project) {
                TalkDesigner::applyPunchIns(project, pieces, subject);
            });
        }
    }

    // Captions the talk already had were re-timed with the cut; a second set would double them.
    if (options.captions && !hasCaptionsOver(project_.timeline, pieceClips)) {
        // Word times count from the clip's trim, while the captions get source times: with a trim
        // of 2 s, a word at 3 s moves to 5 s. A copy is shifted and the plan's sentences stay as
        // they are, because place adds the trim itself.
        std::vector<TranscriptWord> shifted = words;
        for (TranscriptWord& word : shifted) {
            word.start += trimIn;
            word.end += trimIn;
        }
        addAutoCaptions(*this, pieces, std::move(shifted), std::nullopt, CaptionPreset::karaoke,
                        std::nullopt, talkCaptionWords);
    }

    const double W = project_.format.size.width;
    const double H = project_.format.size.height;
    // Turns a time from the plan into a timeline time after the cut. The result can be empty, so
    // callers must decide what to do with a moment that has no place.
    const auto place = [&](double sourceStart) {
        return TalkDesigner::mapSourceTime(trimIn + sourceStart, ranges, clipStart, rate);
    };

    if (options.designs) {
        std::map<Primitive3D, Uuid> iconScenes;
        for (const TalkDesigner::Cue& cue : TalkDesigner::findCues(plan, options.icons3D)) {
            const std::optional<double> t0 = place(cue.start);
            // A cue whose start has no place on the timeline gets no card.
            if (!t0) continue;
            // If just the end has no place, the card is given 2 s before clamping: a start at 5 s
            // gives an end at 7 s.
            const double t1 = place(cue.end).value_or(*t0 + unplacedCardLength);
            const double duration = TalkDesigner::clampCardDuration(t1 - *t0);
            if (const auto* icon = std::get_if<TalkDesigner::Cue::Icon>(&cue.kind)) {
                if (!iconScenes.contains(icon->shape)) {
                    // Making the icon's scene must not change which scene the user has open, so
                    // the current one is noted here and restored below. Later cues with the same
                    // shape reuse the scene.
                    const std::optional<Uuid> remembered = currentSceneID_;
                    const Scene3D scene = newScene3D(std::string(makeTitle(icon->shape)));
                    addObject3D(MeshSource::primitive(icon->shape), std::nullopt, std::nullopt,
                                {Motion3D::popIn, Motion3D::spin, Motion3D::float_});
                    updateScene3D(scene.id, iconSceneEditName, false, [](Scene3D& edited) {
                        edited.groundShadow = false;
                        edited.duration = iconSceneLength;
                    });
                    if (remembered) setCurrentSceneID(remembered);
                    iconScenes.emplace(icon->shape, scene.id);
                }
                insertLayerClip(TalkDesigner::makeIconClip(icon->shape, iconScenes.at(icon->shape),
                                                           W, H, *t0, duration),
                                TrackKind::overlay, iconClipEditName, false);
                ++result.icons;
            } else {
                insertLayerClip(TalkDesigner::makeDesignClip(cue, W, H, *t0, duration),
                                TrackKind::text, designEditName, false);
                ++result.designs;
            }
        }
    }

    if (!options.screenshots.empty()) {
        std::vector<Asset> assets;
        std::vector<std::optional<std::filesystem::path>> files;
        for (const Uuid& id : options.screenshots) {
            const std::optional<Asset> asset = app_.getLibrary().findAsset(id);
            if (!asset || asset->kind != AssetKind::image) continue;
            // Added together with its asset, even when no file is found, so that index k means the
            // same screenshot in assets, files and the lists read from them.
            files.push_back(AssetFiles::shared().lookupURL(id));
            assets.push_back(*asset);
        }
        auto reading = onWorker([files] { return TalkDesigner::loadScreenshotWords(files); });
        const std::vector<std::vector<std::string>> lists = co_await reading;
        // The second wait needs its own check, as the project may have closed since the first.
        if (!stillOpen(alive)) co_return std::nullopt;
        const std::vector<std::optional<std::size_t>> matches =
            TalkDesigner::matchScreenshots(lists, plan);
        for (std::size_t k = 0; k < assets.size(); ++k) {
            // Each image gets an entry in the result; `at` stays empty unless the screenshot is
            // placed.
            TalkScreenshotPlacement entry{assets[k].name, std::nullopt};
            if (k < matches.size() && matches[k]) {
                // A match is an index into plan.decisions, so the plan must not be reordered
                // between matching and this lookup.
                const Sentence& sentence = plan.decisions[*matches[k]].sentence;
                if (const std::optional<double> t0 = place(sentence.start)) {
                    const double t1 = place(sentence.end).value_or(*t0 + unplacedScreenshotLength);
                    insertLayerClip(TalkDesigner::makeScreenshotClip(
                                        assets[k], W, H, *t0,
                                        TalkDesigner::clampScreenshotDuration(t1 - *t0)),
                                    TrackKind::overlay, screenshotEditName, false);
                    entry.at = *t0;
                }
            }
            result.screenshots.push_back(std::move(entry));
        }
    }

    // Dropped sentences are counted by reason, and words dropped inside kept sentences separately,
    // so no word is counted under both.
    int droppedWords = 0;
    for (const RushPlan::Decision& decision : plan.decisions) {
        if (!decision.keep) {
            ++result.removed[removalKey(decision.reason)];
            continue;
        }
        for (std::size_t j = 0; j < decision.sentence.words.size(); ++j)
            if (decision.dropsWord(j)) ++droppedWords;
    }
    if (droppedWords > 0) result.removed["hesitations and stutters (words)"] = droppedWords;
    result.speechAfter = RushPlan::measureKeptSpeech(plan);
    double kept = 0;
    for (const KeptRange& range : ranges) kept += range.end - range.start;
    // The ranges are in source seconds, and the mean speed turns them into playing time: 30 s kept
    // at 1.5 times the speed last 20 s.
    result.durationAfter = kept / rate;
    co_return result;
}

}  // namespace pelmora
