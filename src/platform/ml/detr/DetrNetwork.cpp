/*
 * Forwards every call to a backend that the tensor module builds from the checkpoint folder, so
 * the header needs only a forward declaration of the backend's type.
 */
#include "platform/ml/detr/DetrNetwork.h"

#include "platform/ml/TensorModuleLoader.h"
#include "platform/ml/detr/DetrBackend.h"

namespace pelmora::ml {

std::vector<std::string> detrCheckpointFiles() {
    return {"config.json", "preprocessor_config.json", "model.safetensors"};
}

// The backend is made in the initializer, so a throw there leaves no object.
DetrNetwork::DetrNetwork(const std::filesystem::path& folder, int shortestEdge)
    : backend_(tensorModule().detr(folder, shortestEdge)) {}
DetrNetwork::~DetrNetwork() = default;

std::pair<int, int> DetrNetwork::inputSize(int width, int height) const { return backend_->inputSize(width, height); }

std::vector<DetrDetection> DetrNetwork::detect(const std::uint8_t* rgb, int width, int height, int stride,
                                               float leastScore) const {
    return backend_->detect(rgb, width, height, stride, leastScore);
}

}  // namespace pelmora::ml
