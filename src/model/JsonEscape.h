#pragma once
// JSON string escaping as Json::dump() writes it, through the widest way this processor has,
// chosen once; the tests can force the plain way to hold the wide one to it.

#include <cstddef>
#include <optional>
#include <string_view>

namespace pelmora::json_escape {

// Room past the fill mark of a writing buffer that escapeText may store to.
constexpr std::ptrdiff_t kEscapeTextRoom = 128 + 16 * 6 + 32;

// Escapes the text from `p` to `end` into `w`, moving both on, until the text ends or `w`
// reaches `fill` (up to kEscapeTextRoom bytes are stored past it); false at invalid UTF-8.
bool escapeText(const char*& p, const char* end, char*& w, const char* fill);

// The bytes escaping adds to `text`, or none at invalid UTF-8.
std::optional<std::size_t> escapedGrowth(std::string_view text);

// With true, the plain way from then on whatever the processor has; false chooses again.
void forcePlainEscaping(bool plain);

}  // namespace pelmora::json_escape
