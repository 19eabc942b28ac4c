/*
 * Runs ICU's word iterator directly over the UTF-8 bytes, so the boundaries are already byte
 * offsets and need no mapping back from UTF-16. wordRanges() does the work, and wordStarts() keeps
 * only its offsets.
 */
#include "platform/language/TextSegments.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

namespace pelmora {

namespace {

// One word iterator per thread: making one loads the dictionaries' rules.
icu::BreakIterator* wordIterator() {
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        // A failure is remembered as null for the life of the thread, and wordRanges() then finds
        // no words.
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

}  // namespace

std::vector<std::size_t> wordStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (const auto& [start, length] : wordRanges(text)) starts.push_back(start);
    return starts;
}

std::vector<std::pair<std::size_t, std::size_t>> wordRanges(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> starts;
    icu::BreakIterator* iterator = wordIterator();
    if (!iterator || text.empty()) return starts;
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    utext_openUTF8(&utext, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_SUCCESS(status)) iterator->setText(&utext, status);
    if (U_FAILURE(status)) {
        utext_close(&utext);
        return starts;
    }
    // Each boundary's rule status tells what the segment before it is: words have a status of
    // UBRK_WORD_NONE_LIMIT or more, spaces and punctuation less.
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
         start = end, end = iterator->next()) {
        if (iterator->getRuleStatus() >= UBRK_WORD_NONE_LIMIT)
            starts.emplace_back(static_cast<std::size_t>(start),
                                static_cast<std::size_t>(end - start));
    }
    utext_close(&utext);
    return starts;
}

bool isPunctuationOrSymbol(char32_t c) {
    // u_charType gives a category number, which U_MASK turns into a single bit to test against
    // both groups: "+" is a math symbol and passes, "a" doesn't.
    const std::uint32_t mask = U_GC_P_MASK | U_GC_S_MASK;
    return (U_MASK(u_charType(static_cast<UChar32>(c))) & mask) != 0;
}

}  // namespace pelmora
