/*
 * Checks how a carousel is written, from the brief to the finished script. The first tests call
 * the plain functions directly: slide count, language, raw names, prompt wording and the building
 * of a script. The `CarouselClaude` tests then run `writeWithClaude` against a local server that
 * returns prepared replies, so both the request sent and the reading of the answer are covered.
 * There a reply has to be set on `provider` before `write` is called, because `write` waits for
 * the task to end.
 */
#include "cloud/CarouselWriter.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cloud/CarouselTaskRun.h"
#include "cloud/ClaudeClient.h"
#include "cloud/CloudFixture.h"
#include "cloud/MessagesTestServer.h"

namespace pelmora {
namespace {

namespace cw = CarouselWriter;
using nlohmann::json;
using testing::thrownText;
using testing::runTask;

// The count is the number plus two, for the hook and the call to action: "5 mistakes" gives 7.
// Numbers from 2 to 8 count, and a space must follow, so "5-minute meals" gives nothing. Spaces
// may come before the number, but not a tab. The limit is on the value and not on the digits: a 5
// behind many zeros still gives 7, while forty nines give nothing and no error.
TEST(CarouselWriter, SlideCountFromTheSubject) {
    struct Case {
        std::string subject;
        std::optional<int> slides;
    };
    const Case cases[] = {
        {"5 mistakes that ruin your video edits", 7},
        {"  3 ways to start", 5},
        {"2 rules", 4},
        {"8 habits", 10},
        {"1 thing", std::nullopt},
        {"10 tips", std::nullopt},
        {"5", std::nullopt},
        {"5-minute meals", std::nullopt},
        {"5. Start", std::nullopt},
        {"\t5 tabs", std::nullopt},
        {"Five ways", std::nullopt},
        {"", std::nullopt},
        // Number characters that are not decimal digits, and digits past any integer.
        {"\xD9\xA5 ways", std::nullopt},
        {"\xC2\xBD ways", std::nullopt},
        {std::string(40, '9') + " ways", std::nullopt},
        {"00000000000000000000000000005 ways", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(cw::detectSlideCount(c.subject), c.slides) << c.subject;
}

TEST(CarouselWriter, LanguageAndItsName) {
    // Text with nothing to judge by falls back to English.
    EXPECT_EQ(cw::detectLanguage(""), "en");
    EXPECT_EQ(cw::detectLanguage("   "), "en");
    EXPECT_EQ(cw::detectLanguage(
                  "Le montage d'une vid\xC3\xA9o commence toujours par le tri des images. Ensuite, "
                  "on choisit la musique et on coupe les plans au rythme de la chanson."),
              "fr");
    EXPECT_EQ(cw::detectLanguage("Editing a video always starts with sorting the footage, then "
                                 "choosing the music and cutting the shots to its beat."),
              "en");
    // Only the first 2000 characters are read.
    std::string mixed;
    while (mixed.size() < 2000) mixed += "Editing a video starts with sorting the footage. ";
    // Adds 8,600 bytes of French after some 2,000 of English, so a detector that read the whole
    // text would have about four times more French to go by.
    for (int i = 0; i < 200; ++i) mixed += "Le montage commence par le tri des images. ";
    EXPECT_EQ(cw::detectLanguage(mixed), "en");

    EXPECT_EQ(cw::languageName("fr"), "French");
    EXPECT_EQ(cw::languageName("ja"), "Japanese");
    // A code without a known name is returned as it is.
    EXPECT_EQ(cw::languageName("qqx"), "qqx");
    EXPECT_EQ(cw::languageName(""), "");
}

TEST(CarouselWriter, EnginesAndVoices) {
    // The round trip alone would still pass if a raw value were changed, so the three strings are
    // also checked one by one below.
    for (const auto e : cw::allEngines) EXPECT_EQ(cw::engineFromRaw(cw::rawValue(e)), e);
    EXPECT_EQ(cw::rawValue(cw::Engine::mac), "mac");
    EXPECT_EQ(cw::rawValue(cw::Engine::claude), "claude");
    EXPECT_EQ(cw::rawValue(cw::Engine::own), "own");
    EXPECT_EQ(cw::engineFromRaw("Claude"), std::nullopt);
    EXPECT_EQ(cw::voiceFromRaw("casual"), cw::Voice::casual);
    EXPECT_EQ(cw::voiceFromRaw("professional"), cw::Voice::professional);
    EXPECT_EQ(cw::voiceFromRaw("formal"), std::nullopt);
    EXPECT_EQ(cw::label(cw::Voice::casual), "Casual");
    EXPECT_EQ(cw::label(cw::Voice::professional), "Professional");
    // Points are the slides minus the hook and the call to action, and never fewer than one: 2
    // slides leave 0, raised to 1, and 7 leave 5.
    EXPECT_EQ((cw::Brief{.slides = 2}.points()), 1);
    EXPECT_EQ((cw::Brief{.slides = -4}.points()), 1);
    EXPECT_EQ((cw::Brief{.slides = 7}.points()), 5);
}

TEST(CarouselWriter, InstructionsAndRequestText) {
    // The wording is written out in full here, so any change to it, even to a comma, has to be
    // made in both places.
    const std::string rules =
        "\n- Plain, concrete words. Say what to do or what is true, not what to feel. No filler, "
        "no clich\xC3\xA9s.\n- Every point is about the subject given, is true, and says something "
        "the others don't.\n- Never say how many points there are, unless the subject itself "
        "gives the number.\n- No emoji, no hashtags and no numbering inside the slides. No "
        "quotation marks around the lines. No dash between two parts of a sentence: use a comma "
        "or a period.";
    const std::string opening =
        "You write carousels for Instagram and TikTok. A carousel teaches one thing in a few "
        "slides: a hook, then one clear point a slide, then a call to action.\nRules:\n- Write "
        "everything in ";
    struct Case {
        std::string language;
        cw::Voice voice;
        std::string line;
    };
    // Only the exact code "fr" gets the choice between "tu" and "vous". "fr-CA" takes the general
    // line for its voice, with the region in the language's name.
    const Case cases[] = {
        {"fr", cw::Voice::casual,
         "French, with correct grammar and spelling. Speak to the reader "
         "as a friend: use \"tu\", never \"vous\"."},
        {"fr", cw::Voice::professional,
         "French, with correct grammar and spelling. Speak to the "
         "reader with respect: use \"vous\", never \"tu\"."},
        {"en", cw::Voice::casual,
         "English, with correct grammar and spelling. Speak to the reader "
         "as a friend would: direct, warm, simple words."},
        {"fr-CA", cw::Voice::professional,
         "French (Canada), with correct grammar and spelling. Speak to the reader as an expert "
         "would: precise, calm, no slang."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cw::instructions({.language = c.language, .voice = c.voice}),
                  opening + c.line + rules);
    }

    cw::Brief brief{.subject = " \n5 mistakes \t", .source = "", .slides = 7};
    EXPECT_EQ(cw::prompt(brief, 100), "Subject of the carousel: 5 mistakes\nNumber of points: 5.");
    // A source of blanks counts as none: the request must not announce a page and then show
    // nothing.
    brief.source = " \n";
    brief.slides = 1;
    EXPECT_EQ(cw::prompt(brief, 100), "Subject of the carousel: 5 mistakes\nNumber of points: 1.");
    brief.source = "\n  \xC3\xA9t\xC3\xA9 source text\n\n";
    const std::string heading =
        "Subject of the carousel: 5 mistakes\nNumber of points: 1.\n\nDraw the points from this "
        "page. Use its facts, in your own words:\n";
    // The limit counts characters, after the blanks around the source are cut. "été" is three
    // characters but five bytes; three bytes would only reach "ét".
    EXPECT_EQ(cw::prompt(brief, 3), heading + "\xC3\xA9t\xC3\xA9");
    // With a limit of 0 the heading stays, with nothing below it.
    EXPECT_EQ(cw::prompt(brief, 0), heading);
    EXPECT_EQ(cw::prompt(brief, 14000), heading + "\xC3\xA9t\xC3\xA9 source text");
}

TEST(CarouselWriter, BuildScriptPolishesAndDropsEmptyTitles) {
    const cw::Brief brief{.subject = "s", .slides = 4, .language = "en"};
    // Four slides leave room for two points. The first two are taken before empty titles are
    // dropped, so the blank second one is lost and "third" doesn't move up to replace it: three
    // slides remain.
    const CarouselScript script = cw::buildScript(
        "\"stop editing like this.\"", "you will see why",
        {{"first point.", "do it daily"}, {"  ", "lost with its title"}, {"third", "dropped"}},
        "save this post.", "a caption - with a dash", {"#Edit", "edit", "Tips!"}, brief);
    std::vector<std::pair<std::string, std::string>> slides;
    for (const auto& s : script.slides) slides.emplace_back(s.title, s.text);
    EXPECT_EQ(slides, (std::vector<std::pair<std::string, std::string>>{
                          {"Stop editing like this", "You will see why."},
                          {"First point", "Do it daily."},
                          {"Save this post", ""}}));
    EXPECT_EQ(script.caption, "A caption, with a dash.");
    EXPECT_EQ(script.hashtags, (std::vector<std::string>{"edit", "tips"}));
    EXPECT_NE(script.slides[0].id, script.slides[1].id);

    // A member of the wrong type reads as empty, and so does a point that isn't an object. Neither
    // throws.
    EXPECT_EQ(cw::readPoint(json{{"title", "T"}, {"text", 3}}), (cw::Point{"T", ""}));
    EXPECT_EQ(cw::readPoint(json::array()), (cw::Point{"", ""}));
}

// The answer is JSON inside JSON: it is dumped to a string first, because the model's reply
// carries it as the text of a content block.
json answerText(const json& answer, const std::string& stop = "end_turn") {
    return {{"content", json::array({{{"type", "text"}, {"text", answer.dump()}}})},
            {"stop_reason", stop}};
}

json fullAnswer(int points) {
    // Starts as an array because a default json value is null, and a call with 0 points must give
    // an empty list.
    json list = json::array();
    for (int i = 1; i <= points; ++i)
        list.push_back(
            {{"title", "point " + std::to_string(i)}, {"text", "text " + std::to_string(i)}});
    return {{"hook", "the hook"},     {"promise", "the promise"},
            {"points", list},         {"call_to_action", "follow for more"},
            {"caption", "a caption"}, {"hashtags", json::array({"#One", "two"})}};
}

// Sets up a client with a key and a model, whose requests go to `provider`. The environment
// variable is set while the members are built, before `SetUp` runs.
class CarouselClaude : public testing::CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        // A skip in the base's SetUp only returns from that function, so it has to be checked here
        // before going on. TearDown also runs after a skip and checks again.
        if (IsSkipped()) return;
        serve();
        start();
        settings.setAgentModel("claude-haiku-5");
        settings.setAnthropicKey("sk-carousel");
        claude.emplace(settings, *account, http);
    }
    void TearDown() override {
        if (!IsSkipped()) settings.setAnthropicKey("");
        // The client was given the base's account and http, so it goes before the base takes them
        // down.
        claude.reset();
        CloudTest::TearDown();
    }
    TaskResult<CarouselScript> write(cw::Brief brief) {
        return runTask(cw::writeWithClaude(std::move(brief), *claude));
    }

    // Must stay above `anthropic_`: members are built in the order they are declared, and the next
    // one asks this one for its address.
    testing::Provider provider;
    testing::ScopedEnvironment anthropic_{Endpoints::anthropicVariable, provider.url()};
    std::optional<ClaudeClient> claude;
};

TEST_F(CarouselClaude, TheRequestIsTheGoldenOne) {
    provider.answer(200, answerText(fullAnswer(5)).dump());
    const cw::Brief brief{.subject = "5 erreurs de montage",
                          .source = "\nLe montage commence par le tri des rushes.  ",
                          .slides = 7,
                          .language = "fr",
                          .voice = cw::Voice::casual};
    auto result = write(brief);
    ASSERT_FALSE(result.failed()) << thrownText(result);
    ASSERT_EQ(provider.count(), 1u);

    // The golden file is found through this variable, so the test fails at once when it isn't set.
    const char* source = std::getenv("PELMORA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream file(std::string(source) + "/tests/cloud/golden/CarouselClaudeRequest.json");
    std::stringstream golden;
    // A file that can't be opened leaves this stream empty, and parsing it then throws, which
    // fails the test. The parsed object is dumped with its keys sorted, so the file's layout and
    // key order don't matter, but the body sent must be compact and sorted.
    golden << file.rdbuf();
    // The body's own bytes against the golden request written compactly.
    EXPECT_EQ(provider.last().body, json::parse(golden.str()).dump());
}

TEST_F(CarouselClaude, ReadsTheAnswer) {
    // Nine points for seven slides: the first five are kept.
    provider.answer(200, answerText(fullAnswer(9)).dump());
    auto result = write({.subject = "5 mistakes", .slides = 7});
    ASSERT_FALSE(result.failed()) << thrownText(result);
    const CarouselScript script = result.get();
    std::vector<std::string> titles;
    for (const auto& s : script.slides) titles.push_back(s.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"The hook", "Point 1", "Point 2", "Point 3",
                                                "Point 4", "Point 5", "Follow for more"}));
    EXPECT_EQ(script.slides[0].text, "The promise.");
    // The hook is slide 0, so the fifth point is slide 5.
    EXPECT_EQ(script.slides[5].text, "Text 5.");
    EXPECT_EQ(script.caption, "A caption.");
    EXPECT_EQ(script.hashtags, (std::vector<std::string>{"one", "two"}));

