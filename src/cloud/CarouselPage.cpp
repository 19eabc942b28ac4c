/*
 * Turns a page's HTML into a title, a description and readable main text by pattern searches,
 * without building a document tree. The public functions take UTF-8, work on UTF-16 inside and
 * convert the result back. Match positions are offsets into the very text that was searched, so
 * that text has to stay alive and unchanged while they are used. readPage ties the parts together:
 * meta tags first, then the title without its site name, then article, main and body as sources of
 * text.
 */
#include "cloud/CarouselPage.h"

#include <array>
#include <map>
#include <stdexcept>
#include <utility>

#include "cloud/CarouselCharacters.h"
#include "cloud/HtmlElements.h"
#include "platform/language/TextDecoding.h"
#include "platform/language/TextPattern.h"

namespace pelmora::CarouselWriter {

using namespace carousel;

namespace {

// Makes substr on the result give a view into `s`; called on the string itself it would return a
// new string, and a view of that would dangle.
std::u16string_view view(const std::u16string& s) {
    return s;
}

// --- Decoding ------------------------------------------------------------------------------

constexpr std::pair<std::u16string_view, std::u16string_view> namedReferences[] = {
    {u"&nbsp;", u" "},
    {u"&lt;", u"<"},
    {u"&gt;", u">"},
    {u"&quot;", u"\""},
    {u"&apos;", u"'"},
    {u"&rsquo;", u"\u2019"},
    {u"&lsquo;", u"\u2018"},
    {u"&ldquo;", u"\u201C"},
    {u"&rdquo;", u"\u201D"},
    {u"&hellip;", u"\u2026"},
    {u"&mdash;", u", "},
    {u"&ndash;", u", "},
    {u"&eacute;", u"\u00E9"},
    {u"&egrave;", u"\u00E8"},
    {u"&agrave;", u"\u00E0"},
    {u"&ccedil;", u"\u00E7"},
    // Last, so that an escaped reference ("&amp;lt;") stays one.
    {u"&amp;", u"&"},
};

// The character of a numeric reference's digits, or none when they don't read in their base
// or name no Unicode scalar value. Long digit runs stop growing past the largest code point.
std::optional<char32_t> referencedCharacter(std::u16string_view digits, bool hexadecimal) {
    std::uint32_t value = 0;
    for (const char16_t c : digits) {
        std::uint32_t digit;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (hexadecimal && c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (hexadecimal && c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        } else {
            return std::nullopt;
        }
        // The largest value reached is 0x10FFFF * 16 + 15 = 0x10FFFFF, which fits in 32 bits.
        // Digits after that no longer change the value but are still checked for their base.
        if (value <= 0x10FFFF) value = value * (hexadecimal ? 16 : 10) + digit;
    }
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(value);
}

void appendCharacter(std::u16string& out, char32_t c) {
    if (c > 0xFFFF) {
        // Splits the 20 bits left into a surrogate pair: U+1F600 becomes 0xF600, then 0xD800 +
        // 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00. `c` may be at most 0x10FFFF, which
        // referencedCharacter ensures.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

std::u16string decodeNumericReferences(std::u16string_view text) {
    // Hexadecimal digits match without an "x" too, so "&#1F;" is found here and then refused by
    // referencedCharacter. The "x" must be lower-case: "&#X41;" doesn't match and stays in the
    // text.
    TextPattern reference(u"&#(x?)([0-9a-fA-F]+);", {});
    const auto matches = reference.findAll(text);
    if (!matches || matches->empty()) return std::u16string(text);
    std::u16string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (const TextPattern::Match& m : *matches) {
        // Copies the text between the last match and this one; `copied` is the end of the last
        // match.
        out.append(text.substr(copied, static_cast<std::size_t>(m.whole.start) - copied));
        const TextPattern::Span x = m.groups[0];
        const TextPattern::Span digits = m.groups[1];
        const auto c =
            referencedCharacter(text.substr(static_cast<std::size_t>(digits.start),
                                            static_cast<std::size_t>(digits.end - digits.start)),
                                x.end > x.start);
        // A reference that names no character is dropped, as `copied` moves past it all the same:
        // "a&#xD800;b" gives "ab".
        if (c) appendCharacter(out, *c);
        copied = static_cast<std::size_t>(m.whole.end);
    }
    out.append(text.substr(copied));
    return out;
}

// Tags go before references are decoded. The other way round, the "&lt;b&gt;" of a text about HTML
// would become "<b>" and be removed as a tag.
std::u16string decode16(std::u16string_view input, bool keepLines) {
    TextPattern tag(u"<[^>]+>", {});
    // The space keeps apart words that only tags separated: "<b>one</b><i>two</i>" gives "one two"
    // once the runs of spaces are joined.
    std::u16string text = tag.replaceAll(input, u" ");
    if (text.find(u'&') != std::u16string::npos) {
        for (const auto& [reference, character] : namedReferences)
            text = replacing(text, reference, character);
    }
    if (text.find(u"&#") != std::u16string::npos) text = decodeNumericReferences(text);
    // Keeps each line break, blank lines included, and joins runs of plain spaces within a line:
    // "a  b \n\n c" gives "a b\n\nc". Tabs stay as they are here.
    if (keepLines) {
        std::u16string out;
        out.reserve(text.size());
        bool first = true;
        for (const std::u16string_view line : split(text, u'\n', false)) {
            if (!first) out.push_back(u'\n');
            first = false;
            out += join(split(line, u' ', true), u" ");
        }
        return out;
    }
    // Line breaks count as white space in this mode, so the result is a single line.
    return join(splitAtWhitespace(text), u" ");
}

// --- Readable text -------------------------------------------------------------------------

constexpr std::array<std::u16string_view, 12> removedElements = {
    u"script", u"style", u"noscript", u"svg",    u"nav",    u"header",
    u"footer", u"aside", u"form",     u"button", u"figure", u"iframe"};

// Every match replaced by a space; the text unchanged when the search ran out of steps.
std::u16string blankOut(std::u16string_view text, const ElementPattern& pattern) {
    const auto matches = findElements(text, pattern);
    if (!matches || matches->empty()) return std::u16string(text);
    std::u16string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (const ElementMatch& m : *matches) {
        out.append(text.substr(copied, static_cast<std::size_t>(m.whole.start) - copied));
        // The space keeps the text before and after the removed element from running together.
        out.push_back(u' ');
        copied = static_cast<std::size_t>(m.whole.end);
    }
    out.append(text.substr(copied));
    return out;
}

// Separates sentences from menu entries and labels by length: 40 characters or more stay, 11 or
// fewer go, and those between stay when they end like a sentence or a lead-in. "Read this first:"
// has 16 and stays; without the colon it would go.
bool isKeptLine(std::u16string_view line) {
    const std::size_t n = countCharacters(line);
    if (n > 39) return true;
    if (n <= 11) return false;
    // The line holds at least 12 characters here, so it has a last unit.
    const char16_t last = line.back();
    return last == u'.' || last == u'!' || last == u'?' || last == u':';
}

// The steps depend on their order. Unwanted elements go while their tags are still there to find
// them by, and line-ending tags become breaks before decode16 turns the remaining tags into
// spaces.
std::u16string htmlToText16(std::u16string_view html) {
    std::u16string text(html);
    for (const std::u16string_view name : removedElements) {
        // The "\b" ends the name, so "<nav" doesn't match the start of "<navigation>".
        const std::u16string opening = u"<" + std::u16string(name) + u"\\b[^>]*>";
        const std::u16string closing = u"</" + std::u16string(name) + u">";
        text = blankOut(text, {.opening = opening,
                               .closing = closing,
                               .caseInsensitive = true,
                               .contentCrossesLines = false});
    }
    text = blankOut(text, {.opening = u"<!--",
                           .closing = u"-->",
                           .caseInsensitive = false,
                           .contentCrossesLines = false});
    // A <br> and the closing tags of block elements end a line. The "\b" keeps "/p" from matching
    // "</pre>".
    TextPattern breaks(u"<(br|/p|/div|/li|/h[1-6]|/tr|/section|/blockquote)\\b[^>]*>",
                       {.caseInsensitive = true});
    text = breaks.replaceAll(text, u"\n");
    text = decode16(text, true);
    std::vector<std::u16string_view> kept;
    for (const std::u16string_view line : split(text, u'\n', false)) {
        const std::u16string_view trimmed = trimWhitespace(line);
        // Trimmed before it is judged, so tabs left at the ends don't count towards the length.
        // The kept views point into `text`, which must not change before the join.
        if (isKeptLine(trimmed)) kept.push_back(trimmed);
    }
    return join(kept, u"\n");
}

// --- Meta tags -----------------------------------------------------------------------------

struct MetaTag {
    std::u16string key;  // lower-cased "name", else "property"
    // None when the tag has no such attribute; lookUp then passes over the tag.
    std::optional<std::u16string> content;
};

std::vector<MetaTag> readMetaTags(std::u16string_view html) {
    TextPattern metaPattern(u"<meta\\b[^>]*>", {.caseInsensitive = true});
    // Group 1 is the name, group 2 a double-quoted value, group 3 a single-quoted one. A value
    // without quotes doesn't match, so its attribute isn't read.
    TextPattern attribute(u"([a-zA-Z:_-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')", {});
    std::vector<MetaTag> tags;
    const auto metas = metaPattern.findAll(html);
    if (!metas) return tags;
    for (const TextPattern::Match& meta : *metas) {
        const std::u16string_view tag =
            html.substr(static_cast<std::size_t>(meta.whole.start),
                        static_cast<std::size_t>(meta.whole.end - meta.whole.start));
        std::map<std::u16string, std::u16string> attributes;
        const auto found = attribute.findAll(tag);
        if (!found) continue;
        for (const TextPattern::Match& a : *found) {
            const auto piece = [&](TextPattern::Span s) {
                return tag.substr(static_cast<std::size_t>(s.start),
                                  static_cast<std::size_t>(s.end - s.start));
            };
            // One of the two groups takes part in a match, depending on the quotes. Asking whether
            // it was found, not whether it has a length, lets content="" count as an empty value.
            const TextPattern::Span value = a.groups[1].found() ? a.groups[1] : a.groups[2];
            // Lower-cased names make CONTENT= and content= the same attribute. If one is repeated
            // in a tag, the last value stays.
            attributes[lowercased(piece(a.groups[0]))] =
                std::u16string(value.found() ? piece(value) : std::u16string_view());
        }
        auto key = attributes.find(u"name");
        if (key == attributes.end()) key = attributes.find(u"property");
        // A tag with neither attribute, such as one that just gives the charset, has no key to
        // look up.
        if (key == attributes.end()) continue;
        MetaTag m{lowercased(key->second), std::nullopt};
        if (const auto content = attributes.find(u"content"); content != attributes.end())
            m.content = content->second;
        tags.push_back(std::move(m));
    }
    return tags;
}

// Gives the first non-empty value in page order. A tag whose content is missing or decodes to
// nothing doesn't hide a later one with the same key.
std::optional<std::u16string> lookUp(const std::vector<MetaTag>& tags, std::u16string_view key) {
    const std::u16string wanted = lowercased(key);
    for (const MetaTag& tag : tags) {
        if (tag.key != wanted || !tag.content) continue;
        std::u16string decoded = decode16(*tag.content, false);
        if (!decoded.empty()) return decoded;
    }
    return std::nullopt;
}

// --- Titles --------------------------------------------------------------------------------

// Whether `s` holds at least `n` characters, looking at no more of it than that.
bool hasAtLeast(std::u16string_view s, std::size_t n) {
    return countCharacters(prefixCharacters(s, n)) >= n;
}

// Cuts site names off the end of a title, one part per round, until no separator qualifies. Take
// "How to Bake Bread | Oven Notes" without a known site name, and a head that reaches
// smallestTitleHead: the tail has 2 words, starts with a capital and is 10 characters to the
// head's 17, so "How to Bake Bread" remains.
std::u16string trimSiteName16(std::u16string_view whole,
                              std::optional<std::u16string_view> siteName) {
    static constexpr std::u16string_view separators[] = {u" | ", u" \u2014 ", u" \u2013 ", u" - ",
                                                         u" \u00B7 "};
    constexpr std::size_t none = std::u16string_view::npos;
    // The title is whole[begin, end). Each cut goes round again on the head; every separator's
    // last place is remembered, so a title of thousands of parts is still read once.
    std::size_t begin = 0;
    std::size_t end = whole.size();
    // An entry means something only once `looked` is set for it.
    std::size_t last[std::size(separators)];
    bool looked[std::size(separators)] = {};
    const auto lastPlace = [&](std::size_t k) {
        const std::u16string_view separator = separators[k];
        // Searches again only when the remembered separator no longer fits before `end`. Until
        // then it is still the last one, because the title shrinks at its end and gains no text.
        if (!looked[k] || (last[k] != none && last[k] + separator.size() > end)) {
            const std::size_t found = whole.substr(begin, end - begin).rfind(separator);
            last[k] = found == none ? none : begin + found;
            looked[k] = true;
        }
        // Trimming the head can move `begin` forward, past a place remembered earlier.
        if (last[k] != none && last[k] < begin) last[k] = none;
        return last[k];
    };
    for (;;) {
        bool cut = false;
        // Separators are tried in the order of the table, not by their place in the title, and
        // after a cut the search starts again with the first.
        for (std::size_t k = 0; k < std::size(separators) && !cut; ++k) {
            const std::size_t at = lastPlace(k);
            if (at == none) continue;
            const std::u16string_view head = trimWhitespace(whole.substr(begin, at - begin));
            const std::u16string_view tail = trimWhitespace(
                whole.substr(at + separators[k].size(), end - at - separators[k].size()));
            // These two conditions hold even for a known site name: the rest must be long enough
            // to be a title, and there must be something to cut. Otherwise the next separator is
            // tried.
            if (!hasAtLeast(head, smallestTitleHead) || tail.empty()) continue;
            const bool site = siteName && equalIgnoringCase(tail, *siteName);
            if (!site) {
                // A tail that isn't the known site name must look like a name: at most 3 words,
                // strictly shorter than the head (hence the + 1) and starting with a capital.
                if (split(tail, u' ', true).size() > 3) continue;
                if (!hasAtLeast(head, countCharacters(tail) + 1) ||
                    !isUppercaseLetter(firstCharacter(tail)))
                    continue;
                // After a cut made on looks alone, later tails are no longer compared with the
                // site name and have to pass the same tests.
                siteName.reset();
            }
            // `head` is a view into `whole`, so the distance between their pointers is its offset.
            // The new range ends before the separator, so each cut shortens the title and the loop
            // ends.
            begin = static_cast<std::size_t>(head.data() - whole.data());
            end = begin + head.size();
            cut = true;
        }
        if (!cut) return std::u16string(whole.substr(begin, end - begin));
    }
}

}  // namespace

std::string decodeHTMLText(std::string_view text, bool keepLines) {
    return toUtf8(decode16(toUtf16(text), keepLines));
}

std::string htmlToText(std::string_view html) {
    return toUtf8(htmlToText16(toUtf16(html)));
}

std::optional<std::string> metaContent(std::string_view html, std::string_view key) {
    const auto found = lookUp(readMetaTags(toUtf16(html)), toUtf16(key));
    if (!found) return std::nullopt;
    return toUtf8(*found);
}

std::string trimSiteName(std::string_view title, std::optional<std::string_view> siteName) {
    std::optional<std::u16string> site;
    // Holds the UTF-16 text that the view passed below refers to.
    if (siteName) site = toUtf16(*siteName);
    return toUtf8(trimSiteName16(toUtf16(title),
                                 site ? std::optional<std::u16string_view>(*site) : std::nullopt));
}

// Collects the first group of each match, so a pattern without a group gives an empty list. So
// does a pattern that doesn't compile: its exception stops here.
std::vector<std::string> allMatches(std::string_view text, std::string_view pattern) {
    std::vector<std::string> out;
    std::optional<TextPattern> compiled;
    try {
        compiled.emplace(toUtf16(pattern), TextPattern::Options{.caseInsensitive = true,
                                                                .dotMatchesLineBreaks = true});
    } catch (const std::invalid_argument&) {
        return out;
    }
    const std::u16string text16 = toUtf16(text);
    const auto matches = compiled->findAll(text16);
    if (!matches) return out;
    for (const TextPattern::Match& m : *matches) {
        // A group that took no part in the match is passed over; one that matched nothing gives an
        // empty string.
        if (m.groups.empty() || !m.groups[0].found()) continue;
        out.push_back(toUtf8(
            view(text16).substr(static_cast<std::size_t>(m.groups[0].start),
                                static_cast<std::size_t>(m.groups[0].end - m.groups[0].start))));
    }
    return out;
}

// The blank line goes in only when both parts have text, so the result doesn't start or end with
// an empty gap.
std::string joinPageText(const Page& page) {
    std::string out = page.description;
    if (!page.text.empty()) {
        if (!out.empty()) out += "\n\n";
        out += page.text;
    }
    return out;
}

Page readPage(std::string_view htmlText) {
    // The element contents and candidates below are views into this string, so it has to stay
    // unchanged until the function returns.
    const std::u16string html = toUtf16(htmlText);
    const auto content = [&](const ElementMatch& m) {
        return view(html).substr(static_cast<std::size_t>(m.content.start),
                                 static_cast<std::size_t>(m.content.end - m.content.start));
    };
    const auto firstElement =
        [&](std::u16string_view opening,
            std::u16string_view closing) -> std::optional<std::u16string_view> {
        const auto found = findElements(html, {.opening = opening, .closing = closing}, true);
        if (!found || found->empty()) return std::nullopt;
        return content(found->front());
    };

    const std::vector<MetaTag> metas = readMetaTags(html);
    std::u16string title;
    // The meta title comes first and is already decoded by lookUp, while the text of a title
    // element still has to be decoded. With neither, the title stays empty and trimSiteName16
    // returns it empty.
    if (auto og = lookUp(metas, u"og:title")) {
        title = std::move(*og);
    } else if (auto tag = firstElement(u"<title[^>]*>", u"</title>")) {
        title = decode16(*tag, false);
    }
    const std::optional<std::u16string> site = lookUp(metas, u"og:site_name");
    title = trimSiteName16(title, site ? std::optional<std::u16string_view>(*site) : std::nullopt);

    std::u16string description;
    if (auto d = lookUp(metas, u"og:description")) {
        description = std::move(*d);
    } else if (auto plain = lookUp(metas, u"description")) {
        description = std::move(*plain);
    }

    // Main-text candidates, read only as long as none has given enough text.
    std::u16string best;
    std::size_t bestLength = 0;
    bool enough = false;
    // Converts a candidate and keeps it only if it is longer than the best so far, counted in
    // characters of readable text; on a tie the earlier one stays.
    const auto consider = [&](std::u16string_view candidate) {
        std::u16string text = htmlToText16(candidate);
        const std::size_t length = countCharacters(text);
        if (length > bestLength) {
            best = std::move(text);
            bestLength = length;
        }
        enough = length >= longEnoughMainText;
    };
    if (const auto articles =
            findElements(html, {.opening = u"<article[^>]*>", .closing = u"</article>"});
        articles && !articles->empty()) {
        // Articles are compared by the length of their markup, and just the longest is converted,
        // which spares a page of many articles the full clean-up of each.
        std::u16string_view longest;
        std::size_t longestLength = 0;
        for (const ElementMatch& m : *articles) {
            const std::u16string_view c = content(m);
            const std::size_t length = countCharacters(c);
            // The null test lets the first article in even when it is empty, since a length of 0
            // isn't greater than 0.
            if (longest.data() == nullptr || length > longestLength) {
                longest = c;
                longestLength = length;
            }
        }
        consider(longest);
    }
    // A short article doesn't end the search: main is read as well, and then the body, and the
    // longest text wins.
    if (!enough) {
        if (const auto main = firstElement(u"<main[^>]*>", u"</main>")) consider(*main);
    }
    if (!enough) {
        const auto body = firstElement(u"<body[^>]*>", u"</body>");
        // Without a body element the whole page is the last candidate.
        consider(body ? *body : view(html));
    }
    return {toUtf8(title), toUtf8(description), toUtf8(best)};
}

}  // namespace pelmora::CarouselWriter
