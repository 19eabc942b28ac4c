#pragma once
// Regular expressions in ICU syntax (ICU's uregex engine) over UTF-16 text, with a limit on the
// work one pattern may do over one text: a pattern that runs out of it finds nothing, so text
// from outside (a web page) can never hold the caller for long. Not thread-safe: make one per
// thread (they are cheap to make).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct URegularExpression;

namespace pelmora {

class TextPattern {
public:
    struct Options {
        bool caseInsensitive = false;
        // "." also matches line breaks.
        bool dotMatchesLineBreaks = false;
    };

    // Match engine steps (ICU's unit: a count of inner-loop turns, not of time, so a busy
    // machine doesn't change what is found) that one run of the pattern over a text may take,
    // every search of a `findAll` or `replaceAll` together. A linear pass over 5 MiB of the
    // densest markup takes about 400; a pattern gone quadratic on a hostile page stops after
    // a second or two.
    static constexpr std::int32_t defaultStepLimit = 1000;

    // A span of UTF-16 code units; `start` is -1 for a group that took no part in the match.
    struct Span {
        std::int32_t start = -1;
        std::int32_t end = -1;
        bool found() const { return start >= 0; }
        bool operator==(const Span&) const = default;
    };
    struct Match {
        Span whole;
        std::vector<Span> groups;  // group 1 at index 0
    };

    // Throws std::invalid_argument for a pattern ICU can't read.
    TextPattern(std::u16string_view pattern, Options options,
                std::int32_t stepLimit = defaultStepLimit);
    ~TextPattern();
    TextPattern(const TextPattern&) = delete;
    TextPattern& operator=(const TextPattern&) = delete;

    // Every match, in order, each search going on from the end of the previous match; none when
    // the pattern ran out of steps. `text` must stay alive and unchanged during the call.
    std::optional<std::vector<Match>> findAll(std::u16string_view text);
    // The first match at or after `from`. `timedOut` tells a pattern that ran out of steps apart
    // from one that found nothing. Each call has its own allowance of steps.
    std::optional<Match> findFrom(std::u16string_view text, std::int32_t from,
                                  bool* timedOut = nullptr);
    // The text with every match replaced by `replacement`, in which "$1" to "$9" stand for
    // their groups ("$" otherwise as itself); the text unchanged when the pattern ran out of
    // steps.
    std::u16string replaceAll(std::u16string_view text, std::u16string_view replacement);

private:
    Match current(std::int32_t groupCount);

    URegularExpression* regex_ = nullptr;
    std::int32_t stepLimit_;
};

// UTF-8 and UTF-16 through ICU; ill-formed sequences become U+FFFD.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

}  // namespace pelmora
