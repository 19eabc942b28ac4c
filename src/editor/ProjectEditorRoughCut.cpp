// A clip cut down to the stretches of its source worth keeping, from a list of ranges or from
// a rush plan (ProjectEditor.h, RoughCut).

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "autoedit/RushPlan.h"
#include "editor/ProjectEditor.h"
#include "model/PlaybackRate.h"
#include "model/Timecode.h"

namespace pelmora {

namespace {

// A range that can be played: finite and increasing.
bool isPlayableRange(const KeptRange& range) {
    return std::isfinite(range.start) && std::isfinite(range.end) && range.start < range.end;
}

// Where the timeline's moments go when a clip is cut to kept ranges: a moment the clip showed
// goes where its piece now shows it, or nowhere when the cut removed it; a moment over another
// clip of the main track goes as far as that clip moved.
class CutTimeMap {
public:
    struct Piece {
        Uuid id;
        double sourceStart = 0, sourceEnd = 0;
    };
    struct Span {
        Uuid id;
        double start = 0, end = 0;
    };

    CutTimeMap(const Clip& clip, double rate, std::vector<Piece> pieces, std::vector<Span> others)
        : start_(clip.start), end_(clip.start + clip.duration), trimIn_(clip.trimIn), rate_(rate),
          pieces_(std::move(pieces)), others_(std::move(others)) {}

    // Reads where the pieces and the other main clips stand after the cut.
    void settle(const Timeline& timeline) {
        for (Piece& piece : pieces_) pieceStarts_.push_back(startOf(timeline, piece.id));
        for (const Span& span : others_) otherMoves_.push_back(startOf(timeline, span.id) - span.start);
    }

    bool covers(double t) const { return t >= start_ && t < end_; }

    // The moment's new time; none when the cut removed it.
    std::optional<double> map(double t) const {
        if (!covers(t)) return t + moveOf(t);
        const double source = trimIn_ + (t - start_) * rate_;
        for (std::size_t i = 0; i < pieces_.size(); ++i)
            if (source >= pieces_[i].sourceStart && source <= pieces_[i].sourceEnd)
                return pieceStarts_[i] + (source - pieces_[i].sourceStart) / rate_;
        return std::nullopt;
    }

    // The moment's new time, a removed one taken to where the next kept speech begins.
    double mapForward(double t) const {
        if (const std::optional<double> mapped = map(t)) return *mapped;
        const double source = trimIn_ + (t - start_) * rate_;
        double next = pieceStarts_.empty() ? start_ : pieceStarts_.back();
        if (!pieces_.empty())
            next += (pieces_.back().sourceEnd - pieces_.back().sourceStart) / rate_;
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < pieces_.size(); ++i)
            if (pieces_[i].sourceStart > source && pieces_[i].sourceStart < nearest) {
                nearest = pieces_[i].sourceStart;
                next = pieceStarts_[i];
            }
        return next;
    }

private:
    static double startOf(const Timeline& timeline, const Uuid& id) {
        const std::optional<Clip> clip = timeline.findClip(id);
        return clip ? clip->start : 0;
    }
    double moveOf(double t) const {
        for (std::size_t i = 0; i < others_.size(); ++i)
            if (t >= others_[i].start && t < others_[i].end) return otherMoves_[i];
        return 0;
    }

    double start_, end_, trimIn_, rate_;
    std::vector<Piece> pieces_;
    std::vector<Span> others_;
    std::vector<double> pieceStarts_;
    std::vector<double> otherMoves_;
};

// Captions keep to the words they show: each word goes where the cut put its moment, removed
// words go, and a caption left without words goes. Any other clip that starts over the cut
// clip, or over a main clip the cut moved, moves with what it was timed to.
void retimeOverCut(Timeline& timeline, std::size_t cutTrack, const CutTimeMap& map) {
    for (std::size_t i = 0; i < timeline.tracks.size(); ++i) {
        if (i == cutTrack) continue;
        const Track& track = timeline.tracks[i];
        bool changes = false;
        for (const Clip& clip : track.clips) {
            const bool isCaption = clip.layer.content.is<LayerContent::Caption>();
            const bool over = map.covers(clip.start) ||
                              (isCaption && map.covers(clip.start + clip.duration - 1e-9));
            if (over || map.map(clip.start) != clip.start) {
                changes = true;
                break;
            }
        }
        if (!changes) continue;
        timeline.tracks.edit(i, [&](Track& edited) {
            std::vector<Clip> kept;
            for (const Clip& clip : edited.clips) {
                const CaptionContent* caption = clip.layer.content.get<LayerContent::Caption>();
                const bool over = map.covers(clip.start) ||
                                  (caption && map.covers(clip.start + clip.duration - 1e-9));
                if (!caption || !over) {
                    Clip moved = clip;
                    moved.start = map.mapForward(clip.start);
                    kept.push_back(std::move(moved));
                    continue;
                }
                std::vector<CaptionWord> words;
                double lastEnd = clip.start;
                for (const CaptionWord& word : caption->words) {
                    const std::optional<double> from = map.map(clip.start + word.start);
                    if (!from) continue;
                    CaptionWord moved = word;
                    moved.start = *from;
                    moved.end = *from + std::max(word.end - word.start, 0.0);
                    lastEnd = std::max(lastEnd, clip.start + word.end);
                    words.push_back(std::move(moved));
                }
                if (words.empty()) continue;
                Clip retimed = clip;
                const double tail = std::max(clip.start + clip.duration - lastEnd, 0.0);
                // Ranges kept out of order can put the words out of order too.
                std::stable_sort(words.begin(), words.end(),
                                 [](const CaptionWord& a, const CaptionWord& b) { return a.start < b.start; });
                retimed.start = words.front().start;
                double end = retimed.start;
                for (CaptionWord& word : words) {
                    end = std::max(end, word.end);
                    word.start -= retimed.start;
                    word.end -= retimed.start;
                }
                retimed.duration = std::max(end - retimed.start + tail, 0.1);
                CaptionContent content = *caption;
                content.words = std::move(words);
                retimed.layer.content = LayerContent::caption(std::move(content));
                kept.push_back(std::move(retimed));
            }
            edited.clips.clear();
            for (Clip& clip : kept) edited.clips.push_back(std::move(clip));
        });
    }
}

}  // namespace

