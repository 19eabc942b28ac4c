#pragma once
// The T5 encoder-decoder of one checkpoint (model.safetensors with config.json), on the tensor
// library: relative position buckets, scale-only layer norms, plain or gated feed-forward
// layers as the config says, and greedy decoding of a batch of inputs at once with a key/value
// cache. The weights are mapped read-only and shared by every thread.

#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

namespace pelmora::ml {

struct T5Dimensions {
    int width = 0;          // d_model
    int headWidth = 0;      // d_kv
    int heads = 0;
    int feedWidth = 0;      // d_ff
    int encoderLayers = 0;
    int decoderLayers = 0;
    int vocabulary = 0;
    int buckets = 32;
    int maxDistance = 128;
    bool gated = false;     // gated-gelu feed-forward (flan-t5) instead of relu (t5)
    bool tied = true;       // the output projection is the token embedding
    double epsilon = 1e-6;
    int decoderStart = 0;
    int endToken = 1;
    int padToken = 0;
};

// The relative position bucket of a key `relative` positions after the query (negative:
// before), as the checkpoints were trained.
int t5RelativeBucket(int relative, bool bidirectional, int buckets, int maxDistance);

class T5NetworkBackend;

class T5Network {
public:
    // Throws ModelError when a file is missing or damaged or the weights don't fit the config,
    // or when the tensor module can't be loaded.
    explicit T5Network(const std::filesystem::path& folder);
    ~T5Network();

    const T5Dimensions& dimensions() const;

    // Greedy decoding of every input (token ids, each ending with the end token) in one batch:
    // per input the generated ids without the start and end tokens, at most maxTokens[i] of
    // them. Only ids below `allowedTokens` are chosen. Throws ModelError for a token outside
    // the vocabulary, and std::runtime_error "Cancelled" when the flag is raised.
    std::vector<std::vector<int>> generate(const std::vector<std::vector<int>>& inputs,
                                           const std::vector<int>& maxTokens, int allowedTokens,
                                           const std::atomic<bool>* cancel = nullptr) const;

private:
    std::shared_ptr<const T5NetworkBackend> backend_;
};

}  // namespace pelmora::ml
