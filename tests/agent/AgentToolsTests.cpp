/*
 * Checks how a tool call is carried out from its arguments to its answer, and the helpers that
 * work rests on. Most call checks go through `callText`, which looks a tool up in a small test
 * table, runs it with the event loop turning and reduces success or failure to one text to
 * compare. Other tests look at the table itself, the reading of arguments, the writing of JSON and
 * the reuse of transcribed words. Tools that need a project find it through an application model
 * bound globally, so the fixture that binds one must unbind it again for the tests that expect
 * none.
 */
#include "agent/AgentTools.h"

#include <gtest/gtest.h>

#include <clocale>

#include "agent/AgentTestSupport.h"
#include "agent/ClipWords.h"
#include "agent/JsonText.h"
#include "platform/net/Base64.h"
#include "agent/TestToolFamily.h"
#include "agent/ToolArguments.h"
#include "agent/ToolTable.h"
#include "appmodel/AppModelFixture.h"
#include "model/AIError.h"

namespace pelmora {
namespace {

using testing::makeTestTools;
using testing::runTask;

// Built at the first call and kept until the program ends, so pointers to its tools stay valid
// across tests.
const ToolTable& testTable() {
    static const ToolTable table(makeTestTools());
    return table;
}

// The text of a call's outcome: the answer's text, or "error: " and the failure's message.
std::string callText(const std::string& name, const Json& arguments) {
    const AgentTool* tool = testTable().find(name);
    // A mistyped tool name in a test case shows up as this text in the comparison instead of a
    // crash on a null pointer.
    if (!tool) return "no tool " + name;
    auto outcome = runTask(AgentTools::callTool(*tool, arguments));
    if (outcome.failed()) return "error: " + AgentTools::describeFailure(outcome.error());
    const Json content = AgentTools::toolContent(outcome.get());
    // Reads the first block of the MCP form. A block without text, such as a picture, gives the
    // whole answer as JSON instead.
    return content["content"][0].value("text", content.dump());
}

TEST(CallTool, ChecksTheArgumentsBeforeTheToolRuns) {
    struct Case {
        const char* tool;
        Json arguments;
        std::string expected;
    };
    // The arguments are checked in a fixed order, unknown names before missing ones, and the tool
    // runs when both checks pass: "hi" with times 2 then gives "hihi". The last case relies on no
    // application model being bound in this test.
    const Case cases[] = {
        {"echo", {{"text", "hi"}, {"times", 2}}, "hihi"},
        // Unknown and missing together: only the unknown message.
        {"echo",
         {{"colour", "red"}},
         "error: echo: unknown argument colour. Expected: text, times."},
        // Two or more: plural, both lists sorted.
        {"echo",
         {{"text", "x"}, {"zoom", 1}, {"Alpha", 2}},
         "error: echo: unknown arguments Alpha, zoom. Expected: text, times."},
        // Missing names in the order of `required`; null counts as missing.
        {"place", Json::object(), "error: place: missing y, x, label."},
        {"place", {{"x", 1}, {"y", nullptr}}, "error: place: missing y, label."},
        {"place", {{"x", 1}, {"y", 2.5}, {"label", "a"}}, R"({"label":"a","x":1,"y":2.5})"},
        // No properties: any argument is unknown and the expected list is empty.
        {"no_args", {{"a", 1}}, "error: no_args: unknown argument a. Expected: ."},
        {"no_args", Json::object(), "ok"},
        // The tool's own failure passes through unchanged.
        {"fail", Json::object(), "error: It broke."},
        {"project_name", Json::object(),
         "error: No project is open. Call create_project or open_project first."},
    };
    for (const Case& c : cases) EXPECT_EQ(callText(c.tool, c.arguments), c.expected) << c.tool;
}

TEST(CallTool, ResultsInTheirMcpAndAgentForms) {
    // Compact, sorted keys, UTF-8 kept, UUIDs upper-case.
    EXPECT_EQ(
        callText("describe", Json::object()),
        R"({"alpha":{"a":"é","b":0.25},"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","zeta":1})");
    // A value that cannot be written reads "{}" for both callers.
    EXPECT_EQ(callText("describe", {{"broken", true}}), "{}");
    // The bytes FF and FE occur nowhere in valid UTF-8, so this text cannot be written as JSON.
    const ToolOutput broken = ToolOutput::json({{"text", std::string("\xFF\xFE")}});
    EXPECT_EQ(AgentTools::toolContent(broken)["content"][0]["text"], "{}");
    EXPECT_EQ(AgentTools::toolResultBlock("t1", broken)["content"], "{}");

    // Six bytes are two groups of three and so become eight Base64 characters without padding.
    const ToolOutput picture = ToolOutput::image(std::string("\x89PNG\r\n", 6), "image/png");
    // The two forms differ in shape, not just in names: MCP puts the data and `mimeType` directly
    // in the block, while the agent's block nests them under `source` with `media_type`.
    EXPECT_EQ(
        AgentTools::toolContent(picture),
        Json::parse(R"({"content":[{"type":"image","data":"iVBORw0K","mimeType":"image/png"}]})"));
    EXPECT_EQ(AgentTools::toolResultBlock("tu_1", picture),
              Json::parse(R"({"type":"tool_result","tool_use_id":"tu_1","content":[{"type":"image",
                 "source":{"type":"base64","media_type":"image/png","data":"iVBORw0K"}}]})"));
    // A text result is a bare string for the agent, where MCP wraps it in a list of blocks.
    EXPECT_EQ(AgentTools::toolResultBlock("tu_2", ToolOutput::text("Done.")),
              Json::parse(R"({"type":"tool_result","tool_use_id":"tu_2","content":"Done."})"));
    // The failure flag is spelled `isError` for MCP and `is_error` for the agent; mixing them up
    // would make a failure read as a success.
    EXPECT_EQ(AgentTools::errorContent("Nope."),
              Json::parse(R"({"content":[{"type":"text","text":"Nope."}],"isError":true})"));
    EXPECT_EQ(
        AgentTools::errorResultBlock("tu_3", "Nope."),
        Json::parse(
            R"({"type":"tool_result","tool_use_id":"tu_3","content":"Nope.","is_error":true})"));
}

