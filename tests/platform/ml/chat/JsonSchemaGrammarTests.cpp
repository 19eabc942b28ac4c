/*
 * Checks the grammar that tells, byte by byte, whether a text can still become a value of a
 * schema, and how many bytes it needs at least to get there. A table of texts covers what is
 * allowed as a beginning and as a complete value. Two further tests step a state through a value
 * and through random walks, comparing the promised shortest completion with what single bytes
 * really achieve. The last one covers schemas refused at construction. State objects are copied
 * freely, so a byte can be tried on a copy without disturbing the original.
 */
#include "platform/ml/chat/JsonSchemaGrammar.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace pelmora::ml {
namespace {

using nlohmann::json;

const json kText = {{"type", "string"}};
// A word is a single run of lowercase letters and digits, accented letters included. It can't be
// empty, and 41 characters are too many.
const json kWord = {{"type", "string"}, {"form", "word"}};
// The length counts characters of the decoded text, not bytes: a, the escape \n and é make 3,
// though they take five bytes in the JSON.
const json kShort = {{"type", "string"}, {"maximumLength", 3}};
// Two or three words in at most nine characters: little room to spare.
const json kWords = {{"type", "string"}, {"minimumWords", 2}, {"maximumWords", 3}, {"maximumLength", 9}};

// Both limits are inclusive, so equal ones demand an exact count.
json array(json items, int minimum, int maximum) {
    return {{"type", "array"}, {"items", std::move(items)}, {"minimumElements", minimum},
            {"maximumElements", maximum}};
}

// The properties form a JSON array because their order matters: a json object would sort its keys
// and put "text" before "title". The name and description are extras that the grammar has to
// accept without effect on the values.
json object(std::vector<std::pair<std::string, json>> properties) {
    json list = json::array();
    for (auto& [name, schema] : properties)
        list.push_back({{"name", name}, {"description", "ignored"}, {"schema", schema}});
    return {{"type", "object"}, {"name", "Any"}, {"properties", list}};
}

// One row of the table. A complete value is also a beginning of itself, so a row with whole set
// has prefix set too; prefix alone marks text that is unfinished but can still be completed.
struct Case {
    const char* what;
    json schema;
    std::string text;
    bool prefix;  // allowed as the beginning of a value
    bool whole;   // allowed as a complete value
};

TEST(JsonSchemaGrammar, AllowsOnlyPrefixesOfTheSchemasValues) {
    const json point = object({{"title", kText}, {"text", kText}});
    const json pair = object({{"a", kText}, {"b", array(kText, 0, 2)}});
    // Exactly two inner arrays, each of one or two words.
    const json grid = array(array(kWord, 1, 2), 2, 2);
    // A beginning is refused at the first byte that leaves no way to finish, not at the closing
    // quote. With kWords, "abcdefgh" has 8 of 9 characters, and a space and a second word would
    // make 10, so it fails while still open; "abcdefg b" uses exactly 9. Within a word the byte C3
    // passes because it may yet become é, whereas F0 9F 98 can only lead to characters that aren't
    // letters. The first half of a surrogate pair likewise has to be followed by a fitting second
    // half.
    const std::vector<Case> cases = {
        {"empty text", kText, "", true, false},
        {"open string", kText, "\"ab", true, false},
        {"empty string", kText, "\"\"", true, true},
        {"leading spaces", kText, "  \"x\"", true, true},
        {"nothing after the value", kText, "\"x\" ", false, false},
        {"bare word", kText, "abc", false, false},
        {"escapes", kText, R"("a\"b\\c\/d\n\t\u00e9")", true, true},
        {"unknown escape", kText, R"("a\q")", false, false},
        {"short \\u", kText, R"("\u00g0")", false, false},
        {"surrogate pair", kText, R"("\ud83c\udfac")", true, true},
        {"half a pair", kText, R"("\ud83c")", false, false},
        {"high then other escape", kText, R"("\ud83c\n")", false, false},
        {"lone low surrogate", kText, R"("\udfac")", false, false},
        {"high then wrong low", kText, R"("\ud83c\u0041")", false, false},
        {"raw control character", kText, "\"a\nb\"", false, false},
        {"UTF-8 text", kText, "\"été 日本 🎬\"", true, true},
        {"UTF-8 cut inside a character", kText, "\"\xF0\x9F\x8E", true, false},
        {"stray continuation byte", kText, "\"\x80\"", false, false},
        {"overlong form", kText, "\"\xC0\xAF\"", false, false},
        {"encoded surrogate", kText, "\"\xED\xA0\x80\"", false, false},
        {"past U+10FFFF", kText, "\"\xF4\x90\x80\x80\"", false, false},
        {"object in order", point, R"({"title":"A","text":"B"})", true, true},
        {"object with spaces", point, "{ \"title\" : \"A\" ,\n  \"text\": \"B\" }", true, true},
        {"object out of order", point, R"({"text":"B")", false, false},
        {"object missing a property", point, R"({"title":"A"})", false, false},
        {"object key misspelt", point, R"({"titel")", false, false},
        {"object half a key", point, R"({"tit)", true, false},
        {"object extra property", point, R"({"title":"A","text":"B","x")", false, false},
        {"object value of another type", point, R"({"title":["A"])", false, false},
        {"too much whitespace", point, "{           \"title\"", false, false},
        {"empty array allowed", pair, R"({"a":"","b":[]})", true, true},
        {"array at its maximum", pair, R"({"a":"","b":["x","y"]})", true, true},
        {"array past its maximum", pair, R"({"a":"","b":["x","y",)", false, false},
        {"trailing comma", pair, R"({"a":"","b":["x",])", false, false},
        {"nested arrays", grid, R"([["a","b"],["c1"]])", true, true},
        {"nested too few outer", grid, R"([["a"]])", false, false},
        {"nested too few inner", grid, R"([[],)", false, false},
        {"nested too many inner", grid, R"([["a","b","c"])", false, false},
        {"word uppercase", kWord, R"("Run")", false, false},
        {"word with #", kWord, R"("#run")", false, false},
        {"word with a space", kWord, R"("new runner")", false, false},
        {"word with a hyphen", kWord, R"("five-k")", false, false},
        {"word empty", kWord, R"("")", false, false},
        {"word letters and digits", kWord, R"("run5k")", true, true},
        {"word accented lowercase", kWord, "\"éte\"", true, true},
        {"word accented uppercase", kWord, "\"Été\"", false, false},
        {"word begun with an emoji's bytes", kWord, "\"\xF0\x9F\x98", false, false},
        {"word begun with a letter's bytes", kWord, "\"\xC3", true, false},
        {"word escape", kWord, R"("a\u0062")", false, false},
        {"word too long", kWord, "\"" + std::string(41, 'a') + "\"", false, false},
        {"text at its maximum", kShort, "\"a\\né\"", true, true},
        {"text past its maximum", kShort, "\"abcd", false, false},
        {"escape past its maximum", kShort, "\"abc\\", false, false},
        {"character begun past its maximum", kShort, "\"abc\xC3", false, false},
        {"words within the range", kWords, R"("a bc d")", true, true},
        {"words split by escapes", kWords, R"("a\nb\tc")", true, true},
        {"spaces don't make words", kWords, R"("  a   )", true, false},
        {"closed after spaces and one word", kWords, R"("  a   ")", false, false},
        {"too few words", kWords, R"("ab")", false, false},
        {"a word too many", kWords, R"("a b c d)", false, false},
        {"no room left for the second word", kWords, R"("abcdefgh)", false, false},
        {"the last room a second word needs", kWords, R"("abcdefg b")", true, true},
        {"accented words", kWords, "\"été là\"", true, true},
    };
    for (const Case& c : cases) {
        const JsonSchemaGrammar grammar(c.schema);
        EXPECT_EQ(grammar.allowsPrefix(c.text), c.prefix) << c.what << ": " << c.text;
        EXPECT_EQ(grammar.allowsWhole(c.text), c.whole) << c.what << ": " << c.text;
        // An independent parser confirms that what the grammar calls complete is JSON. The reverse
        // isn't expected: "Run" in quotes is JSON, yet no value of kWord.
        if (c.whole) {
            EXPECT_TRUE(json::accept(c.text)) << c.what;
        }
    }
}

// The bytes still needed from any prefix are enough: writing the shortest way on from there
// completes the value in exactly that many bytes.
TEST(JsonSchemaGrammar, MinimumCompletionIsExact) {
    const json schema = object({{"hook", kText},
                                {"points", array(object({{"title", kText}, {"text", kText}}), 2, 2)},
                                {"tags", array(kWord, 2, 3)},
                                {"close", kWords}});
    // The value mixes escapes with two-byte characters, so that cutting it after each byte also
    // stops inside an escape, inside é and between words.
    const std::string value =
        R"({"hook":"h\u00e9","points":[{"title":"t","text":""},{"title":"é","text":"x"}],)"
        R"("tags":["ab","c"],"close":"\né \u00e9\n"})";
    const JsonSchemaGrammar grammar(schema);
    ASSERT_TRUE(grammar.allowsWhole(value));
    JsonSchemaGrammar::State state = grammar.start();
    // The shortest value leaves free text empty, takes the minimum of two tags with one letter
    // each, and needs "a a" for the two words of close. That makes 99 bytes.
    EXPECT_EQ(state.minimumCompletion(),
              static_cast<int>(std::string(R"({"hook":"","points":[{"title":"","text":""},)"
                                           R"({"title":"","text":""}],"tags":["a","a"],)"
                                           R"("close":"a a"})")
                                   .size()));
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Feeding a single byte advances the real state; the search for the shortest way on works
        // on copies. After the opening brace, for instance, 98 of the 99 bytes remain, so the
        // search has to finish in 98 steps.
        ASSERT_TRUE(state.feed(value.substr(i, 1)));
        // Greedy shortest completion: try each byte that lowers the need by one.
        JsonSchemaGrammar::State probe = state;
        int steps = 0;
        const int need = probe.minimumCompletion();
        // The bound allows one step more than promised, so a need that is too low shows up as a
        // wrong step count and the loop still ends.
        while (!probe.complete() && steps <= need) {
            bool moved = false;
            // Control characters are left out: inside a string they aren't allowed, and between
            // parts they are only whitespace, which never shortens the way.
            for (int c = 0x20; c < 0x100; ++c) {
                JsonSchemaGrammar::State next = probe;
                if (next.feed(std::string(1, char(c)))) {
                    // One byte can do at most one byte's worth of work. A larger drop would mean
                    // that the earlier state had promised too much.
                    EXPECT_GE(next.minimumCompletion(), probe.minimumCompletion() - 1);
                }
                // The first feed has changed the copy, so it starts afresh from probe.
                next = probe;
                if (next.feed(std::string(1, char(c))) &&
                    next.minimumCompletion() == probe.minimumCompletion() - 1) {
                    probe = next;
                    moved = true;
                    break;
                }
            }
            // No byte came closer to the end, so going on would repeat the same search; the checks
            // after the loop report it.
            if (!moved) break;
            ++steps;
        }
        EXPECT_TRUE(probe.complete()) << "after " << value.substr(0, i + 1);
        EXPECT_EQ(steps, need) << "after " << value.substr(0, i + 1);
    }
    EXPECT_TRUE(state.complete());
    EXPECT_EQ(state.minimumCompletion(), 0);
}

// What the decoder relies on, from any state a writer can reach: some byte lowers the bytes
// still needed by exactly one, and none by more (walks of random allowed bytes, fixed seed).
TEST(JsonSchemaGrammar, EveryReachableStateCanStillComplete) {
    const json schema = object({{"hook", kShort},
                                {"close", kWords},
                                {"points", array(object({{"title", kText}}), 1, 2)},
                                {"tags", array(kWord, 1, 2)}});
    const JsonSchemaGrammar grammar(schema);
    // The engine's numbers are fixed by the C++ standard and are used through remainders rather
    // than a library distribution, so the walks are the same on each platform.
    std::mt19937 random(7);
    for (int walk = 0; walk < 200; ++walk) {
        JsonSchemaGrammar::State state = grammar.start();
        std::string written;
        // The title has no maximum length, so a walk could stay inside it for long; the limit of
        // 200 bytes ends such a walk without calling it a failure.
        while (!state.complete() && written.size() < 200) {
            const int need = state.minimumCompletion();
            std::vector<unsigned char> lowering, allowed;
            // All 256 byte values are tried, including control characters and bytes that can only
            // occur inside a longer UTF-8 character.
            for (int b = 0; b < 256; ++b) {
                JsonSchemaGrammar::State next = state;
                if (!next.feed(std::string(1, char(b)))) continue;
                allowed.push_back(static_cast<unsigned char>(b));
                ASSERT_GE(next.minimumCompletion(), need - 1) << written;
                if (next.minimumCompletion() == need - 1) lowering.push_back(static_cast<unsigned char>(b));
            }
            // This is what lets a writer finish within a tight budget: with exactly as many bytes
            // left as needed, there is still a byte that keeps the two equal. As the lowering
            // bytes are also in allowed, it makes sure too that neither pool is empty when one is
            // drawn from below.
            ASSERT_FALSE(lowering.empty()) << "stuck after " << written;
            // Mostly any allowed byte, now and then the shortest way on.
            const auto& pool = random() % 4 == 0 ? lowering : allowed;
            const unsigned char b = pool[random() % pool.size()];
            written.push_back(static_cast<char>(b));
            ASSERT_TRUE(state.feed(std::string(1, static_cast<char>(b))));
        }
    }
}

// Besides unknown types and forms, limits that no value could meet are refused: three elements at
// least but two at most, or three words in four characters, where even "a a a" takes five.
TEST(JsonSchemaGrammar, RefusesSchemasItCantRead) {
    for (const json& bad : {json{{"type", "number"}}, json::array(), json{{"type", "string"}, {"form", "x"}},
                            json{{"type", "array"}, {"items", kText}, {"minimumElements", 3},
                                 {"maximumElements", 2}},
                            json{{"type", "object"}, {"properties", json::array({{{"name", "a"}}})}},
                            json{{"type", "string"}, {"minimumWords", 3}, {"maximumWords", 2}},
                            json{{"type", "string"}, {"minimumWords", 3}, {"maximumLength", 4}},
                            json{{"type", "string"}, {"form", "word"}, {"maximumWords", 2}},
                            json{{"type", "string"}, {"minimumWords", 0}}}) {
        // The constructor itself has to throw, before any text is checked. The braces matter: with
        // parentheses the statement would declare a new variable called bad.
        EXPECT_THROW(JsonSchemaGrammar{bad}, std::invalid_argument) << bad.dump();
    }
}

}  // namespace
}  // namespace pelmora::ml
