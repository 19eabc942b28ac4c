/*
 * Turns a time in a clip into the property values of a block's part. makeClock derives an entrance
 * clock and, when both time and duration are known, an exit clock; evaluatePart runs the enter
 * tweens on the first and then the leaves on the second. The order matters, because a leave starts
 * from whatever value the entrance has reached. No state is kept between calls, so frames can be
 * evaluated in any order.
 */
#include "blocks/BlockClock.h"

#include <algorithm>
#include <array>
#include <vector>

namespace pelmora::Blocks {

// Positions rest at no offset; the other properties rest at 1, so a part without tweens shows
// fully.
double restValue(Property p) {
    return p == Property::x || p == Property::y ? 0.0 : 1.0;
}

double PropertyValues::valueOr(Property p) const {
    return get(p).value_or(restValue(p));
}

Clock makeClock(const Scene& scene, std::optional<double> time, std::optional<double> duration) {
    Clock clock;
    if (!duration) {
        clock.local = time.value_or(scene.built);
        return clock;
    }
    const double d = *duration;
    const double exitLength = std::min(0.4 * d, scene.exit);
    // With built 2, exit 1 and a 2 s clip, exitLength is 0.8 and pace is (2 + 0.8 + 0.2) / 2 =
    // 1.5. At 1.5 s the local clock reads 2.25 and the exit clock 0.3. The lower bound of 1 means
    // a long clip never slows the entrance.
    clock.pace = std::max((scene.built + exitLength + 0.2) / std::max(d, 0.2), 1.0);
    clock.local = time ? clock.pace * *time : scene.built;
    if (time) clock.exitClock = *time - (d - exitLength);
    return clock;
}

namespace {

void applyTween(const Tween& tween, double time, PropertyValues& values) {
    // Only the first tween of a property sets its start value here, so the tweens must arrive
    // sorted by start.
    if (!values.get(tween.property)) values.set(tween.property, tween.from);
    if (time >= tween.at) {
        // The floor of 0.001 keeps a zero-length tween from dividing by zero; the cap at 1 holds
        // the end value afterwards.
        const double p = std::min((time - tween.at) / std::max(tween.length, 0.001), 1.0);
        values.set(tween.property, tween.from + (tween.to - tween.from) * tween.curve.evaluate(p));
    }
}

}  // namespace

PropertyValues evaluateEnter(std::span<const Tween> tweens, double time) {
    PropertyValues values;
    // Parts carry a handful of tweens: a stable insertion sort of indices on the stack keeps
    // the per-frame path free of allocation.
    constexpr std::size_t kSmall = 32;
    if (tweens.size() <= kSmall) {
        std::array<std::uint8_t, kSmall> order{};
        for (std::size_t i = 0; i < tweens.size(); ++i) {
            std::size_t j = i;
            // The strict comparison leaves equal starts in their given order, as the stable sort
            // below does.
            while (j > 0 && tweens[order[j - 1]].at > tweens[i].at) {
                order[j] = order[j - 1];
                --j;
            }
            order[j] = std::uint8_t(i);
        }
        for (std::size_t i = 0; i < tweens.size(); ++i) applyTween(tweens[order[i]], time, values);
        return values;
    }
    std::vector<const Tween*> sorted;
    sorted.reserve(tweens.size());
    for (const Tween& tween : tweens) sorted.push_back(&tween);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Tween* a, const Tween* b) { return a->at < b->at; });
    for (const Tween* tween : sorted) applyTween(*tween, time, values);
    return values;
}

void applyLeaves(std::span<const Leave> leaves, double exitClock, PropertyValues& values) {
    for (const Leave& leave : leaves) {
        if (leave.at > exitClock) continue;
        // Read inside the loop, so a second leave on the same property starts from the first one's
        // result.
        const double start = values.valueOr(leave.property);
        const double p = std::min((exitClock - leave.at) / std::max(leave.length, 0.001), 1.0);
        values.set(leave.property, start + (leave.to - start) * leave.curve.evaluate(p));
    }
}

PropertyValues evaluatePart(const Part& part, const Clock& clock) {
    PropertyValues values = evaluateEnter(part.enter, clock.local);
    if (clock.exitRuns()) applyLeaves(part.leave, *clock.exitClock, values);
    return values;
}

bool isVisible(const PropertyValues& values) {
    return values.valueOr(Property::opacity) > kInvisible &&
           values.valueOr(Property::reveal) > kInvisible;
}

}  // namespace pelmora::Blocks
