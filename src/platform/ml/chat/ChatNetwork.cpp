/*
 * Forwards the network and its sessions to the backends that the tensor module creates, so this
 * code needs no tensor library itself.
 */
#include "platform/ml/chat/ChatNetwork.h"

#include "platform/ml/TensorModuleLoader.h"
#include "platform/ml/chat/ChatBackend.h"

namespace pelmora::ml {

ChatSession::ChatSession(std::unique_ptr<ChatSessionBackend> backend) : backend_(std::move(backend)) {}
// Here the backend's type is complete, as destroying the unique_ptr requires.
ChatSession::~ChatSession() = default;

std::vector<float> ChatSession::feed(std::span<const int> tokens) { return backend_->feed(tokens); }
int ChatSession::fedCount() const { return backend_->fedCount(); }
int ChatSession::capacity() const { return backend_->capacity(); }

// The first network built in the process triggers the module's load; a failed load throws from
// here.
ChatNetwork::ChatNetwork(const std::filesystem::path& folder) : backend_(tensorModule().chat(folder)) {}
ChatNetwork::~ChatNetwork() = default;

const ChatDimensions& ChatNetwork::dimensions() const { return backend_->dimensions(); }
std::int64_t ChatNetwork::weightBytes() const { return backend_->weightBytes(); }

std::unique_ptr<ChatSession> ChatNetwork::session(int capacity) const {
    // The constructor is private and open to this class as a friend, which make_unique isn't.
    return std::unique_ptr<ChatSession>(new ChatSession(backend_->session(capacity)));
}

}  // namespace pelmora::ml
