#pragma once
// Where the media library keeps the files a model asset names (its materials, buffers and
// pictures): the folder beside the model's file named as the file without its extension
// ("Media/<UUID>"). Made by the import; read by the renderer when it loads the model.

#include <filesystem>

namespace pelmora {

std::filesystem::path makeModelCompanionFolder(const std::filesystem::path& assetFile);

}  // namespace pelmora
