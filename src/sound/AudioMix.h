#pragma once
// How loud every sounding clip of a montage plays: a clip's volume envelope (its volume, its
// fades and the dips under other clips' voices), the speech around a clip, the sorting of a
// sound into voice, music or other, and the "Auto mix" plan with its sentence. Pure functions
// of the document and the sound profiles; any thread.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Clip.h"
#include "model/JsonRecord.h"
#include "model/Timeline.h"
#include "model/Uuid.h"
#include "sound/SoundProfile.h"
#include "sound/VolumeAutomation.h"

namespace pelmora::AudioMix {

enum class Role { voice, music, other };

// A time on the timeline and the linear gain there (1 unchanged, 0 silent).
struct Point {
    double time = 0;
    double gain = 0;
    bool operator==(const Point&) const = default;
};

// A stretch of speech on the timeline, in seconds; lower ≤ upper.
struct Span {
    double lower = 0;
    double upper = 0;
    bool operator==(const Span&) const = default;
};

// What an Auto mix balanced.
struct Report {
    int voices = 0;
    int music = 0;
    // The quietest and loudest voice before balancing, LUFS; none without a voice.
    std::optional<std::pair<double, double>> voicesBefore;
    double depth = -12;  // dB the music drops under voices

    // The sentence shown to the user.
    std::string describe() const;
    bool operator==(const Report&) const = default;
};

// What the plan writes into one clip; both replace what was there.
struct Change {
    double volume = 1;
    std::optional<Duck> duck;
    bool operator==(const Change&) const = default;
};
using Plan = std::map<Uuid, Change>;

struct MixPlan {
    Plan plan;
    Report report;
};

// Maps an asset to its sound profile, or none.
using ProfileSource = std::function<std::optional<SoundProfile>(const Uuid&)>;

// Least total speech for a voice, and the margin and merge gap around a clip.
inline constexpr double minVoiceSpeech = 0.4;
inline constexpr double voiceMargin = 2;
// Loudness targets (LUFS), the peak ceiling (dBFS) and the range of a planned gain (dB).
inline constexpr double voiceTarget = -16;
inline constexpr double musicTarget = -19;
inline constexpr double peakCeiling = -1.5;
inline constexpr double minGain = -30;
inline constexpr double maxGain = 12;
inline constexpr double musicDuckDepth = -12;

// The profiles already known to the cache; never analyses.
ProfileSource cachedProfiles();

Role classifyRole(const SoundProfile& profile);

// The offset within the clip (0...duration) at which it plays source time `sourceTime`: along
// its speed ramp by 40 halvings when it has one and a positive duration, else at its constant
// speed (never below 0.000001).
double findClipOffset(const Clip& clip, double sourceTime);

// The speech of other sounding clips within 2 s of the clip, on the timeline, merged where
// spans overlap or touch.
std::vector<Span> voiceSpans(const Timeline& timeline, const Clip& clip,
                             const ProfileSource& profiles);

// Sorted by lower bound; spans at most `gap` apart join.
std::vector<Span> mergeSpans(std::vector<Span> spans, double gap);

// The clip's volume envelope over [start, start + duration]: sparse points, a constant
// stretch one step and a fade one ramp.
std::vector<Point> makeGainPoints(const Clip& clip, const std::vector<Span>& voiceSpans,
                                  double duration);

// Writes the envelope as volume steps and ramps; points that are not finite are left out.
void applyGainPoints(const std::vector<Point>& points, VolumeAutomation& parameters);

// The Auto mix: every voice to -16 LUFS, every music clip to -19 LUFS and ducked by 12 dB,
// both under a -1.5 dBFS peak. Empty when no clip is a voice.
MixPlan planMix(const Timeline& timeline, const ProfileSource& profiles = cachedProfiles());

// Writes the plan into the timeline's clips.
void applyPlan(Timeline& timeline, const Plan& plan);

// The part of a clip's speech level or loudness that can be used: the speech loudness, else the
// loudness, each only when it is a finite number.
std::optional<double> measuredLevel(const SoundProfile& profile, bool preferSpeech);

// The gain in dB that brings `level` to `target` without lifting the peak above -1.5 dBFS,
// within -30...+12; a peak that is not a finite number sets no ceiling.
double levelGain(double target, double level, double peak);

}  // namespace pelmora::AudioMix

namespace pelmora {
PELMORA_ENUM_NAMES(AudioMix::Role, voice, music, other)
PELMORA_HASH(AudioMix::Point)
}  // namespace pelmora
