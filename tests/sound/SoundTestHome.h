#pragma once
// The data folder of the sound tests: fixed for the process at first use, so it is pointed
// at a temporary folder before anything asks for it.

#include <stdlib.h>

#include <filesystem>

#include "platform/ScratchFolder.h"
#include "platform/core/DataFolder.h"

namespace pelmora::testing {

inline const std::filesystem::path& soundTestHome() {
    static ScratchFolder folder;
    static const std::filesystem::path& root = []() -> const std::filesystem::path& {
        ::setenv("PELMORA_HOME", folder.path().c_str(), 1);
        return fixedDataFolder();
    }();
    return root;
}

}  // namespace pelmora::testing
