/*
 * Turns plain values into report lines and hands them back as text, without printing them or
 * keeping any state, so the calls need no order. A sound line first has its profile classified by
 * AudioMix and the role turned into a word by roleWord.
 */
#include "automation/SceneReports.h"

#include <fmt/format.h>

#include "automation/UITest.h"

namespace pelmora::Shots {

std::string formatMarkReport(const std::vector<AgentMark>& marks) {
    // The count covers the whole list, but points and time come from the first mark alone: marks
    // with 5 and 9 points give "2 mark" and "(5 points)".
    const std::size_t points = marks.empty() ? 0 : marks.front().points.size();
    const double time = marks.empty() ? -1.0 : marks.front().time.value_or(-1.0);
    return fmt::format("PERF context: {} mark after a real drag ({} points), at {} s",
                       marks.size(), points, UITest::formatDecimal(time));
}

std::string formatKilobytesLine(const std::filesystem::path& file, std::size_t bytes) {
    return fmt::format("SHOT {} {} KB", file.string(), bytes / 1024);
}

std::string_view roleWord(AudioMix::Role role) {
    switch (role) {
        case AudioMix::Role::voice: return "voice";
        case AudioMix::Role::music: return "music";
        case AudioMix::Role::other: break;
    }
    return "other";
}

std::string formatSoundLine(std::string_view name, const SoundProfile& profile) {
    const std::string loudness =
        profile.loudness ? fmt::format("{:.1f}", *profile.loudness) : std::string("-");
    // The casts drop the fraction instead of rounding: a share of 0.456 prints as 45.
    return fmt::format("SOUND {}: {}, {} LUFS, speech {} %, music {} %", name,
                       roleWord(AudioMix::classifyRole(profile)), loudness,
                       static_cast<long long>(profile.speechShare * 100),
                       static_cast<long long>(profile.musicShare * 100));
}

std::string formatPlaybackLine(double playhead, bool playing, double rate, int status,
                               std::string_view error) {
    // `playing` prints as true or false; an empty error leaves the line ending in a space.
    return fmt::format("SOUND played to {:.2f} s, playing {}, rate {}, status {} {}", playhead,
                       playing, UITest::formatDecimal(rate), status, error);
}

}  // namespace pelmora::Shots
