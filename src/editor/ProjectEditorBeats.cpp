// Beats of a sound clip as timeline markers, the main track cut onto them, and a sequence of
// shots laid on the main track (ProjectEditorBeats.h).

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <exception>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorBeats.h"
#include "editor/TimedClipCarry.h"
#include "model/PlaybackRate.h"
#include "sound/AudioMix.h"
#include "sound/BeatDetector.h"
#include "storage/AssetFiles.h"

namespace pelmora {
namespace {

// Beats up to this long after the clip's end still count as the clip's.
constexpr double endTolerance = 0.01;
// A beat this close after the running end is not a cut of its own.
constexpr double beatSkip = 0.05;
// cutToBeat applies this last, so a target at or before the running end still yields a clip of
// positive length.
constexpr double shortestCut = 0.1;

// A clip without length does not count as ramped, so callers fall back to its constant speed.
bool playsRamp(const Clip& clip) {
    return clip.speedRamp && clip.duration > 0;
}

// The mean rate at which the clip plays its source, as the beat window and the tempo use it.
double beatRate(const Clip& clip) {
    if (!playsRamp(clip)) return getUsableSpeed(clip.speed);
    // The ramp's integral over its whole normalised length is the mean speed. The result is kept
    // above zero by falling back to minRampSpeed.
    const double mean = clip.speedRamp->integrateSpeed(1);
    return mean > 0 ? mean : minRampSpeed;
}

// The label alone marks a beat, so detecting and clearing leave markers with other labels in
// place.
bool isBeat(const Marker& marker) {
    return marker.label == ProjectEditor::beatLabel;
}

// Carries either the detected beats or the error text from the background job to the handler that
// follows it.
struct BeatOutcome {
    BeatDetector::Result result;
    std::optional<std::string> failure;
};

}  // namespace

// The beats are source seconds counted from the clip's trimIn, not from the start of the file. At
// constant speed 2, a clip starting at 10 puts beat 3 at 10 + 3 / 2 = 11.5.
std::vector<double> ProjectEditor::mapBeatsToTimeline(const Clip& clip,
                                                      const std::vector<double>& beats) {
    std::vector<double> times;
    times.reserve(beats.size());
    const double last = clip.start + clip.duration + endTolerance;
    const bool ramp = playsRamp(clip);
    // A beat past the ramp's source plays after the clip has ended.
    const double played = ramp ? clip.duration * clip.speedRamp->integrateSpeed(1) : 0;
    for (const double beat : beats) {
        double t = 0;
        if (!ramp) {
            t = clip.start + beat / getUsableSpeed(clip.speed);
        } else if (beat <= played) {
            // findClipOffset is given a position in the source, hence the trimIn added to the
            // beat; its result is then counted from the clip's start.
            t = clip.start + AudioMix::findClipOffset(clip, clip.trimIn + beat);
        } else {
            continue;
        }
        // With start 10 and duration 4 the limit is 14.01, so a beat mapped to 14.05 is dropped.
        if (t <= last) times.push_back(t);
    }
    return times;
}

// Faster playback raises the tempo heard: 120 BPM at rate 1.5 shows as 180.
double ProjectEditor::getShownTempo(const Clip& clip, double bpm) {
    return bpm * beatRate(clip);
}

// Finds the beats in the background and marks them on the timeline afterwards. Each way out calls
// `done` if one was given, with no value when there is no clip, asset, file or beat, or when
// reading fails.
void ProjectEditor::detectBeats(const Uuid& clipID,
                                std::function<void(std::optional<double> bpm)> done) {
    const auto finish = [&done](std::optional<double> bpm = std::nullopt) {
        if (done) done(bpm);
    };
    const std::optional<Clip> clip = project_.timeline.findClip(clipID);
    if (!clip) return finish();
    const std::optional<Uuid> asset = clip->layer.content.getAssetID();
    if (!asset) return finish();
    const std::optional<std::filesystem::path> url = AssetFiles::shared().lookupURL(*asset);
    if (!url) return finish();

    // The window covers the source the clip plays: trimIn 2, duration 5 and rate 2 give seconds 2
    // to 12.
    const double from = clip->trimIn;
    const double to = clip->trimIn + clip->duration * beatRate(*clip);
    runInBackground(
        [url = *url, from, to] {
            BeatOutcome outcome;
            // An exception is turned into text here, so that the handler can show it and still
            // call `done`.
            try {
                const std::vector<float> samples = BeatDetector::readSamples(url, {{from, to}});
                outcome.result = BeatDetector::detect(samples, BeatDetector::sampleRate);
            } catch (const std::exception& error) {
                outcome.failure = error.what();
            }
            return outcome;
        },
        [this, clip = *clip, done = std::move(done)](BeatOutcome outcome) {
            // A second helper is needed because `done` has been moved into this handler, and the
            // outer one refers to the parameter. The clip is a copy from the time of the call, so
            // later changes to it do not shift the markers.
            const auto finish = [&done](std::optional<double> bpm = std::nullopt) {
                if (done) done(bpm);
            };
            if (outcome.failure) {
                app_.showToast(*outcome.failure, Toast::Style::error);
                return finish();
            }
            const std::vector<double> times = mapBeatsToTimeline(clip, outcome.result.beats);
            // Leaving before the edit keeps earlier beat markers when no new beat falls in the
            // clip.
            if (times.empty()) {
                app_.showToast(std::string(noBeatMessage), Toast::Style::info);
                return finish();
            }
            editProject("Beats", [&](Project& p) {
                std::erase_if(p.timeline.markers, isBeat);
                for (const double t : times)
                    p.timeline.markers.push_back({Uuid::random(), t, std::string(beatLabel)});
            });
            const double shown = getShownTempo(clip, outcome.result.bpm);
            app_.showToast(
                fmt::format("{} BPM · {} beats marked", std::llround(shown), times.size()),
                Toast::Style::success);
            finish(shown);
        });
}

std::vector<double> ProjectEditor::getBeatTimes() const {
    std::vector<double> times;
    // A time that is not a number has no place in the order the sort needs.
    for (const Marker& marker : project_.timeline.markers)
        if (isBeat(marker) && std::isfinite(marker.time)) times.push_back(marker.time);
    // cutToBeat searches these times with upper_bound, which needs them in ascending order.
    std::sort(times.begin(), times.end());
    return times;
}

void ProjectEditor::clearBeats() {
    editProject("Clear beats", [](Project& p) { std::erase_if(p.timeline.markers, isBeat); });
}

// Sets the main track's clip lengths so that cuts fall on every k-th beat. Take beats 0.5, 1, 1.5,
// 2 and k = 2: the first clip ends at 1, the second at 2. For the third the beats have run out, so
// the last interval is carried on: 2 + 0.5 * 2 = 3.
void ProjectEditor::cutToBeat(int beatsPerClip) {
    const std::size_t k = static_cast<std::size_t>(std::max(beatsPerClip, 1));
    const std::vector<double> beats = getBeatTimes();
    const std::size_t n = beats.size();
    // Two beats are the least from which the interval beyond the last beat can be taken.
    if (n < 2) {
        app_.showToast(std::string(detectBeatsFirstMessage), Toast::Style::info);
        return;
    }
    const Timeline& timeline = project_.timeline;
    const std::size_t main = timeline.findMainTrackIndex();
    if (main >= timeline.tracks.size() || timeline.tracks[main].clips.empty()) return;
    // Limits are gathered before the edit and matched by index, which works because the loop
    // changes durations but not the order of the clips.
    std::vector<double> limits;
    for (const Clip& clip : timeline.tracks[main].clips) limits.push_back(maxClipDuration(clip));

    // The first beat later than `time`, or n.
    const auto firstAfter = [&](double time) {
        return static_cast<std::size_t>(std::upper_bound(beats.begin(), beats.end(), time) -
                                        beats.begin());
    };
    editProject("Cut to the beat", [&](Project& p) {
        // Built from the timeline before any duration changes and applied after the main track is
        // packed; it needs both states, so this order matters.
        const TimedClipCarry carry(p.timeline);
        Track& track = p.timeline.tracks.mutableAt(main);
        double sum = 0;
        std::size_t b = firstAfter(beatSkip);
        for (std::size_t c = 0; c < track.clips.size(); ++c) {
            const double target =
                b + k - 1 < n ? beats[b + k - 1] : sum + (beats[n - 1] - beats[n - 2]) * k;
            double d = target - sum;
            const double m = limits[c];
            if (m < d) {
                // The latest beat the source still reaches, if it is a cut of its own.
                std::optional<double> reachable;
                // The beats ascend, so the last match is the latest. With the running end at 1, a
                // limit of 0.7 and beats at 1.5 and 2, the clip is cut at 1.5; with no beat in
                // reach it takes its full limit.
                for (const double o : beats)
                    if (sum + beatSkip < o && o - sum <= m) reachable = o;
                d = reachable ? *reachable - sum : m;
            }
            const double duration = std::max(d, shortestCut);
            track.clips.edit(c, [duration](Clip& clip) { clip.duration = duration; });
            sum += duration;
            // Searches from the real end, so a clip that fell short of its target does not throw
            // the following cuts off the beat.
            b = firstAfter(sum + beatSkip);
        }
        p.timeline.packMainTrack();
        carry.apply(p.timeline);
    });
    app_.showToast(std::string(cutToBeatMessage), Toast::Style::success);
}

}  // namespace pelmora

namespace pelmora {

void placeBeatSequence(ProjectEditor& editor, std::vector<Clip> clips, bool append) {
    editor.editProject("Beat sequence", [&](Project& p) {
        // The main track is made before its index is used, since the timeline may have none.
        const std::size_t main = p.timeline.ensureMainTrack();
        p.timeline.tracks.edit(main, [&](Track& track) {
            if (!append) track.clips.clear();
            // The clips are moved out of the by-value parameter, so this callback can fill the
            // track just once.
            for (Clip& clip : clips) track.clips.push_back(std::move(clip));
        });
        p.timeline.packMainTrack();
    });
}

}  // namespace pelmora