KeptRange ProjectEditor::getSourceWindow(const Clip& clip) {
    return {clip.trimIn, clip.trimIn + withUsableSpeed(clip).computeSourceDuration()};
}

void ProjectEditor::applyRushPlan(const RushPlan& plan) {
    const std::optional<Clip> clip = project_.timeline.findClip(plan.clipID);
    if (!clip) return;
    const KeptRange window = getSourceWindow(*clip);
    applyRoughCut(plan.clipID, RushPlan::findKeptRanges(plan, window.start, window.end));
}

void ProjectEditor::applyRoughCut(const Uuid& clipID, const std::vector<KeptRange>& ranges) {
    const std::optional<ClipLocation> location = project_.timeline.locateClip(clipID);
    if (!location) return;
    std::vector<KeptRange> playable;
    for (const KeptRange& range : ranges)
        if (isPlayableRange(range)) playable.push_back(range);
    if (playable.empty()) {
        app_.showToast(std::string(nothingToKeepMessage), Toast::Style::error);
        return;
    }

    const Clip& clip = project_.timeline.tracks[location->trackIndex].clips[location->clipIndex];
    // The rate the piece's own timing plays its source at: each piece keeps the clip's ramp,
    // so it is sized by the ramp's mean rate, else by the plain speed.
    const double rate = getMeanRate(clip);
    std::vector<Clip> pieces;
    pieces.reserve(playable.size());
    double position = clip.start;
    double kept = 0;
    for (const KeptRange& range : playable) {
        Clip piece = clip;
        piece.id = Uuid::random();
        piece.layer.id = Uuid::random();
        piece.trimIn = range.start;
        piece.duration = (range.end - range.start) / rate;
        piece.start = position;
        piece.transition.reset();
        position += piece.duration;
        kept += piece.duration;
        pieces.push_back(std::move(piece));
    }
    const double removed = clip.duration - kept;

    std::vector<CutTimeMap::Piece> mapped;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        mapped.push_back({pieces[i].id, playable[i].start, playable[i].end});
    std::vector<CutTimeMap::Span> others;
    for (const Clip& other : project_.timeline.tracks[location->trackIndex].clips)
        if (other.id != clip.id) others.push_back({other.id, other.start, other.start + other.duration});
    CutTimeMap timeMap(clip, rate, std::move(mapped), std::move(others));

    const bool applied = editProject("Rough cut", [&](Project& p) {
        Track& track = p.timeline.tracks.mutableAt(location->trackIndex);
        track.clips.erase(location->clipIndex);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            track.clips.insert(location->clipIndex + i, pieces[i]);
        const bool isMainTrack =
            track.isMain && p.timeline.findMainTrackIndex() == location->trackIndex;
        if (!isMainTrack) return;
        p.timeline.packMainTrack();
        // What is timed to the main track moves with it, in the same entry; on another track
        // only the clip itself was cut and nothing else moved.
        timeMap.settle(p.timeline);
        retimeOverCut(p.timeline, location->trackIndex, timeMap);
    });
    if (!applied) return;

    std::set<Uuid> selected;
    for (const Clip& piece : pieces) selected.insert(piece.id);
    setSelectedClips(std::move(selected));
    app_.showToast(fmt::format("Rough cut: {} shots, {} removed", pieces.size(), formatTimecode(removed)),
                   Toast::Style::success);
}

}  // namespace pelmora
