/*
 * Turns a style into a JSON motion plan by table lookup: one table holds each style's wording,
 * another its presets, caption lengths and transitions, both indexed by the enumerator's value.
 * The plan builder first finds the text with the largest font, then walks the visible tracks and
 * treats caption tracks, the main track, other text and other pictures by separate rules. Each
 * entry begins with neutral values that its branch overwrites. Nothing is kept between calls, so
 * equal arguments give an equal plan.
 */
#include "motion/MotionStyle.h"

#include <algorithm>
#include <array>
#include <string>

#include "model/Json.h"
#include "model/MotionPreset.h"
#include "model/Timeline.h"
#include "model/TransitionDuration.h"
#include "motion/MotionState.h"

namespace pelmora {

namespace {

using P = MotionPreset;
using T = TransitionKind;

struct StyleTexts {
    std::string_view title;
    std::string_view blurb;
    std::string_view direction;
};

// Rows follow the order of the enumerators in MotionStyle. The assertion below compares only the
// counts, so reordering the enum means reordering the rows here and in the rules by hand.
constexpr std::array<StyleTexts, 6> texts{{
    {"Premium", "Masked reveals, long expo glides, calm captions.",
     "Premium brand film: masked line reveals for titles, blur-in for secondary text, reveal-up "
     "and wipes for pictures, expo curves, long glides, calm captions (blur in by words), few "
     "transitions (dissolve, push)."},
    {"Punchy", "Kinetic type, punch-ins and whips on the beat.",
     "Punchy social edit: kinetic type that slams in, punch-ins, whips and zoom-throughs on cuts, "
     "springs with snap, entrances landing on the beat, short exits."},
    {"Playful", "Springs, bounces and letters that pop.",
     "Playful: springy letters from the middle, pops and elastic overlays, bouncy captions (word "
     "by word), a float or pulse loop on stickers."},
    {"Cinematic", "Slow focus pulls, soft fades, light leaks.",
     "Cinematic: slow focus pulls, soft fades, tracking-in titles, light leaks and dissolves, "
     "long durations, nothing bouncy."},
    {"Glitch", "RGB splits, decodes and hard cuts.",
     "Glitch / tech: decode and neon titles, glitch entrances, RGB-split glitch transitions, hard "
     "fast exits."},
    {"Minimal", "Clean fades and slides, nothing extra.",
     "Minimal and clean: fades and short slides only, smooth curves, one transition type at "
     "most."},
}};
static_assert(texts.size() == EnumNames<MotionStyle>::values.size());

struct InOut {
    P in;
    P out;
};

// One style's decisions: presets per kind of clip, the captions' entrance with its length and
// exit with its length (0 where there is none), the main track's transitions.
struct StyleRules {
    InOut title;
    InOut otherText;
    InOut bigPicture;
    InOut smallPicture;
    P captionIn;
    double captionInLength;
    P captionOut;
    double captionOutLength;
    // Rows may list fewer than three kinds. The remaining slots are value-initialised, and
    // transitionCount keeps them from being picked, so it must match the number of kinds written
    // in the row.
    std::array<T, 3> transitions;
    int transitionCount;
};

// Columns: title, other text, big picture, small picture, caption entrance and length, caption
// exit and length, transitions and their count. Big and small pictures differ only in the first
// row, where small ones leave with slideDown instead of fade.
constexpr std::array<StyleRules, 6> rules{{
    {{P::lineReveal, P::lineReveal}, {P::blurIn, P::fade}, {P::revealUp, P::fade},
     {P::revealUp, P::slideDown}, P::blurIn, 0.5, P::fade, 0.2, {T::dissolve, T::push}, 2},
    {{P::kinetic, P::whip}, {P::slideWords, P::fade}, {P::punch, P::whip}, {P::punch, P::whip},
     P::kinetic, 0.5, P::none, 0, {T::whip, T::zoomThrough, T::spin}, 3},
    {{P::springy, P::pop}, {P::rise, P::fade}, {P::elastic, P::pop}, {P::elastic, P::pop},
     P::words, 0.5, P::none, 0, {T::slideUp, T::zoom}, 2},
    {{P::tracking, P::blur}, {P::blurIn, P::fade}, {P::blur, P::fade}, {P::blur, P::fade},
     P::blurIn, 0.5, P::fade, 0.2, {T::dissolve, T::lightLeak}, 2},
    {{P::decode, P::glitch}, {P::neon, P::glitch}, {P::glitch, P::glitch}, {P::glitch, P::glitch},
     P::decode, 0.5, P::none, 0, {T::glitch, T::pixelate}, 2},
    {{P::slideUp, P::fade}, {P::slideUp, P::fade}, {P::fade, P::fade}, {P::fade, P::fade}, P::fade,
     0.25, P::none, 0, {T::dissolve}, 1},
}};

constexpr double firstClipFade = 0.4;
constexpr double captionOverlap = 0.55;
constexpr double titleShare = 0.05;  // of the canvas height
constexpr double bigShare = 0.5;     // of the canvas area
constexpr double textExitCap = 0.5;
constexpr double pictureExitCap = 0.45;
constexpr double exitShare = 0.7;

// Valid as a table index because the enumerators have no explicit values and so count up from 0.
std::size_t indexOf(MotionStyle style) {
    return static_cast<std::size_t>(style);
}

// A motion object with the pass's neutral options.
Json motion(P preset, double duration, std::string_view curve = "auto", double overlap = -1) {
    return {{"preset", std::string(getRawValue(preset))},
            {"duration", duration},
            {"curve", std::string(curve)},
            {"intensity", 1},
            {"unit", "auto"},
            {"order", "auto"},
            {"overlap", overlap}};
}

// Holds no "in" or "out" yet; every caller adds both before the entry joins the plan. The
// transition length stays 0 even where a transition is chosen later.
Json startEntry(const Uuid& id) {
    return {{"clip_id", id.toString()},
            {"loop", "keep"},
            {"transition", "keep"},
            {"transition_duration", 0}};
}

const TextContent* textOf(const Clip& clip) {
    return clip.layer.content.get<LayerContent::Text>();
}

// The text clip with the largest font of all tracks, the first one on ties.
std::optional<Uuid> findHero(const Timeline& timeline) {
    std::optional<Uuid> hero;
    double largest = 0;
    for (const Track& track : timeline.tracks)
        for (const Clip& clip : track.clips)
            if (const TextContent* text = textOf(clip); text && (!hero || text->style.size > largest)) {
                hero = clip.id;
                largest = text->style.size;
            }
    return hero;
}

// No set admits every clip, while an empty set admits none.
bool isIn(const std::optional<std::set<Uuid>>& only, const Uuid& id) {
    return !only || only->contains(id);
}

// Gives a whole caption track one entry, carried by its earliest clip. That clip may itself be
// outside the set, since one selected caption anywhere on the track is enough. A null result tells
// the caller to add nothing.
Json captionEntry(const Track& track, const StyleRules& style,
                  const std::optional<std::set<Uuid>>& only) {
    if (track.clips.empty()) return nullptr;
    if (only && std::none_of(track.clips.begin(), track.clips.end(),
                             [&](const Clip& clip) { return only->contains(clip.id); }))
        return nullptr;
    const Clip* earliest = &track.clips.front();
    // Clips are not assumed to be sorted by start; on equal starts the first in the list stays.
    for (const Clip& clip : track.clips)
        if (clip.start < earliest->start) earliest = &clip;
    Json entry = startEntry(earliest->id);
    const double overlap = MotionState::isTextPreset(style.captionIn) ? captionOverlap : -1;
    entry["in"] = motion(style.captionIn, style.captionInLength, "auto", overlap);
    entry["out"] = motion(style.captionOut, style.captionOutLength);
    return entry;
}

}  // namespace

// The view points into a table of string literals, so it stays valid for the whole run.
std::string_view makeTitle(MotionStyle style) {
    return texts[indexOf(style)].title;
}

std::string_view blurb(MotionStyle style) {
    return texts[indexOf(style)].blurb;
}

std::string_view direction(MotionStyle style) {
    return texts[indexOf(style)].direction;
}

namespace MotionDirector {

double snapToBeat(const std::vector<double>& beats, double start, double defaultLength) {
    // With start 2.0 and beats 2.2, 2.9, 3.1, the first is too close (not above 2.3) and 2.9 gives
    // a length of 0.9. Both bounds are strict, and an empty list falls through to the default.
    for (double beat : beats)
        if (start + 0.3 < beat && beat < start + 1.4) return beat - start;
    return defaultLength;
}

TransitionKind pickTransition(std::span<const TransitionKind> kinds, int n) {
    if (kinds.empty()) return TransitionKind::fade;
    const int count = static_cast<int>(kinds.size());
    // Returning early for a single kind also keeps count - 1 below from being a zero divisor.
    if (count == 1 || n % 3 != 2) return kinds.front();
    // With three kinds, cuts 0 to 8 take indices 0, 0, 1, 0, 0, 2, 0, 0, 1: n / 3 counts the
    // earlier groups of three and the remainder steps through the list after its first kind.
    return kinds[static_cast<std::size_t>(1 + (n / 3) % (count - 1))];
}

Json makeQuickPlan(const Project& project, MotionStyle style, const std::vector<double>& beats,
                   const std::optional<std::set<Uuid>>& only) {
    const StyleRules& rule = rules[indexOf(style)];
    const Timeline& timeline = project.timeline;
    const Size canvas = project.format.size;
    const std::optional<Uuid> hero = findHero(timeline);
    const std::size_t mainIndex = timeline.findMainTrackIndex();
    const std::span<const TransitionKind> kinds(rule.transitions.data(),
                                                static_cast<std::size_t>(rule.transitionCount));

    Json clips = Json::array();
    for (std::size_t t = 0; t < timeline.tracks.size(); ++t) {
        const Track& track = timeline.tracks[t];
        if (!isVisual(track.kind) || track.isHidden) continue;
        if (track.kind == TrackKind::caption) {
            if (Json entry = captionEntry(track, rule, only); !entry.is_null())
                clips.push_back(std::move(entry));
            continue;
        }
        for (std::size_t i = 0; i < track.clips.size(); ++i) {
            const Clip& clip = track.clips[i];
            if (!isIn(only, clip.id) || clip.layer.content.is<LayerContent::Block>()) continue;
            Json entry = startEntry(clip.id);
            if (t == mainIndex) {
                // Only the first main-track clip gets an entrance; later ones come in through the
                // transition at their cut. The index counts every clip on the track, so limiting
                // the plan to some clips does not change which kind a cut receives.
                entry["in"] = i == 0 ? motion(P::fade, firstClipFade) : motion(P::none, 0);
                entry["out"] = motion(P::none, 0);
                if (i > 0)
                    entry["transition"] = std::string(
                        getRawValue(pickTransition(kinds, static_cast<int>(i) - 1)));
            } else if (const TextContent* text = textOf(clip)) {
                // On a canvas 1080 high, text above size 54 is a title. The hero is one at any
                // size, so a project with only small text can still have a title.
                const bool title = clip.id == hero || text->style.size > titleShare * canvas.height;
                const InOut presets = title ? rule.title : rule.otherText;
                entry["in"] = motion(presets.in,
                                     snapToBeat(beats, clip.start, getDefaultDuration(presets.in)));
                // Exits run shorter than the preset's default: 0.6 becomes 0.42, while 1.0 would
                // be 0.7 and is capped at 0.5.
                entry["out"] = motion(
                    presets.out, std::min(exitShare * getDefaultDuration(presets.out), textExitCap),
                    "Expo in");
            } else {
                const Rect& frame = clip.layer.frame;
                // A frame covering exactly half the canvas still counts as small. On 1920 by 1080,
                // 1600 by 900 is big and 1280 by 720 is small.
                const bool big = frame.width() * frame.height() > bigShare * canvas.width * canvas.height;
                const InOut presets = big ? rule.bigPicture : rule.smallPicture;
                entry["in"] = motion(presets.in,
                                     snapToBeat(beats, clip.start, getDefaultDuration(presets.in)));
                entry["out"] = motion(presets.out, std::min(exitShare * getDefaultDuration(presets.out),
                                                            pictureExitCap));
                if (style == MotionStyle::playful && !big) entry["loop"] = "float";
            }
            clips.push_back(std::move(entry));
        }
    }
    return {{"notes", std::string(makeTitle(style)) + ": " + std::string(blurb(style))},
            {"motion_blur", style != MotionStyle::minimal},
            {"clips", std::move(clips)}};
}

}  // namespace MotionDirector

}  // namespace pelmora
