#pragma once
// The download of a free sound found by the audio search: an outside address and an outside
// answer, so each is checked. Only http and https addresses are asked; only a 2xx answer is
// kept; the transfer has 60 s; the body is written as it arrives to a temporary file, at most
// 100 MB; and the file is given only when it holds sound. Whatever fails leaves no file.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Task.h"

namespace pelmora {

class HttpClient;

namespace FreeSoundDownload {

inline constexpr std::size_t maxBytes = 100 * 1024 * 1024;
inline constexpr int timeoutSeconds = 60;
inline constexpr std::string_view fallbackExtension = "mp3";

// The extension of the address's path when it is 1 to 5 ASCII letters or digits, else "mp3".
std::string extensionOf(std::string_view url);

// The sound at `url` in a new temporary file named with its extension; none when the address,
// the answer or the file's content is refused. The caller owns the file. Main thread.
Task<std::optional<std::filesystem::path>> fetch(std::string url, HttpClient* http = nullptr);

}  // namespace FreeSoundDownload
}  // namespace pelmora
