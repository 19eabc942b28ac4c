// The self-test's families in this process, on a real application model: the report line, the
// brightness probe and the render rule, the MCP checks against the real server and the real
// pelmora-mcp (and with the port taken, a helper that never answers, a helper that is absent),
// the speech chain on a real recording, the cut-out checks on a real page, the pixel tools, and
// live generation against a stand-in for the generation service's queue.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include <QBuffer>
#include <QTcpServer>
#include <QTcpSocket>

#include "agent/AgentBridge.h"
#include "agent/AgentTools.h"
#include "agent/ToolTable.h"
#include "appmodel/AppModelFixture.h"
#include "automation/LaunchContent.h"
#include "automation/SelfTest.h"
#include "automation/ShotSession.h"
#include "editor/ProjectEditor.h"
#include "platform/ScratchFolder.h"
#include "platform/net/Endpoints.h"
#include "render/SubjectMatte.h"
#include "support/BuildPaths.h"
#include "support/EventLoopWait.h"
#include "support/FalTestServer.h"
#include "support/SpeechFixtures.h"
#include "support/WhisperTestModel.h"

namespace pelmora {
namespace {

std::vector<std::string> splitSelfTestLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the newline and gives no extra entry after a final one: "A\nB\n" becomes two
    // lines. The tests count on this when they compare the number of report lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A port nobody listens on now.
std::uint16_t freeSelfTestPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The number is read before the probe's destructor closes the listener, which frees the port
    // for the caller.
    return probe.serverPort();
}

TEST(SelfTestReport, LinesAreTheWordTheNameAndOnlyAGivenDetail) {
    // PASS and FAIL each come with and without a detail, so the word and the detail are shown to
    // be independent. With an empty detail the separating dot must go as well.
    const struct {
        const char* name;
        bool passed;
        const char* detail;
        const char* line;
    } cases[] = {
        {"cutout.reset", true, "", "PASS cutout.reset"},
        {"mcp.render_frame", false, "0 bytes", "FAIL mcp.render_frame \u00B7 0 bytes"},
        {"vision.cutout", true, "800\u00D7800", "PASS vision.cutout \u00B7 800\u00D7800"},
        {"cutout.setup", false, "", "FAIL cutout.setup"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelfTest::formatReportLine(c.name, c.passed, c.detail), c.line) << c.name;
}

TEST(SelfTestProbes, BrightnessIsTheUnpremultipliedSumTimes85OrMinusOne) {
    // Four pixels of a 2 × 2 page drawn at 4 × 4: opaque white, half-covered grey, clear, red.
    QImage image(4, 4, QImage::Format_RGBA8888_Premultiplied);
    // A new QImage has undefined pixels. The fill also provides the alpha 0 pixel that the case at
    // (1.5, 1.5) reads.
    image.fill(Qt::transparent);
    // The bytes are copied in as they are, in R, G, B, A order, so the test decides the
    // premultiplied values itself. A colour setter would convert them first.
    const auto setPixel = [&](int x, int y, std::array<uchar, 4> rgba) {
        std::memcpy(image.scanLine(y) + 4 * x, rgba.data(), 4);
    };
    setPixel(0, 0, {255, 255, 255, 255});
    setPixel(2, 0, {64, 64, 64, 128});  // 0.5 each once un-premultiplied
    setPixel(0, 2, {255, 0, 0, 255});
    Design design;
    design.size = {2, 2};
    // Page points are scaled by 4 / 2 = 2 and cut down to a pixel: (1.2, 0.2) becomes (2.4, 0.4),
    // which is pixel (2, 0). For x = -0.1 the column is -0.2, and cutting that toward zero would
    // wrongly land on column 0, so the case pins that it counts as outside.
    const struct {
        double x, y;
        int brightness;
    } cases[] = {
        {0.1, 0.1, 255},  // 3 × 85
        {1.2, 0.2, 127},  // 1.5 × 85 = 127.5, cut toward zero
        {0.1, 1.1, 85},
        {1.5, 1.5, -1},   // alpha 0
        {2.0, 0.5, -1},   // column 4: outside
        {-0.1, 0.5, -1},  // outside
        {0.5, 2.5, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelfTest::brightnessAt(image, design, c.x, c.y), c.brightness) << c.x << "," << c.y;
    // A null image has no pixel at all and gives the same -1 as a point outside the page.
    EXPECT_EQ(SelfTest::brightnessAt(QImage(), design, 0, 0), -1);
}

TEST(SelfTestProbes, TheRenderRuleAndTheTrackingCountHoldAtTheirEdges) {
    // The corner must be close to its background and the middle far from its own. A corner
    // difference of 11 passes and 12 fails; a middle difference of 12 fails and 13 passes. A
    // brightness of -1 is compared like a number: corner -1 against -1 differs by 0, middle -1
    // against 40 by 41, so the rule holds.
    const struct {
        int corner, cornerBackground, middle, middleBackground;
        bool passes;
    } cases[] = {
        {100, 89, 150, 137, true},    // corner 11, middle 13
        {100, 88, 150, 137, false},   // corner 12
        {100, 111, 137, 150, true},   // differences either way round
        {100, 100, 150, 138, false},  // middle 12
        {-1, -1, -1, 40, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelfTest::rendersCutout(c.corner, c.cornerBackground, c.middle, c.middleBackground),
                  c.passes)
            << c.corner << " " << c.cornerBackground << " " << c.middle << " " << c.middleBackground;
    // Four samples are the least that count as a track.
    EXPECT_FALSE(SelfTest::tracksEnough(3));
    EXPECT_TRUE(SelfTest::tracksEnough(4));
}

TEST(SelfTestProbes, ThePortraitIsAnOrangeDiscOnABlockOverTheNightPicture) {
    const QImage portrait = SelfTest::makePortraitPicture();
    ASSERT_EQ(portrait.size(), QSize(800, 800));
    const QColor orange(249, 115, 22);
    // Block 250…550 × 400…720 and disc centred at (400, 300) from the top.
    for (const QPoint p : {QPoint(260, 700), QPoint(540, 410), QPoint(400, 300), QPoint(400, 190)})
        EXPECT_EQ(portrait.pixelColor(p), orange) << p.x() << "," << p.y();
    // These points bracket the shapes. (400, 190) above is 110 from the disc's centre and orange,
    // while (300, 200) is about 141 away and not. The columns 240 and 560 lie 10 outside the
    // block, and row 760 lies 40 below it.
    for (const QPoint p : {QPoint(240, 700), QPoint(300, 200), QPoint(400, 760), QPoint(560, 410)})
        EXPECT_NE(portrait.pixelColor(p), orange) << p.x() << "," << p.y();
}

TEST(SelfTestBridge, TheHelperIsBesideTheProgramElseInItsInstalledPlace) {
    testing::ScratchFolder scratch;
    // The lookup is given the bin folder alone, so it has to reach libexec/pelmora through bin's
    // parent.
    const auto bin = scratch / "bin", libexec = scratch / "libexec" / "pelmora";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(libexec);
    EXPECT_EQ(SelfTest::findBridgeHelper(bin), std::nullopt);
    const auto installed = libexec / "pelmora-mcp";
    std::ofstream(installed) << "#!/bin/sh\n";
    // A file written by ofstream has no execute permission, and the lookup must pass over it as if
    // nothing were there.
    EXPECT_EQ(SelfTest::findBridgeHelper(bin), std::nullopt) << "not executable";
    std::filesystem::permissions(installed, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(SelfTest::findBridgeHelper(bin), installed);
    std::ofstream(bin / "pelmora-mcp") << "#!/bin/sh\n";
    std::filesystem::permissions(bin / "pelmora-mcp", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    // The installed helper is still in place, so this shows that the one beside the program wins
    // when both exist.
    EXPECT_EQ(SelfTest::findBridgeHelper(bin), bin / "pelmora-mcp");

    // The three lines, compact, members in order.
    const auto& lines = SelfTest::bridgeLines();
    // Two of the three lines carry an id. The initialized line is a JSON-RPC notification, which
    // gets no answer, so a working bridge gives 2 replies.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":)"
              R"("2025-06-18","capabilities":{},"clientInfo":{"name":"stdio","version":"1"}}})");
    EXPECT_EQ(lines[1], R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    EXPECT_EQ(lines[2], R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})");
}

// A helper that reads nothing and never ends is ended at the limit, and reaped.
TEST(SelfTestBridge, AHelperThatNeverAnswersIsEndedAtTheLimitWithNoOutput) {
    testing::ScratchFolder scratch;
    const auto script = scratch / "pelmora-mcp";
    const auto pidFile = scratch / "pid";
    // exec replaces the shell with sleep under the same process id, so the number in the pid file
    // is that of the process that has to be ended. The echo puts some output in the pipe that must
    // not be taken for a reply.
    std::ofstream(script) << "#!/bin/sh\necho started\necho $$ > '" << pidFile.string()
                          << "'\nexec sleep 300\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // The optional tells a task that has not finished from one that finished with an empty string,
    // which is the expected result here.
    std::optional<std::string> output;
    startTask<std::string>(SelfTest::runBridge(script, "http://127.0.0.1:9/mcp", "token",
                                               SelfTest::bridgeLines(),
                                               std::chrono::milliseconds(1500)),
                           [&](TaskResult<std::string> result) { output = result.get(); });
    ASSERT_TRUE(testing::runEventsUntil([&] { return output.has_value(); }));
    EXPECT_EQ(*output, "") << "what came before the limit is not a reply";
    std::ifstream pidText(pidFile);
    pid_t pid = 0;
    pidText >> pid;
    ASSERT_GT(pid, 0);
    // Signal 0 sends nothing and just asks whether the process exists. An ended process that
    // nobody has waited for would still be found, so ESRCH shows that it was reaped too.
    EXPECT_EQ(::kill(pid, 0), -1) << "the helper is still there";
    EXPECT_EQ(errno, ESRCH);
}

// The common ground of the family tests. Every session made here writes its report to the one
// stream out, a test drives a family with await, and lines() then gives the report for comparison.
class SelfTestFamilies : public testing::AppModelTest {
protected:
    // The tools act on this model, as they act on the application's own in a run.
    void SetUp() override {
        AppModelTest::SetUp();
        // The base class sets up first because app is dereferenced here. TearDown goes the other
        // way round and unbinds the tools before the base class may take the model away.
        AgentTools::bindAppModel(&*app);
    }
    void TearDown() override {
        AgentTools::bindAppModel(nullptr);
        AppModelTest::TearDown();
    }
    // Each call gives a new session, but all of them share out, so the reports of several sessions
    // in one test follow one another.
    std::shared_ptr<ShotSession> makeSession() {
        std::filesystem::create_directories(scratch / "shots");
        return std::make_shared<ShotSession>(*app, scratch / "shots", out, clock, true);
    }
    // Runs the event loop until the task ends. An ASSERT in a helper leaves the helper and not the
    // test, so after a timeout the test body still goes on to its own checks.
    void await(Task<void> task) {
        bool ended = false;
        startTask<void>(std::move(task), [&](TaskResult<void> result) {
            // A failed task also sets ended, so the failure shows at once instead of after the 300
            // seconds.
            EXPECT_FALSE(result.failed());
            ended = true;
        });
        ASSERT_TRUE(testing::runEventsUntil(
            [&] {
                // The model's clock moves by half a second at each poll, so that waits measured on
                // it pass without real time going by.
                clock.advanceSeconds(0.5);
                return ended;
            },
            std::chrono::seconds(300)));
    }
    // A server on `port` (none: on the mcpPort setting, as the self-test starts it).
    std::shared_ptr<AgentBridge> makeBridge(std::optional<std::uint16_t> port) {
        McpEnvironment environment;
        environment.port = port;
        environment.token = "selftest-token";
        return std::make_shared<AgentBridge>(*app, AgentTools::allTools(), environment, defaults);
    }
    void openVideo() { app->openEditor(Seed::makeLaunchVideoProject({}, Uuid::random())); }
    // The whole stream is split anew at each call, so the result holds all that was reported up to
    // then.
    std::vector<std::string> lines() const { return splitSelfTestLines(out.str()); }

    std::ostringstream out;
};

TEST_F(SelfTestFamilies, TheMCPChecksPassAgainstTheRealServerAndBridge) {
    openVideo();
    const std::uint16_t port = freeSelfTestPort();
    auto bridge = makeBridge(port);
    bridge->start();
    ASSERT_TRUE(bridge->isRunning());
    SelfTest::Options options;
    // This is the built pelmora-mcp, named outright, so the search of findBridgeHelper plays no
    // part in this test.
    options.bridgeHelper = std::filesystem::path(pelmora::testing::mcpBinary());
    await(SelfTest::runMCPChecks(makeSession(), bridge, options));
    bridge->stop();

    const std::string endpoint = "http://127.0.0.1:" + std::to_string(port) + "/mcp";
    const auto got = lines();
    // The exact count guards the indexes below and shows that nothing else was printed.
    ASSERT_EQ(got.size(), 9u) << out.str();
    EXPECT_EQ(got[0], "PASS mcp.start \u00B7 " + endpoint);
    EXPECT_EQ(got[1], "PASS mcp.initialize");
    EXPECT_EQ(got[2], "PASS mcp.auth-rejects-bad-token");
    EXPECT_EQ(got[3], "PASS mcp.tools/list \u00B7 " +
                          std::to_string(AgentTools::allTools().size()) + " tools");
    EXPECT_TRUE(std::regex_match(got[4], std::regex("PASS mcp.get_project \u00B7 \\d+ characters")))
        << got[4];
    EXPECT_TRUE(std::regex_match(got[5], std::regex("PASS mcp.render_frame \u00B7 \\d+ bytes")))
        << got[5];
    EXPECT_EQ(got[6], "PASS mcp.add_text_clip");
    EXPECT_EQ(got[7], "PASS mcp.set_keyframe \u00B7 2 keyframes");
    EXPECT_EQ(got[8], "PASS mcp.stdio-bridge \u00B7 2 replies");
    const auto frame = scratch / "shots" / "30-mcp-frame.jpg";
    // file_size throws for a missing file, so its existence is asserted first.
    ASSERT_TRUE(std::filesystem::exists(frame));
    EXPECT_GT(std::filesystem::file_size(frame), 5000u);
    EXPECT_EQ(QImage(QString::fromStdString(frame.string())).format() != QImage::Format_Invalid, true);
}

TEST_F(SelfTestFamilies, WithThePortTakenEveryRequestFailsAndAStuckHelperIsEnded) {
    openVideo();
    // The port is held by a listener that hangs up on whoever connects.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&holder, &QTcpServer::newConnection, [&holder] {
        // One signal can stand for several waiting connections, so the loop empties the queue.
        // abort closes each at once, which makes a request fail quickly instead of waiting for an
        // answer.
        while (QTcpSocket* socket = holder.nextPendingConnection()) {
            socket->abort();
            socket->deleteLater();
        }
    });
    settings->setMcpPort(holder.serverPort());
    auto bridge = makeBridge(std::nullopt);
    bridge->start();
    // The holder has the port, so start cannot listen. The bridge object is still handed to the
    // checks, which must report the failure and carry on.
    EXPECT_FALSE(bridge->isRunning());

    const auto script = scratch / "stuck-mcp";
    std::ofstream(script) << "#!/bin/sh\nexec sleep 300\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    SelfTest::Options options;
    options.bridgeHelper = script;
    // The script sleeps for 300 seconds, so this limit is what ends the bridge check.
    options.bridgeTimeout = std::chrono::milliseconds(1000);
    await(SelfTest::runMCPChecks(makeSession(), bridge, options));

    // Eight lines instead of nine: once mcp.add_text_clip has failed, mcp.set_keyframe reports
    // nothing. The counts are 0 because no request was answered.
    const std::vector<std::string> expected{
        "FAIL mcp.start \u00B7 http://127.0.0.1:" + std::to_string(holder.serverPort()) + "/mcp",
        "FAIL mcp.initialize",
        "FAIL mcp.auth-rejects-bad-token",
        "FAIL mcp.tools/list \u00B7 0 tools",
        "FAIL mcp.get_project \u00B7 0 characters",
        "FAIL mcp.render_frame \u00B7 0 bytes",
        "FAIL mcp.add_text_clip",
        "FAIL mcp.stdio-bridge \u00B7 0 replies",
    };
    EXPECT_EQ(lines(), expected);
    // A frame of 0 bytes must not leave an empty picture file behind.
    EXPECT_FALSE(std::filesystem::exists(scratch / "shots" / "30-mcp-frame.jpg"));
}

// The whole run with its server's port taken: the MCP checks fail, every later family still
// runs in its order, the editor ends on the design project and the setting is the user's again.
TEST_F(SelfTestFamilies, TheWholeRunGoesOnPastAServerThatCannotStart) {
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&holder, &QTcpServer::newConnection, [&holder] {
        while (QTcpSocket* socket = holder.nextPendingConnection()) {
            socket->abort();
            socket->deleteLater();
        }
    });
    // This is the user's port, and options.testPort below is the one for the run. They must
    // differ, or the check at the end could not tell whether the setting was given back.
    settings->setMcpPort(19600);
    // The test keeps its own share of the seed because it needs both project ids after the run.
    auto seed = std::make_shared<const Seed::Result>(
        Seed::Result{Seed::makeLaunchDesignProject(Uuid::random()),
                     Seed::makeLaunchVideoProject({}, Uuid::random())});
    SelfTest::Options options;
    options.testPort = holder.serverPort();
    options.bridgeHelper = scratch / "absent" / "pelmora-mcp";
    options.spokenSample = testing::SpeechFixtures::get("goforward.wav");
    await(SelfTest::run(makeSession(), seed, makeBridge(std::nullopt), options));

    std::vector<std::string> names;
    const std::regex reportLine("(PASS|FAIL) (\\S+)( \u00B7 .*)?");
    for (const std::string& line : lines()) {
        std::smatch found;
        if (std::regex_match(line, found, reportLine)) names.push_back(found[2]);
    }
    // Names are compared without PASS or FAIL, since the order is the point here. mcp.set_keyframe
    // is missing because no clip was added, and cutout.setup because there is a portrait.
    const std::vector<std::string> expected{
        "mcp.start", "mcp.initialize", "mcp.auth-rejects-bad-token", "mcp.tools/list",
        "mcp.get_project", "mcp.render_frame", "mcp.add_text_clip", "mcp.stdio-bridge",
        "voice.en-available", "voice.synthesize", "transcribe.en", "rush.silence-cut",
        "captions.from-transcript", "vision.cutout", "cutout.keeps-photo",
        "cutout.refine-paints-mask", "cutout.masks-hidden-from-media", "cutout.reset",
        "cutout.renders", "cutout.restore-background", "pixels.content-fill", "pixels.magic-wand"};
    EXPECT_EQ(names, expected) << out.str();
    // The newline at the end pins the whole first line, so nothing may follow the endpoint.
    EXPECT_TRUE(out.str().starts_with("FAIL mcp.start \u00B7 http://127.0.0.1:" +
                                      std::to_string(holder.serverPort()) + "/mcp\n"))
        << out.str();
    EXPECT_NE(out.str().find("FAIL mcp.tools/list \u00B7 0 tools\n"), std::string::npos);
    EXPECT_EQ(settings->mcpPort(), 19600);
    ASSERT_NE(app->getEditor(), nullptr);
    EXPECT_EQ(app->getEditor()->getProject().id, seed->designProject.id);
    // The video project was saved with the rough cut and its captions.
    testing::drainBackgroundWork();
    const std::optional<Project> video = readSaved(seed->videoProject.id);
    ASSERT_TRUE(video.has_value());
    bool captioned = false;
    // One caption track that holds a clip is enough; an empty caption track does not count.
    for (const Track& track : video->timeline.tracks)
        captioned = captioned || (track.kind == TrackKind::caption && !track.clips.empty());
    EXPECT_TRUE(captioned);
}

TEST_F(SelfTestFamilies, AnAbsentHelperIsNamedInTheBridgeLine) {
    // Nothing listens: every request is refused at once.
    settings->setMcpPort(freeSelfTestPort());
    // The bridge is made but not started, so the checks have no server behind them.
    auto bridge = makeBridge(std::nullopt);
    SelfTest::Options options;
    options.bridgeHelper = scratch / "nowhere" / "pelmora-mcp";
    await(SelfTest::runMCPChecks(makeSession(), bridge, options));
    const auto got = lines();
    ASSERT_FALSE(got.empty());
    // The bridge check reports last. With no helper to run, its detail gives the path that was
    // tried instead of a count of replies.
    EXPECT_EQ(got.back(),
              "FAIL mcp.stdio-bridge \u00B7 helper absent: " + (scratch / "nowhere" / "pelmora-mcp").string());
}

TEST_F(SelfTestFamilies, TheSpeechChainCutsAndCaptionsARealRecording) {
    openVideo();
    SelfTest::Options options;
    options.spokenSample = testing::SpeechFixtures::get("twice.wav");
    await(SelfTest::runSpeechChecks(makeSession(), options));
    const auto got = lines();
    ASSERT_EQ(got.size(), 5u) << out.str();
    EXPECT_TRUE(got[0].starts_with("PASS voice.en-available \u00B7 ")) << got[0];
    // The length is that of the recording given in the options, and the silence cut below starts
    // from the same 11 seconds and some.
    EXPECT_EQ(got[1], "PASS voice.synthesize \u00B7 11.6 s");
    // The recording's words hold no "test": an honest failure that names what was heard.
    EXPECT_TRUE(std::regex_match(
        got[2], std::regex("FAIL transcribe.en \u00B7 \\d+ words in \\d+\\.\\d s: .*forward.*")))
        << got[2];
    std::smatch cut;
    // Group 1 is the number of pieces and group 2 the length after the cut. That this line passes
    // after a failed transcribe.en shows that the chain goes on past it.
    ASSERT_TRUE(std::regex_match(
        got[3], cut,
        std::regex("PASS rush.silence-cut \u00B7 (\\d+) pieces, 11\\.\\d\\d \u2192 (\\d+\\.\\d\\d) s")))
        << got[3];
    EXPECT_GE(std::stoi(cut[1]), 1);
    EXPECT_LT(std::stod(cut[2]), 11.0) << "the silences are cut";
    EXPECT_EQ(got[4], "PASS captions.from-transcript");
    // The spoken asset is in the library as the voice's.
    bool adopted = false;
    // The name alone could belong to another kind of asset, so the kind is compared as well.
    for (const Asset& asset : app->getLibrary().assets())
        adopted = adopted || (asset.name == "Voice test" && asset.kind == AssetKind::audio);
    EXPECT_TRUE(adopted);
}

TEST_F(SelfTestFamilies, ASecondOfSpeechIsNotEnoughForTheVoiceCheck) {
    const auto second = scratch / "second.wav";
    // A plain tone will do, because the voice check judges the length and 1.0 s is too short for
    // it.
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=16000 "
                           "-t 1.0 -c:a pcm_s16le '" + second.string() + "'").c_str()),
              0);
    openVideo();
    SelfTest::Options options;
    options.spokenSample = second;
    await(SelfTest::runSpeechChecks(makeSession(), options));
    const auto got = lines();
    // The lines after the second are left open, so this asks for a minimum and not for an exact
    // count.
    ASSERT_GE(got.size(), 2u) << out.str();
    EXPECT_EQ(got[1], "FAIL voice.synthesize \u00B7 1.0 s");
}