TEST(CallTool, AWorkerHopComesBackToTheMainThread) {
    // The sum of 1 to 100 is 100 * 101 / 2 = 5050, worked out off the main thread. The way back
    // needs the main event loop, which `runTask` keeps turning while it waits.
    EXPECT_EQ(
        callText("on_worker", {{"n", 100}}),
        R"({"resumed_on_main":true,"started_on_main":true,"sum":5050,"worker_was_main":false})");
    // A failure on the worker reaches the awaiting task.
    auto failing = []() -> Task<int> {
        // The exception crosses threads: thrown on the worker, it comes out of `co_await` here and
        // becomes the task's own outcome.
        co_return co_await onWorker([]() -> int { throw AIError("worker failed"); });
    };
    auto outcome = runTask(failing());
    ASSERT_TRUE(outcome.failed());
    EXPECT_EQ(AgentTools::describeFailure(outcome.error()), "worker failed");
}

TEST(ToolTable, SchemaLookupAndSerialisedList) {
    const ToolTable& table = testTable();
    // The same address, not just an equal tool: `find` points into the table's own list. Names
    // must match whole and in case, as the next two lines show.
    EXPECT_EQ(table.find("echo"), &table.tools()[0]);
    EXPECT_EQ(table.find("Echo"), nullptr);
    EXPECT_EQ(table.find("ech"), nullptr);
    // `required` keeps the order in which the tool declares it, here y before x, and the order
    // counts when JSON arrays are compared. The order of an object's members does not.
    EXPECT_EQ(AgentTools::inputSchema(*table.find("place")),
              Json::parse(R"({"type":"object","properties":{"x":{"type":"number"},
                 "y":{"type":"number"},"label":{"type":"string","description":"A label"}},
                 "required":["y","x","label"],"additionalProperties":false})"));
    // A tool without arguments still writes out both empty collections.
    EXPECT_EQ(AgentTools::inputSchema(*table.find("no_args")),
              Json::parse(R"({"type":"object","properties":{},"required":[],
                 "additionalProperties":false})"));
    // The list is ready-made text, so it is parsed before comparing. The schema's key here is
    // `inputSchema`, not the `input_schema` of the agent's request.
    const Json list = Json::parse(table.toolsListResult());
    ASSERT_EQ(list["tools"].size(), table.size());
    EXPECT_EQ(list["tools"][2]["name"], "place");
    EXPECT_EQ(list["tools"][2]["inputSchema"], AgentTools::inputSchema(table.tools()[2]));

    std::vector<AgentTool> twice = makeTestTools();
    // The first tool again, so one name stands twice; the constructor refuses that, as a lookup by
    // name could not tell the two apart.
    twice.push_back(twice.front());
    EXPECT_THROW(ToolTable{std::move(twice)}, std::invalid_argument);
}

