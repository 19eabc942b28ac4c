#include "model/CompactJson.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "model/Json.h"
#include "model/JsonEscape.h"

namespace pelmora {
namespace {

using Writer = nlohmann::detail::serializer<Json>;

// Returns false at invalid UTF-8, leaving `out` as it was. The text is written through a
// small buffer that reaches `out` in large pieces, so an escape costs no append of its own.
bool appendText(std::string& out, const std::string& s) {
    constexpr std::ptrdiff_t kFill = 4096;
    alignas(64) char buffer[kFill + json_escape::kEscapeTextRoom];
    const std::size_t start = out.size();
    char* w = buffer;
    *w++ = '"';
    const char* p = s.data();
    const char* const end = p + s.size();
    for (;;) {
        if (!json_escape::escapeText(p, end, w, buffer + kFill)) {
            out.resize(start);
            return false;
        }
        if (p == end) break;
        out.append(buffer, w);
        w = buffer;
    }
    *w++ = '"';
    out.append(buffer, w);
    return true;
}

void append(std::string& out, Writer& writer, const Json& value);

void appendMember(std::string& out, Writer& writer, bool& first, const std::string& key,
                  const Json& member) {
    if (!first) out += ',';
    first = false;
    if (!appendText(out, key)) writer.dump(Json(key), false, false, 0);
    out += ':';
    append(out, writer, member);
}

void append(std::string& out, Writer& writer, const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.get_ref<const Json::object_t&>())
                appendMember(out, writer, first, key, member);
            out += '}';
            return;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const Json& element : value) {
                if (!first) out += ',';
                first = false;
                append(out, writer, element);
            }
            out += ']';
            return;
        }
        case Json::value_t::string:
            // The library's own writer reports invalid text exactly as `dump()` does.
            if (!appendText(out, value.get_ref<const std::string&>()))
                writer.dump(value, false, false, 0);
            return;
        default:
            writer.dump(value, false, false, 0);
            return;
    }
}

// About how long the text will be (strings without escapes, a few bytes per other value), so
// the buffer is had once instead of being grown and copied through every doubling.
std::size_t estimatedLength(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            std::size_t n = 2;
            for (const auto& [key, member] : value.get_ref<const Json::object_t&>())
                n += key.size() + 4 + estimatedLength(member);
            return n;
        }
        case Json::value_t::array: {
            std::size_t n = 2;
            for (const Json& element : value) n += 1 + estimatedLength(element);
            return n;
        }
        case Json::value_t::string:
            return value.get_ref<const std::string&>().size() + 2;
        default:
            return 8;
    }
}

// A quarter more than the text without escapes: conversations escape a few percent of their
// bytes, and growing past the reserve would copy the whole text once more.
std::size_t reservedLength(const Json& value) {
    return estimatedLength(value) * 5 / 4 + 64;
}

// The length of the text of `s` written as a JSON string; throws what writing it throws.
std::size_t stringLength(std::string_view s, Writer& writer) {
    const auto added = json_escape::escapedGrowth(s);
    // The library's own writer reports invalid text exactly as `dump()` does.
    if (!added) writer.dump(Json(std::string(s)), false, false, 0);
    return s.size() + 2 + added.value_or(0);
}

// The exact length of the compact text of `value`; throws what writing it throws. Other
// values than containers and strings are written to `scratch` through `writer`.
std::size_t textLength(const Json& value, Writer& writer, std::string& scratch) {
    switch (value.type()) {
        case Json::value_t::object: {
            const auto& members = value.get_ref<const Json::object_t&>();
            std::size_t n = members.empty() ? 2 : 1 + members.size();
            for (const auto& [key, member] : members)
                n += stringLength(key, writer) + 1 + textLength(member, writer, scratch);
            return n;
        }
        case Json::value_t::array: {
            const auto& elements = value.get_ref<const Json::array_t&>();
            std::size_t n = elements.empty() ? 2 : 1 + elements.size();
            for (const Json& element : elements) n += textLength(element, writer, scratch);
            return n;
        }
        case Json::value_t::string:
            return stringLength(value.get_ref<const std::string&>(), writer);
        default:
            scratch.clear();
            writer.dump(value, false, false, 0);
            return scratch.size();
    }
}

}  // namespace

void appendCompactJson(std::string& out, const Json& value) {
    Writer writer(nlohmann::detail::output_adapter<char>(out), ' ');
    append(out, writer, value);
}

std::string compactJson(const Json& value) {
    std::string text;
    text.reserve(reservedLength(value));
    appendCompactJson(text, value);
    return text;
}

std::string compactJsonWith(const Json& object, std::span<const JsonMember> members) {
    if (!object.is_object()) throw std::invalid_argument("A JSON object is expected.");
    std::size_t length = reservedLength(object);
    for (const auto& [key, member] : members) length += key.size() + 4 + estimatedLength(*member);
    std::string out;
    out.reserve(length);
    Writer writer(nlohmann::detail::output_adapter<char>(out), ' ');
    out += '{';
    bool first = true;
    auto set = members.begin();
    // Both in the object's key order: the set members take their places, replacing any
    // member of the same key.
    for (const auto& [key, member] : object.get_ref<const Json::object_t&>()) {
        for (; set != members.end() && set->first <= key; ++set)
            appendMember(out, writer, first, std::string(set->first), *set->second);
        if (set != members.begin() && std::prev(set)->first == key) continue;
        appendMember(out, writer, first, key, member);
    }
    for (; set != members.end(); ++set)
        appendMember(out, writer, first, std::string(set->first), *set->second);
    out += '}';
    return out;
}