// The portrait's subject is found, and every page check passes on it.
TEST_F(SelfTestFamilies, TheCutoutChecksPassOnARealPage) {
    auto session = makeSession();
    const QImage portrait = SelfTest::makePortraitPicture();
    // The cut is checked without await and has written its lines by the time it returns. The page
    // checks below need an open editor, so the design project is opened between the two.
    SelfTest::checkVisionCutout(session, portrait);
    app->openEditor(Seed::makeLaunchDesignProject(Uuid::random()));
    await(SelfTest::runCutoutPageChecks(session, portrait));
    auto got = lines();
    ASSERT_GE(got.size(), 2u) << out.str();
    EXPECT_EQ(got[0], "PASS vision.cutout \u00B7 800\u00D7800");
    EXPECT_TRUE(got[1].starts_with("SHOT ") && got[1].ends_with("/31-cutout.png 800x800")) << got[1];
    // The SHOT line is taken out once it has been checked, so from here on got[1] is the first
    // page check.
    got.erase(got.begin() + 1);
    ASSERT_EQ(got.size(), 8u) << out.str();
    EXPECT_EQ(got[1], "PASS cutout.keeps-photo");
    EXPECT_EQ(got[2], "PASS cutout.refine-paints-mask");
    EXPECT_EQ(got[3], "PASS cutout.masks-hidden-from-media");
    EXPECT_EQ(got[4], "PASS cutout.reset");
    EXPECT_TRUE(std::regex_match(
        got[5], std::regex("PASS cutout.renders \u00B7 corner \\d+ vs page \\d+, middle \\d+ vs \\d+")))
        << got[5];
    EXPECT_TRUE(got[6].ends_with("/31b-cutout-page.png 1080x1920")) << got[6];
    EXPECT_EQ(got[7], "PASS cutout.restore-background");
    // The portrait and the painted mask are in the library; the masks stay out of the list.
    int portraits = 0, masks = 0;
    for (const Asset& asset : app->getLibrary().assets()) {
        // Each comparison adds 0 or 1, so the sums count the assets of that name. Exactly one of
        // each shows that reset and restore left no second copy behind.
        portraits += asset.name == "Portrait";
        masks += asset.name == "mask";
    }
    EXPECT_EQ(portraits, 1);
    EXPECT_EQ(masks, 1);
    for (const Asset& asset : app->getLibrary().listVisibleAssets()) EXPECT_NE(asset.name, "mask");
}

