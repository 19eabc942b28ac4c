#include "cloud/HtmlElements.h"

#include <algorithm>

namespace pelmora::carousel {

namespace {

// What "." does not match without the line-break option.
bool isLineTerminator(char16_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::optional<std::vector<ElementMatch>> findElements(std::u16string_view text,
                                                      const ElementPattern& pattern,
                                                      bool firstOnly) {
    const TextPattern::Options options{.caseInsensitive = pattern.caseInsensitive};
    TextPattern closing(pattern.closing, options);
    TextPattern opening(pattern.opening, options);

    // One pass for every closing tag (they can't overlap one another).
    std::optional<std::vector<TextPattern::Match>> closings = closing.findAll(text);
    if (!closings) return std::nullopt;
    std::vector<ElementMatch> found;
    if (closings->empty()) return found;
    std::vector<std::int32_t> lineBreaks;
    if (!pattern.contentCrossesLines) {
        for (std::size_t i = 0; i < text.size(); ++i)
            if (isLineTerminator(text[i])) lineBreaks.push_back(static_cast<std::int32_t>(i));
    }

    // The opening tags' own scans are bounded together: a text that makes them overlap
    // endlessly ("<a <a <a …" without ">") runs out like a single pattern would.
    const std::int64_t budget = 8 * static_cast<std::int64_t>(text.size()) + 65536;
    std::int64_t spent = 0;
    std::int32_t from = 0;
    const auto closingsBegin = closings->begin();
    for (;;) {
        bool timedOut = false;
        const std::optional<TextPattern::Match> open = opening.findFrom(text, from, &timedOut);
        if (timedOut) return std::nullopt;
        if (!open) break;
        const std::int32_t start = open->whole.start;
        const std::int32_t contentStart = open->whole.end;
        spent += contentStart - from;
        if (spent > budget) return std::nullopt;
        const auto close = std::lower_bound(
            closingsBegin, closings->end(), contentStart,
            [](const TextPattern::Match& m, std::int32_t at) { return m.whole.start < at; });
        // Later openings lie further on: no closing tag follows them either.
        if (close == closings->end()) break;
        if (!pattern.contentCrossesLines) {
            const auto lineBreak =
                std::lower_bound(lineBreaks.begin(), lineBreaks.end(), contentStart);
            if (lineBreak != lineBreaks.end() && *lineBreak < close->whole.start) {
                // The lazy pattern fails here and tries the next position.
                from = start + 1;
                continue;
            }
        }
        found.push_back({{start, close->whole.end}, {contentStart, close->whole.start}});
        if (firstOnly) break;
        from = close->whole.end;
    }
    return found;
}

}  // namespace pelmora::carousel
