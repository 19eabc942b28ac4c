#pragma once
// The DETR detector's operations as the tensor module implements them; DetrNetwork forwards to
// these (see DetrNetwork.h for what each does).

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ml/detr/DetrNetwork.h"

namespace pelmora::ml {

class DetrNetworkBackend {
public:
    virtual ~DetrNetworkBackend() = default;
    virtual std::pair<int, int> inputSize(int width, int height) const = 0;
    virtual std::vector<DetrDetection> detect(const std::uint8_t* rgb, int width, int height, int stride,
                                              float leastScore) const = 0;
};

}  // namespace pelmora::ml
