#pragma once
// What a sound holds, as measured once per library asset: where someone speaks, how much of
// it is speech and how much music, how loud the whole and the speech are, and its peak.

#include <optional>
#include <vector>

#include "model/Json.h"

namespace pelmora {

struct SoundProfile {
    // One stretch of speech, in seconds of the source file.
    struct Span {
        double start = 0;
        double end = 0;
        bool operator==(const Span&) const = default;
    };

    // Profiles made by the current analysis; cached files of any other version are ignored.
    static constexpr int currentVersion = 2;

    int version = currentVersion;
    double duration = 0;                   // seconds
    std::vector<Span> speech;              // ascending and disjoint
    double speechShare = 0;                // 0...1
    double musicShare = 0;                 // 0...1
    std::optional<double> loudness;        // integrated loudness, LUFS
    std::optional<double> speechLoudness;  // of the speech spans only, LUFS
    double peak = -120;                    // dBFS; -120 for silence

    // The summed length of the speech spans.
    double totalSpeech() const;

    bool operator==(const SoundProfile&) const = default;
};

PELMORA_RECORD(SoundProfile::Span, start, end)
PELMORA_RECORD(SoundProfile, version, duration, speech, speechShare, musicShare, loudness,
               speechLoudness, peak)

}  // namespace pelmora
