/*
 * Cleans single lines and hashtags, and lays out plain text as slides. The work is done in UTF-16,
 * with conversion from and to UTF-8 at the public functions. `polish` is a chain of steps in which
 * later ones rely on earlier ones, and it shares `cleanLine16` with `cleanLine` and
 * `slidesFromText`. `slidesFromText` only strips marks and never calls `polish`, so the user's
 * wording and punctuation stay.
 */
#include "cloud/CarouselText.h"

#include <unordered_set>

#include "cloud/CarouselCharacters.h"
#include "platform/language/TextPattern.h"

namespace pelmora::CarouselWriter {

using namespace carousel;

namespace {

constexpr char16_t noBreakSpace = u'\u00A0';

// Line feeds become spaces, then splitting without empty parts and joining again removes runs and
// both ends: "  a \n b " gives "a b". Tabs and no-break spaces stay.
std::u16string collapseSpaces(std::u16string_view s) {
    std::u16string lined(s);
    for (char16_t& c : lined)
        if (c == u'\n') c = u' ';
    return join(split(lined, u' ', true), u" ");
}

bool isSpaceOrNoBreakSpace(char32_t c) {
    return c == U' ' || c == U'\u00A0';
}

// No-break spaces go as well, since French quotes usually have one on their inner side.
std::u16string_view trimSpaces(std::u16string_view s) {
    while (!s.empty() && isSpaceOrNoBreakSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpaceOrNoBreakSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::u16string unwrapQuotes(std::u16string text) {
    static constexpr char16_t pairs[][2] = {
        {u'"', u'"'}, {u'\u201C', u'\u201D'}, {u'\u00AB', u'\u00BB'}, {u'\'', u'\''}};
    for (const auto& pair : pairs) {
        // Three characters mean at least one between the quotes, so a bare pair stays. The pairs
        // are tried once each in the order above: in «'x'» both layers go. The new string is
        // complete before it is assigned, as the view points into `text` itself.
        if (countCharacters(text) >= 3 && text.front() == pair[0] && text.back() == pair[1])
            text = std::u16string(trimSpaces(std::u16string_view(text).substr(1, text.size() - 2)));
    }
    return text;
}

std::u16string cleanLine16(std::u16string_view line) {
    std::u16string_view s = trimWhitespace(line);
    // The space after the mark is required, so "-5 degrees" and "*bold*" keep theirs.
    if (s.size() >= 2 && (s[0] == u'-' || s[0] == u'\u2022' || s[0] == u'*' || s[0] == u'\u2013') &&
        s[1] == u' ')
        s.remove_prefix(2);
    // A list number: one or two number characters, then "." or ")", then a space.
    std::size_t i = 0;
    std::size_t digits = 0;
    // Counting goes up to three so that a longer number can be told apart: "12. Eat" stops at 2
    // digits and becomes "Eat", while "2024. Eat" reaches 3 and stays whole. "3.5 kg" stays too,
    // having no space after the period. A bullet is already gone here, so "- 3) Eat" loses both
    // marks.
    while (i < s.size() && digits < 3) {
        const char32_t c = firstCharacter(s.substr(i));
        if (!isNumber(c)) break;
        i += c > 0xFFFF ? 2 : 1;
        ++digits;
    }
    if (digits >= 1 && digits <= 2 && i + 1 < s.size() && (s[i] == u'.' || s[i] == u')') &&
        s[i + 1] == u' ')
        s.remove_prefix(i + 2);
    return std::u16string(trimWhitespace(s));
}

// Patterns are made once per thread: they are not shared between threads.
TextPattern& spaceBeforeStop() {
    thread_local TextPattern p(u"\\s+([.,])", {});
    return p;
}
TextPattern& sentenceDash() {
    // Two cases: a dash or hyphen with white space on both sides, and a long dash directly between
    // letters. "well-known" and "3–4" match neither.
    thread_local TextPattern p(u"\\s+[\u2014\u2013-]\\s+|(?<=\\p{L})\u2014(?=\\p{L})", {});
    return p;
}
TextPattern& straightApostrophe() {
    thread_local TextPattern p(u"(?<=\\p{L})'(?=\\p{L})", {});
    return p;
}
TextPattern& frenchSpaceBefore() {
    // Matches an ordinary space only, so a no-break space already in place is left alone.
    thread_local TextPattern p(u" ([?!:;\u00BB])", {});
    return p;
}

}  // namespace

std::string polish(std::string_view line, std::string_view language, PolishMode mode) {
    std::u16string text = collapseSpaces(toUtf16(line));
    // Quotes come off before the list marks, so that a bullet or number inside the quotes is then
    // at the start of the line, where `cleanLine16` looks.
    text = unwrapQuotes(std::move(text));
    text = cleanLine16(text);
    text = spaceBeforeStop().replaceAll(text, u"$1");
    text = sentenceDash().replaceAll(text, u", ");
    if (mode == PolishMode::title) {
        // An ellipsis typed as three periods is kept; a single final period goes.
        if (text.ends_with(u'.') && !text.ends_with(u"...")) text.pop_back();
    } else {
        const char32_t last = lastCharacter(text);
        // Text that already ends in punctuation, a quote or a bracket gets nothing added.
        if (!text.empty() && (isLetter(last) || isNumber(last))) text.push_back(u'.');
    }
    text = straightApostrophe().replaceAll(text, u"\u2019");
    if (language == "fr") {
        // Keeps a mark from wrapping onto a line of its own. Only an existing space is changed:
        // "Quoi ?" gets a no-break space, "Quoi?" stays as it is.
        text = frenchSpaceBefore().replaceAll(text, u"\u00A0$1");
        text = replacing(text, u"\u00AB ", u"\u00AB\u00A0");
    }
    const char32_t first = firstCharacter(text);
    if (!text.empty() && isLowercaseLetter(first)) {
        const std::size_t width = first > 0xFFFF ? 2 : 1;
        const std::u16string one(text, 0, width);
        // Replaced as a string, because the upper-case form may be longer than the character. A
        // character above U+FFFF takes two units.
        text.replace(0, width, uppercased(one));
    }
    return toUtf8(text);
}

std::string cleanLine(std::string_view line) {
    return toUtf8(cleanLine16(toUtf16(line)));
}

std::vector<std::string> cleanHashtags(const std::vector<std::string>& tags) {
    std::vector<std::string> kept;
    std::unordered_set<std::string> seen;
    for (const std::string& tag : tags) {
        if (kept.size() == hashtagsKept) break;
        const std::u16string lower = lowercased(toUtf16(tag));
        std::u16string clean;
        std::size_t i = 0;
        while (i < lower.size()) {
            const char32_t c = firstCharacter(std::u16string_view(lower).substr(i));
            const std::size_t width = c > 0xFFFF ? 2 : 1;
            // Everything else is dropped and the rest closes up: "#Meal Prep" becomes "mealprep".
            if (isLetter(c) || isNumber(c) || c == U'_') clean.append(lower, i, width);
            i += width;
        }
        if (clean.empty()) continue;
        std::string utf8 = toUtf8(clean);
        // Compared after cleaning, so "#Food" and "food" are one tag. Empty and repeated tags do
        // not use up one of the places.
        if (!seen.insert(utf8).second) continue;
        kept.push_back(std::move(utf8));
    }
    return kept;
}

namespace {

std::size_t countWords(std::u16string_view s) {
    return split(s, u' ', true).size();
}

}  // namespace

std::vector<CarouselScript::Slide> slidesFromText(std::string_view text) {
    // Otherwise each line of a text with Windows line ends would carry a "\r". The views in
    // `blocks` point into `all`, which must outlive them.
    const std::u16string all = replacing(toUtf16(text), u"\r\n", u"\n");
    std::vector<std::vector<std::u16string_view>> blocks;
    std::vector<std::u16string_view> block;
    for (std::u16string_view line : split(all, u'\n', false)) {
        line = trimWhitespace(line);
        if (line.empty()) {
            if (!block.empty()) blocks.push_back(std::move(block));
            // A moved-from vector has no defined content, so it is cleared before the next block.
            // Several blank lines in a row add no empty block.
            block.clear();
        } else {
            block.push_back(line);
        }
    }
    if (!block.empty()) blocks.push_back(std::move(block));

    std::vector<CarouselScript::Slide> slides;
    const auto add = [&](std::u16string_view title, std::u16string_view body) {
        // Without a title there is no slide, and its body is dropped with it.
        if (title.empty()) return;
        slides.push_back({Uuid::random(), toUtf8(title), toUtf8(body)});
    };
    if (blocks.size() >= 2) {
        for (const auto& b : blocks) {
            const std::vector<std::u16string_view> rest(b.begin() + 1, b.end());
            // Only the first line loses its list mark; the others are joined with spaces into the
            // body as they stand.
            add(cleanLine16(b.front()), join(rest, u" "));
        }
        return slides;
    }
    if (blocks.empty()) return slides;
    for (const std::u16string_view raw : blocks.front()) {
        const std::u16string line = cleanLine16(raw);
        // Only the first ": " splits: "Note: salt: a pinch" gives the title "Note" and the body
        // "salt: a pinch". "10:30" has no space after the colon and does not split.
        const std::size_t colon = line.find(u": ");
        if (colon != std::u16string::npos) {
            const std::u16string_view before = std::u16string_view(line).substr(0, colon);
            const std::u16string_view after = std::u16string_view(line).substr(colon + 2);
            // Up to seven words make a title. With eight or more the whole line becomes the title
            // of a slide without a body.
            if (countWords(before) < titleWordsBeforeColon && !after.empty()) {
                add(trimWhitespace(before), after);
                continue;
            }
        }
        add(line, u"");
    }
    return slides;
}

}  // namespace pelmora::CarouselWriter
