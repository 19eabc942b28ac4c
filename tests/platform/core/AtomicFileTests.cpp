#include "platform/core/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include "platform/KilledWrites.h"
#include "platform/ScratchFolder.h"

namespace pelmora {
namespace {

using testing::ScratchFolder;

std::vector<std::string> folderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, WritesReplacesAndKeepsPermissions) {
    ScratchFolder folder;
    const auto target = folder / "library.json";
    const std::string binary("a\0b\nc", 5);
    ASSERT_TRUE(writeFileAtomically(target, binary));
    EXPECT_EQ(readWholeFile(target), binary);

    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(writeFileAtomically(target, "[]"));
    EXPECT_EQ(readWholeFile(target), "[]");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"library.json"});

    ASSERT_TRUE(writeFileAtomically(target, ""));
    EXPECT_EQ(readWholeFile(target), "");
}

// Folder scans pick project files by their ".json" ending; the file being written must never
// look like one.
TEST(AtomicFile, TemporaryFileIsHiddenAndNeverEndsInJson) {
    ScratchFolder folder;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.path().c_str(), IN_CREATE), 0);

    ASSERT_TRUE(writeFileAtomically(folder / "D3F1C0A2-0000-4000-8000-000000000001.json", "{}"));

    std::vector<std::string> created;
    alignas(inotify_event) char buffer[4096];
    ssize_t length;
    while ((length = ::read(watch, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0) created.emplace_back(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    ASSERT_FALSE(created.empty());
    for (const std::string& name : created) {
        EXPECT_EQ(name.front(), '.') << name;
        EXPECT_FALSE(name.ends_with(".json")) << name;
    }
}

TEST(AtomicFile, FailedWriteLeavesOldFileAndNoLeftovers) {
    ScratchFolder folder;
    const auto target = folder.write("brand.json", "old");

    // A file-size limit makes the write fail halfway through, as a full disk would.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = writeFileAtomically(target, std::string(1 << 20, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readWholeFile(target), "old");
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"brand.json"});
}

TEST(AtomicFile, RefusesTargetsThatCannotBeFiles) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "Media");
    const std::filesystem::path targets[] = {
        folder / "missing" / "library.json",  // folder does not exist
        folder / "Media",                     // a folder is in the way
        {},                                   // no path at all
    };
    for (const auto& target : targets) {
        EXPECT_FALSE(writeFileAtomically(target, "x")) << target;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Media"));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "Media"));
}

TEST(AtomicFile, CopiesWholeFilesOnly) {
    ScratchFolder folder;
    const std::string content(200000, '\0');
    const auto source = folder.write("clip.mov", content);
    const auto target = folder / "copy.mov";
    ASSERT_TRUE(copyFileAtomically(source, target));
    EXPECT_EQ(readWholeFile(target), content);

    const auto kept = folder.write("kept.mov", "kept");
    EXPECT_FALSE(copyFileAtomically(folder / "absent.mov", kept));
    EXPECT_FALSE(copyFileAtomically(folder.path(), kept));
    EXPECT_EQ(readWholeFile(kept), "kept");
}

TEST(AtomicFile, ReadsOnlyRegularFiles) {
    ScratchFolder folder;
    EXPECT_EQ(readWholeFile(folder / "absent"), std::nullopt);
    EXPECT_EQ(readWholeFile(folder.path()), std::nullopt);
}

// A write killed part-way leaves its temporary file; the next write in the folder (or a store
// opening it) removes it, but never the file of a write still running, even in another process.
TEST(AtomicFile, StaleTemporaryFilesGoAndRunningWritesKeepTheirs) {
    ScratchFolder folder;
    const auto target = folder / "project.json";
    const std::string bytes(1 << 20, 'x');
    {
        testing::StoppedWriter writer(target, bytes);
        ASSERT_TRUE(writer.started());
        ASSERT_FALSE(writer.heldTemporary().empty());
        // Stopped, not dead: its write still runs.
        EXPECT_EQ(removeStaleTemporaries(folder.path()), 0u);
        ASSERT_TRUE(writeFileAtomically(folder / "other.json", "{}"));
        EXPECT_TRUE(std::filesystem::exists(folder / writer.heldTemporary()));

        writer.kill();
        EXPECT_EQ(testing::temporaryFiles(folder.path()).size(), 1u);
        ASSERT_TRUE(writeFileAtomically(folder / "other.json", "[]"));
        EXPECT_TRUE(testing::temporaryFiles(folder.path()).empty());
    }
    {
        testing::StoppedWriter writer(target, bytes);
        writer.kill();
        // A folder opened by its store: only the writer's own names are touched.
        folder.write(".notes.tmp", "mine");
        folder.write(".project.json.0123456789ABCDEF.tmp", "not hex in lower case");
        EXPECT_EQ(removeStaleTemporaries(folder.path()), 1u);
        EXPECT_EQ(testing::temporaryFiles(folder.path()),
                  (std::set<std::string>{".notes.tmp", ".project.json.0123456789ABCDEF.tmp"}));
    }
}

// Files kept aside never replace one kept before.
TEST(AtomicFile, FilesKeptAsideAreNumbered) {
    ScratchFolder folder;
    const auto file = folder / "library.json";
    for (const char* content : {"first", "second", "third"}) {
        folder.write("library.json", content);
        ASSERT_TRUE(copyFileAside(file, ".bad"));
    }
    folder.write("defaults.json", "moved");
    const auto moved = moveFileAside(folder / "defaults.json", ".unreadable");
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, folder / "defaults.json.unreadable");
    EXPECT_FALSE(moveFileAside(folder / "defaults.json", ".unreadable"));  // nothing left to move

    EXPECT_EQ(testing::readFile(folder / "library.json.bad"), "first");
    EXPECT_EQ(testing::readFile(folder / "library.json.bad.2"), "second");
    EXPECT_EQ(testing::readFile(folder / "library.json.bad.3"), "third");
    EXPECT_EQ(testing::readFile(file), "third");
    EXPECT_EQ(
        folderNames(folder.path()),
        (std::vector<std::string>{"defaults.json.unreadable", "library.json", "library.json.bad",
                                  "library.json.bad.2", "library.json.bad.3"}));
}

}  // namespace
}  // namespace pelmora
