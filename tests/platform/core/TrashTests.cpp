#include "platform/core/Trash.h"

#include <gtest/gtest.h>

#include "platform/ScratchFolder.h"

namespace pelmora {
namespace {

using testing::ScopedEnvironment;
using testing::ScratchFolder;

TEST(Trash, MovesFilesIntoTheFreedesktopTrash) {
    ScratchFolder folder;
    ScopedEnvironment dataHome("XDG_DATA_HOME", (folder / "data").string());
    const auto first = folder.write("Projects/A.json", "first");
    ASSERT_TRUE(moveFileToTrash(first));
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(testing::readFile(folder / "data/Trash/files/A.json"), "first");
    EXPECT_TRUE(std::filesystem::exists(folder / "data/Trash/info/A.json.trashinfo"));

    // A second item of the same name gets a name of its own in the Trash.
    const auto second = folder.write("Projects/A.json", "second");
    ASSERT_TRUE(moveFileToTrash(second));
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_EQ(testing::readFile(folder / "data/Trash/files/A.json"), "first");
    std::size_t trashed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "data/Trash/files")) {
        (void)entry;
        ++trashed;
    }
    EXPECT_EQ(trashed, 2u);
}

TEST(Trash, ReportsFailureWhenNothingMoved) {
    ScratchFolder folder;
    ScopedEnvironment dataHome("XDG_DATA_HOME", (folder / "data").string());
    EXPECT_FALSE(moveFileToTrash(folder / "Projects/absent.jpg"));
    EXPECT_FALSE(moveFileToTrash({}));
    EXPECT_FALSE(std::filesystem::exists(folder / "data/Trash/files/absent.jpg"));
}

// With no Trash to be had, the item stays where it was and the answer is false, even where the
// toolkit would otherwise drop it into the current directory and report success.
TEST(Trash, ReportsFailureWhenNoTrashCanBeMade) {
    ScratchFolder folder;
    const auto blocker = folder.write("blocker", "a file where a folder should be");
    ScopedEnvironment dataHome("XDG_DATA_HOME", (blocker / "data").string());
    const auto file = folder.write("Projects/B.json", "kept");
    const auto previous = std::filesystem::current_path();
    std::filesystem::create_directory(folder / "cwd");
    std::filesystem::current_path(folder / "cwd");
    const bool moved = moveFileToTrash(file);
    std::filesystem::current_path(previous);

    EXPECT_FALSE(moved);
    EXPECT_EQ(testing::readFile(file), "kept");
    EXPECT_TRUE(std::filesystem::is_empty(folder / "cwd"));
}

}  // namespace
}  // namespace pelmora
