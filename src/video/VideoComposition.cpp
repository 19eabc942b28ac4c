/*
 * Turns a render plan and its segments into a composition: a frame size, a rate and a time-ordered
 * list of instructions, each for a span between two neighbouring cuts. makeVideoComposition fills
 * in the size and rate and leaves the spans to makeInstructions; instructionAt then searches that
 * list by time.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "video/CompositionBuilder.h"

namespace pelmora {

std::shared_ptr<const PLInstruction> VideoComposition::instructionAt(double t) const {
    // A NaN time fails the comparison as well, so it gets null like a negative one.
    if (instructions.empty() || !(t >= 0)) return nullptr;
    // Instructions are in time order and abut: the last one starting at or before t.
    const auto found =
        std::upper_bound(instructions.begin(), instructions.end(), t,
                         [](double time, const std::shared_ptr<const PLInstruction>& instruction) {
                             return time < instruction->timeRange().start;
                         });
    if (found == instructions.begin()) return instructions.front();
    // Ends are not checked, so a time past the last span still gets the last instruction.
    return *(found - 1);
}

namespace CompositionBuilder {

std::shared_ptr<VideoComposition> makeVideoComposition(std::shared_ptr<const RenderPlan> plan,
                                                       const std::vector<Segment>& segments,
                                                       MediaTicks duration) {
    auto composition = std::make_shared<VideoComposition>();
    if (plan) {
        // The tests come before the cast, since converting an out-of-range double to int is
        // undefined: 1919.9 gives 1919, while NaN, 0 and 1e9 give 0.
        auto side = [](double value) {
            return std::isfinite(value) && value > 0 && value < 1e9 ? static_cast<int>(value) : 0;
        };
        composition->width = side(plan->renderSize.width);
        composition->height = side(plan->renderSize.height);
        composition->frameRate = std::max(plan->project.timeline.fps, 1);
    }
    composition->instructions = makeInstructions(plan, segments, duration);
    return composition;
}

std::vector<std::shared_ptr<const PLInstruction>> makeInstructions(
    const std::shared_ptr<const RenderPlan>& plan, const std::vector<Segment>& segments,
    MediaTicks duration) {
    // The set sorts the edges and merges equal ones. With a duration of 100, segments at 0 to 60
    // and 40 to 100 give the cuts 0, 40, 60 and 100, so three spans, the middle one under both
    // segments.
    std::set<MediaTicks> cuts{0, duration};
    for (const Segment& segment : segments) {
        cuts.insert(std::min(std::max<MediaTicks>(segment.range.start, 0), duration));
        // Clamped at 0 as well: a segment wholly before 0 must not open a span before it.
        cuts.insert(
            std::clamp<MediaTicks>(segment.range.end(), 0, std::max<MediaTicks>(duration, 0)));
    }

    std::vector<std::shared_ptr<const PLInstruction>> instructions;
    std::vector<std::int32_t> tracks;
    for (auto cut = cuts.begin(); cut != cuts.end() && std::next(cut) != cuts.end(); ++cut) {
        const MediaTicks start = *cut, end = *std::next(cut);
        if (end - start <= 0) continue;
        // Half the span rounded to the tick clock, as the span's middle.
        const MediaTicks middle = start + (end - start + 1) / 2;
        tracks.clear();
        for (const Segment& segment : segments) {
            // A track is listed once, even when two of its segments cover the point.
            if (segment.range.contains(middle) &&
                std::find(tracks.begin(), tracks.end(), segment.track) == tracks.end()) {
                tracks.push_back(segment.track);
            }
        }
        instructions.push_back(std::make_shared<const PLInstruction>(
            CompositionTimeRange{secondsFromTicks(start), secondsFromTicks(end - start)}, tracks,
            plan));
    }
    return instructions;
}

}  // namespace CompositionBuilder
}  // namespace pelmora
