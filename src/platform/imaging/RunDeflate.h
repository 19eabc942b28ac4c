#pragma once
// Deflate data (RFC 1951) made fast for filtered picture rows: each byte either as a literal or
// as part of a run repeating the byte before it, in one block with Huffman codes of its own (or
// stored, when that is smaller), with no search for longer matches. What a call makes ends on a
// byte boundary, or with the final block for the last piece of a stream, so pieces made apart
// (side by side) join into one stream.

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelmora {

// The bytes as deflate blocks; `last` marks the final block of the stream.
std::string deflateRuns(const std::uint8_t* data, std::size_t size, bool last);

}  // namespace pelmora
