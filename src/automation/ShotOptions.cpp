/*
 * Looks each option up on its own by scanning the argument list from the front, so the order of
 * the options does not matter and a word taken as one option's value can still match another
 * option. The value lookup returns a view into the caller's arguments, and its callers copy the
 * text they keep.
 */
#include "automation/ShotOptions.h"

#include <algorithm>

namespace pelmora {

namespace ShotOptions {

namespace {

std::optional<std::string_view> valueAfter(std::span<const std::string_view> arguments,
                                           std::string_view option) {
    const auto found = std::find(arguments.begin(), arguments.end(), option);
    if (found == arguments.end() || found + 1 == arguments.end()) return std::nullopt;
    return *(found + 1);
}

}  // namespace

std::optional<std::filesystem::path> readShotFolder(std::span<const std::string_view> arguments,
                                                    const std::filesystem::path& workingFolder) {
    const auto value = valueAfter(arguments, "--shot");
    if (!value) return std::nullopt;
    const std::filesystem::path folder{std::string(*value)};
    // Normalising works on the text alone and does not touch the disk: "../shots" against
    // "/work/run" gives "/work/shots".
    return (folder.is_absolute() ? folder : workingFolder / folder).lexically_normal();
}

std::set<std::string> readOnlyOption(std::span<const std::string_view> arguments) {
    std::set<std::string> words;
    const auto value = valueAfter(arguments, "--only");
    if (!value) return words;
    std::string_view rest = *value;
    while (true) {
        const auto comma = rest.find(',');
        // "a,,b" gives "a", "" and "b"; with no comma left the count is npos, so the piece is the
        // whole rest.
        const std::string_view piece = rest.substr(0, comma);
        if (!piece.empty()) words.emplace(piece);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return words;
}

bool isOffscreen(std::span<const std::string_view> arguments) {
    return std::find(arguments.begin(), arguments.end(), "--offscreen") != arguments.end();
}

bool isWanted(std::string_view word, const std::set<std::string>& only) {
    return only.empty() || only.contains(std::string(word));
}

}  // namespace ShotOptions

}  // namespace pelmora
