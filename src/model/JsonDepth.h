#pragma once
// How deep JSON text nests. No valid document of ours comes near the limit; a deeper one (from
// a damaged file or a hostile peer) is refused before anything walks it by recursion.

#include <string_view>

namespace pelmora::json {

// Deepest nesting of arrays and objects a document may have.
inline constexpr int maxDepth = 128;

// json::parse refuses text that nests deeper than this.

// True when arrays and objects in `text` nest deeper than `limit` (brackets inside strings do
// not count). Malformed text is measured as far as it goes.
bool exceedsDepth(std::string_view text, int limit = maxDepth);

}  // namespace pelmora::json
