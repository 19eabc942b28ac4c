#pragma once
// The screenshot run's command-line options, read from the argument list (without the
// program's name). Exact, case-sensitive matches; the value of an option is whatever argument
// follows it, also one that starts with "--".

#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace pelmora {

namespace ShotOptions {

// The folder after the first "--shot", made absolute against `workingFolder`; none when the
// option is absent or is the last argument.
std::optional<std::filesystem::path> readShotFolder(std::span<const std::string_view> arguments,
                                                    const std::filesystem::path& workingFolder);
// The words after the first "--only", split at every ",", empty pieces dropped, nothing
// trimmed; empty when the option is absent or is the last argument.
std::set<std::string> readOnlyOption(std::span<const std::string_view> arguments);
// Whether "--offscreen" is among the arguments.
bool isOffscreen(std::span<const std::string_view> arguments);
// A default group runs when the set is empty or holds its word.
bool isWanted(std::string_view word, const std::set<std::string>& only);

}  // namespace ShotOptions

}  // namespace pelmora
