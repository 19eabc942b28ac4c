// Counted nouns: the singular for exactly one, the plural for every other count.

#include <gtest/gtest.h>

#include "model/CountedNoun.h"

namespace pelmora {
namespace {

TEST(CountedNoun, OneIsSingularEveryOtherCountPlural) {
    // A null `plural` asks for the regular form, made by adding an s. The whole number decides,
    // not its last digit, so 21 takes the plural.
    const struct {
        long long count;
        const char* plural;
        const char* expected;
    } cases[] = {
        {0, nullptr, "0 shots"},    {1, nullptr, "1 shot"},
        {2, nullptr, "2 shots"},    {-1, nullptr, "-1 shot"},
        {21, nullptr, "21 shots"},  {1, "white flashes", "1 white flash"},
        {3, "white flashes", "3 white flashes"},
    };
    for (const auto& c : cases) {
        // "white flash" needs its plural spelled out, since adding an s would give the wrong word.
        const std::string_view singular = c.plural ? "white flash" : "shot";
        EXPECT_EQ(countedNoun(c.count, singular, c.plural ? c.plural : ""), c.expected);
    }
    EXPECT_EQ(nounForCount(1, "video"), "video");
    EXPECT_EQ(nounForCount(5, "video"), "videos");
}

}  // namespace
}  // namespace pelmora
