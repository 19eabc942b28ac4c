// music_rhythm: a song's tempo, beats, bars, accents, drops and loudness, read on this
// computer without an open project.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "agent/JsonText.h"
#include "agent/families/MusicRhythm.h"
#include "agent/families/StudyMedia.h"
#include "agent/families/StudyTools.h"

namespace pelmora::StudyTools {

namespace {

// Reads a song on a worker and then shapes the answer from plain numbers. The samples give an
// onset envelope; the envelope alone yields the tempo and beats, while samples and envelope
// together yield accents and drops. The two results meet in describeRhythm, where the accents
// decide which beat starts a bar.
constexpr std::size_t kBeatsPerBar = 4;
// The limit itself is excluded: for a beat at 2.00 an accent at 2.06 counts, one at 2.08 doesn't.
constexpr double kAccentReach = 0.07;
// Tied to the step of 2 used for the energy in describeRhythm: it holds while the loudness values
// lie 0.1 apart, so change both together.
constexpr double kEnergyStep = 0.2;

struct RhythmReading {
    BeatDetector::Result tempo;
    VideoStudier::AccentsAndDrops sound;
};

// The sound is decoded once: the beats and the accents are read from the same samples and the
// same onset envelope, as two readings of the file would give them.
RhythmReading readRhythm(const std::filesystem::path& file) {
    const std::vector<float> samples = BeatDetector::readSamples(file);
    const std::vector<float> envelope = BeatDetector::computeOnsetEnvelope(samples);
    RhythmReading reading;
    reading.tempo = BeatDetector::detectEnvelope(envelope, BeatDetector::sampleRate);
    reading.sound = VideoStudier::findAccentsAndDrops(samples, envelope);
    return reading;
}

// Needs sorted accents. The nearest one is either the first not before the beat or the one just
// ahead of that, so two checks are enough. An empty list fails both, and the test against begin
// keeps std::prev within the list.
bool hasAccentNear(double beat, const std::vector<double>& sortedAccents) {
    const auto after = std::lower_bound(sortedAccents.begin(), sortedAccents.end(), beat);
    if (after != sortedAccents.end() && std::abs(*after - beat) < kAccentReach) return true;
    return after != sortedAccents.begin() && std::abs(*std::prev(after) - beat) < kAccentReach;
}

// The step must be above zero or the loop never ends; a start past the last value gives an empty
// list.
Json rounded(const std::vector<double>& values, std::size_t from, std::size_t step) {
    Json list = Json::array();
    for (std::size_t i = from; i < values.size(); i += step) list.push_back(roundTo(values[i], 3));
    return list;
}

}  // namespace

std::size_t findBarPhase(const std::vector<double>& beats, const std::vector<double>& accents) {
    // Sorted in a copy for the binary search, which leaves the caller's accents in their own order
    // for the answer.
    std::vector<double> sorted = accents;
    std::sort(sorted.begin(), sorted.end());
    std::size_t phase = 0;
    std::size_t most = 0;
    for (std::size_t p = 0; p < kBeatsPerBar; ++p) {
        std::size_t count = 0;
        for (std::size_t i = p; i < beats.size(); i += kBeatsPerBar)
            if (hasAccentNear(beats[i], sorted)) ++count;
        // Hits are compared as counts, not shares: counts of 3, 5, 5, 1 give phase 1.
        if (count > most) {
            most = count;
            phase = p;
        }
    }
    return phase;
}

Json describeRhythm(const BeatDetector::Result& tempo, const VideoStudier::AccentsAndDrops& sound) {
    // With phase 2 the bars are beats 2, 6, 10 and so on, counted from 0; the beats before the
    // phase belong to no listed bar.
    const std::size_t phase = findBarPhase(tempo.beats, sound.accents);
    return Json{{"bpm", roundTo(tempo.bpm, 3)},
                {"beat_length", roundTo(60.0 / std::max(tempo.bpm, 1.0), 3)},
                {"beats", rounded(tempo.beats, 0, 1)},
                {"bars", rounded(tempo.beats, phase, kBeatsPerBar)},
                {"accents", sound.accents},
                {"drops", sound.drops},
                {"energy", rounded(sound.energy, 0, 2)},
                {"energy_step", kEnergyStep}};
}

Task<ToolOutput> musicRhythm(Json arguments) {
    const std::filesystem::path file = resolveMedia(arguments);
    auto reading = onWorker([file] { return readRhythm(file); });
    const RhythmReading rhythm = co_await reading;
    co_return ToolOutput::json(describeRhythm(rhythm.tempo, rhythm.sound));
}

}  // namespace pelmora::StudyTools
