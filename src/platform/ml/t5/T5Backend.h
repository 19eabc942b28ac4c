#pragma once
// The T5 network's operations as the tensor module implements them; T5Network forwards to
// these (see T5Network.h for what each does).

#include <atomic>
#include <vector>

#include "platform/ml/t5/T5Network.h"

namespace pelmora::ml {

class T5NetworkBackend {
public:
    virtual ~T5NetworkBackend() = default;
    virtual const T5Dimensions& dimensions() const = 0;
    virtual std::vector<std::vector<int>> generate(const std::vector<std::vector<int>>& inputs,
                                                   const std::vector<int>& maxTokens, int allowedTokens,
                                                   const std::atomic<bool>* cancel) const = 0;
};

}  // namespace pelmora::ml
