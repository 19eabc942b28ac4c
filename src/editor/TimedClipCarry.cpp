#include "editor/TimedClipCarry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "model/PlaybackRate.h"

namespace pelmora {

namespace {

// Times this close count as the same moment.
constexpr double sameMoment = 1e-9;
// Ends this close to the pictures' end count as ending with them.
constexpr double endSlack = 1e-6;
constexpr double shortestCaption = 0.1;
constexpr std::size_t noPiece = std::numeric_limits<std::size_t>::max();

double sourceTimeOf(const Clip& clip, double local) {
    return withUsableSpeed(clip).computeSourceTime(local);
}

// The clip's own time that plays `source`: the source time only grows along a clip, so a ramp
// is searched by halving.
double localTimeOf(const Clip& clip, double source) {
    const Clip usable = withUsableSpeed(clip);
    if (!(usable.speedRamp && usable.duration > 0)) return (source - usable.trimIn) / usable.speed;
    double low = 0, high = usable.duration;
    for (int i = 0; i < 60; ++i) {
        const double middle = 0.5 * (low + high);
        if (usable.computeSourceTime(middle) < source) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return 0.5 * (low + high);
}

bool showsCaption(const Clip& clip) {
    return clip.layer.content.is<LayerContent::Caption>();
}

}  // namespace

// Where the moments of the timeline before the edit show after it.
class TimedClipCarry::Map {
public:
    struct Next {
        double before = 0, after = 0;
    };

    Map(const TimedClipCarry& carry, const Track& main) : carry_(carry) {
        for (const Clip& clip : main.clips) {
            after_.push_back(clip);
            afterEnd_ = std::max(afterEnd_, clip.start + clip.duration);
        }
        descendants_.resize(carry.before_.size());
        for (std::size_t k = 0; k < carry.before_.size(); ++k) {
            const Uuid& id = carry.before_[k].clip.id;
            for (std::size_t j = 0; j < after_.size(); ++j) {
                const Uuid& piece = after_[j].id;
                const bool comesFrom =
                    piece == id || std::any_of(carry.pieces_.begin(), carry.pieces_.end(),
                                               [&](const auto& p) { return p.first == piece && p.second == id; });
                if (comesFrom) descendants_[k].push_back(j);
            }
            // A clip that only shows another stretch of its source (a slip) keeps what lies
            // over it where it was on the clip: nothing was packed or shifted.
            const Clip& was = carry.before_[k].clip;
            slipped_.push_back(descendants_[k].size() == 1 && [&] {
                const Clip& now = after_[descendants_[k].front()];
                return now.duration == was.duration && now.speed == was.speed &&
                       now.speedRamp == was.speedRamp;
            }());
        }
    }

    double afterEnd() const { return afterEnd_; }

    // True when every main clip stayed as it was: nothing over it has to move.
    bool isIdentity() const {
        if (after_.size() != carry_.before_.size()) return false;
        for (std::size_t k = 0; k < carry_.before_.size(); ++k) {
            if (descendants_[k].size() != 1) return false;
            const Clip& was = carry_.before_[k].clip;
            const Clip& now = after_[descendants_[k].front()];
            if (was.start != now.start || was.duration != now.duration || was.trimIn != now.trimIn ||
                was.speed != now.speed || was.speedRamp != now.speedRamp)
                return false;
        }
        return true;
    }

    // True when the moment lay over a main clip before the edit.
    bool isOverMain(double t) const { return spanAt(t) != noPiece; }

    // Where the moment shows now; none when the edit removed it. A moment over no main clip
    // stays where it is.
    std::optional<Landing> map(double t) const {
        const std::size_t k = spanAt(t);
        if (k == noPiece) return Landing{t, noPiece};
        const Clip& was = carry_.before_[k].clip;
        if (slipped_[k]) {
            const std::size_t j = descendants_[k].front();
            return Landing{after_[j].start + (t - was.start), j};
        }
        const double source = sourceTimeOf(was, t - was.start);
        for (const std::size_t j : descendants_[k]) {
            const Clip& now = after_[j];
            const double from = now.trimIn;
            const double to = sourceTimeOf(now, now.duration);
            if (source >= from - sameMoment && source < to - sameMoment)
                return Landing{now.start + std::clamp(localTimeOf(now, source), 0.0, now.duration), j};
        }
        return std::nullopt;
    }

