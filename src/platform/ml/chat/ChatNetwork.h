#pragma once
// The decoder of a Llama-architecture chat checkpoint (model.safetensors with config.json):
// RMS norms, rotary positions, grouped-query attention and SiLU-gated feed-forward layers,
// with tied or separate output weights. The weights are read once (matrices stored in
// bfloat16 stay so, the rest as 32-bit floats) and shared by every session; each session keeps its own key/value cache, so each new token
// costs one row through the layers.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace pelmora::ml {

struct ChatDimensions {
    int width = 0;
    int layers = 0;
    int heads = 0;
    int keyValueHeads = 0;
    int headWidth = 0;
    int feedForward = 0;
    int vocabulary = 0;
    int contextLength = 0;  // positions the model was trained for
    double ropeTheta = 10000;
    double normEpsilon = 1e-5;
};

class ChatNetworkBackend;
class ChatSessionBackend;

// One conversation's state: the tokens fed so far, as keys and values per layer. Not shared
// between threads.
class ChatSession {
public:
    ~ChatSession();
    // Feeds tokens after those fed before and returns the logits of the last of them.
    // Throws ModelError when the tokens pass the session's capacity or the vocabulary.
    std::vector<float> feed(std::span<const int> tokens);
    int fedCount() const;
    int capacity() const;

private:
    friend class ChatNetwork;
    explicit ChatSession(std::unique_ptr<ChatSessionBackend> backend);
    std::unique_ptr<ChatSessionBackend> backend_;
};

class ChatNetwork {
public:
    // Throws ModelError when a file is missing or damaged or the weights don't fit the config,
    // or when the tensor module can't be loaded.
    explicit ChatNetwork(const std::filesystem::path& folder);
    ~ChatNetwork();

    const ChatDimensions& dimensions() const;
    // Bytes the weights take in memory.
    std::int64_t weightBytes() const;
    // A fresh session for up to `capacity` tokens (at most the context length); its cache
    // is allocated at once.
    std::unique_ptr<ChatSession> session(int capacity) const;

private:
    std::shared_ptr<const ChatNetworkBackend> backend_;
};

}  // namespace pelmora::ml