TEST_F(SelfTestFamilies, APortraitThatCannotBeMadeFailsTheCutoutAndItsSetUp) {
    auto session = makeSession();
    // A null image takes the place of a portrait that could not be drawn. The page checks then
    // stop after one line, so the two calls give two lines in all.
    SelfTest::checkVisionCutout(session, QImage());
    app->openEditor(Seed::makeLaunchDesignProject(Uuid::random()));
    await(SelfTest::runCutoutPageChecks(session, QImage()));
    EXPECT_EQ(lines(), (std::vector<std::string>{"FAIL vision.cutout \u00B7 no subject",
                                                 "FAIL cutout.setup"}));
}

TEST_F(SelfTestFamilies, ThePixelToolsPassAndAProjectWithoutVideoIsNotTracked) {
    // The project is passed in directly and no editor is opened. It has no video to follow, so
    // reframe.track gives neither PASS nor FAIL and the report begins with the pixel tools.
    await(SelfTest::runTrackingAndPixelChecks(makeSession(), Seed::makeLaunchVideoProject({}, Uuid::random())));
    const auto got = lines();
    ASSERT_EQ(got.size(), 3u) << out.str();
    EXPECT_EQ(got[0], "PASS pixels.content-fill");
    EXPECT_TRUE(got[1].ends_with("/32-content-fill.png 600x400")) << got[1];
    EXPECT_EQ(got[2], "PASS pixels.magic-wand");
}

