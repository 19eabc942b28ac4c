// The real pelmora running the UI test's groups as a child process: "uitest" and "gestures"
// off screen, line by line, and both on a virtual X display, where the window is a real X
// window driven by the same posted events and key presses. The pictures are kept in
// build/ui-shots/shot-run/<run>/.

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sstream>

#include <QImage>
#include <QProcess>

#include "automation/ShotCapture.h"
#include "platform/ScratchFolder.h"
#include "support/BuildPaths.h"
#include "support/ShotRunProcess.h"
#include "support/ui/XvfbSession.h"

namespace pelmora {
namespace {

// The report lines (PASS, FAIL, SKIP) in order.
std::vector<std::string> reportLines(const testing::ChildRunOutput& output) {
    std::vector<std::string> found;
    for (const std::string& line : output.lines)
        if (line.starts_with("PASS ") || line.starts_with("FAIL ") || line.starts_with("SKIP "))
            found.push_back(line);
    return found;
}

// The shots by name, each kept under build/ui-shots/shot-run/<label>/.
std::map<std::string, QImage> uiShots(const testing::ChildRunOutput& output, const std::string& label) {
    std::map<std::string, QImage> shots;
    const std::regex shot(R"(SHOT (.+/([^/]+)\.png) (\d+)x(\d+))");
    const auto kept = std::filesystem::path(pelmora::testing::uiShotsFolder()) / "shot-run" / label;
    std::filesystem::create_directories(kept);
    for (const std::string& line : output.lines) {
        std::smatch found;
        if (!std::regex_match(line, found, shot)) continue;
        const std::filesystem::path file = found[1].str();
        QImage picture(QString::fromStdString(file.string()));
        EXPECT_EQ(picture.width(), std::stoi(found[3])) << line;
        EXPECT_EQ(picture.height(), std::stoi(found[4])) << line;
        std::filesystem::copy_file(file, kept / file.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
        shots[found[2]] = std::move(picture);
    }
    return shots;
}

// The longest run of the snap guide's pink down any one column.
int longestPinkColumn(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    int best = 0;
    for (int x = 0; x < rgb.width(); ++x) {
        int count = 0;
        for (int y = 0; y < rgb.height(); ++y) {
            const QRgb c = rgb.pixel(x, y);
            if (std::abs(qRed(c) - 236) < 40 && std::abs(qGreen(c) - 86) < 50 &&
                std::abs(qBlue(c) - 204) < 40)
                ++count;
        }
        best = std::max(best, count);
    }
    return best;
}

const std::vector<std::string> kKeyboardLines = {
    "PASS ui.cmd-z-undoes \u00B7 140,1180 800\u00D7520",
    "PASS ui.cmd-2-montage",
    "PASS ui.cmd-1-design",
    "PASS ui.cmd-n-create",
    "PASS ui.esc-closes-create",
    "PASS ui.cmd-b-splits \u00B7 3 \u2192 4 clips on the main track",
};

// The eight playback lines after the keyboard's six, in order, each passing (every step waits
// for the player to show its edit, so a loaded machine draws later rather than failing); the
// rebuild line counts its samples and surfaces.
void expectPlaybackLines(const std::vector<std::string>& lines, std::size_t from) {
    const std::vector<std::string> names = {
        "play.marker-changes-nothing", "play.adjust-keeps-item",  "play.adjust-redraws-paused",
        "play.slider-follows-live",    "play.markers-while-playing", "play.rebuild-never-black",
        "play.rebuild-keeps-time",     "play.still-released"};
    ASSERT_GE(lines.size(), from + names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(lines[from + i].starts_with("PASS " + names[i])) << lines[from + i];
    const std::string& rebuild = lines[from + 5];
    std::smatch found;
    ASSERT_TRUE(std::regex_match(
        rebuild, found,
        std::regex("PASS play\\.rebuild-never-black \u00B7 0 black of (\\d+) samples, (\\d+) surfaces")))
        << rebuild;
    EXPECT_GE(std::stoi(found[2]), 1);
}

// The eleven gesture lines in order: the ones measured in space must pass with their exact
// details; the others (one undo entry for eight quick presses, the probes' timing) must carry
// their details when they pass.
void expectGestureLines(const std::vector<std::string>& lines, std::size_t from) {
    ASSERT_GE(lines.size(), from + 11);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"PASS gesture.move-snaps-to-center \u00B7 center x 540.0 of 540.0", true},
        {"gesture.move-guide-and-readout \u00B7 X ", false},
        {"gesture.move-whole-pixels \u00B7 y ", false},
        {"gesture.move-one-undo", false},
        {"gesture.move-undone", false},
        {"PASS gesture.resize-readout \u00B7 ", true},
        {"PASS gesture.resize-keeps-ratio \u00B7 ", true},
        {"gesture.nudge-one-undo \u00B7 moved 8.0 px, undo \u2192 ", false},
        {"PASS gesture.trim-catches-playhead \u00B7 end 1.8 \u00B7 playhead 1.8 \u00B7 0:01.", true},
        {"PASS gesture.trim-whole-frames \u00B7 54.0 frames", true},
        {"gesture.trim-one-undo", false},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [text, exact] = expected[i];
        const std::string& line = lines[from + i];
        if (exact) {
            EXPECT_TRUE(line.starts_with(text)) << line;
        } else {
            EXPECT_TRUE(line.substr(5).starts_with(text)) << line;
        }
    }
    EXPECT_EQ(lines[from + 7].starts_with("PASS "),
              lines[from + 7] == "PASS gesture.nudge-one-undo \u00B7 moved 8.0 px, undo \u2192 0.0")
        << lines[from + 7];
}

testing::ChildRunOutput runGroups(const testing::ScratchFolder& scratch, const QStringList& only) {
    return testing::runShotGroups(scratch, scratch / "out", only.join(','));
}

TEST(UITestProcess, TheKeyboardChecksPassAndThePlaybackChecksFollowOffScreen) {
    testing::ScratchFolder scratch;
    const testing::ChildRunOutput output = runGroups(scratch, {"uitest"});
    ASSERT_TRUE(output.ended);
    EXPECT_EQ(output.status, 0) << output.errors;
    ASSERT_FALSE(output.lines.empty());
    EXPECT_EQ(output.lines.back(), "DONE");
    const std::vector<std::string> lines = reportLines(output);
    ASSERT_EQ(lines.size(), 14u) << ::testing::PrintToString(output.lines);
    for (std::size_t i = 0; i < kKeyboardLines.size(); ++i) EXPECT_EQ(lines[i], kKeyboardLines[i]);
    expectPlaybackLines(lines, 6);

    // The shot comes between the split and the playback checks.
    const auto split = std::find(output.lines.begin(), output.lines.end(), kKeyboardLines.back());
    ASSERT_NE(split, output.lines.end());
    ASSERT_NE(split + 1, output.lines.end());
    EXPECT_TRUE(std::regex_match(*(split + 1), std::regex("SHOT .+/41-ui-after-split\\.png 1480x920")))
        << *(split + 1);
    const auto shots = uiShots(output, "uitest");
    ASSERT_TRUE(shots.contains("41-ui-after-split"));
    EXPECT_FALSE(Shots::isMostlyTransparent(shots.at("41-ui-after-split")));
}

TEST(UITestProcess, TheGestureChecksRunOffScreenWithTheirShots) {
    testing::ScratchFolder scratch;
    const testing::ChildRunOutput output = runGroups(scratch, {"gestures"});
    ASSERT_TRUE(output.ended);
    EXPECT_EQ(output.status, 0) << output.errors;
    EXPECT_EQ(output.lines.back(), "DONE");
    const std::vector<std::string> lines = reportLines(output);
    ASSERT_EQ(lines.size(), 11u) << ::testing::PrintToString(output.lines);
    expectGestureLines(lines, 0);

    const auto shots = uiShots(output, "gestures");
    for (const char* name :
         {"50-move-snaps-with-readout", "51-resize-readout", "52-trim-catches-playhead"}) {
        ASSERT_TRUE(shots.contains(name)) << name;
        EXPECT_EQ(shots.at(name).size(), QSize(1480, 920)) << name;
    }
    // The centre guide, dashed down the page while the picture is held.
    EXPECT_GE(longestPinkColumn(shots.at("50-move-snaps-with-readout")), 150);
    EXPECT_LT(longestPinkColumn(shots.at("51-resize-readout")), 150);
}

TEST(UITestProcess, OnAnXDisplayBothGroupsRunAsOffScreen) {
    testing::ScratchFolder scratch;
    testing::XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error();
    QProcess& app = display.start(
        pelmora::testing::appBinary(),
        {"--shot", QString::fromStdString((scratch / "out").string()), "--only", "uitest,gestures"},
        testing::childRunEnvironment(scratch));
    ASSERT_TRUE(app.waitForStarted(10000));
    const testing::ChildRunOutput output = testing::waitForChildRun(app, std::chrono::seconds(600));
    ASSERT_TRUE(output.ended);
    EXPECT_EQ(output.status, 0) << output.errors;
    EXPECT_EQ(output.lines.back(), "DONE");
    const std::vector<std::string> lines = reportLines(output);
    ASSERT_EQ(lines.size(), 25u) << ::testing::PrintToString(output.lines);
    for (std::size_t i = 0; i < kKeyboardLines.size(); ++i) EXPECT_EQ(lines[i], kKeyboardLines[i]);
    expectPlaybackLines(lines, 6);
    expectGestureLines(lines, 14);
    uiShots(output, "uitest-xvfb");
}

}  // namespace
}  // namespace pelmora
