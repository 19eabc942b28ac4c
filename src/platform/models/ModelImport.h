#pragma once
// The reader's two halves: Assimp's import into plain nodes (run in a child process), and the
// bytes that carry the nodes back to the caller.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/models/ModelFile.h"

namespace pelmora {

// Assimp's import with the caps and mends; pictures are left as their sources (no Qt here:
// this runs in the child). None when the file cannot be read or passes a cap. `companions`, when
// given, holds what the model names in place of its own folder (readModelFile).
std::optional<std::vector<ModelNode>> importModelFile(const std::filesystem::path& file,
                                                      const ModelReadLimits& limits,
                                                      const std::filesystem::path& companions = {});

std::string encodeModelNodes(const std::vector<ModelNode>& nodes);
// None when the bytes are not a whole encoding within the caps.
std::optional<std::vector<ModelNode>> decodeModelNodes(std::string_view bytes,
                                                       const ModelReadLimits& limits);

}  // namespace pelmora
