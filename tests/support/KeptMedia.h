#pragma once
// Media the tests make once and keep under the build tree (testCacheFolder()), for every
// later case and test program: the rushes of the demo content, and movies made by the ffmpeg
// tool. Each is named by what makes it (the program that writes the rushes, the tool's
// arguments), so a rebuilt program or a changed command makes its own afresh.

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "model/Uuid.h"
#include "support/BuildPaths.h"
#include "support/CommandOutput.h"

namespace pelmora::testing {

inline std::filesystem::path keptMediaFolder() { return testCacheFolder(); }

// The folder of the rushes that `program` writes (the shot run's PELMORA_SHOT_RUSH_FOLDER, or
// the folder given to the seeding in this process), named by the program's file name, size and
// time of change. Folders of the program's earlier builds are removed.
inline std::filesystem::path keptRushFolder(const std::filesystem::path& program) {
    std::error_code failed;
    const std::filesystem::path file = std::filesystem::canonical(program, failed);
    const auto size = std::filesystem::file_size(file, failed);
    const auto changed = std::filesystem::last_write_time(file, failed).time_since_epoch().count();
    const std::string stem = "rushes-" + file.filename().string() + "-";
    const std::string name = stem + fmt::format("{:x}", std::hash<std::string>{}(
                                                            fmt::format("{} {}", size, changed)));
    const std::filesystem::path folder = keptMediaFolder() / name;
    if (!std::filesystem::exists(folder, failed)) {
        for (const auto& entry : std::filesystem::directory_iterator(keptMediaFolder(), failed))
            if (entry.path().filename() != name && entry.path().filename().string().starts_with(stem))
                std::filesystem::remove_all(entry.path(), failed);
    }
    return folder;
}

// The rushes of this test program's own seeding.
inline std::filesystem::path keptRushFolderOfThisProgram() { return keptRushFolder("/proc/self/exe"); }

// `ffmpeg -v error -y <arguments> <file>` run once: the kept file ("ffmpeg-<hash of the
// arguments>.<extension>"), or an empty path when the tool made none.
inline std::filesystem::path keptFfmpegMedia(const std::string& arguments, const std::string& extension) {
    const std::filesystem::path kept =
        keptMediaFolder() /
        fmt::format("ffmpeg-{:x}.{}", std::hash<std::string>{}(arguments), extension);
    std::error_code failed;
    if (std::filesystem::exists(kept, failed)) return kept;
    std::filesystem::create_directories(keptMediaFolder(), failed);
    // Made beside under a name of its own, then renamed: a test beside this one never reads
    // half a movie.
    const std::filesystem::path part =
        keptMediaFolder() / (Uuid::random().toString() + ".part." + extension);
    commandOutput("ffmpeg -v error -y " + arguments + " " + shellQuoted(part) + " 2>&1");
    if (!std::filesystem::exists(part, failed)) return {};
    std::filesystem::rename(part, kept, failed);
    if (failed) {
        std::filesystem::remove(part, failed);
        return std::filesystem::exists(kept) ? kept : std::filesystem::path();
    }
    return kept;
}

}  // namespace pelmora::testing