    // The moment's new time within the given main clip after the edit (its end included).
    std::optional<double> mapWithin(double t, std::size_t piece) const {
        const std::size_t k = spanAt(t - sameMoment);
        if (k == noPiece || piece >= after_.size()) return std::nullopt;
        const Clip& was = carry_.before_[k].clip;
        if (slipped_[k]) {
            if (descendants_[k].front() != piece) return std::nullopt;
            return after_[piece].start + std::clamp(t - was.start, 0.0, after_[piece].duration);
        }
        const double source = sourceTimeOf(was, t - was.start);
        const Clip& now = after_[piece];
        if (source < now.trimIn - sameMoment || source > sourceTimeOf(now, now.duration) + sameMoment)
            return std::nullopt;
        return now.start + std::clamp(localTimeOf(now, source), 0.0, now.duration);
    }

    // The first moment at or after t that the edit kept: where it stood and where it shows;
    // the pictures' new end when nothing later was kept.
    Next next(double t) const {
        Next best{std::numeric_limits<double>::infinity(), afterEnd_};
        for (std::size_t k = 0; k < carry_.before_.size(); ++k) {
            const Span& span = carry_.before_[k];
            if (span.end <= t) continue;
            if (slipped_[k]) {
                const double stood = std::max(span.clip.start, t);
                if (stood < best.before)
                    best = {stood, after_[descendants_[k].front()].start + (stood - span.clip.start)};
                continue;
            }
            const double spanFrom = span.clip.trimIn;
            const double spanTo = sourceTimeOf(span.clip, span.clip.duration);
            for (const std::size_t j : descendants_[k]) {
                const Clip& now = after_[j];
                const double shownFrom = std::max(now.trimIn, spanFrom);
                if (shownFrom >= spanTo || sourceTimeOf(now, now.duration) <= shownFrom) continue;
                const double stood = span.clip.start + localTimeOf(span.clip, shownFrom);
                if (stood < t - sameMoment || stood >= best.before) continue;
                best = {stood, now.start + std::clamp(localTimeOf(now, shownFrom), 0.0, now.duration)};
            }
        }
        return best;
    }

private:
    std::size_t spanAt(double t) const {
        for (std::size_t k = 0; k < carry_.before_.size(); ++k) {
            const Span& span = carry_.before_[k];
            if (t >= span.clip.start && t < span.end) return k;
        }
        return noPiece;
    }

    const TimedClipCarry& carry_;
    std::vector<Clip> after_;
    std::vector<std::vector<std::size_t>> descendants_;
    std::vector<bool> slipped_;
    double afterEnd_ = 0;
};

namespace {

// A caption retimed word by word; none when every word was cut.
std::optional<Clip> retimeCaption(const Clip& clip, const CaptionContent& caption,
                                  const auto& map) {
    const double s = clip.start;
    std::vector<CaptionWord> words;
    std::size_t firstPiece = noPiece;
    double firstTime = std::numeric_limits<double>::infinity();
    bool lastKept = false;
    for (std::size_t i = 0; i < caption.words.size(); ++i) {
        const CaptionWord& word = caption.words[i];
        const auto landing = map.map(s + word.start);
        lastKept = landing.has_value();
        if (!landing) continue;
        CaptionWord moved = word;
        moved.start = landing->time;
        moved.end = landing->time + std::max(word.end - word.start, 0.0);
        if (const auto end = map.mapWithin(s + word.end, landing->piece); end && *end >= landing->time)
            moved.end = *end;
        if (landing->time < firstTime) {
            firstTime = landing->time;
            firstPiece = landing->piece;
        }
        words.push_back(std::move(moved));
    }
    if (words.empty()) return std::nullopt;
    // Ranges kept out of order can put the words out of order too.
    std::stable_sort(words.begin(), words.end(),
                     [](const CaptionWord& a, const CaptionWord& b) { return a.start < b.start; });
    double start = words.front().start;
    // The lead before the first word stays when it was kept with it.
    if (const auto lead = map.map(s); lead && lead->piece == firstPiece && lead->time <= start)
        start = lead->time;
    // The pause after the last word stays only when that word did.
    double lastEnd = -std::numeric_limits<double>::infinity();
    for (const CaptionWord& word : caption.words) lastEnd = std::max(lastEnd, word.end);
    const double tail = lastKept ? std::max(clip.duration - lastEnd, 0.0) : 0.0;
    double end = start;
    for (CaptionWord& word : words) {
        end = std::max(end, word.end);
        word.start -= start;
        word.end -= start;
    }
    Clip retimed = clip;
    retimed.start = start;
    retimed.duration = std::max(end - start + tail, shortestCaption);
    CaptionContent content = caption;
    content.words = std::move(words);
    retimed.layer.content = LayerContent::caption(std::move(content));
    return retimed;
}

// Captions of one track that the edit brought together no longer overlap: the earlier ends
// where the later starts.
void keepCaptionsApart(std::vector<Clip>& clips) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (showsCaption(clips[i])) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return clips[a].start < clips[b].start; });
    for (std::size_t n = 0; n + 1 < order.size(); ++n) {
        Clip& earlier = clips[order[n]];
        const Clip& later = clips[order[n + 1]];
        const double room = later.start - earlier.start;
        if (!(earlier.start + earlier.duration > later.start + sameMoment) || !(room > 0)) continue;
        earlier.duration = room;
        if (CaptionContent* caption = earlier.layer.content.getMutable<LayerContent::Caption>()) {
            for (CaptionWord& word : caption->words) {
                word.end = std::min(word.end, room);
                word.start = std::min(word.start, word.end);
            }
        }
    }
}

}  // namespace

