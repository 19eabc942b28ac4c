#pragma once
// An Apertium mode file read as the argument vectors of its pipeline, so that the pipeline is
// started without a shell. A mode file is a chain of programs joined by "|", each with bare or
// single-quoted arguments, "$1" standing for the generator's option and "$2" for the tagger's.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

using ArgumentVector = std::vector<std::string>;

// The stages of the pipeline in `text`, ready to run in null-flush mode: "-z" after every
// program, "$1" as "-n" (unknown words without marks), "$2" dropped. None when the text is
// anything else than such a chain, or names a program that is not one of Apertium's.
std::optional<std::vector<ArgumentVector>> parseApertiumMode(std::string_view text);

// The same for a mode file; none when it cannot be read.
std::optional<std::vector<ArgumentVector>> readApertiumModeFile(const std::filesystem::path& file);

}  // namespace pelmora
