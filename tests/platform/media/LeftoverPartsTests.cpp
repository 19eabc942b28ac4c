// The temporary files of media writes: named after the run that makes them, and removed by a
// later run once that run is gone or the file is a day old, and never a file of anyone else.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/ScratchFolder.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/TemporaryOutput.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// The part a write in this process would use for `destination`, made and left as a killed
// process leaves it.
fs::path partOfThisRun(const fs::path& destination) {
    fs::path part;
    {
        TemporaryOutput output(destination);
        part = output.path();
    }
    std::ofstream(part, std::ios::binary) << "partial movie";
    return part;
}

void backdate(const fs::path& file, std::chrono::hours age) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(LeftoverParts, APartNamesItsRunAndALiveRunKeepsIt) {
    ScratchFolder folder;
    const fs::path part = partOfThisRun(folder / "clip.mp4");
    const std::regex shape(R"(\.clip\.mp4\.pelmora-(\d+)-(\d+)\.[0-9a-f]{16}\.part)");
    std::smatch found;
    const std::string name = part.filename().string();
    ASSERT_TRUE(std::regex_match(name, found, shape)) << name;
    EXPECT_EQ(std::stoll(found[1]), static_cast<long long>(::getpid()));
    EXPECT_TRUE(TemporaryOutput::removeLeftovers(folder.path()).empty());
    EXPECT_TRUE(fs::exists(part));
    // A day later it counts as abandoned, whoever made it.
    backdate(part, std::chrono::hours(25));
    EXPECT_EQ(TemporaryOutput::removeLeftovers(folder.path()), std::vector<fs::path>{part});
}

// A movie write in a process killed mid-way leaves its part; the next sweep removes it, and
// only it.
TEST(LeftoverParts, TheSweepRemovesOnlyWhatDeadOrOldRunsLeft) {
    ScratchFolder folder;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writes a frame, then ends as a kill would end it: no destructor runs.
        try {
            MovieWriter movie(folder / "killed.mp4", {MovieCodec::h264, 16, 16, 30, false, "ultrafast"});
            std::vector<std::uint8_t> picture(16 * 16 * 4, 128);
            movie.writeFrame(picture.data(), 16 * 4);
            ::_exit(0);
        } catch (...) {
            ::_exit(1);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> before = namesIn(folder.path());
    ASSERT_EQ(before.size(), 1u);
    const std::string killed = before[0];
    EXPECT_TRUE(killed.starts_with(".killed.mp4.pelmora-" + std::to_string(child) + "-")) << killed;

    // This run's own part, and the same name with another start: the id was reused since.
    const fs::path live = partOfThisRun(folder / "live.mp4");
    const std::string reusedName = std::regex_replace(
        live.filename().string(), std::regex(R"(-(\d+)\.([0-9a-f]{16})\.part$)"), "-1$1.$2.part");
    folder.write(reusedName, "a run gone long ago");

    const std::string hex = "0123456789abcdef";
    const auto old = [&](const std::string& name) {
        const fs::path file = folder.write(name, "bytes");
        backdate(file, std::chrono::hours(48));
        return file;
    };
    // Named the earlier way: by age only.
    folder.write(".fresh.mp4." + hex + ".part", "recent");
    old(".stale.mp4." + hex + ".part");
    old(".stale.gif." + hex + ".part");
    // Not ours, however old: another program's names, a document, a link, a folder.
    old(".report.docx." + hex + ".part");
    old("movie.mp4.part");
    old(".movie.mp4.0123.part");
    old(".movie.mp4." + std::string(16, 'G') + ".part");
    old(".movie.mp4.pelmora-x-1." + hex + ".part");
    fs::create_symlink(folder / ".stale.mp4.target",
                       folder / (".link.mp4." + hex + ".part"));
    old(".stale.mp4.target");
    fs::create_directory(folder / (".dir.mp4." + hex + ".part"));
    // One level down: swept only when asked to go there.
    fs::create_directory(folder / "Factory");
    old("Factory/.deep.mp4." + hex + ".part");

    auto removed = TemporaryOutput::removeLeftovers(folder.path());
    std::sort(removed.begin(), removed.end());
    std::vector<fs::path> expected{folder / killed, folder / reusedName,
                                   folder / (".stale.mp4." + hex + ".part"),
                                   folder / (".stale.gif." + hex + ".part")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    for (const fs::path& file : expected) EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(folder / (".fresh.mp4." + hex + ".part")));
    EXPECT_TRUE(fs::exists(folder / (".report.docx." + hex + ".part")));
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder / (".link.mp4." + hex + ".part"))));
    EXPECT_TRUE(fs::is_directory(folder / (".dir.mp4." + hex + ".part")));
    EXPECT_TRUE(fs::exists(folder / "Factory" / (".deep.mp4." + hex + ".part")));

    EXPECT_EQ(TemporaryOutput::removeLeftovers(folder.path(), 1),
              std::vector<fs::path>{folder / "Factory" / (".deep.mp4." + hex + ".part")});
}

}  // namespace
}  // namespace pelmora