TEST(ToolTable, WholeTableHasTheFamiliesInTheirFixedOrder) {
    const auto& families = ToolTable::familySlots();
    const std::vector<std::pair<std::string_view, std::size_t>> expected = {
        {"AgentTools", 39},     {"StudyTools", 20},   {"Tools3D", 9},    {"TalkTools", 8},
        {"PhotoshopTools", 19}, {"CarouselTools", 3}, {"SoundTools", 1}, {"BlockTools", 1},
        {"CheckTools", 1},      {"ContextTools", 2}};
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(families.size(), expected.size());
    // `complete` adds up what the families declare, `built` what they really make. The declared
    // counts give 39 + 20 + 9 + 8 + 19 + 3 + 1 + 1 + 1 + 2 = 103.
    std::size_t complete = 0, built = 0;
    for (std::size_t i = 0; i < families.size(); ++i) {
        EXPECT_EQ(families[i].name, expected[i].first);
        EXPECT_EQ(families[i].expectedCount, expected[i].second);
        complete += families[i].expectedCount;
        // A family lists the tools whose run actions are built, never more than it holds.
        if (families[i].make) {
            // Makes the family's tools anew just to count them; the shared table is compared with
            // the total at the end.
            const std::size_t made = families[i].make().size();
            EXPECT_GT(made, 0u) << families[i].name;
            EXPECT_LE(made, families[i].expectedCount) << families[i].name;
            built += made;
        }
    }
    EXPECT_EQ(complete, 103u);
    // Built once: the same table every time, holding exactly the built families.
    EXPECT_EQ(&AgentTools::allTools(), &AgentTools::allTools());
    EXPECT_EQ(AgentTools::allTools().size(), built);
}

