#pragma once
// Text compared without regard to case: ICU's full case folding of UTF-8 text, kept in UTF-16
// so that a search folds each text once and then only compares.

#include <string>
#include <string_view>

namespace pelmora {

// The text case-folded ("ÉTÉ" and "été" give the same); malformed bytes become U+FFFD.
std::u16string foldCase(std::string_view utf8);
// Whether `folded` holds `foldedQuery` (both from foldCase); an empty query is in every text.
bool containsFolded(const std::u16string& folded, const std::u16string& foldedQuery);

}  // namespace pelmora
