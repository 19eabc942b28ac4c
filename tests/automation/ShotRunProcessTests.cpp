// The real pelmora running a screenshot run as a child process: the full default run off
// screen (the home, motion and render groups, the demo content in the data folder), and the home
// group on a virtual X display as a person sees the window. The pictures are kept in
// build/ui-shots/shot-run/<run>/.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <QImage>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "automation/ShotCapture.h"
#include "platform/ScratchFolder.h"
#include "support/BuildPaths.h"
#include "support/CommandOutput.h"
#include "support/ShotRunProcess.h"
#include "support/ui/XvfbSession.h"

namespace pelmora {
namespace {

// The SHOT lines' paths by shot name, checking that each file is of its printed size.
std::map<std::string, std::filesystem::path> checkShots(const testing::ChildRunOutput& output,
                                                        const std::string& label) {
    std::map<std::string, std::filesystem::path> shots;
    const std::regex shot(R"(SHOT (.+/([^/]+)\.png) (\d+)x(\d+))");
    for (const std::string& line : output.lines) {
        std::smatch found;
        if (!std::regex_match(line, found, shot)) continue;
        const std::filesystem::path file = found[1].str();
        shots[found[2]] = file;
        EXPECT_EQ(testing::commandOutput("identify -format '%wx%h' " + testing::shellQuoted(file)),
                  found[3].str() + "x" + found[4].str())
            << line;
        const QImage picture(QString::fromStdString(file.string()));
        // A subject cut out of its picture is transparent around it by design.
        if (found[2] != "31-cutout") EXPECT_FALSE(Shots::isMostlyTransparent(picture)) << line;
        const auto kept = std::filesystem::path(pelmora::testing::uiShotsFolder()) / "shot-run" / label;
        std::filesystem::create_directories(kept);
        std::filesystem::copy_file(file, kept / file.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    return shots;
}

// The groups this test reads, not the whole default run: the scene groups' exports would take
// most of an hour under the sanitizers, and each has its own process test.
TEST(ShotRunProcess, ARunOffScreenWritesTheHomeMotionAndRenderGroups) {
    testing::ScratchFolder scratch;
    QProcess app;
    QProcessEnvironment environment = testing::childRunEnvironment(scratch);
    // The render group's movie and GIF small and short (the first 2 s): their size and length
    // are checked, not their detail.
    environment.insert("PELMORA_SHOT_REEL_SIDE", "360");
    environment.insert("PELMORA_SHOT_REEL_SPAN", "2");
    app.setProcessEnvironment(environment);
    app.setWorkingDirectory(QString::fromStdString(scratch.path().string()));
    // A relative folder, made with its parents.
    app.start(pelmora::testing::appBinary(),
              {"--shot", "runs/out", "--offscreen", "--only", "home,selftest,motion,render"});
    ASSERT_TRUE(app.waitForStarted(10000));
    const testing::ChildRunOutput output = testing::waitForChildRun(app, std::chrono::seconds(900));
    ASSERT_TRUE(output.ended) << "no end within the limit";
    EXPECT_EQ(output.status, 0) << output.errors;
    EXPECT_EQ(output.errors.find("pelmora:"), std::string::npos) << output.errors;
    ASSERT_GE(output.lines.size(), 2u);
    EXPECT_EQ(output.lines.front(), "WINDOW at -20000,-20000 1480x920");
    EXPECT_EQ(output.lines.back(), "DONE");

    const auto shots = checkShots(output, "offscreen");
    const std::filesystem::path out = scratch / "runs" / "out";
    for (const char* name :
         {"01-home", "01a-home-video", "01b-create", "01c-create-video", "01d-create-custom"}) {
        ASSERT_TRUE(shots.contains(name)) << name;
        EXPECT_EQ(shots.at(name), out / (std::string(name) + ".png"));
        EXPECT_EQ(QImage(QString::fromStdString(shots.at(name).string())).size(), QSize(1480, 920));
    }
    const std::string differing =
        testing::commandOutput("compare -metric AE " + testing::shellQuoted(shots.at("01-home")) +
                               " " + testing::shellQuoted(shots.at("01b-create")) + " null: 2>&1");
    EXPECT_GT(std::atof(differing.c_str()), 1000) << differing;

    ASSERT_TRUE(shots.contains("20-render-design"));
    EXPECT_EQ(QImage(QString::fromStdString(shots.at("20-render-design").string())).size(),
              QSize(608, 1080));
    for (const char* time : {"0.5", "2.5", "4.2"}) {
        const std::string name = std::string("21-render-montage-") + time;
        ASSERT_TRUE(shots.contains(name)) << name;
        EXPECT_EQ(QImage(QString::fromStdString(shots.at(name).string())).size(), QSize(405, 720));
    }

    // The motion group's four sheets, in order, drawn without the window.
    const std::pair<const char*, QSize> sheets[] = {{"25-motion-sheet", {1700, 3640}},
                                                    {"26-motion-layers", {1700, 3510}},
                                                    {"27-motion-exits", {1700, 1300}},
                                                    {"28-transitions", {1960, 2210}}};
    const auto shotLines = output.startingWith("SHOT");
    std::vector<std::string> motionLines;
    for (const std::string& line : shotLines)
        if (line.find("/2") != std::string::npos && std::regex_search(line, std::regex("/2[5-8]-")))
            motionLines.push_back(line);
    ASSERT_EQ(motionLines.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& [name, size] = sheets[i];
        EXPECT_NE(motionLines[i].find(std::string("/") + name + ".png"), std::string::npos)
            << motionLines[i];
        ASSERT_TRUE(shots.contains(name)) << name;
        EXPECT_EQ(QImage(QString::fromStdString(shots.at(name).string())).size(), size) << name;
    }

    // The render group's exports (the reels of other groups print their own EXPORT lines).
    std::vector<std::string> exports;
    for (const std::string& line : output.startingWith("EXPORT"))
        if (line.starts_with("EXPORT ok ") || line.starts_with("EXPORT gif ") ||
            line.starts_with("EXPORT m4a "))
            exports.push_back(line);
    ASSERT_EQ(exports.size(), 3u);
    EXPECT_TRUE(std::regex_match(exports[0], std::regex(R"(EXPORT ok 2\.00s \d+ KB)")))
        << exports[0];
    const auto probe = nlohmann::json::parse(testing::commandOutput(
        "ffprobe -v error -of json -show_entries stream=codec_name,width,height " +
        testing::shellQuoted(out / "22-export.mp4")));
    EXPECT_EQ(probe["streams"][0]["codec_name"], "h264");
    EXPECT_EQ(probe["streams"][0]["width"], 360);
    EXPECT_EQ(probe["streams"][0]["height"], 640);
    // 12 frames a second.
    EXPECT_TRUE(std::regex_match(exports[1], std::regex(R"(EXPORT gif 24 frames \d+ KB)")))
        << exports[1];
    const std::string gif =
        testing::commandOutput("gifsicle --info " + testing::shellQuoted(out / "23-export.gif"));
    EXPECT_NE(gif.find("24 images"), std::string::npos) << gif;
    EXPECT_NE(gif.find("loop forever"), std::string::npos) << gif;
    EXPECT_TRUE(std::regex_search(gif, std::regex(R"(logical screen \d+x360)"))) << gif;
    EXPECT_EQ(exports[2], "EXPORT m4a failed This video has no sound to export");

    // The demo content in the data folder.
    const auto library =
        nlohmann::json::parse(testing::readFile(scratch / "home" / "library.json"));
    // The demo's four media; the self-test adds its portrait, masks and spoken sentence, the
    // factory group its logo and the carousel group its three photos.
    std::map<std::string, int> kinds;
    for (const auto& asset : library)
        if (asset["name"] != "Portrait" && asset["name"] != "mask" &&
            asset["name"] != "Portrait \u00B7 cutout" && asset["name"] != "Voice test" &&
            asset["name"] != "Phone photo" && asset["name"] != "Music" &&
            !asset["name"].get<std::string>().starts_with("voice-"))
            ++kinds[asset["kind"].get<std::string>()];
    // The montage group's switch to the design side adds the frame it captured.
    EXPECT_GE(kinds["image"], 2) << library.dump();
    EXPECT_EQ(kinds["video"], 2);
    EXPECT_EQ(kinds["audio"], 0);
    // The two seeded projects, beside those the scene groups made of their own.
    std::multiset<std::string> projects;
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "home" / "Projects"))
        if (entry.path().extension() == ".json")
            projects.insert(nlohmann::json::parse(testing::readFile(entry.path()))["name"]);
    EXPECT_EQ(projects.count("App launch"), 1u);
    EXPECT_EQ(projects.count("Did you know\u2026 #1"), 1u);
    const auto defaults =
        nlohmann::json::parse(testing::readFile(scratch / "config" / "pelmora" / "defaults.json"));
    EXPECT_EQ(defaults["homeMode"]["text"], "design") << defaults.dump();

    // The self-test ran its server on the test port and left the setting at its value before.
    const auto started = output.startingWith("PASS mcp.start");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], "PASS mcp.start \u00B7 http://127.0.0.1:19556/mcp");
    EXPECT_EQ(defaults["mcpPort"]["integer"], 19555) << defaults.dump();
}

