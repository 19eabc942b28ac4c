#pragma once
// The report lines of the perf, context and sound scenes, built from plain values so that each
// field's format is fixed in one place.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/AgentMark.h"
#include "sound/AudioMix.h"
#include "sound/SoundProfile.h"

namespace pelmora::Shots {

// "PERF context: <m> mark after a real drag (<p> points), at <t> s" of the first mark; 0 points
// and -1.0 s without one (or without its time).
std::string formatMarkReport(const std::vector<AgentMark>& marks);

// "SHOT <path> <n> KB" with the whole kibibytes of `bytes`, rounded down.
std::string formatKilobytesLine(const std::filesystem::path& file, std::size_t bytes);

// "voice", "music" or "other".
std::string_view roleWord(AudioMix::Role role);

// "SOUND <name>: <role>, <loudness> LUFS, speech <s> %, music <m> %": the loudness with one
// decimal ("-" without one), the shares in whole per cent with the fraction cut off.
std::string formatSoundLine(std::string_view name, const SoundProfile& profile);

// "SOUND played to <t> s, playing <b>, rate <r>, status <s> <error>": the time with two
// decimals, the rate in its shortest form with one decimal at least.
std::string formatPlaybackLine(double playhead, bool playing, double rate, int status,
                               std::string_view error);

}  // namespace pelmora::Shots
