// The paces, the song analysis and the start just before the first drop.

#include <cctype>
#include <vector>

#include "autoedit/MusicEdit.h"
#include "sound/BeatDetector.h"
#include "study/VideoStudier.h"

namespace pelmora::MusicEdit {
namespace {

// A beat this close before the first drop is the drop's own.
constexpr double dropLead = 0.05;
constexpr std::size_t beatsBeforeDrop = 4;

}  // namespace

// The array is built once and outlives its callers, so the returned reference stays valid.
const std::array<Pace, 3>& allPaces() {
    static const std::array<Pace, 3> paces{Pace::chill, Pace::groove, Pace::hype};
    return paces;
}

std::string_view rawValue(Pace pace) {
    switch (pace) {
        case Pace::chill: return "chill";
        case Pace::groove: return "groove";
        case Pace::hype: return "hype";
    }
    // Reached only by a value outside the enumerators; beatsPerShot and dropTransition fall back
    // to groove's values as well.
    return "groove";
}

std::string makeTitle(Pace pace) {
    std::string title(rawValue(pace));
    // The cast matters because toupper is undefined for negative character values. No raw value is
    // empty, so index 0 exists.
    title[0] = char(std::toupper(static_cast<unsigned char>(title[0])));
    return title;
}

// Matches the raw value exactly, case included: "chill" parses, but the title "Chill" does not.
std::optional<Pace> parseRawValue(std::string_view text) {
    for (const Pace pace : allPaces())
        if (rawValue(pace) == text) return pace;
    return std::nullopt;
}

// The base length that plan then doubles, raises or shortens; at half a second a beat, chill's 4
// beats last 2 s.
int beatsPerShot(Pace pace) {
    switch (pace) {
        case Pace::chill: return 4;
        case Pace::groove: return 2;
        case Pace::hype: return 1;
    }
    return 2;
}

TransitionKind dropTransition(Pace pace) {
    switch (pace) {
        case Pace::chill: return TransitionKind::dissolve;
        case Pace::groove: return TransitionKind::zoomThrough;
        case Pace::hype: return TransitionKind::flash;
    }
    return TransitionKind::zoomThrough;
}

double transitionLength(TransitionKind kind) {
    switch (kind) {
        case TransitionKind::flash: return 0.2;
        case TransitionKind::whip:
        case TransitionKind::glitch: return 0.35;
        case TransitionKind::zoomThrough:
        case TransitionKind::spin:
        case TransitionKind::push: return 0.5;
        case TransitionKind::lightLeak: return 0.8;
        case TransitionKind::shatter: return 0.7;
        default: return 0.4;
    }
}

// Reads the file twice, trading a second decoding for lower peak memory. The beats are moved out
// before the inner block ends, so they survive the release of its samples.
SongAnalysis analyzeSong(const std::filesystem::path& file) {
    SongAnalysis analysis;
    {
        // Only one decoded copy of the song is held at a time: the first is released before
        // the second reading.
        const std::vector<float> samples = BeatDetector::readSamples(file);
        BeatDetector::Result tempo = BeatDetector::detect(samples, BeatDetector::sampleRate);
        analysis.bpm = tempo.bpm;
        analysis.music.beats = std::move(tempo.beats);
    }
    const std::vector<float> samples = BeatDetector::readSamples(file);
    VideoStudier::AccentsAndDrops sound = VideoStudier::findAccentsAndDrops(samples);
    analysis.music.accents = std::move(sound.accents);
    analysis.music.drops = std::move(sound.drops);
    analysis.music.energy = std::move(sound.energy);
    return analysis;
}

// Both lists must ascend. With beats every 0.5 s from 0 and a drop at 4.02, the cutoff is 3.97, so
// the beat at 4.0 is left out. Eight beats remain, and the fourth from the end is 2.0. No drop, or
// fewer than four beats before it, gives 0.
double pickStartBeforeDrop(std::span<const double> beats, std::span<const double> drops) {
    if (drops.empty()) return 0;
    const double cutOff = drops.front() - dropLead;
    std::vector<double> before;
    for (const double beat : beats)
        if (beat < cutOff) before.push_back(beat);
    if (before.size() < beatsBeforeDrop) return 0;
    return before[before.size() - beatsBeforeDrop];
}

// The path is taken by value and moved into the task, so neither the coroutine nor the worker
// depends on the caller's copy staying alive.
Task<double> startBeforeDrop(std::filesystem::path file) {
    // Named: GCC 12 destroys a temporary of a co_await expression twice.
    auto analysing = onWorker([file = std::move(file)] { return analyzeSong(file); });
    const SongAnalysis analysis = co_await analysing;
    co_return pickStartBeforeDrop(analysis.music.beats, analysis.music.drops);
}

}  // namespace pelmora::MusicEdit
