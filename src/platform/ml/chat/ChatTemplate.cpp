/*
 * Reads a checkpoint's message format out of its chat template by matching text, without running
 * the template. fromConfig() collects the "{{ }}" expressions, splits the one that renders a
 * message into literal, role and content parts, and takes the literal that opens the answer;
 * render() then joins those parts for each message. A template that yields no message parts or no
 * opening is refused, so render() has both to work with.
 */
#include "platform/ml/chat/ChatTemplate.h"

#include <cctype>
#include <optional>

namespace pelmora::ml {

namespace {

std::string trimmed(std::string_view text) {
    std::size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return std::string(text.substr(a, b - a));
}

// The expressions between "{{" and "}}", with their offsets, whitespace marks ("-") removed.
struct Expression {
    std::size_t at = 0;
    std::string text;
};

// Returns them in source order, which fromConfig() relies on to find the first one after a given
// offset. "{{- 'a' + b -}}" gives the text "'a' + b" at offset 0.
std::vector<Expression> expressions(const std::string& source) {
    std::vector<Expression> found;
    std::size_t at = 0;
    while ((at = source.find("{{", at)) != std::string::npos) {
        // Skip string literals when looking for the end, so that "}}" inside one doesn't end it.
        std::size_t i = at + 2;
        char quote = 0;
        for (; i + 1 < source.size(); ++i) {
            const char c = source[i];
            if (quote) {
                // Steps over the escaped character, so that an escaped quote doesn't end the
                // literal.
                if (c == '\\') ++i;
                else if (c == quote) quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '}' && source[i + 1] == '}') {
                break;
            }
        }
        // No closing braces were found: the unfinished expression is dropped and the search ends.
        if (i + 1 >= source.size()) break;
        std::string inner = source.substr(at + 2, i - at - 2);
        if (!inner.empty() && inner.front() == '-') inner.erase(0, 1);
        if (!inner.empty() && inner.back() == '-') inner.pop_back();
        found.push_back({at, trimmed(inner)});
        at = i + 2;
    }
    return found;
}

// A template string literal's value, or none.
std::optional<std::string> literal(std::string_view text) {
    if (text.size() < 2 || (text.front() != '\'' && text.front() != '"') ||
        text.back() != text.front())
        return std::nullopt;
    std::string value;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        char c = text[i];
        // An unescaped quote before the end means the text is more than one literal: 'a' + 'b'
        // also begins and ends with a quote.
        if (c == text.front()) return std::nullopt;
        // The bound keeps the closing quote from being taken as the escaped character. The four
        // characters '\n' give one line feed; an escape not listed below gives the character
        // itself, so \' becomes a quote.
        if (c == '\\' && i + 2 < text.size()) {
            c = text[++i];
            switch (c) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                default: break;
            }
        }
        value.push_back(c);
    }
    return value;
}

// The terms of a "+" concatenation, split outside literals.
std::vector<std::string> terms(const std::string& expression) {
    std::vector<std::string> out;
    std::string current;
    char quote = 0;
    for (std::size_t i = 0; i < expression.size(); ++i) {
        const char c = expression[i];
        if (quote) {
            current.push_back(c);
            if (c == '\\' && i + 1 < expression.size()) current.push_back(expression[++i]);
            else if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
            current.push_back(c);
        } else if (c == '+') {
            out.push_back(trimmed(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    out.push_back(trimmed(current));
    return out;
}

// Accepts the three spellings of a field, matched exactly: spaces inside the brackets or a filter
// after the name make the term unknown.
bool names(const std::string& term, const char* field) {
    const std::string f(field);
    return term == "message['" + f + "']" || term == "message[\"" + f + "\"]" ||
           term == "message." + f;
}

}  // namespace

ChatTemplate ChatTemplate::fromConfig(const ModelConfig& config) {
    const std::string source = config.text("chat_template", "");
    if (source.empty()) config.fail("chat_template", "is missing");
    ChatTemplate t;
    t.endOfTurn_ = config.text("eos_token", "");
    if (t.endOfTurn_.empty()) config.fail("eos_token", "is missing");

    const std::vector<Expression> all = expressions(source);
    for (const Expression& e : all) {
        // The first expression that mentions content is taken as the message's form, and later
        // ones are ignored. "'A' + message['role'] + 'B' + message['content']" becomes literal A,
        // role, literal B, content.
        if (e.text.find("content") == std::string::npos) continue;
        std::vector<Part> parts;
        for (const std::string& term : terms(e.text)) {
            if (const std::optional<std::string> value = literal(term)) {
                parts.push_back({Part::Kind::literal, *value});
            } else if (names(term, "role")) {
                parts.push_back({Part::Kind::role, {}});
            } else if (names(term, "content")) {
                parts.push_back({Part::Kind::content, {}});
            } else {
                // One unknown term refuses the template, since leaving it out would give the model
                // a prompt in another format.
                config.fail("chat_template", "renders a message in a form this reader doesn't know");
            }
        }
        t.message_ = std::move(parts);
        break;
    }
    const std::size_t opening = source.find("add_generation_prompt");
    for (const Expression& e : all) {
        // Takes the first expression after the first mention of add_generation_prompt. If it isn't
        // a plain literal the search still stops, the opening stays empty and the check below
        // refuses the template.
        if (opening == std::string::npos || e.at < opening) continue;
        if (const std::optional<std::string> value = literal(e.text)) t.answerOpening_ = *value;
        break;
    }
    if (t.message_.empty() || t.answerOpening_.empty())
        config.fail("chat_template", "is not of the ChatML shape this reader knows");
    return t;
}

std::string ChatTemplate::render(const std::vector<ChatMessage>& messages, bool openAnswer) const {
    std::string out;
    for (const ChatMessage& m : messages) {
        // The parts are joined with nothing between them, so separators such as line feeds come
        // from the template's own literals. Role and content go in unchanged.
        for (const Part& p : message_) {
            switch (p.kind) {
                case Part::Kind::literal: out += p.text; break;
                case Part::Kind::role: out += m.role; break;
                case Part::Kind::content: out += m.content; break;
            }
        }
    }
    if (openAnswer) out += answerOpening_;
    return out;
}

}  // namespace pelmora::ml
