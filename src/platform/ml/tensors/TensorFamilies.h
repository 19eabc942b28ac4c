#pragma once
// The networks of the tensor module, one maker per model family (each in its own file); the
// module's entry point hands them to the program.

#include <filesystem>
#include <memory>

#include "platform/ml/TensorModule.h"

namespace pelmora::ml {

std::unique_ptr<WhisperNetworkBackend> openWhisperTensors(const std::filesystem::path& folder);
std::unique_ptr<ChatNetworkBackend> openChatTensors(const std::filesystem::path& folder);
std::unique_ptr<T5NetworkBackend> openT5Tensors(const std::filesystem::path& folder);
std::unique_ptr<DetrNetworkBackend> openDetrTensors(const std::filesystem::path& folder, int shortestEdge);
std::unique_ptr<SamNetworkBackend> openSamTensors(const std::filesystem::path& folder, int longestEdge,
                                                  SamProducts products);

}  // namespace pelmora::ml
