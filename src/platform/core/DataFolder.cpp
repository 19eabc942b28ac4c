/*
 * Resolves the folder once, on first use, and returns the same path by reference afterwards.
 */
#include "platform/core/DataFolder.h"

#include "platform/core/StandardFolders.h"

namespace pelmora {

const std::filesystem::path& fixedDataFolder() {
    static const std::filesystem::path folder = resolveDataFolder();
    return folder;
}

}  // namespace pelmora