TEST(ShotRunProcess, AReelFolderThatCannotBeMadeFailsEachExportAndTheRunEnds) {
    testing::ScratchFolder scratch;
    const std::filesystem::path out = scratch / "out";
    std::filesystem::create_directories(out);
    std::ofstream(out / "reel") << "a file where the folder would go";
    const testing::ChildRunOutput output = testing::runShotGroups(scratch, out, "reel");
    ASSERT_TRUE(output.ended);
    EXPECT_EQ(output.status, 0) << output.errors;
    EXPECT_EQ(output.lines.back(), "DONE");
    const auto failed = output.startingWith("EXPORT failed ");
    ASSERT_EQ(failed.size(), 9u);
    EXPECT_TRUE(failed[0].starts_with("EXPORT failed line-reveal: ")) << failed[0];
    EXPECT_TRUE(failed[8].starts_with("EXPORT failed whip-pan: ")) << failed[8];
    EXPECT_TRUE(output.startingWith("SHOT").empty());
}

TEST(ShotRunProcess, OnAnXDisplayTheWindowIsPlacedAndShotAtItsSize) {
    testing::ScratchFolder scratch;
    testing::XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error();
    QProcess& app = display.start(
        pelmora::testing::appBinary(),
        {"--shot", QString::fromStdString((scratch / "out").string()), "--only", "home"},
        testing::childRunEnvironment(scratch));
    ASSERT_TRUE(app.waitForStarted(10000));
    const testing::ChildRunOutput output = testing::waitForChildRun(app, std::chrono::seconds(300));
    ASSERT_TRUE(output.ended);
    EXPECT_EQ(output.status, 0) << output.errors;
    EXPECT_TRUE(output.startingWith("WINDOW").empty());
    EXPECT_EQ(output.lines.back(), "DONE");
    const auto shots = checkShots(output, "xvfb");
    EXPECT_EQ(shots.size(), 5u);
    for (const auto& [name, file] : shots)
        EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), QSize(1480, 920)) << name;
}

}  // namespace
}  // namespace pelmora
