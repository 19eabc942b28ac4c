#include "platform/core/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <vector>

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

}  // namespace
}  // namespace pelmora
