#pragma once
// The Whisper network's operations as the tensor module implements them; WhisperNetwork and
// WhisperSession forward to these (see WhisperNetwork.h for what each does).

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/ml/whisper/WhisperNetwork.h"

namespace pelmora::ml {

class WhisperSessionBackend {
public:
    virtual ~WhisperSessionBackend() = default;
    virtual std::vector<float> feed(std::span<const int> tokens) = 0;
    virtual void feedBeams(std::span<const int> tokens, std::vector<float>& logits) = 0;
    virtual void reorder(std::span<const int> sources) = 0;
    virtual int beams() const = 0;
    virtual void restart() = 0;
    virtual int fedCount() const = 0;
    virtual std::vector<float> crossAttention(std::span<const int> tokens,
                                              const std::vector<std::pair<int, int>>& heads) const = 0;
};

class WhisperNetworkBackend {
public:
    virtual ~WhisperNetworkBackend() = default;
    virtual const WhisperDimensions& dimensions() const = 0;
    virtual std::vector<float> logMel(std::span<const float> samples) const = 0;
    virtual std::unique_ptr<WhisperSessionBackend> encode(const std::vector<float>& features) const = 0;
};

}  // namespace pelmora::ml
