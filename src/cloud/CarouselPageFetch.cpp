/*
 * Turns a typed link into a URL, downloads the page behind it and decodes its bytes into the text
 * that `readPage` works on. `parsePageURL` is a separate step for the caller: `fetchPage` hands
 * its URL to the request as it is. Both `fetchPage` overloads go through one coroutine, which
 * waits for the HTTP answer, then moves the body to the worker pool for decoding, reading and
 * counting. The checks that throw an `AIError` stand on either side of that work: the status
 * before it, the amount of text after it.
 */
#include <utility>

#include "cloud/CarouselCharacters.h"
#include "cloud/CarouselPage.h"
#include "model/AIError.h"
#include "platform/core/AwaitCompletion.h"
#include "platform/language/TextDecoding.h"
#include "platform/language/TextPattern.h"
#include "platform/net/AwaitHttp.h"
#include "platform/net/HttpClient.h"
#include "platform/net/UrlParts.h"

namespace pelmora::CarouselWriter {

using namespace carousel;

namespace {

// Every line break listed here fits in one UTF-16 unit, so the caller can test a string unit by
// unit without joining surrogate pairs.
bool isLineBreakCharacter(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Only A to Z change. Bytes of multi-byte UTF-8 characters stay as they are, and so does the
// length.
std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The "charset" parameter of a Content-Type value, or "" when it names none.
std::string charsetOf(std::string_view contentType) {
    // The search starts at the first ";", so the media type itself is never taken for a parameter.
    // `text/html; Charset="utf-8"` gives the name `Charset`, which matches in lower case, and the
    // value `utf-8` without its quotes.
    std::size_t at = 0;
    while ((at = contentType.find(';', at)) != std::string_view::npos) {
        ++at;
        std::string_view parameter = contentType.substr(at);
        parameter = parameter.substr(0, parameter.find(';'));
        while (!parameter.empty() && (parameter.front() == ' ' || parameter.front() == '\t'))
            parameter.remove_prefix(1);
        const std::size_t equals = parameter.find('=');
        // `at` is already past this parameter's ";", so `continue` moves on to the next parameter
        // and the loop ends.
        if (equals == std::string_view::npos) continue;
        std::string_view name = parameter.substr(0, equals);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        if (lowerAscii(name) != "charset") continue;
        std::string_view value = parameter.substr(equals + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return {};
}

// Decoded with `charset`; bytes cut off in the middle of a character lose that character.
std::optional<std::string> decodeCut(std::string_view bytes, const char* charset, bool cut) {
    // A UTF-8 character has at most 4 bytes, so a cut leaves at most 3 bytes of an unfinished one.
    // A page cut after E2 82, the first two bytes of "€", decodes once 2 bytes are dropped. A
    // whole page gets a single try, so bad bytes at its end are not hidden. The test against
    // `bytes.size()` keeps the subtraction from wrapping round on very short input.
    for (std::size_t dropped = 0; dropped <= (cut ? 3u : 0u) && dropped <= bytes.size();
         ++dropped) {
        if (auto text = decodeText(bytes.substr(0, bytes.size() - dropped), charset)) return text;
    }
    return std::nullopt;
}

// The URL is taken by value so that it lives in the coroutine's frame. `http` is only a pointer,
// and the client has to stay alive until the answer is in.
Task<Page> fetchPageWith(std::string url, HttpClient* http) {
    HttpRequest request{.method = "GET",
                        .url = std::move(url),
                        .headers = {{"User-Agent", std::string(pageUserAgent)},
                                    {"Accept", std::string(pageAccept)}},
                        .timeout = pageTimeout,
                        // One byte more than is read tells a cut page from a whole one; the
                        // rest of a larger page is never downloaded.
                        .maxAnswerBytes = pageBytesRead + 1,
                        .keepsPrefixOfLargerAnswer = true};
    const CancelToken cancel = co_await currentCancellation();
    AwaitCompletion<HttpResponse> answer = awaitHttp(*http, std::move(request), cancel);
    HttpResponse response = co_await answer;
    // Statuses from 400 up stop here, before any decoding. A 3xx answer that reaches this point is
    // read like a page.
    if (response.status > 399) {
        throw AIError("This page answered with an error (" + std::to_string(response.status) +
                      "). Paste its text instead.");
    }
    // Read on the worker pool: a large page takes a while, and never on the main thread.
    auto reading = onWorker([body = std::move(response.body),
                             contentType = response.header("Content-Type").value_or("")] {
        // The request lets through one byte more than is read: a body of 5,242,881 bytes was cut,
        // one of exactly 5,242,880 is whole.
        const bool cut = body.size() > pageBytesRead;
        const std::string_view bytes =
            std::string_view(body).substr(0, cut ? pageBytesRead : body.size());
        Page page = readPage(decodePageBytes(bytes, contentType, cut));
        // The description counts too, through `joinPageText`, so a page with hardly any main text
        // can still pass. Counting here keeps the UTF-16 conversion of a long text on the worker.
        const std::size_t length =
            countCharacters(toUtf16(page.title)) + countCharacters(toUtf16(joinPageText(page)));
        return std::make_pair(std::move(page), length);
    });
    auto [page, length] = co_await reading;
    if (length < smallestReadablePage) {
        throw AIError(
            "This page gives too little text to read (it may need a browser to show). Paste its "
            "text instead.");
    }
    co_return page;
}

}  // namespace

std::optional<std::string> parsePageURL(std::string_view typed) {
    const std::u16string text16 = toUtf16(typed);
    const std::u16string_view trimmed = trimWhitespaceAndLineBreaks(text16);
    if (trimmed.empty()) return std::nullopt;
    // A space or line break left inside after trimming means a sentence or several lines, not a
    // link.
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == u' ' || isLineBreakCharacter(trimmed[i])) return std::nullopt;
    }
    const std::string link = toUtf8(trimmed);
    const std::string lower = lowerAscii(link);
    // The lower-case copy serves only to recognise the scheme. The link goes back as typed,
    // because the case of a path can matter to the server.
    if (lower.starts_with("http://") || lower.starts_with("https://")) {
        if (!readUrlOrigin(link)) return std::nullopt;
        return link;
    }
    // Without a scheme the text must look like a host name: "example.com" passes, while "example"
    // and ".com" do not.
    const std::size_t dot = link.find('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    // The dot is looked up again because `dot` counts UTF-8 bytes and `trimmed` is UTF-16: in
    // "é.fr" it stands at 2 in one and at 1 in the other. At least two characters must follow it,
    // so "a.b" and "Hello." are refused.
    if (countCharacters(trimmed.substr(trimmed.find(u'.') + 1)) < 2) return std::nullopt;
    // Comes after the scheme branch, so a full link with "@" in its path is still accepted.
    if (link.find('@') != std::string::npos) return std::nullopt;
    std::string url = "https://" + link;
    if (!readUrlOrigin(url)) return std::nullopt;
    return url;
}

// The order matters. ISO Latin-1 has a character for every byte value, so it would accept nearly
// anything and must come last; UTF-8 refuses most text written in another charset.
std::string decodePageBytes(std::string_view bytes, std::string_view contentType, bool cut) {
    const std::string charset = charsetOf(contentType);
    if (!charset.empty()) {
        if (auto text = decodeCut(bytes, charset.c_str(), cut)) return std::move(*text);
    }
    if (auto text = decodeCut(bytes, "UTF-8", cut)) return std::move(*text);
    // One byte is one character here, so a cut cannot split one and `decodeCut` is not needed.
    if (auto text = decodeText(bytes, "ISO-8859-1")) return std::move(*text);
    return {};
}

Task<Page> fetchPage(std::string url, HttpClient& http) {
    return fetchPageWith(std::move(url), &http);
}

Task<Page> fetchPage(std::string url) {
    return fetchPageWith(std::move(url), &HttpClient::shared());
}

}  // namespace pelmora::CarouselWriter
