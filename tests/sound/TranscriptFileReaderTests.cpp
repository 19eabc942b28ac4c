/*
 * Feeds one list of JSON texts to readTranscriptJson and to the model's own decoder and requires
 * equal results: the same transcript, or a refusal from both. The model side is wrapped so that
 * its decode error becomes an empty optional, which makes the two results directly comparable.
 * Agreement would also hold between two readers that refuse everything, so the test ends by
 * pinning some results outright.
 */
#include "model/Json.h"
#include "sound/TranscriptFileReader.h"

#include <gtest/gtest.h>

#include "sound/TranscriptPrinters.h"

namespace pelmora {
namespace {

// The model's coder over a parsed document: the reference the streaming reader must match.
std::optional<Transcript> decodeWithModel(std::string_view text) {
    try {
        return json::decode<Transcript>(json::parse(text));
    } catch (const JsonDecodeError&) {
        // Only JsonDecodeError counts as a refusal. The list holds text that is no JSON at all,
        // such as "{", so syntax errors have to arrive as this type too; any other exception
        // leaves the function and fails the test.
        return std::nullopt;
    }
}

TEST(TranscriptFileReader, ReadsWhatTheModelCoderReads) {
    // The loop below compares the two readers with each other, so a new entry needs no expected
    // value. In the nesting entries the outer object counts as a level: 127 arrays inside it make
    // 128, and 128 make 129.
    const std::string documents[] = {
        // Readable.
        R"({"locale":"en-US","words":[{"text":"a","start":0.5,"end":1}],"duration":60})",
        R"({"duration":1.5,"words":[],"locale":"fr-FR"})",
        R"( { "words" : [ { "end" : 2 , "start" : 1 , "text" : "b" } ] , "locale" : "x" , "duration" : 3 } )",
        R"({"locale":"en","extra":{"deep":[1,{"x":null},[true]]},"words":[{"text":"a","start":0,"end":1,"conf":[0.5],"n":null}],"more":null,"duration":-1})",
        R"({"locale":"en","words":[{"text":"","start":18446744073709551615,"end":-9223372036854775808}],"duration":0})",
        R"({"locale":"en","words":[{"text":"x","start":1,"end":2}],"words":[],"duration":1})",
        R"({"locale":"日本語 \"q\" \u00e9","words":[],"duration":1e-7})",
        // A member named twice counts by its last value, whatever the first one was.
        R"({"duration":1,"locale":"en","words":[{"end":1,"start":0,"text":1,"text":"a"}]})",
        R"({"duration":1,"locale":"en","words":[{"end":1,"start":0,"text":"a","text":1}]})",
        R"({"locale":5,"locale":"en","words":[],"duration":"1","duration":2})",
        R"({"locale":"en","words":[null],"words":[{"text":"a","start":0,"end":1}],"duration":1})",
        R"({"locale":"en","words":[],"words":{"x":[1]},"duration":1})",
        R"({"locale":"en","words":[{"text":"a","start":0,"end":1}],"words":[{"text":"b"}],"duration":1})",
        R"({"locale":"en","words":{"a":[]},"words":[{"start":[0],"start":0,"end":1,"text":{},"text":"c"}],"duration":1})",
        R"({"locale":["en"],"locale":"en","words":[],"duration":{"d":1},"duration":1})",
        // Nesting at the model parser's limit, and one level past it.
        (R"({"locale":"en","words":[],"duration":1,"x":)" + std::string(127, '[') +
         std::string(127, ']') + "}"),
        (R"({"locale":"en","words":[],"duration":1,"x":)" + std::string(128, '[') +
         std::string(128, ']') + "}"),
        // Unreadable.
        R"({"locale":"en-US","words":[]})",
        R"({"words":[],"duration":1})",
        R"({"locale":"en-US","duration":1})",
        R"({"locale":null,"words":[],"duration":1})",
        R"({"locale":"en","words":[],"duration":"1"})",
        R"({"locale":5,"words":[],"duration":1})",
        R"({"locale":"en","words":{},"duration":1})",
        R"({"locale":"en","words":[[]],"duration":1})",
        R"({"locale":"en","words":[null],"duration":1})",
        R"({"locale":"en","words":[{"text":"a","start":0}],"duration":1})",
        R"({"locale":"en","words":[{"text":1,"start":0,"end":1}],"duration":1})",
        R"({"locale":"en","words":[{"text":"a","start":true,"end":1}],"duration":1})",
        R"({"locale":"en","words":[],"duration":1e400})",
        R"({"locale":"en","words":[],"duration":1} trailing)",
        R"([{"locale":"en","words":[],"duration":1}])",
        R"("text")",
        "",
        "{",
        "\xFF",
    };
    for (const std::string& document : documents)
        EXPECT_EQ(readTranscriptJson(document), decodeWithModel(document)) << document;
    EXPECT_TRUE(readTranscriptJson(documents[0]).has_value());
    // Here the value itself is checked, not just the agreement: the number given first for "text"
    // must leave no trace, and members that arrive as end, start, text must still land in their
    // own fields.
    const auto repeated = readTranscriptJson(
        R"({"duration":1,"locale":"en","words":[{"end":1,"start":0,"text":1,"text":"a"}]})");
    // Stops the test on an empty optional, which the next line would dereference.
    ASSERT_TRUE(repeated.has_value());
    EXPECT_EQ(repeated->words, (std::vector<TranscriptWord>{{"a", 0, 1}}));
}

}  // namespace
}  // namespace pelmora
