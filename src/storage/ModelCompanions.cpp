/*
 * Derives the folder from the path alone: "Media/a.obj" gives "Media/a".
 */
#include "storage/ModelCompanions.h"

namespace pelmora {

std::filesystem::path makeModelCompanionFolder(const std::filesystem::path& assetFile) {
    return assetFile.parent_path() / assetFile.stem();
}

}  // namespace pelmora
