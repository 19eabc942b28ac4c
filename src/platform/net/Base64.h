#pragma once
// Base64 in the standard alphabet ("+", "/", "=" padding), strictly: a text whose length is
// not a multiple of 4, with any character outside the alphabet (white space included), or
// with padding anywhere but at its end, does not decode.

#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

std::optional<std::string> decodeBase64(std::string_view text);
// Padded to a multiple of 4, without line breaks.
std::string encodeBase64(std::string_view bytes);

}  // namespace pelmora
