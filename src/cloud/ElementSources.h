#pragma once
// The element search of the side panels: icons and illustrations from the public icon search
// service, photos and sounds from the public image and audio search service, and the pictures
// users shared in the cloud's community library; and the French-to-English turn of a query.
//
// Each search is one plain GET (no account headers, 60 s) whose JSON answer becomes items.
// None of them fails: a missing address, a transport error, an unreadable answer or a
// mistyped list gives an empty list, and a malformed hit is skipped. Only http and https
// addresses become an item's addresses. The searches are tasks on the main thread; they send
// the query as given (the panels pass it through `translateQuery` first).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/ElementItem.h"
#include "platform/core/Task.h"

namespace pelmora {

class AccountCenter;
class HttpClient;

namespace ElementSources {

inline constexpr std::string_view communityLicense = "Pelmora community";
inline constexpr std::string_view untitledCommunityTitle = "IA";
inline constexpr std::string_view communityPath = "api/v1/studio/elements";

// Lower-cased and trimmed of spaces and tabs; then the whole query's English word when the
// whole query is a key of the word table, else each space-separated word's (runs of spaces
// count as one), other words kept. Keys compare under canonical equivalence.
std::string translateQuery(std::string_view text);
// The number of French keys in the word table.
std::size_t wordTableSize();

// Icons of the given sets ("prefixes"), at most `limit`. Tinted: icon items whose pictures are
// drawn white ("&color=%23ffffff"); else illustration items.
Task<std::vector<ElementItem>> searchIcons(std::string query, int limit,
                                           std::vector<std::string> prefixes, bool tinted,
                                           HttpClient* http = nullptr);
// One page (30 hits) of photos that may be used commercially and modified, none for adults.
Task<std::vector<ElementItem>> searchOpenverseImages(std::string query, int page,
                                                     HttpClient* http = nullptr);
// Sounds that may be used commercially, 20 hits.
Task<std::vector<ElementItem>> searchOpenverseAudio(std::string query, HttpClient* http = nullptr);
// The community's shared pictures, 40 hits, from the account's cloud address (read when the
// search starts); only a 200 answer is read.
Task<std::vector<ElementItem>> searchCommunity(std::string query, AccountCenter& account,
                                               HttpClient* http = nullptr);

// The answers read into items (what the searches do with a body).
std::vector<ElementItem> readIcons(std::string_view body, std::string_view root, bool tinted);
std::vector<ElementItem> readOpenverseImages(std::string_view body, const std::string& query);
std::vector<ElementItem> readOpenverseAudio(std::string_view body, const std::string& query);
std::vector<ElementItem> readCommunity(std::string_view body);

}  // namespace ElementSources
}  // namespace pelmora
