#pragma once
// A chat checkpoint (config.json, model.safetensors, tokenizer.json, tokenizer_config.json)
// answering a conversation: the prompt in the checkpoint's own chat format, then tokens drawn
// one at a time at a temperature, optionally only among those that keep the answer a prefix
// of a JSON value of a schema (and then within the token budget: the answer always completes).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ml/ModelError.h"
#include "platform/ml/chat/ChatTemplate.h"

namespace pelmora::ml {

class BpeTokenizer;
class ChatNetwork;
class JsonSchemaGrammar;

// The prompt and the answer's budget don't fit the context.
class ChatContextError : public ModelError {
public:
    ChatContextError(int needed, int context)
        : ModelError("The conversation needs " + std::to_string(needed) +
                     " tokens; the model reads " + std::to_string(context) + "."),
          needed_(needed),
          context_(context) {}
    int needed() const { return needed_; }
    int context() const { return context_; }

private:
    int needed_, context_;
};

// The caller asked the generation to stop.
class ChatCancelled : public std::runtime_error {
public:
    ChatCancelled() : std::runtime_error("Cancelled") {}
};

struct ChatProgress {
    int promptTokens = 0;
    int tokens = 0;  // answer tokens so far
};

struct ChatOptions {
    double temperature = 0.35;  // 0: always the likeliest allowed token
    int maximumTokens = 1000;
    std::uint64_t seed = 0;     // 0: a fresh seed
    const JsonSchemaGrammar* grammar = nullptr;
    // Inside the schema's strings, against small models' loops: a token the answer's text has
    // used already is made less likely (1: not), and no run of this many tokens is written
    // twice (0: any may be). The defaults keep a carousel's texts apart while leaving its
    // common words usable.
    double repetitionPenalty = 1.1;
    int noRepeatRun = 4;
    std::function<bool()> cancelled;                      // asked before each token
    std::function<void(const ChatProgress&)> progress;    // after each token
};

struct ChatAnswer {
    std::string text;
    int promptTokens = 0;
    int tokens = 0;
    bool complete = false;  // ended by the model (or the schema), not by the budget
    std::chrono::duration<double> firstToken{};  // from the call to the first answer token
    std::chrono::duration<double> total{};
};

class ChatModel {
public:
    // Loads a checkpoint folder; `contextLimit` (0: none) shortens the context the model
    // is given below the one it was trained for. Throws ModelError.
    static std::shared_ptr<const ChatModel> load(const std::filesystem::path& folder,
                                                 int contextLimit = 0);
    ~ChatModel();

    // Throws ChatContextError when the prompt and `maximumTokens` pass the context,
    // ChatCancelled, ModelError.
    ChatAnswer answer(const std::vector<ChatMessage>& messages, const ChatOptions& options) const;

    // Tokens of the prompt of these messages, the assistant's turn opened.
    int promptTokens(const std::vector<ChatMessage>& messages) const;
    int contextLength() const { return context_; }
    std::int64_t weightBytes() const;
    const BpeTokenizer& tokenizer() const { return *tokenizer_; }
    const ChatTemplate& chatTemplate() const { return template_; }
    const ChatNetwork& network() const { return *network_; }

    ChatModel(std::unique_ptr<ChatNetwork> network, std::unique_ptr<BpeTokenizer> tokenizer,
              ChatTemplate chatTemplate, int context);

private:
    std::unique_ptr<ChatNetwork> network_;
    std::unique_ptr<BpeTokenizer> tokenizer_;
    ChatTemplate template_;
    int context_ = 0;
    std::vector<int> stopTokens_;
    std::vector<std::string> bytes_;  // each token's bytes; empty for the added tokens
};

// The files a chat checkpoint needs.
std::vector<std::string> chatCheckpointFiles();

}  // namespace pelmora::ml
