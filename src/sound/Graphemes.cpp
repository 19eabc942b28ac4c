#include "sound/Graphemes.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace pelmora {

namespace {

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// One character iterator per thread: making one costs far more than a word's worth of work.
icu::BreakIterator* characterIterator() {
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

// Calls `visit(start)` for the start of every character of non-ASCII text.
template <class Visit>
void forEachCharacterStart(std::string_view text, Visit visit) {
    icu::BreakIterator* iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    utext_openUTF8(&utext, text.data(), static_cast<int64_t>(text.size()), &status);
    if (iterator && U_SUCCESS(status)) iterator->setText(&utext, status);
    if (!iterator || U_FAILURE(status)) {
        // Without break rules, every scalar counts as one character.
        for (std::size_t i = 0; i < text.size(); ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) visit(i);
        utext_close(&utext);
        return;
    }
    for (int32_t at = iterator->first(); at != icu::BreakIterator::DONE; at = iterator->next()) {
        if (static_cast<std::size_t>(at) >= text.size()) break;
        visit(static_cast<std::size_t>(at));
    }
    utext_close(&utext);
}

}  // namespace

CharacterShape measureCharacters(std::string_view text) {
    CharacterShape shape;
    if (text.empty()) return shape;
    if (isAscii(text)) {
        // In ASCII only a carriage return followed by a line feed makes one character of two.
        shape.count = text.size();
        for (std::size_t i = 1; i < text.size(); ++i)
            if (text[i] == '\n' && text[i - 1] == '\r') --shape.count;
        shape.lastStart =
            text.size() >= 2 && text.ends_with("\r\n") ? text.size() - 2 : text.size() - 1;
        return shape;
    }
    forEachCharacterStart(text, [&](std::size_t start) {
        ++shape.count;
        shape.lastStart = start;
    });
    return shape;
}

std::vector<std::size_t> characterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    if (isAscii(text)) {
        starts.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!(i > 0 && text[i] == '\n' && text[i - 1] == '\r')) starts.push_back(i);
        return starts;
    }
    forEachCharacterStart(text, [&](std::size_t start) { starts.push_back(start); });
    return starts;
}

std::string capitalizeFirstCharacter(std::string_view text) {
    if (text.empty()) return {};
    const auto first = static_cast<unsigned char>(text[0]);
    if (first < 0x80 && (text.size() == 1 || static_cast<unsigned char>(text[1]) < 0x80)) {
        std::string out(text);
        if (first >= 'a' && first <= 'z') out[0] = static_cast<char>(first - 'a' + 'A');
        return out;
    }
    const std::vector<std::size_t> starts = characterStarts(text);
    const std::size_t length = starts.size() > 1 ? starts[1] : text.size();
    const icu::UnicodeString character =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(length)));
    icu::UnicodeString lower = character, upper = character;
    lower.toLower(icu::Locale::getRoot());
    upper.toUpper(icu::Locale::getRoot());
    // A lower-case letter: one scalar with the Lowercase property, or a cluster that lower-casing
    // keeps and upper-casing changes.
    const bool single = character.countChar32() == 1;
    const bool lowercase =
        (single && u_hasBinaryProperty(character.char32At(0), UCHAR_LOWERCASE)) ||
        (lower == character && upper != character);
    if (!lowercase) return std::string(text);
    std::string out;
    upper.toUTF8String(out);
    out.append(text.substr(length));
    return out;
}

}  // namespace pelmora