class SelfTestGeneration : public SelfTestFamilies {
protected:
    static std::string stickerPNG() {
        // The 512 pixels come back twice in the report, in the detail of the PASS line and in the
        // size of the shot.
        QImage sticker(512, 512, QImage::Format_ARGB32);
        sticker.fill(QColor(250, 120, 30, 200));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // QBuffer does not open itself, and save cannot write to a closed device.
        buffer.open(QIODevice::WriteOnly);
        sticker.save(&buffer, "PNG");
        return bytes.toStdString();
    }
    testing::FalTestServer fal;
    // fal must be declared first, because members are built in order and this one asks it for its
    // address. Generation requests then go to the local test server.
    testing::ScopedEnvironment falURL_{Endpoints::falVariable, fal.url()};
};

TEST_F(SelfTestGeneration, AGeneratedStickerPassesAndTheKeyIsClearedAfter) {
    testing::ScopedEnvironment key("PELMORA_TEST_FAL_KEY", std::string("fal-secret-123"));
    // The first status answer is already the final one, so the check does not have to poll for
    // long.
    fal.setStatusNames({"COMPLETED"});
    fal.serve("sticker.png", stickerPNG(), "image/png");
    // The result names the picture by its address on the same test server, so the download is
    // covered as well as the queue.
    fal.setResultJSON({{"images", {{{"url", fal.fileURL("sticker.png")}}}}});
    await(SelfTest::runGenerationCheck(makeSession()));
    const auto got = lines();
    ASSERT_EQ(got.size(), 2u) << out.str();
    EXPECT_TRUE(std::regex_match(got[0], std::regex("PASS fal.generate \u00B7 1 image en \\d+\\.\\d s, 512 px")))
        << got[0];
    EXPECT_TRUE(got[1].ends_with("/33-fal-sticker.png 512x512")) << got[1];
    // The check sets the key as an override on the application's generator and must take it off
    // again, here after success and in the next test after a refusal.
    EXPECT_EQ(app->getGenerator().overrideFalKey(), std::nullopt);
    // front() on an empty list is undefined, so the list is checked before the header is read.
    ASSERT_FALSE(fal.submissions().empty());
    EXPECT_NE(fal.submissions().front().header("Authorization").find("fal-secret-123"), std::string::npos);
}

