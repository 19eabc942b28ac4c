#pragma once
// What the tensor module (libpelmora_tensors.so: the networks on libtorch, loaded at the first
// use of an on-device model) offers the program: one table of factories and runtime controls,
// returned by its one exported function. The module and the program are built from the same
// sources, and the loader refuses a table of another version or size.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace pelmora::ml {

class WhisperNetworkBackend;
class ChatNetworkBackend;
class T5NetworkBackend;
class DetrNetworkBackend;
class SamNetworkBackend;
enum class SamProducts;

// Raised whenever the table's layout or meaning changes.
inline constexpr int kTensorModuleVersion = 1;
inline constexpr const char* kTensorModuleFile = "libpelmora_tensors.so";
inline constexpr const char* kTensorModuleEntry = "pelmora_tensor_module";

struct TensorModule {
    int version = kTensorModuleVersion;
    std::size_t size = sizeof(TensorModule);

    // Each throws ModelError when a file of the checkpoint is missing or damaged or the weights
    // don't fit its config.
    std::unique_ptr<WhisperNetworkBackend> (*whisper)(const std::filesystem::path& folder) = nullptr;
    std::unique_ptr<ChatNetworkBackend> (*chat)(const std::filesystem::path& folder) = nullptr;
    std::unique_ptr<T5NetworkBackend> (*t5)(const std::filesystem::path& folder) = nullptr;
    std::unique_ptr<DetrNetworkBackend> (*detr)(const std::filesystem::path& folder, int shortestEdge) = nullptr;
    std::unique_ptr<SamNetworkBackend> (*sam)(const std::filesystem::path& folder, int longestEdge,
                                              SamProducts products) = nullptr;

    // The tensor library's thread counts for the calling thread (see tensors/TensorRuntime.h).
    void (*prepareTensorThreads)(bool smallProducts, bool serialOperations, int mostThreads) = nullptr;
    int (*tensorThreads)() = nullptr;
    // The matrix library under the products, with its build, or "unknown".
    std::string (*matrixLibrary)() = nullptr;
};

// The module's exported function.
using TensorModuleEntry = const TensorModule* (*)();

}  // namespace pelmora::ml
