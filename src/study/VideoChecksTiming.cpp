/*
 * Walks a project's timeline and returns findings on files that are missing or unreadable,
 * stretches without a picture, too many kinds of transitions, texts that never rest and stills
 * that nothing interrupts. One first pass over the visible tracks checks the files and gathers the
 * picture intervals and clip edges. The black-gap step needs those intervals and the still step
 * needs those edges, so that pass has to come first. Findings come back grouped by step, not
 * sorted by time.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "storage/AssetFiles.h"
#include "study/MediaReadability.h"
#include "study/VideoChecks.h"

namespace pelmora::VideoChecks {

namespace timing_detail {

// All four are seconds. A gap of exactly 0.25 is reported (>=), while a still of exactly 5 is not
// (>).
constexpr double blackGap = 0.25;
constexpr double stillLength = 5;
constexpr double boundaryMargin = 0.2;
constexpr double restLimit = 0.5;

bool isVisible(const Track& track) {
    return !track.isHidden && track.kind != TrackKind::audio && track.kind != TrackKind::camera;
}

// Texts, sounds, captions, adjustments and blocks put no picture on the frame.
bool drawsPicture(const LayerContent& content) {
    return !content.is<LayerContent::Text>() && !content.is<LayerContent::Audio>() &&
           !content.is<LayerContent::Caption>() && !content.is<LayerContent::Adjustment>() &&
           !content.is<LayerContent::Block>();
}

std::optional<Uuid> mediaAsset(const LayerContent& content) {
    if (const MediaContent* video = content.get<LayerContent::Video>()) return video->assetID;
    if (const MediaContent* audio = content.get<LayerContent::Audio>()) return audio->assetID;
    if (const ImageContent* image = content.get<LayerContent::Image>()) return image->assetID;
    return std::nullopt;
}

// An asset without a path counts as absent. The error_code overload of exists does not throw, so a
// path that can't be examined also ends as a missing file instead of stopping the checks.
bool fileExists(const Uuid& asset) {
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(asset);
    std::error_code error;
    return file && std::filesystem::exists(*file, error);
}

AssetKind kindShown(const LayerContent& content) {
    if (content.is<LayerContent::Video>()) return AssetKind::video;
    if (content.is<LayerContent::Audio>()) return AssetKind::audio;
    // Callers ask only once mediaAsset has given an id, so what is left here is an image.
    return AssetKind::image;
}

// Whether a file that is there can be read as what the clip shows; each file probed once.
bool fileReadable(const Uuid& asset, AssetKind kind, std::map<Uuid, bool>& known) {
    // The map lives for one checkTiming call: clips sharing an asset cost one probe, and the next
    // call reads the file afresh.
    if (auto it = known.find(asset); it != known.end()) return it->second;
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(asset);
    const bool readable = file && !MediaReadability::whyUnreadable(*file, kind);
    known.emplace(asset, readable);
    return readable;
}

}  // namespace timing_detail

std::vector<VideoCheck> checkTiming(const Project& project) {
    using namespace timing_detail;
    std::vector<VideoCheck> findings;
    std::vector<double> boundaries;
    std::vector<std::pair<double, double>> pictures;
    const Timeline& timeline = project.timeline;
    std::map<Uuid, bool> readable;

    for (const Track& track : timeline.tracks) {
        if (!isVisible(track)) continue;
        for (const Clip& clip : track.clips) {
            // Clips of zero length are skipped too, so they add no edges, no picture and no file
            // finding.
            if (!hasSaneTimes(clip) || !(clip.duration > 0)) continue;
            const double start = readTime(clip.start);
            const double end = start + clip.duration;
            boundaries.push_back(start);
            boundaries.push_back(end);
            if (drawsPicture(clip.layer.content)) pictures.emplace_back(start, end);
            const std::optional<Uuid> asset = mediaAsset(clip.layer.content);
            // Existence is tested first, so an absent file gets the "missing" wording and only a
            // file that is there is probed for reading. A clip gets at most one of the two
            // findings.
            if (asset && !fileExists(*asset)) {
                findings.push_back({VideoCheck::Kind::missing, VideoCheck::Weight::fix, clip.start,
                                    {clip.id}, "A file of this video is missing",
                                    "\u201C" + clip.layer.name + "\u201D at " +
                                        formatClock(clip.start) +
                                        " can't be found on this computer: its place will be "
                                        "empty."});
            } else if (asset && !fileReadable(*asset, kindShown(clip.layer.content), readable)) {
                findings.push_back({VideoCheck::Kind::missing, VideoCheck::Weight::fix, clip.start,
                                    {clip.id}, "A file of this video can't be read",
                                    "\u201C" + clip.layer.name + "\u201D at " +
                                        formatClock(clip.start) +
                                        " is not a picture or movie this computer can read: its "
                                        "place will be empty."});
            }
        }
    }

    const double duration = timeline.computeDuration();
    // A timeline without any picture gets no black finding at all, even if texts or sounds fill
    // it.
    if (!pictures.empty() && std::isfinite(duration)) {
        std::stable_sort(pictures.begin(), pictures.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // An empty interval at the film's end, added after the sort so that it is visited last,
        // lets the loop measure the tail like any other gap. With pictures at 0-4 and 4.5-6 in a
        // film of 8 s, the loop reports 4 to 4.5 as black, then 6 to 8 as the tail.
        pictures.emplace_back(duration, duration);
        double covered = 0;
        for (const auto& [s, e] : pictures) {
            if (s - covered >= blackGap) {
                VideoCheck gap{VideoCheck::Kind::black, VideoCheck::Weight::fix, covered, {}, {}, {}};
                const bool tail = duration <= s;
                // The covered time is still 0 only before the first picture. A first picture at
                // 0.2 s stays under the limit and one at 1 s is reported as a black start.
                if (covered <= 0) {
                    gap.title = "It starts on black for " + formatSeconds(s);
                } else if (tail) {
                    gap.title = "The picture ends at " + formatClock(covered) +
                                ", the film goes on for " + formatSeconds(s - covered);
                } else {
                    gap.title = "Black from " + formatClock(covered) + " to " + formatClock(s);
                }
                gap.detail = tail ? "Sound or words carry on over a black frame: end them with the "
                                    "picture, or put a picture under them."
                                  : "No picture is on screen there: close the gap, or put a clip "
                                    "in it.";
                findings.push_back(std::move(gap));
            }
            // The furthest end so far, not the latest one: after pictures at 0-10 and 2-3 the
            // frame is covered up to 10, and falling back to 3 would invent a gap.
            covered = std::max(covered, e);
        }
    }

    // The first track flagged as main is used. The pointer serves both the transition step and the
    // still step further down.
    const Track* main = nullptr;
    for (const Track& track : timeline.tracks) {
        if (track.isMain) {
            main = &track;
            break;
        }
    }
    if (main) {
        std::vector<const Clip*> moving;
        std::set<TransitionKind> kinds;
        for (const Clip& clip : main->clips) {
            if (!clip.transition || !hasSaneTimes(clip)) continue;
            moving.push_back(&clip);
            kinds.insert(clip.transition->kind);
        }
        // The set counts each kind once: ten clips sharing three kinds pass, four clips with four
        // kinds are reported. Four kinds need at least four clips, so the list of clips has a
        // front to take the start from.
        if (kinds.size() >= 4) {
            VideoCheck many{VideoCheck::Kind::manyTransitions, VideoCheck::Weight::look,
                            moving.front()->start, {},
                            std::to_string(kinds.size()) + " kinds of transitions in one film",
                            "Films keep to two or three, one of them most of the time: the cut then "
                            "reads as a style, not as a list of effects."};
            for (const Clip* clip : moving) many.clips.push_back(clip->id);
            findings.push_back(std::move(many));
        }
    }

    for (const Track& track : timeline.tracks) {
        if (!isVisible(track)) continue;
        for (const Clip& clip : track.clips) {
            if (!hasSaneTimes(clip)) continue;
            if (clip.motionIn == MotionPreset::none && clip.motionOut == MotionPreset::none) continue;
            const TextContent* text = clip.layer.content.get<LayerContent::Text>();
            // Only texts of two words or more are held to the rest limit.
            if (!text || splitWords(text->text).size() < 2) continue;
            const double entry = clip.getMotionInDuration();
            const double exit = clip.getMotionOutDuration();
            // Time at rest is what entry and exit leave of the clip: 2 s with 0.75 s each way
            // leaves 0.5 and passes, 1.75 s leaves 0.25 and is reported. The result is negative
            // when the two motions outlast the clip, which is reported as well.
            if (!(clip.duration - entry - exit < restLimit)) continue;
            findings.push_back({VideoCheck::Kind::restless, VideoCheck::Weight::look, clip.start,
                                {clip.id}, makeLabel(text->text) + " never holds still",
                                "It arrives for " + formatSeconds(entry) + " and leaves for " +
                                    formatSeconds(exit) + " of its " +
                                    formatSeconds(clip.duration) +
                                    " on screen: words need about a second at rest to be read."});
        }
    }

    if (main) {
        for (const Clip& clip : main->clips) {
            if (!hasSaneTimes(clip) || !(clip.duration > stillLength)) continue;
            const LayerContent& content = clip.layer.content;
            const bool picture = content.is<LayerContent::Image>() ||
                                 content.is<LayerContent::DesignRef>() ||
                                 content.is<LayerContent::Color>();
            // Any movement of the clip's own, be it Ken Burns, keyframes or a looping motion,
            // takes it out of this check.
            if (!picture || clip.kenBurns || clip.hasKeyframes() || clip.motionLoop) continue;
            const double end = clip.start + clip.duration;
            // An edge of any visible clip, on whichever track, counts as a change if it falls well
            // inside the still. The margin keeps out the still's own edges and those of its
            // neighbours, which are in the same list. For a still from 10 to 18, a title starting
            // at 12 counts and one starting at 10.1 does not.
            const bool changes = std::any_of(boundaries.begin(), boundaries.end(), [&](double b) {
                return b > clip.start + boundaryMargin && b < end - boundaryMargin;
            });
            if (changes) continue;
            findings.push_back({VideoCheck::Kind::still, VideoCheck::Weight::look, clip.start,
                                {clip.id}, "Nothing moves for " + formatSeconds(clip.duration),
                                "A still picture from " + formatClock(clip.start) + " to " +
                                    formatClock(end) +
                                    ": a slow zoom (Ken Burns), a title or a cut keeps the eye."});
        }
    }
    return findings;
}

}  // namespace pelmora::VideoChecks
