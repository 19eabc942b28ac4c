#include "agent/ArgumentRanges.h"

#include <fmt/format.h>

#include "model/AIError.h"
#include "model/Timeline.h"

namespace pelmora::ArgumentRanges {

std::string numberText(double value) {
    return fmt::format("{}", value);
}

void requireWithin(std::string_view tool, std::string_view key, double value, double low,
                   double high, std::string_view unit) {
    if (value >= low && value <= high) return;
    throw AIError(fmt::format("{}: {} {} is out of range; allowed: {}–{}{}.", tool, key,
                              numberText(value), numberText(low), numberText(high), unit));
}

double latestStart(const Timeline& timeline) {
    return timeline.computeDuration() + day;
}

void requireShortText(std::string_view tool, std::string_view key, std::string_view text,
                      std::size_t limit) {
    // Characters, not bytes: a continuation byte of UTF-8 starts none.
    std::size_t characters = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    if (characters <= limit) return;
    throw AIError(fmt::format("{}: {} has {} characters; at most {}.", tool, key, characters,
                              limit));
}

}  // namespace pelmora::ArgumentRanges
