/*
 * Checks the gain curves, speech spans, automation events, roles and mix plans that AudioMix
 * produces, on clips and sound profiles built in memory, so no sound file is read. A clip and its
 * profile are tied together only by the clip's asset id: a test builds the clip, stores a profile
 * under that id in a Profiles table, puts the clip on a timeline and hands both to AudioMix. Gain
 * points and speech spans are in timeline seconds, while the spans inside a profile are in source
 * seconds. That is why many expected numbers are a clip start plus a source time minus the trim.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "sound/AudioMix.h"

namespace pelmora {
namespace {

using AudioMix::Point;
using AudioMix::Span;

// Each call draws a new random asset id, so separately made clips can have separate profiles. A
// copy of a clip keeps the id and therefore finds the same profile, which the tests with changed
// speakers depend on.
Clip makeSoundClip(double start, double duration, bool video = false) {
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    const MediaContent media{Uuid::random(), {{0, 0}, {1, 1}}};
    clip.layer.content = video ? LayerContent::video(media) : LayerContent::audio(media);
    return clip;
}

// Dereferences the id without a check, so it is meant for clips with audio or video content.
Uuid assetOf(const Clip& clip) {
    return *clip.layer.content.getAssetID();
}

// The overall loudness stays at -20 whatever speechLoudness is, so a test can tell which of the
// two a gain was worked out from. The speech share of 0.6 is well above the 0.25 limit tested
// below, which leaves the spans to decide whether this is a voice.
SoundProfile makeVoice(std::vector<SoundProfile::Span> speech, std::optional<double> speechLoudness,
                       double peak = -10) {
    SoundProfile profile;
    profile.duration = 60;
    profile.speech = std::move(speech);
    profile.speechShare = 0.6;
    profile.loudness = -20;
    profile.speechLoudness = speechLoudness;
    profile.peak = peak;
    return profile;
}

// Sets no speech spans, so raising speechShare alone turns such a profile into Role::other and not
// into a voice.
SoundProfile makeMusic(double loudness, double peak) {
    SoundProfile profile;
    profile.duration = 60;
    profile.musicShare = 0.9;
    profile.loudness = loudness;
    profile.peak = peak;
    return profile;
}

// A profile table for the functions that take a source.
struct Profiles {
    std::map<Uuid, SoundProfile> table;
    // The returned function holds a pointer to this table: the Profiles object must outlive it.
    // The lookup happens at call time, and an id without an entry gives nullopt, which stands for
    // a sound with no known profile.
    AudioMix::ProfileSource source() const {
        return [this](const Uuid& id) -> std::optional<SoundProfile> {
            const auto found = table.find(id);
            if (found == table.end()) return std::nullopt;
            return found->second;
        };
    }
};

// Each inner list becomes one audio track in the same order, and an empty list still makes a
// track. Clips are copied with their ids, so a test can find them again by the id of its own
// variable.
Timeline timelineOf(std::vector<std::vector<Clip>> tracks) {
    Timeline timeline;
    for (auto& clips : tracks) {
        Track track;
        track.kind = TrackKind::audio;
        track.clips = std::move(clips);
        timeline.tracks.push_back(track);
    }
    return timeline;
}

// The size check leaves this helper before the loop could index past the shorter list. It ends
// only the helper, so the calling test goes on.
void expectPoints(const std::vector<Point>& actual, const std::vector<Point>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].time, expected[i].time, 1e-9) << i;
        EXPECT_NEAR(actual[i].gain, expected[i].gain, 1e-9) << i;
    }
}

TEST(AudioMix, EnvelopeOfVolumeAndFades) {
    Clip clip = makeSoundClip(2, 4);
    clip.volume = 0.8;
    clip.fadeIn = 1;
    // The ramp runs from the clip's start at 2 to 2 + 1 = 3, then the volume holds until 2 + 4 =
    // 6.
    expectPoints(AudioMix::makeGainPoints(clip, {}, 4), {{2, 0}, {3, 0.8}, {6, 0.8}});

    // Zero and negative durations give nothing, also with a duration that is not a number.
    for (const double duration : {0.0, -1.0, std::nan("")})
        EXPECT_TRUE(AudioMix::makeGainPoints(clip, {}, duration).empty()) << duration;

    // A fade longer than the clip is cut to it: one ramp over the whole clip.
    clip.fadeIn = 0;
    clip.fadeOut = 10;
    expectPoints(AudioMix::makeGainPoints(clip, {}, 4), {{2, 0.8}, {6, 0}});

    // A negative volume is silence throughout; a negative fade is no fade.
    clip.volume = -0.5;
    clip.fadeOut = -1;
    expectPoints(AudioMix::makeGainPoints(clip, {}, 4), {{2, 0}, {6, 0}});
}

// The dips of a ducked clip under speech spans.
std::vector<Point> duckedPoints(double depth, std::vector<Span> spans, double start = 0,
                                double duration = 20) {
    // The volume is left at its default of 1, so the gains that come back are the ducking factor
    // alone.
    Clip clip = makeSoundClip(start, duration);
    clip.duck = Duck{depth};
    return AudioMix::makeGainPoints(clip, spans, duration);
}

// Counts where a fall begins: a step down counts only if the step before it was not down too, so a
// ramp of many points is one dip. Gains 1, 0.6, 0.25, 0.25, 1 give 1. The test for i == 1 comes
// first because there is no points[-1] to look at. A curve that starts out ducked has no fall to
// count.
int countDips(const std::vector<Point>& points) {
    int dips = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].gain < points[i - 1].gain - 1e-6 &&
            (i == 1 || points[i - 1].gain >= points[i - 2].gain - 1e-6))
            ++dips;
    return dips;
}

TEST(AudioMix, DucksUnderSpeech) {
    // A depth of 0 or above lowers nothing.
    for (const double depth : {0.0, 6.0})
        expectPoints(duckedPoints(depth, {{5, 7}}), {{0, 1}, {20, 1}});

    const std::vector<Point> points = duckedPoints(-12, {{5, 7}});
    // -12 dB as a factor is about 0.251.
    const double floor = std::pow(10.0, -12.0 / 20);
    // Full depth from 0.08 s before speech until 0.35 s after it, back to 1 after 1.2 s more.
    const auto gainAt = [&](double t) {
        // Interpolates between the first point at or after t and the one before it. Skipping all
        // earlier points leaves a.time < t <= b.time for any t after the first point, so two
        // points at one time cannot cause a division by zero.
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (points[i].time < t) continue;
            const Point& a = points[i - 1];
            const Point& b = points[i];
            return a.gain + (b.gain - a.gain) * (t - a.time) / (b.time - a.time);
        }
        return points.back().gain;
    };
    // The fall lies between 4.57 and 4.92, which is 5 - 0.08. The way back lies between 7 + 0.35 =
    // 7.35 and 7.35 + 1.2 = 8.55.
    EXPECT_NEAR(gainAt(4.57), 1, 1e-9);
    EXPECT_NEAR(gainAt(4.92), floor, 1e-9);
    EXPECT_NEAR(gainAt(6), floor, 1e-9);
    EXPECT_NEAR(gainAt(7.35), floor, 1e-9);
    EXPECT_NEAR(gainAt(8.55), 1, 1e-9);
    EXPECT_LE(points.size(), 2u + 18u);

    // Spans 1.5 s apart duck as one, 2.5 s apart as two.
    EXPECT_EQ(countDips(duckedPoints(-12, {{5, 6}, {7.5, 8}})), 1);
    EXPECT_EQ(countDips(duckedPoints(-12, {{5, 6}, {8.5, 9}})), 2);

    // Speech at the clip's start: the clip begins fully ducked.
    const std::vector<Point> atStart = duckedPoints(-12, {{10, 12}}, 10, 10);
    ASSERT_FALSE(atStart.empty());
    EXPECT_DOUBLE_EQ(atStart.front().time, 10);
    EXPECT_NEAR(atStart.front().gain, floor, 1e-9);
}

TEST(AudioMix, MergesSpansWithinTheGap) {
    // Out of order, overlapping and touching on purpose. With gap 0 the touching 0...1 and 1...2
    // join, but 2.5 stays apart. With gap 0.5 the distance 2.5 - 2 is exactly the gap and still
    // joins.
    const std::vector<Span> spans = {{8, 9}, {0, 1}, {1, 2}, {2.5, 3}, {0.5, 1.5}};
    EXPECT_EQ(AudioMix::mergeSpans(spans, 0), (std::vector<Span>{{0, 2}, {2.5, 3}, {8, 9}}));
    EXPECT_EQ(AudioMix::mergeSpans(spans, 0.5), (std::vector<Span>{{0, 3}, {8, 9}}));
    EXPECT_TRUE(AudioMix::mergeSpans({}, 2).empty());
}

TEST(AudioMix, VoiceSpansOfNearbySpeakers) {
    const Clip music = makeSoundClip(10, 10);
    Clip speaker = makeSoundClip(12, 6, true);
    speaker.trimIn = 1;
    Profiles profiles;
    // Source time s plays at 12 + (s - 1), and the clip plays source 1...7. The span 0...0.5 ends
    // before the trim and must leave no trace.
    profiles.table[assetOf(speaker)] = makeVoice({{0, 0.5}, {2, 3}, {6, 9}}, -20);
    // Source 2...3 plays at 13...14; 6...9 is cut at the trim's end (source 7) to 17...18.
    const std::vector<Span> expected = {{13, 14}, {17, 18}};
    EXPECT_EQ(AudioMix::voiceSpans(timelineOf({{music}, {speaker}}), music, profiles.source()),
              expected);

    // Speakers that add nothing.
    struct Row {
        const char* name;
        std::function<void(Clip&, Track&, SoundProfile&)> change;
    };
    const std::vector<Row> rows = {
        {"too little speech",
         [](Clip&, Track&, SoundProfile& p) {
             p.speech = {{2, 2.39}};
         }},
        {"beyond 2 s", [](Clip& c, Track&, SoundProfile&) { c.start = 22; }},
        {"muted track", [](Clip&, Track& t, SoundProfile&) { t.isMuted = true; }},
        {"silent", [](Clip& c, Track&, SoundProfile&) { c.volume = 0; }},
        {"ducked itself", [](Clip& c, Track&, SoundProfile&) { c.duck = Duck{-12}; }},
        {"not a sound",
         [](Clip& c, Track&, SoundProfile&) { c.layer.content = LayerContent::text({}); }},
    };
    // Each row starts from the speaker that was just shown to work and changes one thing, so an
    // empty result is due to that change.
    for (const Row& row : rows) {
        Clip other = speaker;
        Timeline timeline = timelineOf({{music}, {}});
        Track& track = timeline.tracks.mutableAt(1);
        SoundProfile profile = profiles.table[assetOf(speaker)];
        row.change(other, track, profile);
        track.clips.push_back(other);
        Profiles changed;
        // Stored under the original speaker's id, because the text row has replaced the content of
        // the copy.
        changed.table[assetOf(speaker)] = profile;
        EXPECT_TRUE(AudioMix::voiceSpans(timeline, music, changed.source()).empty()) << row.name;
    }
    // A speaker just inside the margin counts; the clip itself never does.
    Clip near = speaker;
    // The music ends at 20: a start at 22 was refused above, 21.9 is accepted. The clip's distance
    // decides and not that of its speech, which first plays at 21.9 + 2 - 1 = 22.9.
    near.start = 21.9;
    EXPECT_FALSE(
        AudioMix::voiceSpans(timelineOf({{music}, {near}}), music, profiles.source()).empty());
    EXPECT_TRUE(AudioMix::voiceSpans(timelineOf({{speaker}}), speaker, profiles.source()).empty());
}

TEST(AudioMix, VoiceSpansFollowASpeedRamp) {
    const Clip music = makeSoundClip(0, 30);
    Clip speaker = makeSoundClip(4, 8);
    speaker.trimIn = 2;
    speaker.speedRamp = SpeedRamp::makePreset("ramp_up", 0.5);
    const SpeedRamp& ramp = *speaker.speedRamp;
    // integrateSpeed takes a position from 0 to 1 within the clip. Times the duration, it gives
    // the source seconds played up to there.
    const double sourceEnd = speaker.trimIn + speaker.duration * ramp.integrateSpeed(1);
    Profiles profiles;
    profiles.table[assetOf(speaker)] = makeVoice({{0, 3}, {6, 9}, {sourceEnd - 1, 400}}, -20);

    // Where a source time plays, by a direct fine search over the ramp.
    const auto directOffset = [&](double source) {
        // Keeps the last of 4001 steps whose source time is not past the wanted one. A step is 8 /
        // 4000 = 0.002 s, hence the tolerance of 3e-3 below.
        double best = 0;
        for (int i = 0; i <= 4000; ++i) {
            const double tau = speaker.duration * i / 4000;
            if (speaker.trimIn + speaker.duration * ramp.integrateSpeed(tau / speaker.duration) <=
                source)
                best = tau;
        }
        return best;
    };
    const std::vector<Span> spans =
        AudioMix::voiceSpans(timelineOf({{music}, {speaker}}), music, profiles.source());
    ASSERT_EQ(spans.size(), 3u);
    // The first span is cut at the trim: it starts with the clip.
    EXPECT_NEAR(spans[0].lower, 4, 1e-6);
    EXPECT_NEAR(spans[0].upper, 4 + directOffset(3), 3e-3);
    EXPECT_NEAR(spans[1].lower, 4 + directOffset(6), 3e-3);
    EXPECT_NEAR(spans[1].upper, 4 + directOffset(9), 3e-3);
    // The last is cut at the end of what the ramp plays.
    EXPECT_NEAR(spans[2].upper, 12, 1e-6);
    // The result counts from the clip's start and not from the timeline's, so the end is 8 here
    // and 12 above.
    EXPECT_NEAR(AudioMix::findClipOffset(speaker, sourceEnd), speaker.duration, 1e-6);
}

TEST(AudioMix, WritesStepsAndRamps) {
    VolumeAutomation automation;
    AudioMix::applyGainPoints({{1, 0.5}, {2, 0.5004}, {3, 0.6}}, automation);
    // Times are in 1/60000 s: start, length, then the gain at both ends. A change of 0.0004 is
    // written as a step at the start of its pair, while the change from 0.5004 to 0.6 becomes a
    // ramp.
    const std::vector<VolumeAutomation::Event> expected = {
        {60000, 0, 0.5f, 0.5f},
        {60000, 0, 0.5004f, 0.5004f},    // a step at the first time
        {120000, 60000, 0.5004f, 0.6f},  // a ramp
    };
    EXPECT_EQ(automation.events(), expected);
    EXPECT_FLOAT_EQ(automation.volumeAt(0.5), 1);
    // Halfway through the ramp: (0.5004 + 0.6) / 2. Before the first event the volume is 1, and
    // after the last it holds.
    EXPECT_FLOAT_EQ(automation.volumeAt(2.5), 0.5502f);
    EXPECT_FLOAT_EQ(automation.volumeAt(9), 0.6f);

    // Pairs with a number that is not finite, or going back in time, are left out.
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    VolumeAutomation skipped;
    AudioMix::applyGainPoints({{0, 1}, {1, nan}, {2, 0.5}, {1.5, 0.3}, {3, 0.3}, {inf, 0.2}},
                              skipped);
    // The first point gives the event at 0. Pairs touching nan or inf drop out, as does 2 to 1.5.
    // What remains is 1.5 to 3 at a level 0.3, a step at 1.5 * 60000 = 90000.
    const std::vector<VolumeAutomation::Event> kept = {{0, 0, 1, 1}, {90000, 0, 0.3f, 0.3f}};
    EXPECT_EQ(skipped.events(), kept);
    // A first point that is not finite writes nothing at all.
    VolumeAutomation none;
    AudioMix::applyGainPoints({{nan, 1}, {1, 1}, {2, 0.5}}, none);
    AudioMix::applyGainPoints({}, none);
    EXPECT_TRUE(none.empty());
}

TEST(AudioMix, ClassifiesRoles) {
    SoundProfile music = makeMusic(-10, -1);
    music.speechShare = 0.24;
    EXPECT_EQ(AudioMix::classifyRole(music), AudioMix::Role::music);
    music.speechShare = 0.25;
    EXPECT_EQ(AudioMix::classifyRole(music), AudioMix::Role::other);  // no speech spans
    EXPECT_EQ(AudioMix::classifyRole(makeVoice({{0, 0.4}}, -20)), AudioMix::Role::voice);
    // Speech is summed over the spans: 0.2 + 0.19 = 0.39 s falls short of the 0.4 s that passes
    // above.
    EXPECT_EQ(AudioMix::classifyRole(makeVoice({{0, 0.2}, {1, 1.19}}, -20)), AudioMix::Role::other);
    EXPECT_EQ(getRawValue(AudioMix::Role::voice), "voice");
    EXPECT_EQ(parseRawValue<AudioMix::Role>("music"), AudioMix::Role::music);
    EXPECT_FALSE(parseRawValue<AudioMix::Role>("Voice"));
}

TEST(AudioMix, PlansTheAutoMix) {
    Clip voice = makeSoundClip(0, 10, true);
    Clip music = makeSoundClip(0, 10);
    Profiles profiles;
    profiles.table[assetOf(voice)] = makeVoice({{1, 5}}, -22, -10);
    profiles.table[assetOf(music)] = makeMusic(-10, -0.5);

    AudioMix::MixPlan mix = AudioMix::planMix(timelineOf({{voice}, {music}}), profiles.source());
    ASSERT_EQ(mix.plan.size(), 2u);
    // The speech loudness of -22 is used, not the overall -20: 6 dB lifts it to -16. The peak of
    // -10 would allow 8.5 dB, and the smaller gain wins.
    EXPECT_NEAR(mix.plan[voice.id].volume, 1.9953, 1e-4);  // min(6, 8.5) dB
    EXPECT_FALSE(mix.plan[voice.id].duck);
    EXPECT_NEAR(mix.plan[music.id].volume, std::pow(10.0, -9.0 / 20), 1e-12);  // min(-9, -1)
    EXPECT_EQ(mix.plan[music.id].duck, Duck{-12});
    EXPECT_EQ(mix.report, (AudioMix::Report{1, 1, std::pair{-22.0, -22.0}, -12}));

    // A cleaned voice stays at 1.
    voice.voice = VoiceClean{0.5};
    mix = AudioMix::planMix(timelineOf({{voice}, {music}}), profiles.source());
    EXPECT_EQ(mix.plan[voice.id].volume, 1);

    // Music without a voice: nothing planned.
    mix = AudioMix::planMix(timelineOf({{music}}), profiles.source());
    EXPECT_TRUE(mix.plan.empty());
    EXPECT_EQ(mix.report, (AudioMix::Report{0, 0, std::nullopt, -12}));

    // Loudness or a peak that is not a number counts as absent: no NaN volume. Gains stay
    // within -30...+12 dB.
    Clip loud = makeSoundClip(0, 10, true), quiet = makeSoundClip(0, 10, true),
         broken = makeSoundClip(0, 10, true);
    profiles.table[assetOf(loud)] = makeVoice({{1, 5}}, 40, -60);
    profiles.table[assetOf(quiet)] = makeVoice({{1, 5}}, -80, -80);
    SoundProfile nanProfile = makeVoice({{1, 5}}, std::nan(""), std::nan(""));
    nanProfile.loudness = -26;
    profiles.table[assetOf(broken)] = nanProfile;
    mix = AudioMix::planMix(timelineOf({{loud, quiet, broken}}), profiles.source());
    // Reaching -16 would take -56 dB for the loud voice and +64 dB for the quiet one, so both meet
    // the limits. The broken one falls back on its overall loudness: -26 + 10 = -16, with no peak
    // to hold it down.
    EXPECT_NEAR(mix.plan[loud.id].volume, std::pow(10.0, -30.0 / 20), 1e-12);
    EXPECT_NEAR(mix.plan[quiet.id].volume, std::pow(10.0, 12.0 / 20), 1e-12);
    EXPECT_NEAR(mix.plan[broken.id].volume, std::pow(10.0, 10.0 / 20), 1e-12);
    EXPECT_EQ(mix.report.voices, 3);
    // The lowest and the highest speech loudness. The -26 of the third voice lies between them.
    EXPECT_EQ(mix.report.voicesBefore, (std::pair{-80.0, 40.0}));

    // Muted tracks, silent clips and unknown profiles are left out.
    Timeline timeline = timelineOf({{voice}, {music}, {makeSoundClip(0, 4)}});
    timeline.tracks.mutableAt(1).isMuted = true;
    mix = AudioMix::planMix(timeline, profiles.source());
    EXPECT_EQ(mix.plan.size(), 1u);
    EXPECT_EQ(mix.report.music, 0);

    // A hand-written plan, unrelated to the one above, shows that the values are written as given
    // to the clip with that id.
    AudioMix::applyPlan(timeline, {{voice.id, {0.5, Duck{-3}}}});
    EXPECT_EQ(timeline.tracks[0].clips[0].volume, 0.5);
    EXPECT_EQ(timeline.tracks[0].clips[0].duck, Duck{-3});
}

TEST(AudioMix, ReportSentences) {
    // The depth is cut to whole decibels, not rounded: -9.7 reads as 9 dB. Without a voice the
    // music count does not matter, and the loudness pair does not show in any sentence.
    const std::vector<std::pair<AudioMix::Report, std::string>> rows = {
        {{0, 2, std::nullopt, -12}, "No voice found in this video: nothing to balance."},
        {{1, 0, std::pair{-20.0, -20.0}, -12}, "The voice is at broadcast level now."},
        {{3, 0, std::pair{-30.0, -20.0}, -12}, "3 voices are at broadcast level now."},
        {{1, 1, std::pair{-20.0, -20.0}, -12},
         "The voice is at broadcast level, and the music drops 12 dB while they speak."},
        {{2, 4, std::pair{-20.0, -18.0}, -9.7},
         "2 voices are at broadcast level, and the music drops 9 dB while they speak."},
    };
    for (const auto& [report, sentence] : rows) EXPECT_EQ(report.describe(), sentence);
}

}  // namespace
}  // namespace pelmora
