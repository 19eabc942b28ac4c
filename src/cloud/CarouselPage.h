#pragma once
// A web page read for a carousel: a typed link recognised, the page fetched as a desktop browser
// would ask for it, and its title, description and main text picked out with regular
// expressions over the HTML (no document tree, no scripts run).
//
// Every pattern has a limit on its work (`TextPattern`), elements are found in linear time
// (`findElements`), at most the first 5 MiB of a page is read, and the reading runs on the
// worker pool, never on the main thread.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Task.h"

namespace pelmora {
class HttpClient;
}

namespace pelmora::CarouselWriter {

struct Page {
    std::string title;        // without a trailing site name; may be empty
    std::string description;  // the description meta text; may be empty
    std::string text;         // the readable main text, a paragraph or sentence a line
    bool operator==(const Page&) const = default;
};

inline constexpr std::chrono::milliseconds pageTimeout{20'000};
// A protocol value: pages answer this browser as they answer their readers.
inline constexpr std::string_view pageUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/18.0 Safari/605.1.15";
inline constexpr std::string_view pageAccept = "text/html,application/xhtml+xml";
// The smallest readable page: title and joined text, in characters.
inline constexpr std::size_t smallestReadablePage = 80;
// A main-text candidate this long ends the search for a better one.
inline constexpr std::size_t longEnoughMainText = 400;
inline constexpr std::size_t smallestTitleHead = 8;
// Bytes of a page that are read; the rest is left unread.
inline constexpr std::size_t pageBytesRead = 5 * 1024 * 1024;

// The link typed, or none when the text is not one (a sentence, a mail address, no host name).
// "https://" goes in front of a bare host name.
std::optional<std::string> parsePageURL(std::string_view typed);

// Downloads and reads the page; throws the transport error unchanged, an AIError for an error
// status or a page with too little text. Runs on the main thread; `http` must outlive the task.
Task<Page> fetchPage(std::string url, HttpClient& http);
Task<Page> fetchPage(std::string url);

// The description and the text, each when not empty, with an empty line between them.
std::string joinPageText(const Page& page);

// The bytes of an answer as text: the charset the answer names when it decodes there, else
// UTF-8, else ISO Latin-1. `cut` tells that the bytes end where reading stopped, maybe inside a
// character.
std::string decodePageBytes(std::string_view bytes, std::string_view contentType, bool cut);

// HTML text → title, description and main text.
Page readPage(std::string_view html);
// The decoded, non-empty "content" of the first meta tag whose "name" (else "property") is
// `key`, ignoring case; none when there is no such tag.
std::optional<std::string> metaContent(std::string_view html, std::string_view key);
// The title without trailing " | Site" parts: the site name given, or a short capitalised tail.
std::string trimSiteName(std::string_view title, std::optional<std::string_view> siteName);
// Group 1 of every match, case-insensitive, "." matching line breaks.
std::vector<std::string> allMatches(std::string_view text, std::string_view pattern);
// The readable lines of an HTML fragment.
std::string htmlToText(std::string_view html);
// Tags to spaces, character references decoded and white space collapsed (per line when
// `keepLines`).
std::string decodeHTMLText(std::string_view text, bool keepLines);

}  // namespace pelmora::CarouselWriter
