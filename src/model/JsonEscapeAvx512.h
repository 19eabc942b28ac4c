#pragma once
// The AVX-512 escaping of JSON strings (JsonEscapeAvx512.cpp), reached only through the
// choice in JsonEscape.h.

#include <cstddef>
#include <optional>

namespace pelmora::json_escape {

// Whether this processor runs the AVX-512 escaping.
bool avx512EscapesUsable();

// escapeNarrow and escapesNarrow (JsonEscapeNarrow.h), 64 bytes a step; only where
// avx512EscapesUsable().
bool escapeWide(const char*& at, const char* end, char*& to, const char* fill);
std::optional<std::size_t> escapesWide(const char* p, const char* end);

}  // namespace pelmora::json_escape
