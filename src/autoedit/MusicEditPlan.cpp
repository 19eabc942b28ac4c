// The shot plan on the beat: cut positions in beats (longer in quiet passages, half beats into
// a drop, a cut on every drop), the sources in turn, speed ramps on drops and accents, and the
// in-point of each shot from the source's liveliness.

#include <algorithm>
#include <cmath>

#include "autoedit/MusicEdit.h"

namespace pelmora::MusicEdit {
namespace {

// Keeps the grid's interval above zero, since beatPosition divides by it outside the beats.
constexpr double shortestInterval = 0.2;
constexpr double emptyEnergy = 0.6;
constexpr double energyWindowSeconds = 0.1;
constexpr double gridStep = 0.5;  // 120 a minute when the song gives no beats
constexpr double dropMargin = 0.3;
constexpr double sameBeat = 0.01;
// Bounds the cutting loop in plan: two opening positions and at most 2000 more.
constexpr int mostRounds = 2000;
constexpr double shortestShot = 0.05;
constexpr double candidateStep = 0.125;
constexpr double darkInterest = 0.08;
constexpr double overlapPenalty = 0.6;
// Cut times this close to the cut's start are its start: a beat grid's arithmetic leaves
// -1e-17 there, which reads as a picture that starts after the film.
constexpr double sameInstant = 1e-6;

double snapToStart(double t) {
    return std::abs(t) < sameInstant ? 0.0 : t;
}

bool isNear(double a, double b) {
    return std::abs(a - b) <= sameBeat;
}

// Twice the position rounded half away from zero, halved.
double roundToHalfBeat(double position) {
    return std::round(position * 2) / 2;
}

double planUntil(double value, std::optional<double> limit) {
    return limit ? std::min(value, *limit) : value;
}

}  // namespace

// Sorts the beats, which beatPosition's binary search relies on, and takes the upper median gap as
// the interval: beats 0, 0.5, 1 and 2 have gaps 0.5, 0.5 and 1, so 0.5. One long gap does not
// shift it.
BeatGrid BeatGrid::make(std::vector<double> beats) {
    BeatGrid grid;
    std::sort(beats.begin(), beats.end());
    grid.beats = std::move(beats);
    std::vector<double> differences;
    for (std::size_t i = 1; i < grid.beats.size(); ++i)
        differences.push_back(grid.beats[i] - grid.beats[i - 1]);
    std::sort(differences.begin(), differences.end());
    const double median = differences.empty() ? 0 : differences[differences.size() / 2];
    grid.interval = std::max(median, shortestInterval);
    return grid;
}

// Reads the position as a fractional index into the beats and needs at least one beat. With beats
// 1, 1.5 and 2.5 and interval 1, position 1.5 interpolates to 2.0 and position 3 extrapolates to
// 3.5.
double BeatGrid::beatTime(double position) const {
    const double k = std::floor(position);
    const auto whole = [this](double index) {
        const double count = double(beats.size());
        if (index < 0) return interval * index + beats.front();
        if (index >= count) return interval * (index - count + 1) + beats.back();
        return beats[std::size_t(index)];
    };
    if (position == k) return whole(k);
    return whole(k) + (position - k) * (whole(k + 1) - whole(k));
}

// The inverse of beatTime, with the same need for a beat; a time before the first beat gives a
// negative position.
double BeatGrid::beatPosition(double time) const {
    const double last = double(beats.size() - 1);
    if (time <= beats.front()) return (time - beats.front()) / interval;
    if (time >= beats.back()) return (time - beats.back()) / interval + last;
    // The time lies strictly between the first and last beat here, so the search lands on neither
    // end and i - 1 is a valid index.
    const auto later = std::upper_bound(beats.begin(), beats.end(), time);
    const auto i = std::size_t(later - beats.begin());
    return (time - beats[i - 1]) / std::max(beats[i] - beats[i - 1], 0.001) + double(i - 1);
}

// Averages the 0.1 s windows from the one holding `from` up to, but without, the one holding `to`:
// 1.0 to 1.25 averages windows 10 and 11. At least one window is read, so a span past the last
// window gives that window's value.
double meanEnergy(std::span<const double> energy, double from, double to) {
    if (energy.empty()) return emptyEnergy;
    const auto n = std::int64_t(energy.size());
    const auto index = [](double t) {
        const double i = t / energyWindowSeconds;
        // Clamped before the cast, because converting a double outside the integer's range is
        // undefined.
        return std::isfinite(i) ? std::int64_t(std::clamp(i, -1e15, 1e15)) : std::int64_t(0);
    };
    const std::int64_t i0 = std::clamp<std::int64_t>(index(from), 0, n - 1);
    const std::int64_t i1 = std::max(std::min(index(to), n), i0 + 1);
    double sum = 0;
    for (std::int64_t i = i0; i < i1; ++i) sum += energy[std::size_t(i)];
    return sum / double(i1 - i0);
}

// Includes `through` itself when a step lands on it. Multiplying by k keeps rounding errors from
// piling up as repeated addition would.
std::vector<double> makeGrid(double from, double through, double step) {
    std::vector<double> times;
    if (!(step > 0) || !std::isfinite(from) || !std::isfinite(through)) return times;
    for (std::size_t k = 0;; ++k) {
        const double t = from + double(k) * step;
        if (t > through) break;
        times.push_back(t);
    }
    return times;
}

// Scores in-points 0.125 s apart and returns the best. `need` must be above zero, as the overlap
// is divided by it.
double chooseTrimIn(const Source& source, double need,
                    std::span<const std::pair<double, double>> used, std::optional<Window> window,
                    double target) {
    const double e = std::max(source.duration - need, 0.0);
    if (e <= 0.01) return 0;
    const double first = std::min(window ? window->lo : 0.0, e);
    // Stopping half a shot before the window's end keeps the shot's middle inside the window: with
    // 20 s of source, a need of 2 and a window of 5 to 10, it tries 5 to 9. The extra 0.001 admits
    // a candidate that rounding puts just past the limit.
    const double last = std::min(std::max((window ? window->hi : e) - need / 2, first), e) + 0.001;
    const auto n = std::int64_t(source.interest.size());
    double best = first;
    double bestScore = -INFINITY;
    for (std::size_t k = 0;; ++k) {
        const double m = first + double(k) * candidateStep;
        if (m > last) break;
        double mean = 0;
        if (n > 0) {
            // Interest is indexed at four samples a second: an in-point of 1.125 with a need of 1
            // averages samples 4 to 7. i0 is clamped after i1 is computed, so an in-point past the
            // samples reads the last one.
            std::int64_t i0 = std::int64_t(4 * m);
            const std::int64_t i1 = std::min(std::max(std::int64_t(4 * (m + need)), i0 + 1), n);
            i0 = std::min(i0, n - 1);
            double sum = 0;
            for (std::int64_t i = i0; i < i1; ++i) sum += source.interest[std::size_t(i)];
            mean = sum / double(std::max<std::int64_t>(i1 - i0, 1));
        }
        double score = mean < darkInterest ? -1 : 1 - std::abs(mean - target);
        double overlap = 0;
        for (const auto& [lower, upper] : used)
            overlap += std::max(0.0, std::min(m + need, upper) - std::max(m, lower));
        // Overlaps add up over the earlier uses. A score of 0.9 with half the shot already shown
        // falls to 0.6, and a stretch shown twice in full loses 1.2.
        score -= overlapPenalty * overlap / need;
        // Strictly greater, so the earliest of equal candidates wins.
        if (score > bestScore) {
            bestScore = score;
            best = m;
        }
    }
    return best;
}

// Lays out cut positions in beats first, then turns neighbouring positions into shots. Beats,
// accents, drops and `start` share the song's clock, while the returned shot times count from
// `start`.
std::vector<Shot> plan(std::span<const double> beatList, std::span<const double> accents,
                       std::span<const double> drops, std::span<const double> energy,
                       std::span<const Source> sources, Pace pace, bool ramps, bool story,
                       double start, double length) {
    std::vector<Shot> shots;
    if (sources.empty() || !(length > 0.2) || !std::isfinite(start) || !std::isfinite(length))
        return shots;
    const double end = start + length;

    std::vector<double> finiteBeats;
    for (const double beat : beatList)
        if (std::isfinite(beat)) finiteBeats.push_back(beat);
    if (finiteBeats.size() < 2) finiteBeats = makeGrid(start, end + 1, gridStep);
    const BeatGrid grid = BeatGrid::make(std::move(finiteBeats));
    const double r = grid.interval;

    std::vector<double> dropPositions;
    // Rounded to half beats, so a drop at position 7.3 is cut at 7.5. Drops within 0.3 s of either
    // end get no cut of their own.
    for (const double d : drops)
        if (start + dropMargin < d && d < end - dropMargin)
            dropPositions.push_back(roundToHalfBeat(grid.beatPosition(d)));
    const auto onDrop = [&](double position) {
        return std::any_of(dropPositions.begin(), dropPositions.end(),
                           [&](double d) { return isNear(d, position); });
    };
    // Takes the first match in list order, so the drops must ascend. The margin stops a cut that
    // rounding left just short of a drop from finding the same drop again.
    const auto nextDrop = [&](double position) -> std::optional<double> {
        for (const double d : dropPositions)
            if (d > position + sameBeat) return d;
        return std::nullopt;
    };

    // Cut positions, in beats: the cut's start, then a whole beat at least half a beat in, so
    // that the first shot opens the cut rather than leaving black before it.
    std::vector<double> positions;
    const double s = grid.beatPosition(start);
    // A start at 3.2 gets its next cut at 4. From 3.7 that would leave 0.3 of a beat, so the cut
    // moves to 5, as it does for a start exactly on beat 4.
    double c = std::ceil(s - 0.001);
    if (c - s < 0.5) c += 1;
    positions.push_back(s);
    positions.push_back(c);
    const bool chill = pace == Pace::chill;
    for (int round = 0; round < mostRounds; ++round) {
        const double v = positions.back();
        if (!(grid.beatTime(v) < end - r / 4)) break;
        const std::optional<double> m = nextDrop(v);
        const bool vOnDrop = onDrop(v);
        double y = beatsPerShot(pace);
        const double e = meanEnergy(energy, grid.beatTime(v), grid.beatTime(v + y));
        double next = 0;
        // Within two beats of a drop the steps shrink to half a beat: from 6 with a drop at 8 the
        // cuts are 6.5, 7, 7.5 and 8. The min keeps a longer step from jumping over the drop.
        const auto grooveOrHype = [&] {
            if (!m) return v + y;
            return std::min(*m - v <= 2.01 ? v + 0.5 : v + y, *m);
        };
        if (pace == Pace::groove && e > 0.85) {
            y = vOnDrop ? 2 : 1;
            next = grooveOrHype();
        } else {
            if (e < 0.3) y *= 2;
            // Applied after the quiet doubling, as a floor: a quiet chill shot keeps its 8 beats,
            // while hype on a drop gets 2 instead of 1.
            if (vOnDrop) y = std::max(y, chill ? 4.0 : 2.0);
            // Chill has no half-beat run; its shot is merely shortened to end on the drop.
            next = chill ? planUntil(v + y, m) : grooveOrHype();
        }
        positions.push_back(next);
    }

    // The sources in turn.
    struct Use {
        double cursor = 0;
        int uses = 0;
        // Counted before slivers are skipped, so `uses` cannot outgrow it and the story windows
        // stay inside the source.
        int planned = 0;
        std::vector<std::pair<double, double>> ranges;
    };
    const std::size_t count = sources.size();
    std::vector<Use> useOf(count);
    for (std::size_t i = 0; i + 1 < positions.size(); ++i) ++useOf[i % count].planned;
    int accentShots = 0;

    for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
        const double t0 = grid.beatTime(positions[i]);
        const double t1 = std::min(grid.beatTime(positions[i + 1]), end);
        const double dur = t1 - t0;
        if (dur <= shortestShot) continue;
        // Counts shots made rather than positions, so a skipped sliver does not cost a source its
        // turn.
        const std::size_t index = shots.size() % count;
        const Source& source = sources[index];
        Shot shot;
        shot.start = snapToStart(t0 - start);
        shot.end = snapToStart(t1 - start);
        shot.source = int(index);
        shot.onDrop = onDrop(positions[i]);
        if (shot.onDrop && !shots.empty()) shot.transition = dropTransition(pace);
        if (!source.isVideo) {
            shots.push_back(std::move(shot));
            continue;
        }
        const double target = shot.onDrop ? 1 : 0.35 + 0.65 * meanEnergy(energy, t0, t1);
        if (ramps && dur >= 0.9 * r) {
            if (shot.onDrop) {
                shot.ramp = SpeedRamp::makePreset("bullet", 0.3);
                ++accentShots;
            } else if (!accents.empty()) {
                const auto inMiddle = std::find_if(accents.begin(), accents.end(), [&](double a) {
                    return t0 + 0.2 * dur < a && a < t1 - 0.15 * dur;
                });
                // An even count allows a ramp, and an accented shot left unramped still counts, so
                // velocity ramps fall on about every other accented shot. Drop ramps advance the
                // same count.
                if (inMiddle != accents.end() && accentShots % 2 == 0) {
                    shot.ramp = SpeedRamp::makePreset("velocity", (*inMiddle - t0) / dur);
                    ++accentShots;
                } else if (std::any_of(accents.begin(), accents.end(),
                                       [&](double a) { return t0 < a && a < t1; })) {
                    ++accentShots;
                }
            }
        }
        // Source seconds the shot consumes, which differ from its length on screen when a ramp
        // changes the speed.
        const double need = shot.ramp ? dur * shot.ramp->integrateSpeed(1) : dur;
        Use& use = useOf[index];
        if (source.interest.empty()) {
            // Without interest samples the source is walked forward with small gaps: 8 s of source
            // and needs of 2 s give in-points 0, 2.4 and 4.8, then 0 again because 7.2 + 2 runs
            // past the end.
            double trimIn = use.cursor + need > source.duration ? 0 : use.cursor;
            trimIn = std::max(std::min(trimIn, source.duration - need), 0.0);
            shot.trimIn = trimIn;
            use.cursor = trimIn + need + std::min(0.05 * source.duration, 0.5);
        } else {
            std::optional<Window> window;
            // Story mode splits the source into equal parts in order of use: 12 s planned for
            // three shots gives 0 to 4, 4 to 8 and 8 to 12.
            if (story && use.planned >= 1)
                window = Window{source.duration * use.uses / use.planned,
                                source.duration * (use.uses + 1) / use.planned};
            shot.trimIn = chooseTrimIn(source, need, use.ranges, window, target);
            use.ranges.emplace_back(shot.trimIn, shot.trimIn + need);
        }
        ++use.uses;
        shots.push_back(std::move(shot));
    }
    return shots;
}

}  // namespace pelmora::MusicEdit
