#pragma once
// A fixture for tests that use the data folder. The folder is fixed for the whole test
// program (as it is for the application), in a temporary folder removed at exit; each test
// starts with it empty and with its own Trash.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"

namespace pelmora::testing {

inline const std::filesystem::path& dataFolderScratch() {
    static ScratchFolder folder;
    static const std::filesystem::path path = folder / "Pelmora";
    return path;
}

inline const std::filesystem::path& dataFolder() {
    static const std::filesystem::path& root = []() -> const std::filesystem::path& {
        ::setenv("PELMORA_HOME", dataFolderScratch().c_str(), 1);
        return MediaLibrary::storageRoot();
    }();
    return root;
}

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(dataFolder(), std::filesystem::absolute(dataFolderScratch()))
            << "the data folder was fixed before the test program chose it";
        std::filesystem::remove_all(dataFolder());
    }

    std::filesystem::path root() const { return dataFolder(); }
    std::filesystem::path trashFiles() const { return scratch / "data" / "Trash" / "files"; }

    // Makes the user's Trash unusable: its folder would have to be made inside a file.
    void breakTrash() {
        const auto blocker = scratch.write("blocker", "a file where a folder should be");
        trashHome.emplace("XDG_DATA_HOME", (blocker / "data").string());
    }

    ScratchFolder scratch;

private:
    ScopedEnvironment dataHome{"XDG_DATA_HOME", (scratch / "data").string()};
    std::optional<ScopedEnvironment> trashHome;
};

}  // namespace pelmora::testing
