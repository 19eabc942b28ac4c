/*
 * Runs real processes to check the pipeline that carries NUL-separated messages, the escaping of
 * text for Apertium's stream format, and translation built on both. The pipeline tests need only
 * common command-line programs, but the translation tests need the installed Apertium modes and
 * compare actual sentences. spawnCount and processIds let the tests see whether a pipeline was
 * kept, replaced or never started.
 */
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "platform/language/ApertiumTranslation.h"
#include "platform/language/ProcessPipeline.h"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using Kind = ProcessPipeline::Failure::Kind;

// Runs one exchange that is expected to fail and returns the kind of failure. If it succeeds, the
// test is marked as failed and the value returned only fills the place of a result; other
// exceptions pass through to the test.
Kind failureOf(ProcessPipeline& pipeline, std::chrono::milliseconds stall) {
    try {
        pipeline.exchange({"a", "b"}, '\0', stall);
    } catch (const ProcessPipeline::Failure& failure) {
        return failure.kind;
    }
    ADD_FAILURE() << "the exchange succeeded";
    return Kind::couldNotStart;
}

TEST(ProcessPipeline, ExchangesThroughAChainAndReportsFailures) {
    // cat | cat: every message comes back, in order, also when the batch outgrows the pipes.
    auto chain = ProcessPipeline::start({{"cat"}, {"cat"}});
    // An empty message still has to come back as a message of its own, or the later answers would
    // shift onto the wrong texts.
    EXPECT_EQ(chain->exchange({"one", "", "three"}, '\0', 5s),
              (std::vector<std::string>{"one", "", "three"}));
    // 800,000 bytes are more than the pipes hold by default, so answers have to be read while
    // messages are still being written; writing everything first would block both ends.
    std::vector<std::string> large(200, std::string(4000, 'x'));
    EXPECT_EQ(chain->exchange(large, '\0', 5s), large);
    EXPECT_EQ(chain->processIds().size(), 2u);
    EXPECT_TRUE(chain->isRunning());

    // sleep stays alive but answers nothing, so the 200 ms limit ends the wait, while "true" exits
    // at once and is reported as dead rather than stalled. A program that does not exist already
    // fails in start.
    auto silent = ProcessPipeline::start({{"sleep", "30"}});
    EXPECT_EQ(failureOf(*silent, 200ms), Kind::stalled);
    auto ending = ProcessPipeline::start({{"true"}});
    EXPECT_EQ(failureOf(*ending, 5s), Kind::died);
    EXPECT_FALSE(ending->isRunning());
    EXPECT_THROW(ProcessPipeline::start({{"pelmora-no-such-program"}}), ProcessPipeline::Failure);
}

TEST(ApertiumText, EscapesTheStreamFormat) {
    // The length of 27 is given because the text holds a NUL, at which a plain C string would end.
    // That NUL is dropped, since it separates messages in the pipeline; the inner newline becomes
    // a space, and one newline is added at the end.
    EXPECT_EQ(escapeApertiumText(std::string("a^b$c/d@e<f>g[h]i{j}k\\l\0m\nn", 27)),
              "a\\^b\\$c\\/d\\@e\\<f\\>g\\[h\\]i\\{j\\}k\\\\lm n\n");
    EXPECT_EQ(unescapeApertiumText("a\\^b\\[c\\]\n"), "a^b[c]");
}

TEST(ApertiumTranslation, AvailabilityFollowsTheModes) {
    ApertiumTranslation apertium;
    EXPECT_EQ(apertium.availability("en", "es"), TranslationAvailability::installed);
    EXPECT_EQ(apertium.availability("es", "en"), TranslationAvailability::installed);
    EXPECT_EQ(apertium.availability("es", "pt-BR"), TranslationAvailability::installed);
    EXPECT_EQ(apertium.availability("en", "de"), TranslationAvailability::unsupported);
    EXPECT_EQ(apertium.availability("de", "es"), TranslationAvailability::unsupported);
    // A pair reported as unsupported has to throw here rather than return a session that fails
    // later.
    EXPECT_THROW(apertium.makeSession("en", "de"), TranslationError);
    // A missing modes folder makes pairs unsupported; it is not an error when asking.
    ApertiumTranslation nowhere({.modes = "/nonexistent/modes"});
    EXPECT_EQ(nowhere.availability("en", "es"), TranslationAvailability::unsupported);
}