TEST_F(SelfTestGeneration, ARefusedGenerationFailsWithoutTheKeyInItsDetail) {
    testing::ScopedEnvironment key("PELMORA_TEST_FAL_KEY", std::string("fal-secret-123"));
    // The error text repeats the key on purpose. It would reach the report if the check copied the
    // service's answer into its detail unchanged.
    fal.setSubmitAnswer(testing::FalTestServer::Answer{
        500, R"({"detail":"Authorization: Key fal-secret-123 was not accepted"})"});
    await(SelfTest::runGenerationCheck(makeSession()));
    const auto got = lines();
    ASSERT_EQ(got.size(), 1u) << out.str();
    EXPECT_TRUE(got[0].starts_with("FAIL fal.generate \u00B7 ")) << got[0];
    EXPECT_EQ(got[0].find("fal-secret-123"), std::string::npos) << got[0];
    EXPECT_EQ(app->getGenerator().overrideFalKey(), std::nullopt);
}

TEST_F(SelfTestGeneration, AnEmptyKeyRunsNoGeneration) {
    testing::ScopedEnvironment key("PELMORA_TEST_FAL_KEY", std::string());
    await(SelfTest::runGenerationCheck(makeSession()));
    // The whole stream is compared, so not even a FAIL line may appear, and the request log shows
    // that the service was not contacted.
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(fal.requests().empty());
}

// Voices are read once per process, on the synthesizer's first use: this suite runs alone.
class SelfTestWithoutVoices : public SelfTestFamilies {};

TEST_F(SelfTestWithoutVoices, NoEnglishVoiceEndsTheChainAfterItsLine) {
    testing::ScratchFolder empty;
    // eSpeak looks for its voices under this path, and the folder has none. The folder is declared
    // first so that it outlives the variable that points to it.
    testing::ScopedEnvironment voices("ESPEAK_DATA_PATH", empty.path().string());
    openVideo();
    await(SelfTest::runSpeechChecks(makeSession(), {}));
    // A single line in all: without a voice, the later speech checks do not report.
    EXPECT_EQ(lines(), std::vector<std::string>{"FAIL voice.en-available \u00B7 no English voice"});
}

}  // namespace
}  // namespace pelmora
