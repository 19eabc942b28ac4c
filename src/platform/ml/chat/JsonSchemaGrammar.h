#pragma once
// The bytes a model may write next so that what it has written stays the beginning of a JSON
// value of a schema: objects with every property in order, arrays with their element counts,
// strings closed and valid UTF-8. A decoder asks, for each candidate token, whether its bytes
// keep the text a valid prefix, and stops once the value is complete.
//
// The schema is a JSON value:
//   {"type": "string"}                      any text
//   {"type": "string", "form": "word"}      a single word: letters and digits only, lowercase,
//                                           1 to 40 characters, no escapes
//   "maximumLength": n                      on either, at most n characters
//   "minimumWords": a, "maximumWords": b    on text, its count of words (runs of characters
//                                           between spaces, \n, \t or \r)
//   {"type": "object", "properties": [{"name": N, "schema": S, …}, …]}
//   {"type": "array", "items": S, "minimumElements": a, "maximumElements": b}
// Other keys ("description", "name") are ignored. Whitespace is allowed between the parts of
// the value, up to 10 characters in a row.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pelmora::ml {

class JsonSchemaGrammar {
public:
    // Throws std::invalid_argument for a schema of a form above that it can't read.
    explicit JsonSchemaGrammar(const nlohmann::json& schema);

    // The position reached after some bytes: cheap to copy, so that each candidate is tried on
    // a copy.
    class State {
    public:
        // Feeds bytes; false (and the state is then unusable) when they leave the prefix.
        bool feed(std::string_view bytes);
        // The value is whole; nothing more may follow.
        bool complete() const;
        // The fewest bytes that complete the value from here.
        int minimumCompletion() const;
        // Inside a string value: the model's own words, not the schema's keys or punctuation.
        bool insideText() const;

    private:
        friend class JsonSchemaGrammar;
        struct Frame {
            int node = 0;
            std::uint8_t phase = 0;
            std::uint8_t spaces = 0;   // whitespace in a row
            std::uint8_t pending = 0;  // UTF-8 continuation bytes, or \u hex digits, still due
            std::uint8_t lowSurrogate = 0;  // a high surrogate wants its low half (\ u D C…)
            std::int32_t index = 0;    // property, element count, or bytes of a key written
            std::int32_t length = 0;   // characters of a string
            std::uint32_t codePoint = 0;
            std::uint8_t minNext = 0x80, maxNext = 0xBF;  // the next continuation byte's range
            std::uint8_t inWord = 0;  // the text's last character began or continued a word
            std::int16_t words = 0;   // words of a text begun
        };
        bool step(unsigned char byte);
        bool pushValue(int node, unsigned char byte);
        bool stringByte(Frame& f, unsigned char byte);
        bool admitCharacter(Frame& f, bool separator) const;
        bool admitsSomeCharacter(const Frame& f) const;
        void popValue();

        const JsonSchemaGrammar* grammar_ = nullptr;
        std::array<Frame, 24> stack_{};
        int depth_ = 0;
        bool done_ = false;
        bool failed_ = false;
    };

    // The state before any byte.
    State start() const;

    // Whether `text` is a prefix of a value of the schema (`whole`: a complete value).
    bool allowsPrefix(std::string_view text) const;
    bool allowsWhole(std::string_view text) const;

    struct Node {
        enum class Kind { string, word, object, array };
        Kind kind = Kind::string;
        std::vector<std::string> keys;  // each as written, quotes included
        std::vector<int> values;
        int items = -1;
        int minimum = 0, maximum = 0;
        int maximumLength = 0;  // of a string's characters; 0: none
        int minimumWords = 0, maximumWords = 0;  // of a text; 0: none
        int shortest = 0;  // bytes of the shortest value
    };

private:
    int compile(const nlohmann::json& schema, int depth);
    std::vector<Node> nodes_;
    int root_ = 0;
};

}  // namespace pelmora::ml
