#pragma once
// The SAM segmenter's operations as the tensor module implements them; SamNetwork forwards to
// these (see SamNetwork.h for what each does).

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ml/sam/SamNetwork.h"

namespace pelmora::ml {

class SamNetworkBackend {
public:
    virtual ~SamNetworkBackend() = default;
    virtual std::pair<int, int> inputSize(int width, int height) const = 0;
    virtual int longestEdge() const = 0;
    virtual bool bfloat16Products() const = 0;
    virtual std::vector<SamMask> segment(const std::uint8_t* rgb, int width, int height, int stride,
                                         const std::vector<SamBox>& boxes, int maskWidth, int maskHeight,
                                         SamOutput output) const = 0;
    virtual std::vector<float> imageEmbedding(const std::uint8_t* rgb, int width, int height, int stride) const = 0;
};

}  // namespace pelmora::ml
