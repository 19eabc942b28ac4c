#pragma once
// Where this program's own libraries are looked for: beside the executable, in the library
// folder of an installed tree, and along the search path the dynamic loader gives the program
// (its run path, which a build tree points at the folder its libraries are built in).

#include <filesystem>
#include <vector>

namespace pelmora::ml {

// The executable's folder, <that folder>/../lib/pelmora, then the loader's search path for the
// program (LD_LIBRARY_PATH, its run path with $ORIGIN expanded, the system's folders), in
// that order, each once.
std::vector<std::filesystem::path> programLibraryFolders();

}  // namespace pelmora::ml