    // Empty titles leave their slides out; odd members read as empty.
    json sparse = fullAnswer(2);
    // A blank hook is still a string and passes, unlike a missing or numeric one, which the next
    // test expects to be refused. The hook, the first point and the call to action all end up
    // without a title, which leaves "Point 2" alone.
    sparse["hook"] = " ";
    sparse["points"][0]["title"] = "";
    sparse["call_to_action"] = 12;
    sparse["caption"] = json::array();
    // One entry that isn't a string empties the whole list: "ok" is lost as well.
    sparse["hashtags"] = json::array({"ok", 3});
    provider.answer(200, answerText(sparse).dump());
    result = write({.subject = "s", .slides = 4});
    ASSERT_FALSE(result.failed()) << thrownText(result);
    const CarouselScript few = result.get();
    ASSERT_EQ(few.slides.size(), 1u);
    EXPECT_EQ(few.slides[0].title, "Point 2");
    EXPECT_EQ(few.caption, "");
    EXPECT_TRUE(few.hashtags.empty());
}

TEST_F(CarouselClaude, AnswersThatCantBeUsed) {
    const std::string unreadable = "Claude's answer couldn't be read. Try again.";
    json noHook = fullAnswer(3);
    noHook.erase("hook");
    json numberHook = fullAnswer(3);
    numberHook["hook"] = 5;
    json noPoint = fullAnswer(0);
    json pointNotObject = fullAnswer(2);
    // Two good points don't make up for the third: a single entry that isn't an object spoils the
    // whole answer.
    pointNotObject["points"].push_back("third");
    struct Case {
        std::string reply;
        std::string message;
    };
    // The refusal carries an answer that could be read, which shows that the stop reason is looked
    // at first. An answer that is valid JSON but not an object fails with a message of its own.
    const Case cases[] = {
        {answerText(noHook).dump(), unreadable},
        {answerText(numberHook).dump(), unreadable},
        {answerText(noPoint).dump(), unreadable},
        {answerText(pointNotObject).dump(), unreadable},
        {answerText(fullAnswer(3), "refusal").dump(), "Claude declined this request."},
        {answerText(json::array()).dump(), "Couldn't read Claude's answer."},
    };
    for (const Case& c : cases) {
        provider.answer(200, c.reply);
        auto result = write({.subject = "s", .slides = 5});
        ASSERT_TRUE(result.failed()) << c.reply;
        EXPECT_EQ(thrownText(result), c.message) << c.reply;
    }
    // 529 is the status the Anthropic API sends when it is overloaded.
    provider.answer(529, "{}");
    EXPECT_EQ(thrownText(write({.subject = "s"})), "Claude is busy, try again in a moment.");
}

TEST_F(CarouselClaude, WithoutAWayToTheModel) {
    // There are two ways to the model, a key of one's own and a signed-in account, and both have
    // to be closed before the configuration is empty.
    settings.setAnthropicKey("");
    account->signOut();
    ASSERT_EQ(claude->configuration(), std::nullopt);
    auto result = write({.subject = "s"});
    ASSERT_TRUE(result.failed());
    EXPECT_EQ(thrownText(result), "To write with Claude, " + account->claudeAccessHint() + ".");
    // The failure comes before anything is sent.
    EXPECT_EQ(provider.count(), 0u);
}

}  // namespace
}  // namespace pelmora
