/*
 * Checks the text format handled by EngineValue in both directions: bytes are parsed into a tree
 * of dictionaries, arrays, strings, names, numbers and booleans, and a tree is serialized into one
 * fixed layout. The parser is lenient about white space but strict about tokens and nesting, and
 * its failures are expected as PSDError::truncated. Trees built by hand with the make functions
 * serve as the expected values. The number tests change the global locale and put it back, because
 * the written text must not depend on it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>

#include "psd/EngineData.h"

namespace pelmora {
namespace {

PSDBytes bytesOf(std::string_view text) {
    return PSDBytes(text.begin(), text.end());
}

EngineValue parse(std::string_view text) {
    return EngineValue::parse(bytesOf(text));
}

// Only a PSDError of the truncated case counts as the expected failure. Another PSDError case, or
// no error at all, gives false, and an exception of another type leaves the function. Malformed
// text such as "True" is expected to report truncated as well.
bool fails(std::string_view text) {
    try {
        parse(text);
    } catch (const PSDError& e) {
        return e.getCase() == PSDError::truncated;
    }
    return false;
}

using Item = EngineItem;
EngineValue dict(std::vector<EngineItem> items) {
    return EngineValue::makeDict(std::move(items));
}

TEST(EngineData, ParsesAnyLayout) {
    const EngineValue expected =
        dict({{"A", EngineValue::makeInteger(1)},
              {"B", EngineValue::makeArray({EngineValue::makeInteger(1), EngineValue::makeInteger(2)})}});
    EXPECT_EQ(parse("<< /A 1 /B [ 1 2 ] >>"), expected);
    EXPECT_EQ(parse("<</A 1/B[1 2]>>"), expected);
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero bytes, which count as white space here. As a plain C string the
    // text would end at the first of them, before the dictionary opens.
    EXPECT_EQ(parse("\n\t\r\0<<\0/A\t1\n/B [1\r2]>>"sv), expected);

    // Tokens.
    const struct {
        // A decimal point or an exponent makes a number, even for whole values such as "5." and
        // "1e3"; other digits make an integer. Twenty nines don't fit into 64 bits, so that text
        // becomes the number 1e20.
        std::string_view text;
        EngineValue value;
    } tokens[] = {
        {".5", EngineValue::makeNumber(0.5)},      {"-.5", EngineValue::makeNumber(-0.5)},
        {"5.", EngineValue::makeNumber(5)},        {"+7", EngineValue::makeInteger(7)},
        {"1e3", EngineValue::makeNumber(1000)},    {"-0", EngineValue::makeInteger(0)},
        {"true", EngineValue::makeBool(true)},     {"false", EngineValue::makeBool(false)},
        {"/Name", EngineValue::makeName("Name")},  {"12.25", EngineValue::makeNumber(12.25)},
        {"99999999999999999999", EngineValue::makeNumber(1e20)},
    };
    for (const auto& t : tokens) {
        // The outer check turns an exception into a failure that names the token, so the remaining
        // tokens are still tried.
        EXPECT_NO_THROW(EXPECT_EQ(parse(t.text), t.value) << t.text) << t.text;
    }
    // A number beyond the range of a double parses as infinity and is not an error.
    EXPECT_EQ(parse("1e400"), EngineValue::makeNumber(std::numeric_limits<double>::infinity()));
    for (const std::string_view bad : {"True", "+", "-", "<", "<< /A >>", "<< A 1 >>", "[ 1 2",
                                       "(abc", "", "   ", "1x", ")"}) {
        EXPECT_TRUE(fails(bad)) << bad;
    }
}

TEST(EngineData, StringsAndDepth) {
    EXPECT_EQ(parse("(a\\)b)"), EngineValue::makeString("a)b"));
    // A backslash only protects the byte after it. "\n" inside a string is therefore the letter n,
    // not a line break.
    EXPECT_EQ(parse("(a\\nb)"), EngineValue::makeString("anb"));
    // The length is given because the text holds a zero byte. After the mark FE FF the bytes are
    // big-endian UTF-16, so 00 41 is "A".
    EXPECT_EQ(parse(std::string_view("(\xFE\xFF\x00\x41)", 6)), EngineValue::makeString("A"));
    EXPECT_EQ(parse("(\xFE\xFF)"), EngineValue::makeString(""));
    // Without the FE FF mark the lone FF isn't valid text and becomes the replacement character,
    // here in its three UTF-8 bytes.
    EXPECT_EQ(parse("(\xFF)"), EngineValue::makeString("\xEF\xBF\xBD"));
    EXPECT_TRUE(fails("(abc\\"));

    // Builds the given number of arrays inside each other. 128 levels are accepted and the 129th
    // is refused.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NO_THROW(parse(nested(128)));
    EXPECT_TRUE(fails(nested(129)));
    // Deep dictionaries count the same way.
    std::string dicts;
    for (int i = 0; i < 200; ++i) dicts += "<< /a ";
    EXPECT_TRUE(fails(dicts));
}

TEST(EngineData, WritesItsLayout) {
    const EngineValue value = dict({{"A", EngineValue::makeInteger(1)},
                                    {"B", dict({{"C", EngineValue::makeString("x")}})}});
    const PSDBytes written = value.serialize();
    // Written text starts with two line feeds and ends with one. A dictionary under a key opens on
    // its own line, one tab deeper, and strings are written as UTF-16 behind the FE FF mark.
    constexpr char kExpected[] = "\n\n<<\n\t/A 1\n\t/B\n\t<<\n\t\t/C (\xFE\xFF\x00x)\n\t>>\n>>\n";
    // The size is taken from the array, less its terminator, so that the zero byte inside the
    // string is kept.
    const std::string expected(kExpected, sizeof kExpected - 1);
    EXPECT_EQ(std::string(written.begin(), written.end()), expected);
    EXPECT_EQ(EngineValue::makeInteger(5).serialize(), bytesOf("\n\n5\n"));
    // An empty array stays on one line, while the array below puts each element on a line of its
    // own.
    EXPECT_EQ(EngineValue::makeArray({}).serialize(), bytesOf("\n\n[ ]\n"));
    const EngineValue withDict =
        EngineValue::makeArray({dict({}), EngineValue::makeName("n"), EngineValue::makeBool(false)});
    EXPECT_EQ(withDict.serialize(), bytesOf("\n\n[\n\t<<\n\t>>\n\t/n\n\tfalse\n]\n"));
    // "(", ")" and backslashes among the UTF-16 bytes are escaped.
    EXPECT_EQ(EngineValue::makeString("(\\)").serialize(),
              bytesOf(std::string_view("\n\n(\xFE\xFF\x00\\(\x00\\\\\x00\\))\n", 16)));

    // Write, then parse: equal (numbers rounded to five decimals).
    const EngineValue tree = dict(
        {{"EngineDict",
          dict({{"Editor", dict({{"Text", EngineValue::makeString("Héllo (wörld)\r😀")}})},
                {"Runs", EngineValue::makeArray({dict({{"Length", EngineValue::makeInteger(-12)},
                                                       {"Size", EngineValue::makeNumber(12.5)}}),
                                                 EngineValue::makeNumber(-0.25)})},
                {"Flags", EngineValue::makeArray({EngineValue::makeBool(true), EngineValue::makeName("Norm")})}})}});
    // The tree comes back equal because its fractions, 12.5 and -0.25, need no more than five
    // decimals.
    EXPECT_EQ(EngineValue::parse(tree.serialize()), tree);

    const EngineValue* text = tree.valueAtPath({"EngineDict", "Editor", "Text"});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, EngineValue::makeString("Héllo (wörld)\r😀"));
    // Text steps look up dictionary keys and integer steps count array elements from zero. The
    // steps below that don't fit give null: an index past the end, a fraction, an index into a
    // dictionary and a missing key.
    EXPECT_EQ(*tree.valueAtPath({"EngineDict", "Runs", std::int64_t{1}}), EngineValue::makeNumber(-0.25));
    EXPECT_EQ(tree.valueAtPath({"EngineDict", "Runs", std::int64_t{2}}), nullptr);
    EXPECT_EQ(tree.valueAtPath({"EngineDict", "Runs", 0.5}), nullptr);
    EXPECT_EQ(tree.valueAtPath({"EngineDict", std::int64_t{0}}), nullptr);
    EXPECT_EQ(tree.valueAtPath({"Nope", "Editor"}), nullptr);
    // An empty path gives the address of the tree itself, and the next line compares addresses
    // too: both lookups return the node in the tree, not a copy.
    EXPECT_EQ(tree.valueAtPath({}), &tree);
    EXPECT_EQ(tree.valueForKey("EngineDict"), tree.valueAtPath({"EngineDict"}));
    EXPECT_EQ(EngineValue::makeInteger(1).valueForKey("A"), nullptr);
}

TEST(EngineData, NumbersAreWrittenTheSameInEveryLocale) {
    // Numbers get at most five decimals without trailing zeros, and a zero before the point is
    // dropped. So 0.000001 rounds away to a lone ".", which must still parse as a number, and
    // values that aren't finite are written as "0.0".
    const struct {
        double value;
        std::string text;
    } table[] = {{12, "12.0"},           {0.5, ".5"},     {-0.25, "-.25"},
                 {1.23456789, "1.23457"}, {2.000001, "2."}, {0.000001, "."},
                 {1e15, "1000000000000000."}, {NAN, "0.0"}, {INFINITY, "0.0"},
                 {-3, "-3.0"},            {-1e20, "-100000000000000000000."}};
    const auto check = [&] {
        for (const auto& row : table) {
            EXPECT_EQ(EngineValue::formatNumber(row.value), row.text);
            const double back = std::isfinite(row.value) ? row.value : 0;
            const EngineValue parsed = EngineValue::parse(bytesOf(row.text));
            ASSERT_EQ(parsed.getCase(), EngineValue::Case::number) << row.text;
            // The fixed 1e-5 covers the rounding to five decimals, as when 1.23456789 comes back
            // as 1.23457. The relative part covers large values, where neighbouring doubles lie
            // further apart than that.
            EXPECT_NEAR(std::get<double>(parsed.storage), back, std::abs(back) * 1e-15 + 1e-5) << row.text;
        }
    };
    check();
    // The longest texts are written whole (the largest magnitudes have 309 digits).
    const std::string large = EngineValue::formatNumber(-1.7e308);
    // The 311 characters are the minus sign, 309 digits and the point.
    EXPECT_EQ(large.size(), 311u);
    EXPECT_EQ(std::get<double>(EngineValue::parse(bytesOf(large)).storage), -1.7e308);
    // German number punctuation for the C++ library everywhere, and for the C library where
    // the system has the locale: a comma before the decimals.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        // Digits are grouped in threes, so locale-dependent output would put separators into 1e15
        // as well as a comma before decimals.
        std::string do_grouping() const override { return "\3"; }
    };
    // The new locale takes ownership of the facet and deletes it when no locale uses it any
    // longer.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
    // Returns null and leaves the C locale as it was when the system lacks this one.
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    check();
    // Both global locales are put back, or later tests in the same process would run with the
    // comma.
    std::setlocale(LC_ALL, "C");
    std::locale::global(previous);
    (void)german;  // without the system locale, the C++ punctuation alone is checked
}

}  // namespace
}  // namespace pelmora
