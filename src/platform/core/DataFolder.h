#pragma once

#include <filesystem>

namespace pelmora {

// The application's data folder as resolveDataFolder() gives it at the first call, then fixed
// for the rest of the process: a process that wants another folder sets PELMORA_HOME before
// anything asks. Safe to call from any thread; the first callers all get the same answer.
const std::filesystem::path& fixedDataFolder();

}  // namespace pelmora
