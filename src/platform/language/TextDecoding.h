#pragma once
// Bytes of a text file in a named character set, as UTF-8, through ICU's converters.

#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// The bytes decoded from `charset` (an ICU converter name: "UTF-16", "UTF-8", "windows-1252",
// "ISO-8859-1"), or none when a byte sequence is malformed or has no mapping in it: the
// conversion stops there instead of putting in a replacement character. "UTF-16" reads the
// byte-order mark.
std::optional<std::string> decodeText(std::string_view bytes, const char* charset);

// A subtitle file's text: UTF-16 first when it begins with a byte-order mark, then UTF-8,
// Windows-1252 and ISO Latin-1; the first that decodes. None when none does.
std::optional<std::string> decodeSubtitleText(std::string_view bytes);

}  // namespace pelmora
