#pragma once
// The talk group's screenshot folder reading.

#include <filesystem>
#include <vector>

namespace pelmora::Shots {

// The regular files directly in the folder whose extension is exactly "png", in listing
// order; none for no folder, "" or a folder that cannot be read.
std::vector<std::filesystem::path> listTalkScreenshots(const char* folder);

}  // namespace pelmora::Shots
