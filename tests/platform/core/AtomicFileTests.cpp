#include "platform/core/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/time.h>
#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <thread>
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

// Written a piece at a time (a download), the file is the same as written at once; one not
// committed leaves the old file and no temporary.
TEST(AtomicFile, PiecewiseWriterMatchesTheWholeWriteAndLeavesNothingWhenDropped) {
    ScratchFolder folder;
    const auto target = folder / "clip.mp4";
    std::string bytes(9 << 20, '\0');  // more than one write-back step
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 2654435761u) >> 13);
    {
        AtomicFileWriter writer(target);
        ASSERT_TRUE(writer.isGood());
        for (std::size_t at = 0; at < bytes.size(); at += 16'411)
            ASSERT_TRUE(writer.append(bytes.data() + at, std::min<std::size_t>(16'411, bytes.size() - at)));
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_EQ(writer.size(), bytes.size());
        ASSERT_TRUE(writer.commit());
        EXPECT_FALSE(writer.commit());
    }
    const auto whole = folder / "whole.mp4";
    ASSERT_TRUE(writeFileAtomically(whole, bytes));
    EXPECT_EQ(readWholeFile(target), readWholeFile(whole));

    ::chmod(target.c_str(), 0640);
    {
        AtomicFileWriter dropped(target);
        ASSERT_TRUE(dropped.append("partial", 7));
    }
    EXPECT_EQ(readWholeFile(target), bytes);
    EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"clip.mp4", "whole.mp4"}));
    {
        AtomicFileWriter replacing(target);
        ASSERT_TRUE(replacing.append("new", 3));
        ASSERT_TRUE(replacing.commit());
    }
    EXPECT_EQ(readWholeFile(target), "new");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // No folder, or a folder in the target's place: nothing to write into.
    AtomicFileWriter nowhere(folder / "missing" / "a.mp4");
    EXPECT_FALSE(nowhere.isGood());
    EXPECT_FALSE(nowhere.append("x", 1));
    EXPECT_FALSE(nowhere.commit());
    std::filesystem::create_directory(folder / "sub");
    EXPECT_FALSE(AtomicFileWriter(folder / "sub").isGood());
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

// An unlocked temporary may belong to a writer of another process that has made it and not
// locked it yet: while it is young and its writer (named in it) lives, it stays.
TEST(AtomicFile, YoungTemporariesOfLiveWritersStay) {
    const pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const auto nameOf = [](pid_t writer) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%08x%08x", static_cast<unsigned>(writer), 0x1234u);
        return ".late.json." + std::string(suffix) + ".tmp";
    };
    struct Row {
        const char* what;
        pid_t writer;
        int ageSeconds;
        bool stays;
    };
    const Row rows[] = {
        {"young, writer alive", ::getpid(), 0, true},
        {"young, writer gone", dead, 0, false},
        {"old, writer alive", ::getpid(), 60, false},
        {"young, no writer named", 0, 0, false},
    };
    for (const Row& row : rows) {
        ScratchFolder folder;
        const auto file = folder.write(nameOf(row.writer), "half");
        const timeval back[2] = {{::time(nullptr) - row.ageSeconds, 0},
                                 {::time(nullptr) - row.ageSeconds, 0}};
        ASSERT_EQ(::utimes(file.c_str(), back), 0);
        ASSERT_TRUE(writeFileAtomically(folder / "other.json", "{}"));
        EXPECT_EQ(std::filesystem::exists(file), row.stays) << row.what;
    }
}

// What writer `who` puts in its file on its `n`th write: long enough that a torn write shows.
std::string nthWrite(int who, int n) {
    return std::to_string(who) + ":" + std::to_string(n) + ":" + std::string(512, 'a' + who);
}

// `count` writes of writer `who` to its own file in `folder`; how many failed.
int writeOverAndOver(const std::filesystem::path& folder, int who, int count) {
    const auto file = folder / ("file" + std::to_string(who) + ".json");
    int failed = 0;
    for (int n = 0; n < count; ++n) failed += writeFileAtomically(file, nthWrite(who, n)) ? 0 : 1;
    return failed;
}

// Project, thumbnail, library and recovery writers share folders: each write's cleanup of
// stale temporaries must never take a file another write is about to rename.
TEST(AtomicFile, WritesBesideEachOtherAllSucceed) {
    constexpr int writers = 4;
    constexpr int count = 3000;
    struct Case {
        const char* what;
        bool processes;
    };
    // In memory where the machine has it: thousands of flushes to disk say nothing here.
    const std::filesystem::path parent = ::access("/dev/shm", W_OK) == 0
                                             ? std::filesystem::path("/dev/shm")
                                             : std::filesystem::temp_directory_path();
    for (const Case& c : {Case{"threads", false}, Case{"processes", true}}) {
        ScratchFolder folder(parent);
        std::atomic<int> failed{0};
        if (c.processes) {
            std::vector<pid_t> children;
            for (int who = 0; who < writers; ++who) {
                const pid_t pid = ::fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) ::_exit(std::min(writeOverAndOver(folder.path(), who, count), 255));
                children.push_back(pid);
            }
            for (const pid_t pid : children) {
                int status = 0;
                ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                ASSERT_TRUE(WIFEXITED(status));
                failed += WEXITSTATUS(status);
            }
        } else {
            std::vector<std::thread> threads;
            for (int who = 0; who < writers; ++who)
                threads.emplace_back(
                    [&, who] { failed += writeOverAndOver(folder.path(), who, count); });
            for (std::thread& t : threads) t.join();
        }
        EXPECT_EQ(failed, 0) << c.what;
        for (int who = 0; who < writers; ++who)
            EXPECT_EQ(testing::readFile(folder / ("file" + std::to_string(who) + ".json")),
                      nthWrite(who, count - 1))
                << c.what;
        EXPECT_TRUE(testing::temporaryFiles(folder.path()).empty()) << c.what;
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
