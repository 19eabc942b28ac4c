/*
 * Passes the calls on networks and sessions to backend objects, and keeps no state here besides
 * the pointers to them. The tensor module makes the network's backend from the checkpoint folder;
 * that backend's encode makes one session backend per window, which the session then owns alone.
 */
#include "platform/ml/whisper/WhisperNetwork.h"

#include "platform/ml/TensorModuleLoader.h"
#include "platform/ml/whisper/WhisperBackend.h"

namespace pelmora::ml {

WhisperSession::WhisperSession(std::unique_ptr<WhisperSessionBackend> backend) : backend_(std::move(backend)) {}
// Defaulted here and not in the header, which only forward-declares the backend: unique_ptr needs
// the complete type to delete it.
WhisperSession::~WhisperSession() = default;

std::vector<float> WhisperSession::feed(std::span<const int> tokens) { return backend_->feed(tokens); }

void WhisperSession::feedBeams(std::span<const int> tokens, std::vector<float>& logits) {
    backend_->feedBeams(tokens, logits);
}

void WhisperSession::reorder(std::span<const int> sources) { backend_->reorder(sources); }
int WhisperSession::beams() const { return backend_->beams(); }
void WhisperSession::restart() { backend_->restart(); }
int WhisperSession::fedCount() const { return backend_->fedCount(); }

std::vector<float> WhisperSession::crossAttention(std::span<const int> tokens,
                                                  const std::vector<std::pair<int, int>>& heads) const {
    return backend_->crossAttention(tokens, heads);
}

WhisperNetwork::WhisperNetwork(const std::filesystem::path& folder) : backend_(tensorModule().whisper(folder)) {}
WhisperNetwork::~WhisperNetwork() = default;

const WhisperDimensions& WhisperNetwork::dimensions() const { return backend_->dimensions(); }

std::vector<float> WhisperNetwork::logMel(std::span<const float> samples) const { return backend_->logMel(samples); }

// The session's constructor is private and open to this class as a friend; make_unique could not
// reach it, hence the plain new.
std::unique_ptr<WhisperSession> WhisperNetwork::encode(const std::vector<float>& features) const {
    return std::unique_ptr<WhisperSession>(new WhisperSession(backend_->encode(features)));
}

}  // namespace pelmora::ml
