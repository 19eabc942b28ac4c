#pragma once
// The files a drop brings: only local files, in their order. Web links are never imported (a
// link names no file here, and fetching what a drop points at is not what a drop asks).

#include <filesystem>
#include <vector>

class QMimeData;

namespace pelmora {

std::vector<std::filesystem::path> localDroppedFiles(const QMimeData* data);

}  // namespace pelmora
