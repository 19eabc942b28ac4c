#pragma once
// Compact JSON text of large values, byte for byte what `Json::dump()` writes, made fast
// for the long strings of agent conversations: text is escaped 16 bytes at a time, or 64
// where the processor can expand bytes, instead of being decoded character by character.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "model/JsonRecord.h"

namespace pelmora {

// Appends the compact text of `value` to `out`. Invalid UTF-8 in a string throws the same
// `nlohmann::json::type_error` as `dump()`.
void appendCompactJson(std::string& out, const Json& value);

// The compact text of `value` in one buffer reserved up front.
std::string compactJson(const Json& value);

// A member set on an object while it is written.
using JsonMember = std::pair<std::string_view, const Json*>;

// The compact text of the object `object` as if each of `members` (keys in ascending order)
// had been assigned to it first, without copying it. Throws `std::invalid_argument` when
// `object` is not an object.
std::string compactJsonWith(const Json& object, std::span<const JsonMember> members);

// The text of `compactJsonWith(object, members)`, written on demand in its own buffer: the
// first of a large text can be put to use while the rest is still to be written. Its length
// is known from the start. `object` and `members` are read until the whole text is written.
class CompactJsonText {
public:
    // Throws what `compactJsonWith(object, members)` throws.
    CompactJsonText(const Json& object, std::span<const JsonMember> members);
    ~CompactJsonText();
    CompactJsonText(const CompactJsonText&) = delete;
    CompactJsonText& operator=(const CompactJsonText&) = delete;

    std::size_t size() const { return size_; }
    // The text written so far.
    std::string_view written() const;
    // Writes on until at least `length` bytes of the text are written, or all of it.
    void writeTo(std::size_t length);
    // Writes the rest: from then on neither the object nor the members are read.
    void finish() { writeTo(size_); }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::size_t size_ = 0;
};

}  // namespace pelmora
