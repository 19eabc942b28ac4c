/*
 * Hands each call on to a backend that the tensor module creates in the constructor, so code using
 * SamNetwork depends on neither the backend's interface nor the tensor library.
 */
#include "platform/ml/sam/SamNetwork.h"

#include "platform/ml/TensorModuleLoader.h"
#include "platform/ml/sam/SamBackend.h"

namespace pelmora::ml {

std::vector<std::string> samCheckpointFiles() {
    return {"config.json", "preprocessor_config.json", "model.safetensors"};
}

// If loading throws, no SamNetwork comes into being, so the other methods use backend_ without
// testing it.
SamNetwork::SamNetwork(const std::filesystem::path& folder, int longestEdge, SamProducts products)
    : backend_(tensorModule().sam(folder, longestEdge, products)) {}
SamNetwork::~SamNetwork() = default;

std::pair<int, int> SamNetwork::inputSize(int width, int height) const { return backend_->inputSize(width, height); }
int SamNetwork::longestEdge() const { return backend_->longestEdge(); }
bool SamNetwork::bfloat16Products() const { return backend_->bfloat16Products(); }

// The defaults for mask size and output are set in SamNetwork's declaration; the backend gets all
// arguments explicitly.
std::vector<SamMask> SamNetwork::segment(const std::uint8_t* rgb, int width, int height, int stride,
                                         const std::vector<SamBox>& boxes, int maskWidth, int maskHeight,
                                         SamOutput output) const {
    return backend_->segment(rgb, width, height, stride, boxes, maskWidth, maskHeight, output);
}

std::vector<float> SamNetwork::imageEmbedding(const std::uint8_t* rgb, int width, int height, int stride) const {
    return backend_->imageEmbedding(rgb, width, height, stride);
}

}  // namespace pelmora::ml
