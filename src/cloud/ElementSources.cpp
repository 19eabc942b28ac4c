// The element searches: requests, answers read into items.

#include "cloud/ElementSources.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "cloud/AccountCenter.h"
#include "model/Json.h"
#include "platform/core/Cancellation.h"
#include "platform/net/AwaitHttp.h"
#include "platform/net/Endpoints.h"
#include "platform/net/HttpClient.h"
#include "platform/net/UrlParts.h"

namespace pelmora::ElementSources {
namespace {

using Json = nlohmann::json;

constexpr std::chrono::milliseconds searchTimeout{60'000};
constexpr std::chrono::milliseconds connectTimeout{10'000};

// `path` under the base address, with exactly one "/" between them.
std::string under(std::string_view base, std::string_view path) {
    std::string out(base);
    // Only the end of the base is looked at: "x" and "x/" with "search" both give "x/search", so
    // `path` must come without a leading slash.
    if (out.empty() || out.back() != '/') out.push_back('/');
    out.append(path);
    return out;
}

// The answer's body, or none when no answer came. Cancellation of the task goes on to its
// owner; every other failure is an empty search.
struct Answer {
    int status = 0;
    std::string body;
};
// A null `http` means the shared client, and a missing address ends the search before any request
// is made. Whatever HTTP status the service answers with counts as an answer here; a caller that
// cares has to test it, as searchCommunity does.
Task<std::optional<Answer>> fetch(std::optional<std::string> url, HttpClient* http) {
    if (!url) co_return std::nullopt;
    HttpClient* client = http ? http : &HttpClient::shared();
    HttpRequest request{.method = "GET",
                        .url = std::move(*url),
                        .connectTimeout = connectTimeout,
                        .timeout = searchTimeout};
    // The request shares the running task's cancellation, so cancelling the search also ends the
    // wait for the network.
    std::shared_ptr<Cancellation> cancel = co_await currentCancellation();
    try {
        AwaitCompletion<HttpResponse> answer = awaitHttp(*client, std::move(request), cancel);
        HttpResponse response = co_await answer;
        co_return Answer{response.status, std::move(response.body)};
    } catch (const TaskCancelled&) {
        // Has to stand before the catch-all, which would otherwise turn a cancelled search into an
        // empty one.
        throw;
    } catch (...) {
        co_return std::nullopt;
    }
}

// None when the member is missing, null or of another type; an empty string counts as present. A
// value that is not an object has no members to find, so it gives none too.
std::optional<std::string> stringAt(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A string member that is an http or https address.
std::optional<std::string> webUrlAt(const Json& object, std::string_view key) {
    std::optional<std::string> text = stringAt(object, key);
    if (!text || !isWebUrl(*text)) return std::nullopt;
    return text;
}

std::int64_t integerAt(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return 0;
    // The JSON library keeps parsed non-negative integers as unsigned, so one above INT64_MAX,
    // such as 9223372036854775808, would turn negative in the cast; it gives 0 instead. Negative
    // numbers skip this branch and pass unchanged.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(v);
    }
    return it->get<std::int64_t>();
}

// The list of objects under `key` of a JSON object answer; none when the answer is not one.
std::optional<Json> listAt(std::string_view body, std::string_view key) {
    std::optional<Json> parsed = json::tryParse(body);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto it = parsed->find(key);
    if (it == parsed->end() || !it->is_array()) return std::nullopt;
    // Moves the list out of the parsed document, which ends with this function, so nothing large
    // is copied. The elements are not looked at, so callers must test each for being an object.
    return std::move(*it);
}

// The root locale keeps the result the same in every user language; under Turkish rules an "i"
// would become a dotted capital.
std::string upper(const std::string& text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// "CC " and the present ones of the upper-cased licence and its version, joined by a space.
std::string licenceText(const Json& result) {
    std::string parts;
    // "by-sa" with "4.0" gives "CC BY-SA 4.0", and a version alone gives "CC 4.0".
    if (auto licence = stringAt(result, "license")) parts = upper(*licence);
    if (auto version = stringAt(result, "license_version")) {
        if (stringAt(result, "license")) parts.push_back(' ');
        parts.append(*version);
    }
    return "CC " + parts;
}

// Splits at the first separator as the icon service's names are read: empty pieces dropped
// (and not counted), at most two pieces.
std::vector<std::string_view> splitName(std::string_view text) {
    // The pieces are views into `text`, which has to outlive them.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ':') continue;
        // ":mdi:home" gives "mdi" and "home", as the empty piece in front is not counted. After
        // the first real piece the rest stays whole: "mdi:a:b" gives "mdi" and "a:b".
        if (i > start) pieces.push_back(text.substr(start, i - start));
        start = i + 1;
        if (pieces.size() == 1) break;
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

// Openverse results: each needs a string id and a web address.
template <class Make>
std::vector<ElementItem> readResults(std::string_view body, Make make) {
    std::vector<ElementItem> items;
    const std::optional<Json> results = listAt(body, "results");
    if (!results) return items;
    for (const Json& result : *results) {
        if (!result.is_object()) continue;
        std::optional<std::string> id = stringAt(result, "id");
        std::optional<std::string> url = webUrlAt(result, "url");
        // `make` runs only for a hit that has both, and takes them over. One bad hit is skipped
        // without losing the others, and the service's order is kept.
        if (!id || !url) continue;
        items.push_back(make(result, std::move(*id), std::move(*url)));
    }
    return items;
}

}  // namespace

std::vector<ElementItem> readIcons(std::string_view body, std::string_view root, bool tinted) {
    std::vector<ElementItem> items;
    std::optional<Json> parsed = json::tryParse(body);
    if (!parsed || !parsed->is_object()) return items;
    const auto icons = parsed->find("icons");
    if (icons == parsed->end() || !icons->is_array()) return items;
    // One entry that is not a string voids the whole answer, and the loop below can then take each
    // entry as a string unchecked. A string that doesn't split in two loses only itself.
    for (const Json& icon : *icons)
        if (!icon.is_string()) return items;
    // Without this part of the answer the icons are still read, just with no licence.
    Json collections = Json::object();
    if (const auto c = parsed->find("collections"); c != parsed->end() && c->is_object())
        collections = *c;

    for (const Json& icon : *icons) {
        // A reference, not a copy: the pieces point into this string, which lives in `parsed`
        // until the function returns.
        const std::string& full = icon.get_ref<const std::string&>();
        const std::vector<std::string_view> pieces = splitName(full);
        if (pieces.size() != 2) continue;
        const std::string prefix(pieces[0]);
        const std::string name(pieces[1]);

        std::optional<std::string> licence;
        if (const auto set = collections.find(prefix); set != collections.end() && set->is_object())
            if (const auto l = set->find("license"); l != set->end() && l->is_object())
                licence = stringAt(*l, "title");

        // The names come from the answer: each stays one segment of the picture's path.
        std::string picture = under(root, percentEncodeSegment(prefix) + "/" +
                                              percentEncodeSegment(name) + ".svg?height=512");
        // The "#" of the colour is written as "%23", since a bare one would start the URL's
        // fragment and cut the colour from the query.
        if (tinted) picture += "&color=%23ffffff";
        if (!isWebUrl(picture)) continue;

        ElementItem item;
        // The id is made of the plain names, not the percent-encoded ones used in the address, so
        // it reads like "iconify:mdi:home".
        item.id = "iconify:" + prefix + ":" + name;
        item.source = tinted ? ElementItem::Source::icon : ElementItem::Source::illustration;
        item.title = name;
        // Only the title loses its hyphens ("arrow-left" reads "arrow left"); the id and the
        // address need the exact name.
        std::replace(item.title.begin(), item.title.end(), '-', ' ');
        // Thumbnail and full picture are one address, so it has to be copied here before it is
        // moved below.
        item.thumbURL = picture;
        item.fullURL = std::move(picture);
        item.license = std::move(licence);
        item.tintable = tinted;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<ElementItem> readOpenverseImages(std::string_view body, const std::string& query) {
    return readResults(body, [&](const Json& r, std::string id, std::string url) {
        ElementItem item;
        item.id = "ov:" + id;
        item.source = ElementItem::Source::photo;
        item.title = stringAt(r, "title").value_or(query);
        // Falls back to the full picture, and so has to run before `url` is moved away.
        item.thumbURL = webUrlAt(r, "thumbnail").value_or(url);
        item.fullURL = std::move(url);
        item.width = integerAt(r, "width");
        item.height = integerAt(r, "height");
        item.author = stringAt(r, "creator");
        item.license = licenceText(r);
        item.page = stringAt(r, "foreign_landing_url");
        return item;
    });
}

std::vector<ElementItem> readOpenverseAudio(std::string_view body, const std::string& query) {
    return readResults(body, [&](const Json& r, std::string id, std::string url) {
        ElementItem item;
        item.id = "ova:" + id;
        item.source = ElementItem::Source::audio;
        item.title = stringAt(r, "title").value_or(query);
        // A sound gets no thumbnail and no size; those fields keep their empty defaults.
        item.fullURL = std::move(url);
        item.author = stringAt(r, "creator");
        item.license = licenceText(r);
        item.page = stringAt(r, "foreign_landing_url");
        return item;
    });
}

std::vector<ElementItem> readCommunity(std::string_view body) {
    std::vector<ElementItem> items;
    const std::optional<Json> elements = listAt(body, "elements");
    if (!elements) return items;
    for (const Json& element : *elements) {
        if (!element.is_object()) continue;
        std::optional<std::string> id = stringAt(element, "id");
        std::optional<std::string> url = webUrlAt(element, "url");
        if (!id || !url) continue;
        ElementItem item;
        item.id = "cm:" + *id;
        item.source = ElementItem::Source::community;
        item.title = stringAt(element, "prompt").value_or(std::string(untitledCommunityTitle));
        item.thumbURL = webUrlAt(element, "thumbUrl").value_or(*url);
        item.fullURL = std::move(*url);
        item.width = integerAt(element, "width");
        item.height = integerAt(element, "height");
        item.author = stringAt(element, "author");
        // A fixed text: the answer's own licence, if it has one, is not read.
        item.license = std::string(communityLicense);
        items.push_back(std::move(item));
    }
    return items;
}

Task<std::vector<ElementItem>> searchIcons(std::string query, int limit,
                                           std::vector<std::string> prefixes, bool tinted,
                                           HttpClient* http) {
    const std::string root = Endpoints::fromEnvironment().iconify;
    // Sets "mdi" and "ph" are sent as "mdi,ph"; an empty list sends an empty value.
    std::string joined;
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        if (i > 0) joined.push_back(',');
        joined += prefixes[i];
    }
    std::optional<std::string> url = urlWithQuery(
        under(root, "search"),
        {{"query", query}, {"limit", std::to_string(limit)}, {"prefixes", joined}});
    Task<std::optional<Answer>> fetching = fetch(std::move(url), http);
    std::optional<Answer> answer = co_await fetching;
    if (!answer) co_return std::vector<ElementItem>{};
    // The status isn't tested: an error answer without an "icons" list reads as no hits.
    co_return readIcons(answer->body, root, tinted);
}

Task<std::vector<ElementItem>> searchOpenverseImages(std::string query, int page,
                                                     HttpClient* http) {
    std::optional<std::string> url =
        urlWithQuery(under(Endpoints::fromEnvironment().openverse, "v1/images/"),
                     {{"q", query},
                      {"license_type", "commercial,modification"},
                      {"page_size", "30"},
                      {"page", std::to_string(page)},
                      {"mature", "false"}});
    Task<std::optional<Answer>> fetching = fetch(std::move(url), http);
    std::optional<Answer> answer = co_await fetching;
    if (!answer) co_return std::vector<ElementItem>{};
    // `query` is the title of untitled photos. It was taken by value, so the coroutine still owns
    // it after the wait.
    co_return readOpenverseImages(answer->body, query);
}

Task<std::vector<ElementItem>> searchOpenverseAudio(std::string query, HttpClient* http) {
    std::optional<std::string> url =
        urlWithQuery(under(Endpoints::fromEnvironment().openverse, "v1/audio/"),
                     {{"q", query}, {"license_type", "commercial"}, {"page_size", "20"}});
    Task<std::optional<Answer>> fetching = fetch(std::move(url), http);
    std::optional<Answer> answer = co_await fetching;
    if (!answer) co_return std::vector<ElementItem>{};
    co_return readOpenverseAudio(answer->body, query);
}

Task<std::vector<ElementItem>> searchCommunity(std::string query, AccountCenter& account,
                                               HttpClient* http) {
    // The address is read now, on the main thread; the account is not used after the wait.
    std::optional<std::string> url = urlWithQuery(account.cloudAddress(communityPath),
                                                  {{"q", query}, {"limit", "40"}});
    Task<std::optional<Answer>> fetching = fetch(std::move(url), http);
    std::optional<Answer> answer = co_await fetching;
    // Unlike in the other searches, a body that comes with another status is not read, even if it
    // holds a list.
    if (!answer || answer->status != 200) co_return std::vector<ElementItem>{};
    co_return readCommunity(answer->body);
}

}  // namespace pelmora::ElementSources
