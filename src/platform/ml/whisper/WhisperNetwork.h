#pragma once
// The Whisper encoder-decoder of one checkpoint (model.safetensors with config.json), on the
// tensor library. The weights are mapped read-only and shared by every thread; each window
// being decoded has a session of its own holding the encoded audio and the decoder's
// key/value cache.

#include <filesystem>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace pelmora::ml {

struct WhisperDimensions {
    int mels = 80;
    int audioPositions = 1500;
    int textPositions = 448;
    int width = 0;
    int encoderHeads = 0;
    int decoderHeads = 0;
    int encoderLayers = 0;
    int decoderLayers = 0;
    int vocabulary = 0;
};

class WhisperNetwork;
class WhisperNetworkBackend;
class WhisperSessionBackend;

// One window's encoded audio and the decoder's state over it: one or more beams (token
// sequences with a shared start) fed side by side. Not shared between threads.
class WhisperSession {
public:
    ~WhisperSession();

    // Feeds tokens after those fed before and returns the logits of each of them,
    // tokens × vocabulary, row-major.
    // Needs a single beam.
    std::vector<float> feed(std::span<const int> tokens);
    // Feeds one token to each beam and fills `logits` with theirs, beams × vocabulary,
    // row-major (the vector's storage is reused from step to step).
    void feedBeams(std::span<const int> tokens, std::vector<float>& logits);
    // The beams go on from the given ones: beam i continues the fed tokens of beam
    // sources[i] (a beam may be copied to several or dropped). The key/value cache is
    // reordered in place.
    void reorder(std::span<const int> sources);
    int beams() const;
    // Forgets the fed tokens and goes back to one beam (the encoded audio stays).
    void restart();
    int fedCount() const;

    // The cross-attention scores (before the softmax) of the given (layer, head) pairs for a
    // whole token sequence, heads × tokens × audio positions, row-major. Leaves the cache as
    // it was.
    std::vector<float> crossAttention(std::span<const int> tokens,
                                      const std::vector<std::pair<int, int>>& heads) const;

private:
    friend class WhisperNetwork;
    explicit WhisperSession(std::unique_ptr<WhisperSessionBackend> backend);
    std::unique_ptr<WhisperSessionBackend> backend_;
};

class WhisperNetwork {
public:
    // Throws ModelError when a file is missing or damaged or the weights don't fit the config,
    // or when the tensor module can't be loaded.
    explicit WhisperNetwork(const std::filesystem::path& folder);
    ~WhisperNetwork();

    const WhisperDimensions& dimensions() const;

    // The log-mel features of one window: up to 30 s of samples, padded with silence,
    // mels × 3000, row-major.
    std::vector<float> logMel(std::span<const float> samples) const;

    // Encodes one window's features (from logMel).
    std::unique_ptr<WhisperSession> encode(const std::vector<float>& features) const;

private:
    std::shared_ptr<const WhisperNetworkBackend> backend_;
};

}  // namespace pelmora::ml