TEST(ApertiumTranslation, OnePersistentPipelinePerDirection) {
    ApertiumTranslation apertium;
    auto session = apertium.makeSession("en", "es");
    const std::vector<TranslationResponse> first =
        session->translations({{"The house is big.", "0"}, {"Hello, my friend.", "1"}});
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].targetText, "La casa es grande.");
    EXPECT_EQ(first[0].clientIdentifier, "0");
    EXPECT_EQ(first[1].clientIdentifier, "1");
    EXPECT_NE(first[1].targetText.find("amigo"), std::string::npos) << first[1].targetText;
    // More batches, the reserved characters of the stream format and a NUL in a text: still the
    // one pipeline.
    for (int batch = 0; batch < 3; ++batch) {
        // The second text is 16 bytes long with its NUL. If that NUL reached the pipeline it would
        // split the text in two, and the batch would no longer give two answers.
        const std::vector<TranslationResponse> more = session->translations(
            {{"It costs $5 [about] <b>.", "0"}, {std::string("The cat\0 sleeps.", 16), "1"}});
        ASSERT_EQ(more.size(), 2u);
        EXPECT_NE(more[0].targetText.find("$5"), std::string::npos) << more[0].targetText;
        EXPECT_NE(more[0].targetText.find("[") , std::string::npos) << more[0].targetText;
        EXPECT_NE(more[1].targetText.find("gato"), std::string::npos) << more[1].targetText;
    }
    // Four batches have gone through by now, and the count of one shows that they shared a
    // pipeline.
    EXPECT_EQ(apertium.spawnCount(), 1);
    EXPECT_EQ(apertium.translate("eng-spa", {}).size(), 0u);
}

TEST(ApertiumTranslation, PairsWithoutAModeGoThroughSpanish) {
    ApertiumTranslation apertium;
    const struct {
        const char* source;
        const char* target;
        std::vector<std::string> modes;
        const char* text;
        const char* expected;
    } cases[] = {
        {"en", "fr", {"eng-spa", "es-fr"}, "The house is big.", "La maison est grande."},
        {"en", "it", {"eng-spa", "spa-ita"}, "The house is big.", "La casa è grande."},
        {"en", "pt-BR", {"eng-spa", "es-pt_BR"}, "The house is big.", "A casa é grande."},
        {"fr", "en", {"fr-es", "spa-eng"}, "La maison est grande.", "The house is big."},
    };
    for (const auto& c : cases) {
        std::vector<std::string> modes;
        // The route lists the modes in the order they are applied: en to fr is eng-spa and then
        // es-fr.
        for (const ApertiumDirection& leg : apertium.findRoute(c.source, c.target))
            modes.push_back(leg.mode);
        EXPECT_EQ(modes, c.modes) << c.source << " to " << c.target;
        EXPECT_EQ(apertium.availability(c.source, c.target), TranslationAvailability::installed);
        const std::vector<TranslationResponse> answer =
            apertium.makeSession(c.source, c.target)->translations({{c.text, "7"}});
        ASSERT_EQ(answer.size(), 1u);
        EXPECT_EQ(answer[0].targetText, c.expected) << c.source << " to " << c.target;
        // The answer carries the text that was handed in, not the Spanish between the two legs.
        EXPECT_EQ(answer[0].sourceText, c.text);
        EXPECT_EQ(answer[0].clientIdentifier, "7");
    }
    // A pair of its own goes straight; Spanish itself never goes round.
    EXPECT_EQ(apertium.findRoute("en", "es").size(), 1u);
    // Spanish is the language in between, so without a direct mode from es to de there is no route
    // left to try.
    EXPECT_TRUE(apertium.findRoute("es", "de").empty());
}

TEST(ApertiumTranslation, AKilledPipelineIsStartedAgain) {
    ApertiumTranslation apertium;
    EXPECT_EQ(apertium.translate("eng-spa", {"The house is big."}),
              std::vector<std::string>{"La casa es grande."});
    const std::vector<pid_t> before = apertium.processIds("eng-spa");
    ASSERT_FALSE(before.empty());
    ::kill(before.back(), SIGKILL);
    std::this_thread::sleep_for(50ms);  // lets the kill land before the next batch
    // The caller sees a normal answer and no exception: the dead pipeline is replaced within this
    // call. The count of 2 below is the first start plus this one.
    EXPECT_EQ(apertium.translate("eng-spa", {"The house is big."}),
              std::vector<std::string>{"La casa es grande."});
    EXPECT_EQ(apertium.spawnCount(), 2);
    EXPECT_NE(apertium.processIds("eng-spa"), before);
}

TEST(ApertiumTranslation, AMissingModeIsAnError) {
    ApertiumTranslation apertium;
    EXPECT_THROW(apertium.translate("xx-yy", {"text"}), TranslationError);
    // The unknown mode has to be refused before a process is started.
    EXPECT_EQ(apertium.spawnCount(), 0);
}

}  // namespace
}  // namespace pelmora
