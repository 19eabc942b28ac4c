#include "sound/Graphemes.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include "model/UnicodeText.h"

namespace pelmora {

namespace {

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// True when every scalar of the text is well-formed and of a break class that stands alone
// (Other, Control, CR, LF): then every scalar is one character, but for CR followed by LF.
// Most text is like this (Latin, Cyrillic, CJK without marks), and needs no break rules.
bool hasOnlyStandaloneScalars(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            ++at;
            continue;
        }
        const auto [c, length] = decodeUtf8At(text, at);
        if (c == 0xFFFD && text.substr(at, 3) != "\xEF\xBF\xBD") return false;  // ill-formed
        switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
            case U_GCB_OTHER:
            case U_GCB_CONTROL:
            case U_GCB_CR:
            case U_GCB_LF:
                break;
            default:
                return false;
        }
        at += length;
    }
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

// Calls `visit(start)` for the start of every character, in order.
template <class Visit>
void forEachCharacterStart(std::string_view text, Visit visit) {
    if (isAscii(text) || hasOnlyStandaloneScalars(text)) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
            if (i > 0 && text[i] == '\n' && text[i - 1] == '\r') continue;
            visit(i);
        }
        return;
    }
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
    if (isAscii(text)) {
        // In ASCII only a carriage return followed by a line feed makes one character of two.
        shape.count = text.size();
        for (std::size_t i = 1; i < text.size(); ++i)
            if (text[i] == '\n' && text[i - 1] == '\r') --shape.count;
        if (!text.empty())
            shape.lastStart = text.ends_with("\r\n") ? text.size() - 2 : text.size() - 1;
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
    starts.reserve(text.size());
    forEachCharacterStart(text, [&](std::size_t start) { starts.push_back(start); });
    return starts;
}

std::optional<std::size_t> findMiddleSpace(std::string_view text, std::size_t lineLength) {
    const std::size_t count = measureCharacters(text).count;
    if (count <= lineLength) return std::nullopt;
    const auto half = static_cast<std::ptrdiff_t>(count / 2);
    std::optional<std::size_t> chosen;
    std::ptrdiff_t best = 0, index = -1;
    std::size_t previous = 0;
    // A character is a space when it is the one byte " "; it is judged once its end is known.
    auto judge = [&](std::size_t end) {
        if (index < 0 || end - previous != 1 || text[previous] != ' ') return;
        const std::ptrdiff_t distance = index > half ? index - half : half - index;
        if (!chosen || distance < best) {
            chosen = previous;
            best = distance;
        }
    };
    forEachCharacterStart(text, [&](std::size_t start) {
        judge(start);
        previous = start;
        ++index;
    });
    judge(text.size());
    return chosen;
}

std::string capitalizeFirstCharacter(std::string_view text) {
    if (text.empty()) return {};
    const auto first = static_cast<unsigned char>(text[0]);
    if (first < 0x80 && (text.size() == 1 || static_cast<unsigned char>(text[1]) < 0x80)) {
        std::string out(text);
        if (first >= 'a' && first <= 'z') out[0] = static_cast<char>(first - 'a' + 'A');
        return out;
    }
    std::size_t length = text.size();
    int seen = 0;
    forEachCharacterStart(text, [&](std::size_t start) {
        if (++seen == 2) length = std::min(length, start);
    });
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
