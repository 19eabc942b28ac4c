/*
 * Passes each call on to the backend that the tensor module makes for the checkpoint folder. The
 * backend is obtained once, in the constructor, and its failures reach the caller as exceptions,
 * since nothing here catches them.
 */
#include "platform/ml/t5/T5Network.h"

#include "platform/ml/TensorModuleLoader.h"
#include "platform/ml/t5/T5Backend.h"

namespace pelmora::ml {

T5Network::T5Network(const std::filesystem::path& folder) : backend_(tensorModule().t5(folder)) {}
T5Network::~T5Network() = default;

const T5Dimensions& T5Network::dimensions() const { return backend_->dimensions(); }

std::vector<std::vector<int>> T5Network::generate(const std::vector<std::vector<int>>& inputs,
                                                  const std::vector<int>& maxTokens, int allowedTokens,
                                                  const std::atomic<bool>* cancel) const {
    return backend_->generate(inputs, maxTokens, allowedTokens, cancel);
}

}  // namespace pelmora::ml