TEST(ToolArguments, ReadEachValueByItsJsonType) {
    using namespace ToolArguments;
    using PhotoshopTools::readNumber;
    using PhotoshopTools::readNumbers;
    // One member for each kind of value; "absent" is left out on purpose, to stand for an argument
    // that was not given.
    const Json args = Json::parse(R"({"i":3,"f":0.5,"whole":3.0,"s":"3","n":null,"b":true,
        "id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","bad_id":"E621E1F8","arr":[1,"a",2.5,null]})");
    EXPECT_EQ(readNumber(member(args, "i")), 3.0);
    EXPECT_EQ(readNumber(member(args, "f")), 0.5);
    // A text of digits is not converted to a number, and null reads like a missing value.
    EXPECT_EQ(readNumber(member(args, "s")), std::nullopt);
    EXPECT_EQ(readNumber(member(args, "n")), std::nullopt);
    EXPECT_EQ(readNumber(member(args, "absent")), std::nullopt);
    // A number written 3.0 counts as whole. 0.5 gives nothing and is not rounded.
    EXPECT_EQ(readInteger(member(args, "whole")), 3);
    EXPECT_EQ(readInteger(member(args, "f")), std::nullopt);
    EXPECT_EQ(readInteger(member(args, "s")), std::nullopt);
    // Entries that are not numbers are skipped and do not spoil the list: of 1, "a", 2.5 and null,
    // 1 and 2.5 remain.
    EXPECT_EQ(readNumbers(member(args, "arr")), (std::vector<double>{1.0, 2.5}));
    EXPECT_EQ(readNumbers(member(args, "i")), std::nullopt);
    EXPECT_EQ(readNumbers(member(args, "b")), std::nullopt);
    // Needs a name because the readers take a pointer. An empty list gives an empty result, which
    // a caller can tell from a missing argument.
    const Json empty = Json::array();
    EXPECT_EQ(readNumbers(&empty), std::vector<double>{});
    EXPECT_EQ(readNumbers(member(args, "absent")), std::nullopt);
    EXPECT_EQ(readString(member(args, "s")), "3");
    EXPECT_EQ(readString(member(args, "i")), std::nullopt);
    EXPECT_EQ(readBool(member(args, "b")), true);
    EXPECT_EQ(readBool(member(args, "i")), std::nullopt);
    ASSERT_TRUE(readUUID(member(args, "id")));
    // Lower-case input is accepted and comes out in upper case.
    EXPECT_EQ(readUUID(member(args, "id"))->toString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(readUUID(member(args, "bad_id")), std::nullopt);
    EXPECT_EQ(readUUID(member(args, "i")), std::nullopt);
}

TEST(ToolArguments, CheckKeysNamesTheUnknownAndTheExpectedSorted) {
    const std::set<std::string> levels = {"in_black", "in_white", "gamma", "out_black",
                                          "out_white"};
    // The names are those allowed, not those required: one out of five is enough.
    EXPECT_NO_THROW(PhotoshopTools::checkKeys(Json::parse(R"({"gamma":1})"), levels, "levels"));
    // Turns the outcome into text, with "no failure" for a call that passes, so a check that
    // wrongly accepts shows up as a mismatch.
    auto message = [&](const char* object) {
        try {
            PhotoshopTools::checkKeys(Json::parse(object), levels, "levels");
        } catch (const AIError& e) {
            return std::string(e.message());
        }
        return std::string("no failure");
    };
    EXPECT_EQ(message(R"({"white":1})"),
              "levels: unknown white. Expected: gamma, in_black, in_white, out_black, out_white.");
    // Several unknown names are sorted, not listed as given, and the known `gamma` is not among
    // them.
    EXPECT_EQ(message(R"({"white":1,"black":2,"gamma":1})"),
              "levels: unknown black, white. Expected: gamma, in_black, in_white, out_black, "
              "out_white.");
}

TEST(JsonText, NumbersRoundingAndBase64AreTheSameEverywhere) {
    // A locale with a decimal comma changes nothing.
    const char* previous = std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(writeCompactJSON(Json{{"x", 0.5}, {"a", 1.25}}), R"({"a":1.25,"x":0.5})");
    // The locale belongs to the whole process, so it is put back to "C" for the tests that follow.
    if (previous) std::setlocale(LC_ALL, "C");
    // JSON has no form for infinity, so the writer reports failure and does not put something else
    // in its place. The next line does the same with a UTF-8 sequence cut off after its first
    // byte.
    EXPECT_EQ(writeCompactJSON(Json{{"x", INFINITY}}), std::nullopt);
    EXPECT_EQ(writeCompactJSON(Json::array({std::string("\xC3"), 1})), std::nullopt);
    // Where the writer gives nothing, the answer text falls back to an empty object.
    EXPECT_EQ(jsonAnswerText(Json{{"x", NAN}}), "{}");

    EXPECT_EQ(roundTo(2.345, 2), 2.35);
    // 0.125 is exact in binary, so this is a true half: -12.5 hundredths become -13.
    EXPECT_EQ(roundTo(-0.125, 2), -0.13);  // halves away from zero
    EXPECT_EQ(roundTo(0.5, 0), 1.0);
    EXPECT_EQ(roundTo(0.1234, 3), 0.123);

    // Covers each remainder of a division by three. The 100 bytes are 33 full groups, which give
    // 132 slashes, and one byte left over, which gives "/w==".
    const std::pair<std::string, std::string> base64[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {std::string(100, '\xFF'), std::string(132, '/') + "/w=="}};
    for (const auto& [bytes, text] : base64) EXPECT_EQ(encodeBase64(bytes), text);
}

