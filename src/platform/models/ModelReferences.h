#pragma once
// The files a model file names beside itself: an OBJ's material libraries and the pictures they
// name, a glTF's buffers and pictures. Only names that resolve to a file of the model's own
// folder (or below it) are taken; the others are listed as missing, so bringing a model in can
// say what it left behind.

#include <filesystem>
#include <string>
#include <vector>

namespace pelmora {

struct ModelReferences {
    // Paths relative to the model's folder, normalised, each once, in the order named.
    std::vector<std::filesystem::path> files;
    // Names as the model writes them that are not a file of its folder (absent, a folder, or a
    // path leaving it).
    std::vector<std::string> missing;
};

// What `model` names; nothing for formats that keep everything in the one file. Files past
// 64 MB are not read for names.
ModelReferences findModelReferences(const std::filesystem::path& model);

}  // namespace pelmora
