#include "agent/ArgumentRanges.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "model/AIError.h"
#include "model/Timeline.h"

namespace pelmora::ArgumentRanges {

std::string numberText(double value) {
    return fmt::format("{}", value);
}

void requireWithin(std::string_view tool, std::string_view key, double value, double low,
                   double high, std::string_view unit) {
    if (value >= low && value <= high) return;
    throw AIError(fmt::format("{}: {} {} is out of range; allowed: {}–{}{}.", tool, key,
                              numberText(value), numberText(low), numberText(high), unit));
}

double latestStart(const Timeline& timeline) {
    return timeline.computeDuration() + day;
}

namespace {

// Names that mean seconds wherever a tool uses them.
constexpr std::array<std::string_view, 6> momentNames{"start", "time", "times", "end", "at",
                                                      "hit_at"};
constexpr std::array<std::string_view, 13> lengthNames{
    "duration",      "trim_in",          "in_duration",         "out_duration",
    "fade_in",       "fade_out",         "animation_in_duration", "animation_out_duration",
    "hit_duration",  "transition_duration", "length",           "target_seconds",
    "step"};
// Names that mean seconds only for these tools ("from" is a point of a gradient elsewhere).
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> toolMoments{{
    {"track_motion", "from"},
    {"track_motion", "to"},
    {"capture_3d", "from"},
    {"capture_3d", "to"},
    {"music_edit", "from"},
    {"beat_sequence", "beats"},  // the beat times; a shot's "beats" is a count, in an object
    {"echo", "delay"},
}};

// Lengths that are not on the timeline: the tool clamps them to its own range.
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> ownLengths{{
    {"create_3d_scene", "duration"},  // a scene's loop, 0.5 to 60 s
}};

template <class Names, class Key>
bool holds(const Names& names, const Key& key) {
    return std::find(names.begin(), names.end(), key) != names.end();
}

struct BoundsWalk {
    std::string_view tool;
    double latest;

    // Below the bound's floor a value is the tool's own: it clamps or refuses it by its rules.
    void number(const std::string& path, TimeMeasure measure, double value) const {
        if (measure == TimeMeasure::moment && value > latest)
            requireWithin(tool, path, value, 0, latest);
        if (measure == TimeMeasure::length && value > day) requireWithin(tool, path, value, 0, day);
    }

    // A value under a name: numbers measured by the name, lists item by item, objects by their
    // own members' names.
    void walk(const std::string& path, TimeMeasure measure, const Json& value) const {
        if (value.is_number()) {
            number(path, measure, value.get<double>());
        } else if (value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i)
                walk(path + "[" + std::to_string(i) + "]", measure, value[i]);
        } else if (value.is_object()) {
            for (const auto& [member, inner] : value.items()) {
                // A shot's "beats" counts beats; only the tool's own list holds beat times.
                const TimeMeasure own =
                    member == "beats" ? TimeMeasure::none : measureOf(tool, member);
                walk(path + "." + member, own, inner);
            }
        }
    }
};

}  // namespace

TimeMeasure measureOf(std::string_view tool, std::string_view key) {
    if (holds(ownLengths, std::pair<std::string_view, std::string_view>{tool, key}))
        return TimeMeasure::none;
    if (holds(momentNames, key)) return TimeMeasure::moment;
    if (holds(lengthNames, key)) return TimeMeasure::length;
    if (holds(toolMoments, std::pair<std::string_view, std::string_view>{tool, key})) return TimeMeasure::moment;
    return TimeMeasure::none;
}

void requireTimelineBounds(std::string_view tool, const Json& arguments,
                           const Timeline& timeline) {
    if (!arguments.is_object()) return;
    const BoundsWalk walk{tool, latestStart(timeline)};
    for (const auto& [key, value] : arguments.items())
        walk.walk(key, measureOf(tool, key), value);
}

void requireShortText(std::string_view tool, std::string_view key, std::string_view text,
                      std::size_t limit) {
    // Characters, not bytes: a continuation byte of UTF-8 starts none.
    std::size_t characters = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    if (characters <= limit) return;
    throw AIError(fmt::format("{}: {} has {} characters; at most {}.", tool, key, characters,
                              limit));
}

}  // namespace pelmora::ArgumentRanges
