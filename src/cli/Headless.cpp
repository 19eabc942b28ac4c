#include "cli/Headless.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "model/Uuid.h"

namespace pelmora::Headless {
namespace {

std::optional<std::filesystem::path>& chosen() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

}  // namespace

void prepareHome(std::span<const std::string_view> arguments) {
    if (std::find(arguments.begin(), arguments.end(), "--caption") == arguments.end()) return;
    const char* home = std::getenv("PELMORA_HOME");
    if (home && *home) return;
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) temporary = "/tmp";
    const std::filesystem::path folder =
        temporary / ("pelmora-headless-" + Uuid::random().toString());
    ::setenv("PELMORA_HOME", folder.c_str(), 1);
    chosen() = folder;
}

const std::optional<std::filesystem::path>& temporaryHome() { return chosen(); }

}  // namespace pelmora::Headless
