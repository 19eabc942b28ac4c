#pragma once
// The tensor module (the networks on libtorch) loaded at the first use of an on-device model
// rather than at every start of the program: libtorch and what it brings (oneDNN, OpenBLAS,
// OpenMP, the protocol-buffer runtime) are hundreds of megabytes of mappings and most of a
// start's time, which a process that never runs a model needn't pay.

#include <filesystem>
#include <vector>

#include "platform/ml/TensorModule.h"

namespace pelmora::ml {

// The module from programLibraryFolders(), loaded once per process (safe from any thread). Throws
// ModelError (the same message every time) when it can't be loaded.
const TensorModule& tensorModule();

// The module from the first of `folders` that holds kTensorModuleFile. Throws ModelError naming
// the file when none holds it, when it can't be loaded (with the loader's reason, such as a
// library it needs that is missing), or when it isn't the tensor module of this build.
const TensorModule& loadTensorModule(const std::vector<std::filesystem::path>& folders);

}  // namespace pelmora::ml