// The walk through the object: the containers open around the writing place, and the piece
// of text being written.
struct CompactJsonText::State {
    State() : writer(nlohmann::detail::output_adapter<char>(scalar), ' ') {}

    struct Frame {
        // The object's members, or the top object's with the members set on it.
        const Json* container;
        Json::object_t::const_iterator member;
        Json::array_t::const_iterator element;
        std::size_t top = 0;
        bool first = true;
        // The member's key is written, its value is next.
        bool keyWritten = false;
    };

    // Writes at `w` until the text ends or `w` reaches `fill` (up to kEscapeTextRoom bytes
    // are stored past it); returns where writing stopped.
    char* produce(char* w, const char* fill) {
        while (w < fill) {
            if (escaping) {
                // The text was checked when its length was worked out.
                if (!json_escape::escapeText(textAt, textEnd, w, fill))
                    throw std::logic_error("A JSON text changed while it was written.");
                if (textAt != textEnd) continue;
                *w++ = '"';
                escaping = false;
            } else if (rawAt != rawEnd) {
                const auto n = std::min<std::size_t>(rawEnd - rawAt, fill - w);
                std::memcpy(w, rawAt, n);
                w += n;
                rawAt += n;
            } else if (frames.empty()) {
                break;
            } else if (Frame& f = frames.back(); !f.container) {
                if (f.keyWritten) {
                    f.keyWritten = false;
                    *w++ = ':';
                    w = open(*topMembers[f.top++].second, w);
                } else if (f.top == topMembers.size()) {
                    *w++ = '}';
                    frames.pop_back();
                } else {
                    if (!f.first) *w++ = ',';
                    f.first = false;
                    f.keyWritten = true;
                    w = openText(topMembers[f.top].first, w);
                }
            } else if (f.container->is_object()) {
                if (f.keyWritten) {
                    f.keyWritten = false;
                    *w++ = ':';
                    w = open((f.member++)->second, w);
                } else if (f.member == f.container->get_ref<const Json::object_t&>().end()) {
                    *w++ = '}';
                    frames.pop_back();
                } else {
                    if (!f.first) *w++ = ',';
                    f.first = false;
                    f.keyWritten = true;
                    w = openText(f.member->first, w);
                }
            } else if (f.element == f.container->get_ref<const Json::array_t&>().end()) {
                *w++ = ']';
                frames.pop_back();
            } else {
                if (!f.first) *w++ = ',';
                f.first = false;
                w = open(*f.element++, w);
            }
        }
        return w;
    }

    // Starts writing `v` at `w`; returns where writing goes on.
    char* open(const Json& v, char* w) {
        switch (v.type()) {
            case Json::value_t::object:
                *w++ = '{';
                frames.push_back({&v, v.get_ref<const Json::object_t&>().begin(), {}});
                return w;
            case Json::value_t::array:
                *w++ = '[';
                frames.push_back({&v, {}, v.get_ref<const Json::array_t&>().begin()});
                return w;
            case Json::value_t::string:
                return openText(v.get_ref<const std::string&>(), w);
            default:
                scalar.clear();
                writer.dump(v, false, false, 0);
                rawAt = scalar.data();
                rawEnd = rawAt + scalar.size();
                return w;
        }
    }

    char* openText(std::string_view s, char* w) {
        *w++ = '"';
        textAt = s.data();
        textEnd = textAt + s.size();
        escaping = true;
        return w;
    }

    // The top object's members in key order, the set ones in their places.
    std::vector<std::pair<std::string_view, const Json*>> topMembers;
    // The text of a value other than a container or a string being written.
    std::string scalar;
    Writer writer;
    std::vector<Frame> frames;
    bool escaping = false;
    const char* textAt = nullptr;
    const char* textEnd = nullptr;
    const char* rawAt = nullptr;
    const char* rawEnd = nullptr;
    std::unique_ptr<char[]> text;
    char* written = nullptr;
};

CompactJsonText::CompactJsonText(const Json& object, std::span<const JsonMember> members)
    : state_(std::make_unique<State>()) {
    if (!object.is_object()) throw std::invalid_argument("A JSON object is expected.");
    State& s = *state_;
    auto set = members.begin();
    // Both in the object's key order: the set members take their places, replacing any
    // member of the same key.
    for (const auto& [key, member] : object.get_ref<const Json::object_t&>()) {
        for (; set != members.end() && set->first <= key; ++set) s.topMembers.push_back(*set);
        if (set != members.begin() && std::prev(set)->first == key) continue;
        s.topMembers.emplace_back(key, &member);
    }
    for (; set != members.end(); ++set) s.topMembers.push_back(*set);

    // Measured through the writer's own scratch text: nothing is being written yet.
    size_ = s.topMembers.empty() ? 2 : 1 + s.topMembers.size();
    for (const auto& [key, member] : s.topMembers)
        size_ += stringLength(key, s.writer) + 1 + textLength(*member, s.writer, s.scalar);

    s.text.reset(new char[size_ + json_escape::kEscapeTextRoom]);
    s.written = s.text.get();
    *s.written++ = '{';
    s.frames.reserve(8);
    s.frames.push_back({nullptr, {}, {}});
}

CompactJsonText::~CompactJsonText() = default;

std::string_view CompactJsonText::written() const {
    return {state_->text.get(), static_cast<std::size_t>(state_->written - state_->text.get())};
}

void CompactJsonText::writeTo(std::size_t length) {
    State& s = *state_;
    const char* const fill = s.text.get() + std::min(length, size_);
    s.written = s.produce(s.written, fill);
    if (s.written > s.text.get() + size_ || (s.frames.empty() && written().size() != size_))
        throw std::logic_error("A JSON text came out at another length than measured.");
}

}  // namespace pelmora