class RequireEditorTest : public testing::AppModelTest {
protected:
    void SetUp() override {
        AppModelTest::SetUp();
        // After the base set-up, which provides `app`; the tools reach the model through this
        // binding.
        AgentTools::bindAppModel(&*app);
    }
    void TearDown() override {
        // Unbound before the model is taken down, so no tool is left with a pointer to it and
        // later tests find no open project again.
        AgentTools::bindAppModel(nullptr);
        AppModelTest::TearDown();
    }
};

TEST_F(RequireEditorTest, ToolsHoldTheEditorAndKnowWhenItIsNoLongerOpen) {
    EXPECT_EQ(callText("project_name", Json::object()),
              "error: No project is open. Call create_project or open_project first.");
    app->openEditor(makeProject("Holiday"));
    EXPECT_EQ(callText("project_name", Json::object()), "Holiday");

    // A tool that waits across a suspension holds the editor like this, by shared ownership, and
    // compares it with the open one when it resumes.
    std::shared_ptr<ProjectEditor> held = AgentTools::requireEditor();
    EXPECT_TRUE(AgentTools::isOpenEditor(held));
    app->openEditor(makeProject("Next"));
    // The editor a suspended tool holds outlives the switch, and the tool can tell.
    EXPECT_EQ(held->getProject().name, "Holiday");
    EXPECT_FALSE(AgentTools::isOpenEditor(held));
    EXPECT_TRUE(AgentTools::isOpenEditor(AgentTools::requireEditor()));
}

TEST(ClipWords, ReusedOnlyForTheClipAsItWasTranscribed) {
    Clip clip;
    clip.layer.content = LayerContent::video(MediaContent{Uuid::random()});
    clip.duration = 4;
    clip.trimIn = 1;
    ClipWords words;
    words.store(clip, "en-US", {{"hello", 0.1, 0.5}});
    ASSERT_NE(words.find(clip, "en-US"), nullptr);
    EXPECT_EQ(words.find(clip, "en-US")->front().text, "hello");
    // Words belong to a language too: another locale finds nothing although the clip is unchanged.
    EXPECT_EQ(words.find(clip, "fr-FR"), nullptr);

    struct Change {
        const char* what;
        void (*apply)(Clip&);
    };
    // Each entry alters one property the words depend on. A different trim, speed, length or
    // source would leave the stored times pointing at the wrong moments.
    const Change changes[] = {
        {"trim", [](Clip& c) { c.trimIn = 2; }},
        {"speed", [](Clip& c) { c.speed = 2; }},
        {"length", [](Clip& c) { c.duration = 3; }},
        {"asset",
         [](Clip& c) { c.layer.content = LayerContent::video(MediaContent{Uuid::random()}); }},
    };
    for (const Change& change : changes) {
        // A copy keeps the clip's id, so a miss can come only from the one property changed.
        Clip changed = clip;
        change.apply(changed);
        EXPECT_EQ(words.find(changed, "en-US"), nullptr) << change.what;
    }
    // Replacing the entry for the clip as it is now makes it current again.
    Clip trimmed = clip;
    trimmed.trimIn = 2;
    // Same id, new trim: the lookup that missed in the loop for `trimIn` 2 now succeeds.
    words.store(trimmed, "en-US", {{"again", 0, 1}});
    EXPECT_EQ(words.find(trimmed, "en-US")->front().text, "again");
    // The tools and other callers share one store, which is why the test above uses a local one.
    EXPECT_EQ(&AgentTools::clipWords(), &ClipWords::shared());
}

}  // namespace
}  // namespace pelmora
