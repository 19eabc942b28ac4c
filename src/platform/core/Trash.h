#pragma once

#include <filesystem>

namespace pelmora {

// Moves a file or folder to the user's Trash (the freedesktop Trash: $XDG_DATA_HOME/Trash, or the
// Trash at the top of the file's own volume). True only when the item has really left its place;
// a missing item, a volume without a usable Trash or any other failure gives false and leaves the
// item where it was.
bool moveFileToTrash(const std::filesystem::path& path);

}  // namespace pelmora
