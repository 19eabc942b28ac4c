#pragma once
// A chat checkpoint's conversation format, read from the chat template of its own
// tokenizer_config.json. The templates of the ChatML family render each message as one
// concatenation of literals with the message's role and content, and end with a literal that
// opens the assistant's turn; that shape is read out of the template text, so the markers are
// the checkpoint's own. A template of another shape is refused with a ModelError.

#include <string>
#include <vector>

#include "platform/ml/ModelConfig.h"

namespace pelmora::ml {

struct ChatMessage {
    std::string role;  // "system", "user", "assistant"
    std::string content;
};

class ChatTemplate {
public:
    // From tokenizer_config.json's "chat_template" and "eos_token". Throws ModelError.
    static ChatTemplate fromConfig(const ModelConfig& tokenizerConfig);

    // The conversation as the model reads it; with `openAnswer`, followed by the opening of
    // the assistant's turn.
    std::string render(const std::vector<ChatMessage>& messages, bool openAnswer) const;
    // The token text that ends a turn ("<|im_end|>").
    const std::string& endOfTurn() const { return endOfTurn_; }

private:
    struct Part {
        enum class Kind { literal, role, content } kind = Kind::literal;
        std::string text;
    };
    std::vector<Part> message_;
    std::string answerOpening_;
    std::string endOfTurn_;
};

}  // namespace pelmora::ml
