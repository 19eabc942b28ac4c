/*
 * Decides how loud clips play and turns that into volume commands. planMix sorts the sounding
 * clips by their profiles and works out a volume and a duck for voices and music; applyPlan then
 * writes those into the timeline by clip id. For playback, voiceSpans gathers the speech around a
 * clip, makeGainPoints combines volume, fades and ducking into a few points, and applyGainPoints
 * writes them as steps and ramps. Levels are in decibels while planning and ducking, but clip
 * volumes and points hold linear factors.
 */
#include "sound/AudioMix.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sound/SoundProfiles.h"

namespace pelmora::AudioMix {
namespace {

constexpr double duckLead = 0.08;  // the ducked level is reached this long before speech
constexpr double duckFall = 0.35;  // length of the fall; also the hold after speech
constexpr double duckRise = 1.2;   // length of the rise after the hold
constexpr int fallSamples = 7;
constexpr int riseSamples = 11;
constexpr double minPointGap = 0.001;
constexpr double gainTolerance = 0.0005;
constexpr double timeTolerance = 0.000000001;
constexpr double minSpeed = 0.000001;
// Forty halvings narrow a 10 s clip to about a hundred-billionth of a second.
constexpr int rampHalvings = 40;

bool showsSound(const Clip& clip) {
    return clip.layer.content.is<LayerContent::Video>() ||
           clip.layer.content.is<LayerContent::Audio>();
}

std::optional<Uuid> soundAsset(const Clip& clip) {
    if (!showsSound(clip)) return std::nullopt;
    return clip.layer.content.getAssetID();
}

bool hasRamp(const Clip& clip) {
    // The positive duration matters: findClipOffset divides by it on the ramp path.
    return clip.speedRamp && clip.duration > 0;
}

// The source time the clip reaches at its end.
double sourceEnd(const Clip& clip) {
    if (hasRamp(clip)) return clip.trimIn + clip.duration * clip.speedRamp->integrateSpeed(1);
    // A trim of 5 s with 4 s played at speed 2 ends at source time 13.
    return clip.trimIn + clip.duration * clip.speed;
}

// 20·log10 inverse.
double factor(double decibels) {
    // 0 dB gives 1, -6 dB about 0.5 and -12 dB about 0.25.
    return std::pow(10.0, decibels / 20.0);
}

}  // namespace

std::string Report::describe() const {
    if (voices == 0) return "No voice found in this video: nothing to balance.";
    const std::string subject =
        voices == 1 ? "The voice is" : std::to_string(voices) + " voices are";
    if (music > 0) {
        // The cast drops the fraction, so -7.9 reads as 7. A depth that isn't finite can't be cast
        // to an integer, hence the 0.
        const long long drop = std::isfinite(depth) ? static_cast<long long>(-depth) : 0;
        return subject + " at broadcast level, and the music drops " + std::to_string(drop) +
               " dB while they speak.";
    }
    return subject + " at broadcast level now.";
}

ProfileSource cachedProfiles() {
    return [](const Uuid& asset) { return SoundProfiles::shared().lookupProfile(asset); };
}

Role classifyRole(const SoundProfile& profile) {
    // Music is tested first, so a song with a little detected speech stays music: shares of 0.6
    // music and 0.1 speech give music however long the speech lasts.
    if (profile.musicShare >= 0.5 && profile.speechShare < 0.25) return Role::music;
    if (profile.speech.empty()) return Role::other;
    return profile.totalSpeech() >= minVoiceSpeech ? Role::voice : Role::other;
}

double findClipOffset(const Clip& clip, double sourceTime) {
    // At constant speed the result is not limited to the clip, so voiceSpans clamps it. With
    // trimIn 5 and speed 2, source time 9 lies at offset 2.
    if (!hasRamp(clip)) return (sourceTime - clip.trimIn) / std::max(clip.speed, minSpeed);
    // The ramp's integral grows with the offset: halve the bracket towards the source time.
    double low = 0;
    double high = clip.duration;
    for (int i = 0; i < rampHalvings; ++i) {
        const double mid = (low + high) * 0.5;
        const double mapped =
            clip.trimIn + clip.duration * clip.speedRamp->integrateSpeed(mid / clip.duration);
        if (mapped < sourceTime) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return (low + high) * 0.5;
}

// The margin decides which clips count, not which speech: once a clip is near enough, the speech
// it plays is taken in full.
std::vector<Span> voiceSpans(const Timeline& timeline, const Clip& clip,
                             const ProfileSource& profiles) {
    std::vector<Span> spans;
    const double from = clip.start - voiceMargin;
    const double to = clip.start + clip.duration + voiceMargin;
    for (const Track& track : timeline.tracks) {
        if (track.isMuted) continue;
        for (const Clip& other : track.clips) {
            // A ducked clip is itself background, so its speech must not push other clips down.
            // The negated test also rejects a volume that is not a number.
            if (!(other.volume > 0) || other.duck) continue;
            if (!(other.start < to && from < other.start + other.duration)) continue;
            const std::optional<Uuid> asset = soundAsset(other);
            if (!asset || other == clip) continue;
            const std::optional<SoundProfile> profile = profiles ? profiles(*asset) : std::nullopt;
            // Only the length of speech counts here, not the role from classifyRole.
            if (!profile || profile->totalSpeech() < minVoiceSpeech) continue;
            const double end = sourceEnd(other);
            for (const SoundProfile::Span& speech : profile->speech) {
                // Skips speech that the trim cuts off entirely.
                if (!(other.trimIn < speech.end && speech.start < end)) continue;
                // Cuts the speech to the part played, then maps it to the timeline. For a clip at
                // 10 with trimIn 5, speed 2 and duration 4, speech at 3 to 9 becomes 5 to 9 and
                // lands at 10 to 12.
                const double lower = findClipOffset(other, std::max(other.trimIn, speech.start));
                const double upper = findClipOffset(other, std::min(end, speech.end));
                const Span span{other.start + std::max(lower, 0.0),
                                other.start + std::min(upper, other.duration)};
                if (span.lower < span.upper) spans.push_back(span);
            }
        }
    }
    return mergeSpans(std::move(spans), 0);
}

std::vector<Span> mergeSpans(std::vector<Span> spans, double gap) {
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return a.lower < b.lower; });
    std::vector<Span> merged;
    merged.reserve(spans.size());
    // Sorted by lower bound, a span can only join the last merged one. With gap 2, the spans 1–3,
    // 4.5–5 and 8–9 become 1–5 and 8–9.
    for (const Span& span : spans) {
        if (!merged.empty() && span.lower - merged.back().upper <= gap) {
            // The maximum matters when a span lies wholly inside the one before it.
            merged.back().upper = std::max(merged.back().upper, span.upper);
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

// Works in three passes: collect the times where the envelope may bend, compute the gain at each,
// then drop the points a straight line already covers.
std::vector<Point> makeGainPoints(const Clip& clip, const std::vector<Span>& voiceSpans,
                                  double duration) {
    const double start = clip.start;
    const double end = start + duration;
    if (duration < 0 || !(start < end)) return {};

    // A fade longer than the clip is cut to its length; a negative one, or one that is not a
    // number, counts as none.
    const double fadeIn = clip.fadeIn >= 0 ? std::min(duration, clip.fadeIn) : 0;
    const double fadeOut = clip.fadeOut >= 0 ? std::min(duration, clip.fadeOut) : 0;
    std::vector<Span> spans;
    double depth = 0;
    if (clip.duck) {
        // Closing pauses of up to 2 s keeps the music from surging between sentences. It also
        // keeps dips apart: hold, rise, lead and fall take 1.98 s together, less than the gap left
        // between merged spans.
        spans = mergeSpans(voiceSpans, voiceMargin);
        // A positive depth becomes 0, so ducking can't make a clip louder.
        depth = std::min(clip.duck->depth, 0.0);
    }
    const bool ducks = depth < 0 && !spans.empty();

    std::vector<double> times;
    times.reserve(4 + (ducks ? spans.size() * (fallSamples + riseSamples) : 0));
    times.push_back(start);
    times.push_back(end);
    if (fadeIn > 0) times.push_back(start + fadeIn);
    if (fadeOut > 0) times.push_back(end - fadeOut);
    if (depth < 0) {
        for (const Span& span : spans) {
            // The dip is curved but ramps are straight, so its slopes are sampled. For speech from
            // 10 to 12 the fall is sampled from 9.57 to 9.92 and the rise from 12.35 to 13.55.
            for (int k = 0; k < fallSamples; ++k)
                times.push_back(span.lower - duckLead - duckFall +
                                k * duckFall / (fallSamples - 1));
            for (int k = 0; k < riseSamples; ++k)
                times.push_back(span.upper + duckFall + k * duckRise / (riseSamples - 1));
        }
    }
    // A set: exact duplicates collapse.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    const double volume = clip.volume >= 0 ? clip.volume : 0;
    std::vector<Point> sampled;
    sampled.reserve(times.size());
    std::size_t reach = 0;
    for (double t : times) {
        // Dips may reach past the clip, and those times are dropped. The tolerance saves a fade
        // point that rounding puts just outside, which the clamp then pulls back in.
        if (!(start - timeTolerance <= t && t <= end + timeTolerance)) continue;
        t = std::clamp(t, start, end);
        double gain = volume;
        if (fadeIn > 0) gain *= std::clamp((t - start) / fadeIn, 0.0, 1.0);
        if (fadeOut > 0) gain *= std::clamp((end - t) / fadeOut, 0.0, 1.0);
        if (ducks) {
            // Merged spans are sorted and apart, so their reach is sorted too: skip the spans
            // whose rise has ended before t, and stop at the first whose fall starts after it.
            while (reach < spans.size() && spans[reach].upper + duckFall + duckRise < t) ++reach;
            double reduction = 0;
            for (std::size_t j = reach; j < spans.size(); ++j) {
                const Span& span = spans[j];
                const double A = span.lower - duckLead;
                const double B = A - duckFall;
                const double C = span.upper + duckFall;
                if (B > t) break;
                if (!(B <= t && t <= C + duckRise)) continue;
                // The share of the dip in force: 1 from the end of the fall through the hold,
                // running to 0 at the outer ends of both slopes.
                double D = 1;
                if (t < A) {
                    D = (t - B) / duckFall;
                } else if (t > C) {
                    D = 1 - (t - C) / duckRise;
                }
                // The smoothing D²(3 − 2D) flattens both ends of a slope. With depth -12, D = 0.5
                // gives -6 dB and D = 0.25 about -1.9 dB.
                reduction = std::min(reduction, depth * D * D * (3 - 2 * D));
            }
            gain *= factor(reduction);
        }
        // Of points closer than 1 ms the earlier stays, which also keeps the time differences
        // divided by below above zero.
        if (!sampled.empty() && t - sampled.back().time < minPointGap) continue;
        sampled.push_back({t, gain});
    }

    // Drop points that lie on the line between their neighbours.
    std::vector<Point> result;
    result.reserve(sampled.size());
    for (const Point& p : sampled) {
        // Removing a point gives the new one another neighbour, so the test repeats. Gains 0, 0.5
        // and 1 at 0, 1 and 2 s lose the middle point.
        while (result.size() >= 2) {
            const Point& p0 = result[result.size() - 2];
            const Point& p1 = result.back();
            const double onLine =
                p0.gain + (p.gain - p0.gain) * (p1.time - p0.time) / (p.time - p0.time);
            if (!(std::abs(onLine - p1.gain) < gainTolerance)) break;
            result.pop_back();
        }
        result.push_back(p);
    }
    return result;
}

void applyGainPoints(const std::vector<Point>& points, VolumeAutomation& parameters) {
    if (points.empty()) return;
    const Point& first = points.front();
    // The first point anchors the envelope, so nothing is written if its time or gain can't be
    // used.
    if (!std::isfinite(first.time) || !std::isfinite(first.gain)) return;
    const std::optional<std::int64_t> firstTime = VolumeAutomation::makeTime(first.time);
    if (!firstTime) return;
    parameters.setVolume(static_cast<float>(first.gain), *firstTime);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point& p0 = points[i - 1];
        const Point& p1 = points[i];
        if (!std::isfinite(p0.time) || !std::isfinite(p0.gain) || !std::isfinite(p1.time) ||
            !std::isfinite(p1.gain))
            continue;
        const std::optional<std::int64_t> t0 = VolumeAutomation::makeTime(p0.time);
        const std::optional<std::int64_t> t1 = VolumeAutomation::makeTime(p1.time);
        // Times that differ in seconds can fall on the same integer time, and a ramp needs a
        // positive length.
        if (!t0 || !t1 || !(*t1 > *t0)) continue;
        // A flat stretch needs only a step at its start, with no ramp.
        if (std::abs(p0.gain - p1.gain) < gainTolerance) {
            parameters.setVolume(static_cast<float>(p1.gain), *t0);
        } else {
            parameters.setVolumeRamp(static_cast<float>(p0.gain), static_cast<float>(p1.gain), *t0,
                                     *t1 - *t0);
        }
    }
}

std::optional<double> measuredLevel(const SoundProfile& profile, bool preferSpeech) {
    if (preferSpeech && profile.speechLoudness && std::isfinite(*profile.speechLoudness))
        return profile.speechLoudness;
    if (profile.loudness && std::isfinite(*profile.loudness)) return profile.loudness;
    return std::nullopt;
}

// The peak limit comes before the range. Target -16 and level -24 ask for +8 dB, but a peak of -6
// allows only 4.5. A very quiet sound gets at most +12.
double levelGain(double target, double level, double peak) {
    double gain = target - level;
    if (std::isfinite(peak)) gain = std::min(gain, peakCeiling - peak);
    return std::clamp(gain, minGain, maxGain);
}

MixPlan planMix(const Timeline& timeline, const ProfileSource& profiles) {
    struct Entry {
        // Points into the timeline, which has to stay unchanged while the entries are in use.
        const Clip* clip;
        SoundProfile profile;
        Role role;
    };
    std::vector<Entry> entries;
    for (const Track& track : timeline.tracks) {
        if (track.isMuted) continue;
        for (const Clip& clip : track.clips) {
            if (!(clip.volume > 0)) continue;
            const std::optional<Uuid> asset = soundAsset(clip);
            if (!asset) continue;
            std::optional<SoundProfile> profile = profiles ? profiles(*asset) : std::nullopt;
            if (!profile) continue;
            const Role role = classifyRole(*profile);
            entries.push_back({&clip, std::move(*profile), role});
        }
    }

    MixPlan result;
    result.report.depth = musicDuckDepth;
    // Whether there is a voice is known only after every clip has been sorted, hence the separate
    // pass.
    const bool anyVoice = std::any_of(entries.begin(), entries.end(),
                                      [](const Entry& e) { return e.role == Role::voice; });
    // The plan stays empty and voices stays 0, which describe turns into its "No voice found"
    // sentence.
    if (!anyVoice) return result;

    for (const Entry& entry : entries) {
        if (entry.role == Role::other) continue;
        const bool voice = entry.role == Role::voice;
        const std::optional<double> measured = measuredLevel(entry.profile, voice);
        // A clip with no usable loudness gets no change and isn't counted in the report.
        if (!measured) continue;
        const double gain =
            factor(levelGain(voice ? voiceTarget : musicTarget, *measured, entry.profile.peak));
        if (voice) {
            ++result.report.voices;
            auto& range = result.report.voicesBefore;
            // Holds levels as measured, before the new gain; the first voice sets both ends.
            range = range ? std::pair{std::min(range->first, *measured),
                                      std::max(range->second, *measured)}
                          : std::pair{*measured, *measured};
            // A clip with `voice` set plays at 1 instead of the computed gain. The empty duck
            // removes an earlier one, which would make voiceSpans ignore this voice.
            result.plan[entry.clip->id] = {entry.clip->voice ? 1.0 : gain, std::nullopt};
        } else {
            ++result.report.music;
            result.plan[entry.clip->id] = {gain, Duck{musicDuckDepth}};
        }
    }
    return result;
}

void applyPlan(Timeline& timeline, const Plan& plan) {
    for (std::size_t t = 0; t < timeline.tracks.size(); ++t) {
        const std::size_t count = timeline.tracks[t].clips.size();
        for (std::size_t c = 0; c < count; ++c) {
            const auto found = plan.find(timeline.tracks[t].clips[c].id);
            // Clips absent from the plan are only read; mutableAt and edit are reached just for
            // those that change.
            if (found == plan.end()) continue;
            timeline.tracks.mutableAt(t).clips.edit(c, [&](Clip& clip) {
                clip.volume = found->second.volume;
                clip.duck = found->second.duck;
            });
        }
    }
}

}  // namespace pelmora::AudioMix

namespace pelmora {

// Hashes the same two fields that Point's equality compares, so equal points hash alike.
PELMORA_DEFINE_HASH(AudioMix::Point, time, gain)

}  // namespace pelmora
