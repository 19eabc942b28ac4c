#pragma once
// The chat decoder's operations as the tensor module implements them; ChatNetwork and
// ChatSession forward to these (see ChatNetwork.h for what each does).

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/ml/chat/ChatNetwork.h"

namespace pelmora::ml {

class ChatSessionBackend {
public:
    virtual ~ChatSessionBackend() = default;
    virtual std::vector<float> feed(std::span<const int> tokens) = 0;
    virtual int fedCount() const = 0;
    virtual int capacity() const = 0;
};

class ChatNetworkBackend {
public:
    virtual ~ChatNetworkBackend() = default;
    virtual const ChatDimensions& dimensions() const = 0;
    virtual std::int64_t weightBytes() const = 0;
    virtual std::unique_ptr<ChatSessionBackend> session(int capacity) const = 0;
};

}  // namespace pelmora::ml
