/*
 * Folds text through ICU so that a caseless search becomes a plain substring search.
 */
#include "platform/language/TextFolding.h"

#include <unicode/unistr.h>
#include <unicode/uchar.h>

namespace pelmora {

std::u16string foldCase(std::string_view utf8) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    // Full folding can change the length ("ß" becomes "ss"), so offsets in the result don't carry
    // over to the original.
    text.foldCase(U_FOLD_CASE_DEFAULT);
    return std::u16string(reinterpret_cast<const char16_t*>(text.getBuffer()),
                          static_cast<std::size_t>(text.length()));
}

bool containsFolded(const std::u16string& folded, const std::u16string& foldedQuery) {
    return folded.find(foldedQuery) != std::u16string::npos;
}

}  // namespace pelmora
