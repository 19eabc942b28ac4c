#pragma once
// Elements of HTML found as the lazy pattern "<name…>(.*?)</name>" finds them, in time linear in
// the text: every closing tag is found in one forward pass, and each opening tag takes the
// first closing tag after it, where the lazy pattern would search on from every opening tag
// again (quadratic on a page of thousands of unclosed tags). The matches are the pattern's own.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/language/TextPattern.h"

namespace pelmora::carousel {

struct ElementMatch {
    TextPattern::Span whole;
    TextPattern::Span content;  // between the opening and the closing tag
};

struct ElementPattern {
    // The opening tag, e.g. "<article[^>]*>" (no group of its own is read).
    std::u16string_view opening;
    // The closing tag as a literal pattern, e.g. "</article>".
    std::u16string_view closing;
    bool caseInsensitive = true;
    // Whether the content may hold line breaks (the lazy pattern's "." matching them).
    bool contentCrossesLines = true;
};

// Every match in order (each search going on from the end of the previous match), or only the
// first one when `firstOnly`; none when a pattern ran out of its steps.
std::optional<std::vector<ElementMatch>> findElements(std::u16string_view text,
                                                      const ElementPattern& pattern,
                                                      bool firstOnly = false);

}  // namespace pelmora::carousel
