// How the edit follows its music: the share of cuts on a beat and on an accent, shot lengths
// in beats, and one sentence a person or a language model can read.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "study/VideoStudier.h"
#include "model/CountedNoun.h"

namespace pelmora::VideoStudier {
namespace {

// Compares shot starts and flashes with the beats and accents of the music and condenses the
// result into shares, shot lengths and a sentence. summarizeRhythm uses nearAny for each match and
// rhythmPrinted for both map keys and text. Missing music or a single shot gives zeros instead of
// an error.
constexpr double kOnBeatReach = 0.07;

bool nearAny(double time, std::span<const double> marks) {
    // Within the reach inclusive, judged on the rounded milliseconds so that 0.07 away is in.
    for (double mark : marks)
        if (std::round(std::abs(time - mark) * 1e9) <= kOnBeatReach * 1e9) return true;
    return false;
}

std::string rhythmPrinted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

VideoStudy::Rhythm summarizeRhythm(std::span<const VideoStudy::Shot> shots,
                                   std::span<const double> flashes, std::span<const double> beats,
                                   std::span<const double> accents, std::span<const double> drops,
                                   double bpm, double duration) {
    std::vector<double> cuts;
    // Starts at 1 because the first shot opens the video and follows no cut.
    for (std::size_t i = 1; i < shots.size(); ++i) cuts.push_back(shots[i].start);

    double onBeat = 0;
    if (!cuts.empty() && !beats.empty()) {
        std::size_t hits = 0;
        for (double cut : cuts) hits += nearAny(cut, beats) ? 1 : 0;
        onBeat = double(hits) / double(cuts.size());
    }
    double onAccents = 0;
    if (!cuts.empty() && !accents.empty()) {
        std::size_t hits = 0;
        for (double cut : cuts) hits += nearAny(cut, accents) ? 1 : 0;
        for (double flash : flashes) hits += nearAny(flash, accents) ? 1 : 0;
        // Flashes count in both the hits and the total, so the share stays within 1: three cuts
        // and one flash with three hits give 0.75.
        onAccents = double(hits) / double(cuts.size() + flashes.size());
    }

    VideoStudy::Rhythm rhythm;
    std::vector<double> lengths;
    if (bpm > 0 && !shots.empty()) {
        const double beat = 60 / bpm;
        for (const VideoStudy::Shot& shot : shots) {
            // Rounded to quarter beats. At 120 BPM a beat lasts 0.5 s, so a shot of 1.1 s is 2.2
            // beats and becomes 2.25. Quarters are exact in binary, so equal lengths share one
            // key.
            const double length = std::round((shot.end - shot.start) / beat * 4) * 0.25;
            lengths.push_back(length);
            ++rhythm.shotBeats[rhythmPrinted("%g", length)];
        }
    }
    std::sort(lengths.begin(), lengths.end());
    // With an even count this takes the upper of the two middle values: 1, 2, 4, 4 gives 4.
    const double median = lengths.empty() ? 0 : lengths[lengths.size() / 2];

    const std::size_t count = shots.size();
    std::string summary = std::to_string(count) + " shots in " +
                          rhythmPrinted("%.1f", duration) + " s (one every " +
                          rhythmPrinted("%.2f", count > 0 ? duration / double(count) : duration) +
                          " s)";
    // Without a tempo there are no lengths in beats, so this whole part is left out of the
    // sentence.
    if (bpm > 0) {
        summary += ", music at " + std::to_string(std::llround(bpm)) + " BPM; a shot lasts " +
                   rhythmPrinted("%g", median) + " beat" + (median == 1 ? "" : "s") +
                   " typically; " + std::to_string(std::llround(onBeat * 100)) +
                   " % of cuts land on a beat";
    }
    if (!flashes.empty()) {
        summary += "; " + countedNoun(static_cast<long long>(flashes.size()), "white flash", "white flashes") +
                   " between shots";
    }

    // The stored shares are rounded only here; the sentence above uses the exact ones.
    rhythm.bpm = roundStudyValue(bpm);
    rhythm.cutsOnBeat = roundStudyValue(onBeat);
    rhythm.medianShotBeats = median;
    rhythm.accents.assign(accents.begin(), accents.end());
    rhythm.drops.assign(drops.begin(), drops.end());
    rhythm.cutsOnAccents = roundStudyValue(onAccents);
    rhythm.summary = std::move(summary);
    return rhythm;
}

}  // namespace pelmora::VideoStudier