TimedClipCarry::TimedClipCarry(const Timeline& before) {
    if (before.tracks.empty()) return;
    const std::size_t main = before.findMainTrackIndex();
    if (main >= before.tracks.size()) return;
    for (const Clip& clip : before.tracks[main].clips) {
        before_.push_back({clip, clip.start + clip.duration});
        beforeEnd_ = std::max(beforeEnd_, clip.start + clip.duration);
    }
}

void TimedClipCarry::addPiece(const Uuid& piece, const Uuid& origin) {
    pieces_.emplace_back(piece, origin);
}

void TimedClipCarry::apply(Timeline& after, bool live, const Timeline* origin) const {
    if (after.tracks.empty() || before_.empty()) return;
    const std::size_t main = after.findMainTrackIndex();
    if (main >= after.tracks.size()) return;
    const Map map(*this, after.tracks[main]);
    // Where the other tracks' clips stood when the gesture began.
    std::map<Uuid, double> stood;
    if (origin) {
        const std::size_t originMain = origin->findMainTrackIndex();
        for (std::size_t i = 0; i < origin->tracks.size(); ++i)
            if (i != originMain)
                for (const Clip& clip : origin->tracks[i].clips) stood.emplace(clip.id, clip.start);
    }
    if (map.isIdentity() && stood.empty()) return;
    const double picturesEnd = map.afterEnd();

    std::vector<std::size_t> emptied;
    for (std::size_t i = 0; i < after.tracks.size(); ++i) {
        if (i == main) continue;
        const Track& track = after.tracks[i];
        std::vector<Clip> clips;
        bool captionsMoved = false;
        for (const Clip& current : track.clips) {
            Clip clip = current;
            if (const auto found = stood.find(clip.id); found != stood.end()) clip.start = found->second;
            const double s = clip.start;
            if (!map.isOverMain(s)) {
                clips.push_back(std::move(clip));
                continue;
            }
            const CaptionContent* caption = clip.layer.content.get<LayerContent::Caption>();
            const std::optional<Landing> at = map.map(s);
            std::optional<Clip> moved = clip;
            if (caption && !caption->words.empty() && !live) {
                // Every word moving as far as the start does: the caption moves whole.
                bool together = at.has_value();
                for (std::size_t w = 0; together && w < caption->words.size(); ++w) {
                    const auto word = map.map(s + caption->words[w].start);
                    together = word && std::abs((word->time - (s + caption->words[w].start)) -
                                                (at->time - s)) < sameMoment;
                }
                if (together) {
                    moved->start = at->time;
                } else {
                    moved = retimeCaption(clip, *caption, map);
                }
            } else if (at) {
                moved->start = at->time;
            } else {
                const Map::Next next = map.next(s);
                // A caption without words that lay wholly over what was cut goes with it.
                if (caption && !live && next.before >= s + clip.duration - sameMoment) {
                    moved.reset();
                } else {
                    moved->start = next.after;
                }
            }
            if (!moved) continue;
            if (caption && !(*moved == clip)) captionsMoved = true;
            // A sound or picture that ended within the pictures ends with them still.
            if (!live && clip.start + clip.duration <= beforeEnd_ + endSlack &&
                moved->start < picturesEnd - sameMoment &&
                moved->start + moved->duration > picturesEnd + endSlack) {
                moved->duration = picturesEnd - moved->start;
                moved->fadeIn = std::min(moved->fadeIn, moved->duration);
                moved->fadeOut = std::min(moved->fadeOut, moved->duration);
            }
            clips.push_back(std::move(*moved));
        }
        if (captionsMoved && !live) keepCaptionsApart(clips);
        const bool same = clips.size() == track.clips.size() &&
                          std::equal(clips.begin(), clips.end(), track.clips.begin());
        if (same) continue;
        if (clips.empty() && !track.clips.empty()) emptied.push_back(i);
        after.tracks.edit(i, [&](Track& edited) {
            edited.clips.clear();
            for (Clip& clip : clips) edited.clips.push_back(std::move(clip));
        });
    }
    // A track the carry emptied goes, as deleting its last clip would take it.
    for (auto i = emptied.rbegin(); i != emptied.rend(); ++i) after.tracks.erase(*i);
}

}  // namespace pelmora
