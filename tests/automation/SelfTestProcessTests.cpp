// The real pelmora running the self-test group off screen: temporary data and settings folders,
// its real MCP server (on the port PELMORA_MCP_PORT names) and the real pelmora-mcp beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <nlohmann/json.hpp>

#include "agent/ToolTable.h"
#include "platform/ScratchFolder.h"
#include "support/CommandOutput.h"
#include "support/ShotRunProcess.h"
#include "support/ui/XvfbSession.h"

namespace pelmora {
namespace {

// The checks in the order their lines come.
const std::vector<std::string>& selfTestCheckOrder() {
    // A report line's place in this list becomes its index in the test below, so a new check must
    // be inserted where the application reports it, not at the end.
    static const std::vector<std::string> order{
        "mcp.start", "mcp.initialize", "mcp.auth-rejects-bad-token", "mcp.tools/list",
        "mcp.get_project", "mcp.render_frame", "mcp.add_text_clip", "mcp.set_keyframe",
        "mcp.stdio-bridge", "voice.en-available", "voice.synthesize", "transcribe.en",
        "rush.silence-cut", "captions.from-transcript", "vision.cutout", "cutout.setup",
        "cutout.keeps-photo", "cutout.refine-paints-mask", "cutout.masks-hidden-from-media",
        "cutout.reset", "cutout.renders", "cutout.restore-background", "reframe.track",
        "pixels.content-fill", "pixels.magic-wand", "fal.generate"};
    return order;
}

testing::ChildRunOutput runSelfTestGroup(const testing::ScratchFolder& scratch, std::uint16_t port) {
    // The child gets its port through the environment, so the test knows beforehand which endpoint
    // the report must name.
    return testing::runShotGroups(scratch, scratch / "out", "selftest",
                                  {{"PELMORA_MCP_PORT", QString::number(port)}, {"PELMORA_TEST_FAL_KEY", ""}});
}

TEST(SelfTestProcess, TheSelfTestGroupChecksTheServicesOfTheRealApplication) {
    testing::ScratchFolder scratch;
    // The user's own port setting, which the run must give back.
    std::filesystem::create_directories(scratch / "config" / "pelmora");
    // The smallest speech model, which the test fixture hub_test_models keeps in the cache.
    std::ofstream(scratch / "config" / "pelmora" / "defaults.json")
        << R"({"mcpPort": {"integer": 19600}, "speechModel": {"text": "openai/whisper-tiny"}})";
    std::uint16_t port = 0;
    {
        // Port 0 lets the system pick a free one. The probe has a block of its own because its
        // destructor closes the listener, and the child cannot bind the port while the probe holds
        // it.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const testing::ChildRunOutput run = runSelfTestGroup(scratch, port);
    // A run that was cut off leaves a status and lines that say little, so the test stops here
    // before it reads them.
    ASSERT_TRUE(run.ended) << "no end within the limit";
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "DONE");

    // The report lines, in the table's order, each check at most once.
    std::map<std::string, std::string> byName;
    // Positions are indexes into selfTestCheckOrder: vision.cutout is 14, cutout.setup 15 and
    // cutout.keeps-photo 16. A run without cutout.setup gives 14, 16, which is still sorted, so
    // this catches a check out of turn and not one that is missing.
    std::vector<std::size_t> positions;
    std::string lastReport;
    // Group 2 is the name, which holds no space, and the detail after the dot is optional. Other
    // lines, such as SHOT and DONE, do not match and are skipped.
    const std::regex reportLine("(PASS|FAIL) (\\S+)( \u00B7 (.*))?");
    for (const std::string& line : run.lines) {
        std::smatch found;
        if (!std::regex_match(line, found, reportLine)) continue;
        const auto at = std::find(selfTestCheckOrder().begin(), selfTestCheckOrder().end(), found[2].str());
        ASSERT_NE(at, selfTestCheckOrder().end()) << line;
        positions.push_back(std::size_t(at - selfTestCheckOrder().begin()));
        // is_sorted accepts equal neighbours, so a repeated check has to be caught here.
        EXPECT_FALSE(byName.contains(found[2])) << line;
        byName[found[2]] = line;
        lastReport = line;
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // The last report line is followed directly by DONE.
    ASSERT_GE(run.lines.size(), 2u);
    const std::string beforeDone = run.lines[run.lines.size() - 2];
    EXPECT_TRUE(beforeDone == lastReport || beforeDone.starts_with("SHOT ")) << beforeDone;

    const std::string endpoint = "http://127.0.0.1:" + std::to_string(port) + "/mcp";
    // Lines whose whole text is known beforehand. The tool count comes from the tool table linked
    // into this test, so a new tool needs no edit here.
    const std::map<std::string, std::string> exact{
        {"mcp.start", "PASS mcp.start \u00B7 " + endpoint},
        {"mcp.initialize", "PASS mcp.initialize"},
        {"mcp.auth-rejects-bad-token", "PASS mcp.auth-rejects-bad-token"},
        {"mcp.tools/list",
         "PASS mcp.tools/list \u00B7 " + std::to_string(AgentTools::allTools().size()) + " tools"},
        {"mcp.add_text_clip", "PASS mcp.add_text_clip"},
        {"mcp.set_keyframe", "PASS mcp.set_keyframe \u00B7 2 keyframes"},
        {"mcp.stdio-bridge", "PASS mcp.stdio-bridge \u00B7 2 replies"},
        {"cutout.masks-hidden-from-media", "PASS cutout.masks-hidden-from-media"},
        {"cutout.reset", "PASS cutout.reset"},
        {"cutout.restore-background", "PASS cutout.restore-background"},
        {"pixels.content-fill", "PASS pixels.content-fill"},
        {"pixels.magic-wand", "PASS pixels.magic-wand"},
    };
    // operator[] adds an empty string for a name that was not reported, so a missing check fails
    // as a mismatch. It also leaves that name in the map, so the contains checks further down must
    // ask about names that were not looked up this way.
    for (const auto& [name, line] : exact) EXPECT_EQ(byName[name], line) << name;
    EXPECT_TRUE(std::regex_match(byName["mcp.get_project"],
                                 std::regex("PASS mcp.get_project \u00B7 \\d+ characters")))
        << byName["mcp.get_project"];
    EXPECT_TRUE(std::regex_match(byName["mcp.render_frame"],
                                 std::regex("PASS mcp.render_frame \u00B7 \\d+ bytes")));
    // The portrait's subject is found, so the checks that need the cut pass too.
    EXPECT_EQ(byName["vision.cutout"], "PASS vision.cutout \u00B7 800\u00D7800");
    EXPECT_EQ(byName["cutout.keeps-photo"], "PASS cutout.keeps-photo");
    EXPECT_EQ(byName["cutout.refine-paints-mask"], "PASS cutout.refine-paints-mask");
    // The brightness values are not fixed here, but \d+ takes no minus sign: a value printed as
    // -1, which brightnessAt gives for a point it cannot read, fails even on a PASS line.
    EXPECT_TRUE(std::regex_match(byName["cutout.renders"],
                                 std::regex("PASS cutout.renders \u00B7 corner \\d+ vs page \\d+, "
                                            "middle \\d+ vs \\d+")))
        << byName["cutout.renders"];
    EXPECT_TRUE(std::regex_match(byName["reframe.track"],
                                 std::regex("PASS reframe.track \u00B7 \\d+ samples in \\d+\\.\\d s")))
        << byName["reframe.track"];
    // This line comes when the page checks have no portrait to work on, so it must be missing
    // after a good cut.
    EXPECT_FALSE(byName.contains("cutout.setup"));
    EXPECT_FALSE(byName.contains("fal.generate"));
    // The speech chain runs whole on this computer's voice and recogniser: the sentence spoken,
    // its word "test" heard, the silences cut and the karaoke captions made.
    EXPECT_TRUE(byName["voice.en-available"].starts_with("PASS voice.en-available \u00B7 "))
        << byName["voice.en-available"];
    EXPECT_TRUE(std::regex_match(byName["voice.synthesize"],
                                 std::regex("PASS voice.synthesize \u00B7 \\d+\\.\\d s")))
        << byName["voice.synthesize"];
    // [1-9] refuses a count of 0 words, and \S after the colon demands some recognised text.
    EXPECT_TRUE(std::regex_match(byName["transcribe.en"],
                                 std::regex("PASS transcribe.en \u00B7 [1-9]\\d* words in "
                                            "\\d+\\.\\d s: \\S.*")))
        << byName["transcribe.en"];
    EXPECT_TRUE(std::regex_match(byName["rush.silence-cut"],
                                 std::regex("PASS rush.silence-cut \u00B7 [1-9]\\d* pieces, "
                                            "\\d+\\.\\d\\d \u2192 \\d+\\.\\d\\d s")))
        << byName["rush.silence-cut"];
    EXPECT_EQ(byName["captions.from-transcript"], "PASS captions.from-transcript");

    const auto out = scratch / "out";
    // identify looks at the file's content, so a picture of another kind saved under a .jpg name
    // is caught.
    EXPECT_EQ(testing::commandOutput("identify -format '%m' " +
                                     testing::shellQuoted(out / "30-mcp-frame.jpg")),
              "JPEG");
    EXPECT_GT(std::filesystem::file_size(out / "30-mcp-frame.jpg"), 5000u);
    for (const auto& [name, size] : std::vector<std::pair<std::string, QSize>>{
             {"31b-cutout-page", {1080, 1920}},
             {"32-content-fill", {600, 400}}}) {
        // A missing or unreadable file loads as a null image of size 0 × 0, so the size comparison
        // covers that case too.
        const QImage shot(QString::fromStdString((out / (name + ".png")).string()));
        EXPECT_EQ(shot.size(), size) << name;
    }

    EXPECT_TRUE(std::filesystem::exists(out / "31-cutout.png"));

    // The port setting is the user's again, and the server is down.
    const auto defaults = nlohmann::json::parse(
        testing::readFile(scratch / "config" / "pelmora" / "defaults.json"));
    // The server ran on the probed port, so finding 19600 shows that the run did not leave its own
    // port in the file.
    EXPECT_EQ(defaults["mcpPort"]["integer"], 19600) << defaults.dump();
}

}  // namespace
}  // namespace pelmora
