#pragma once
// The preparations of the command-line mode that must run before the application model
// exists: a captioning run without a data folder of its own works in a fresh temporary one.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace pelmora {

namespace Headless {

// When an argument equals "--caption" and PELMORA_HOME is unset or empty, points PELMORA_HOME
// at "pelmora-headless-<UUID>" in the temporary folder (without making it) and remembers it.
// Otherwise does nothing.
void prepareHome(std::span<const std::string_view> arguments);

// The temporary data folder prepareHome chose, if it chose one; the command-line run removes
// it at its end.
const std::optional<std::filesystem::path>& temporaryHome();

}  // namespace Headless

}  // namespace pelmora
