#include <gtest/gtest.h>

#include "platform/language/TextPattern.h"

namespace pelmora {
namespace {

std::u16string groupText(std::u16string_view text, TextPattern::Span s) {
    return std::u16string(
        text.substr(static_cast<std::size_t>(s.start), static_cast<std::size_t>(s.end - s.start)));
}

// Each option changes what "." and letters match, as ICU defines them.
TEST(TextPattern, OptionsLettersAndLookBehind) {
    struct Case {
        std::u16string pattern;
        TextPattern::Options options;
        std::u16string text;
        std::vector<std::u16string> groups;  // group 1 of each match
    };
    const Case cases[] = {
        {u"<b>(.*?)</b>", {}, u"<b>one</b><B>two</B>", {u"one"}},
        {u"<b>(.*?)</b>", {.caseInsensitive = true}, u"<b>one</b><B>two</B>", {u"one", u"two"}},
        // Without the option "." stops at a line break.
        {u"<b>(.*?)</b>", {}, u"<b>a\nb</b><b>c</b>", {u"c"}},
        {u"<b>(.*?)</b>", {.dotMatchesLineBreaks = true}, u"<b>a\nb</b><b>c</b>", {u"a\nb", u"c"}},
        {u"(?<=\\p{L})(')(?=\\p{L})", {}, u"don't 'x' l'\u00E9t\u00E9", {u"'", u"'"}},
        {u"(\\p{L}+)", {}, u"\u00C9t\u00E9 42 caf\u00E9", {u"\u00C9t\u00E9", u"caf\u00E9"}},
    };
    for (const Case& c : cases) {
        TextPattern p(c.pattern, c.options);
        const auto found = p.findAll(c.text);
        ASSERT_TRUE(found.has_value());
        std::vector<std::u16string> groups;
        for (const auto& m : *found) groups.push_back(groupText(c.text, m.groups[0]));
        EXPECT_EQ(groups, c.groups) << std::string(c.pattern.begin(), c.pattern.end());
    }
}

TEST(TextPattern, ReplacementsFillInGroupOne) {
    TextPattern stop(u"\\s+([.,])", {});
    EXPECT_EQ(stop.replaceAll(u"a , b .", u"$1"), u"a, b.");
    TextPattern french(u" ([?!])", {});
    EXPECT_EQ(french.replaceAll(u"Pr\u00EAt ? Oui !", u"\u00A0$1"), u"Pr\u00EAt\u00A0? Oui\u00A0!");
    // A group that took no part gives nothing; no match leaves the text as it was.
    TextPattern optional(u"x(y)?", {});
    EXPECT_EQ(optional.replaceAll(u"xy-x", u"[$1]"), u"[y]-[]");
    EXPECT_EQ(optional.replaceAll(u"abc", u"[$1]"), u"abc");
    // Surrogate pairs stay whole.
    EXPECT_EQ(toUtf8(toUtf16("\xF0\x9F\x98\x80 \xC3\xA9")), "\xF0\x9F\x98\x80 \xC3\xA9");
}

TEST(TextPattern, AnUnreadablePatternIsRefused) {
    EXPECT_THROW(TextPattern(u"(unclosed", {}), std::invalid_argument);
}

// A pattern that runs out of steps finds nothing and changes nothing; the next text starts a
// new allowance.
TEST(TextPattern, RunningOutOfStepsFindsNothing) {
    const std::u16string hard = std::u16string(28, u'a') + u"c";
    TextPattern nested(u"(a+)+b", {}, 5);
    EXPECT_FALSE(nested.findAll(hard).has_value());
    EXPECT_EQ(nested.replaceAll(hard, u"x"), hard);
    bool timedOut = false;
    EXPECT_FALSE(nested.findFrom(hard, 0, &timedOut).has_value());
    EXPECT_TRUE(timedOut);

    const auto easy = nested.findAll(u"aab aab");
    ASSERT_TRUE(easy.has_value());
    EXPECT_EQ(easy->size(), 2u);
    const auto from = nested.findFrom(u"aab aab", 1, &timedOut);
    ASSERT_TRUE(from.has_value());
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(from->whole, (TextPattern::Span{1, 3}));
}

}  // namespace
}  // namespace pelmora
