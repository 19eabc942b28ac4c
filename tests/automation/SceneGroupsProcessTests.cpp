// The real pelmora running one scene group at a time off screen (`--only <word>`), in a
// scratch home: the perf rounds, the agent's pointing context and the sound mix. The pictures
// are kept in build/ui-shots/shot-run/<group>/.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include <QImage>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "automation/SelfTest.h"
#include "platform/ScratchFolder.h"
#include "render/SubjectMatte.h"
#include "support/BuildPaths.h"
#include "support/CommandOutput.h"
#include "support/ShotRunProcess.h"

namespace pelmora {
namespace {

// Runs pelmora as a child process for chosen scene groups, then judges the run by its printed
// lines, its pictures and the project JSON it saved. runSceneGroup gives the output together with
// the picture folder, and expectCleanEnd comes next, because the later checks read what a finished
// run leaves behind. sceneShot hands out a picture if a SHOT line announced it, and savedProject
// finds a project by name in the child's home. All of this lies in the scratch folder that each
// test creates first.
struct SceneRun : testing::ChildRunOutput {
    std::filesystem::path out;
};

// `pelmora --shot <scratch>/out --offscreen --only <word>` with every folder in the scratch
// folder, to its end (killed past the limit).
SceneRun runSceneGroup(const testing::ScratchFolder& scratch, const QString& word,
                       const std::map<QString, QString>& extra = {}) {
    SceneRun run;
    run.out = scratch / "out";
    // Assigns the base part alone, so the folder stored in out just above stays as it is.
    static_cast<testing::ChildRunOutput&>(run) = testing::runShotGroups(scratch, run.out, word, extra);
    return run;
}

// The shot's picture, kept for a look; null when it was not announced as written.
QImage sceneShot(const SceneRun& run, const std::string& name, const std::string& group) {
    const std::filesystem::path file = run.out / (name + ".png");
    bool announced = false;
    // The blank after the path makes the match cover the whole file name and not just the start of
    // a longer one.
    for (const std::string& line : run.lines)
        announced = announced || line.starts_with("SHOT " + file.string() + " ");
    // A null QImage measures 0 × 0, so a shot that was not announced fails the callers' size
    // checks.
    if (!announced) return {};
    const auto kept = std::filesystem::path(pelmora::testing::uiShotsFolder()) / "shot-run" / group;
    std::filesystem::create_directories(kept);
    // Without overwrite_existing a second run would throw on the copy kept by the first. A picture
    // that was announced but not written throws here as well.
    std::filesystem::copy_file(file, kept / file.filename(),
                               std::filesystem::copy_options::overwrite_existing);
    return QImage(QString::fromStdString(file.string()));
}

// A failed ASSERT leaves this helper but not the test that called it. The tests therefore assert
// their own line counts before they index into the lines.
void expectCleanEnd(const SceneRun& run) {
    ASSERT_TRUE(run.ended) << "no end within the limit";
    EXPECT_EQ(run.status, 0) << run.errors;
    // back() on an empty vector is undefined, so this has to stop the helper first.
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "DONE");
}

TEST(SceneGroupsProcess, PerfPrintsSixSamplesAndTheReleaseOfTheClosedEditor) {
    testing::ScratchFolder scratch;
    const SceneRun run = runSceneGroup(scratch, "perf");
    expectCleanEnd(run);
    const std::vector<std::string> perf = run.startingWith("PERF ");
    // Five samples, two reports on the closed editor and one more sample at home make 8 lines, and
    // the indices below also fix their order.
    ASSERT_EQ(perf.size(), 8u) << ::testing::PrintToString(run.lines);
    const char* labels[] = {"home, idle", "home, sky scintillating", "design editor, idle",
                            "video editor, idle", "video editor, playing"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(std::regex_match(perf[i], std::regex(std::string("PERF ") + labels[i] +
                                                         ": \\d+% CPU \u00B7 \\d+ MB")))
            << perf[i];
    // Released: nothing kept the closed editor or its player.
    EXPECT_EQ(perf[5], "PERF closed editor freed after 2 s: true, its player freed: true");
    EXPECT_EQ(perf[6], "PERF closed editor freed after 6 s: true, its player freed: true");
    EXPECT_TRUE(std::regex_match(
        perf[7], std::regex("PERF home again, after both editors: \\d+% CPU \u00B7 \\d+ MB")))
        << perf[7];
    EXPECT_TRUE(run.startingWith("SHOT").empty());
}

TEST(SceneGroupsProcess, ContextDrawsAMarkWithARealDragAndWritesWhatTheAgentIsGiven) {
    testing::ScratchFolder scratch;
    const SceneRun run = runSceneGroup(scratch, "context");
    expectCleanEnd(run);
    const int mark = run.indexOf("PERF context: 1 mark after a real drag (");
    // The lines are expected without a gap: the mark, the summary, the JPEG and the two previews.
    // This is why summary + 3 must still be a valid index further down.
    const int summary = mark + 1;
    // Asserted before mark is used as an index, since a negative one would read outside the lines.
    ASSERT_GE(mark, 0) << ::testing::PrintToString(run.lines);
    std::smatch found;
    ASSERT_TRUE(std::regex_match(run.lines[mark], found,
                                 std::regex(R"(PERF context: 1 mark after a real drag \((\d+) points\), at 1\.5 s)")))
        << run.lines[mark];
    EXPECT_GE(std::stoi(found[1]), 2);
    ASSERT_LT(summary + 3, static_cast<int>(run.lines.size()));
    EXPECT_TRUE(run.lines[summary].starts_with("PERF context: ")) << run.lines[summary];
    EXPECT_NE(run.lines[summary].find("1 mark"), std::string::npos) << run.lines[summary];
    const std::filesystem::path jpegFile = run.out / "26a-context-for-the-agent.jpg";
    EXPECT_TRUE(std::regex_match(run.lines[summary + 1],
                                 std::regex("SHOT " + jpegFile.string() + R"( \d+ KB)")))
        << run.lines[summary + 1];
    EXPECT_TRUE(run.lines[summary + 2].starts_with("SHOT " + (run.out / "26b-context-preview.png").string()));
    EXPECT_TRUE(run.lines[summary + 3].starts_with(
        "SHOT " + (run.out / "26c-context-preview-narrow.png").string()));

    // Indented, keys sorted at every level, one mark inside the frame.
    std::ifstream jsonFile(run.out / "26-context.json");
    std::stringstream text;
    text << jsonFile.rdbuf();
    // Looked for in the raw text, because parsing drops the indentation: a line break, two blanks
    // and the quote that opens a key.
    EXPECT_NE(text.str().find("\n  \""), std::string::npos) << text.str();
    // ordered_json keeps the keys in the order of the file. Plain nlohmann::json sorts them
    // itself, and the check below would then pass for unsorted text too.
    const auto ordered = nlohmann::ordered_json::parse(text.str());
    // A std::function, so that the lambda can call itself by name for nested objects and arrays.
    std::function<void(const nlohmann::ordered_json&)> expectSorted =
        [&](const nlohmann::ordered_json& node) {
            if (node.is_object()) {
                std::string previous;
                for (auto it = node.begin(); it != node.end(); ++it) {
                    // previous starts empty, which lets the first key through as long as it is not
                    // empty itself. The comparison goes by character codes, so capitals sort
                    // before small letters.
                    EXPECT_LT(previous, it.key()) << node.dump();
                    previous = it.key();
                    expectSorted(it.value());
                }
            } else if (node.is_array()) {
                for (const auto& item : node) expectSorted(item);
            }
        };
    expectSorted(ordered);
    ASSERT_TRUE(ordered.contains("marks")) << text.str();
    ASSERT_EQ(ordered["marks"].size(), 1u);
    const auto& box = ordered["marks"][0]["box"];
    ASSERT_EQ(box.size(), 4u);
    // Left, top, width and height as fractions of the frame; they are multiplied by the picture's
    // size below.
    const double x = box[0], y = box[1], w = box[2], h = box[3];
    for (double v : {x, y, w, h}) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 1);
    }
    // The small excess allows for rounding when the left edge and the width are added.
    EXPECT_LE(x + w, 1.0001);
    EXPECT_LE(y + h, 1.0001);
    EXPECT_GT(w, 0.2);

    // The picture: 1024 on its longer side, the mark's red along the stroke.
    const QImage jpeg(QString::fromStdString(jpegFile.string()));
    ASSERT_FALSE(jpeg.isNull());
    EXPECT_EQ(std::max(jpeg.width(), jpeg.height()), 1024);
    int red = 0, probes = 0;
    for (double f = 0.1; f <= 0.9; f += 0.1) {
        // Counted instead of assumed to be 9, because steps of 0.1 add up inexactly and the last
        // one might fall on either side of 0.9.
        ++probes;
        const int px = static_cast<int>((x + f * w) * jpeg.width());
        bool found = false;
        // The stroke need not cross the middle of its box at each probe, so 12 rows above and
        // below are searched too, up to the first red pixel.
        for (int dy = -12; dy <= 12 && !found; ++dy) {
            const int py = static_cast<int>((y + h / 2) * jpeg.height()) + dy;
            if (!jpeg.valid(px, py)) continue;
            const QColor c = jpeg.pixelColor(px, py);
            found = c.red() > 200 && c.green() < 120 && c.blue() < 120;
        }
        red += found;
    }
    // One probe may miss: 8 of 9 are enough.
    EXPECT_GE(red, probes - 1) << red << " of " << probes;

    EXPECT_EQ(sceneShot(run, "26b-context-preview", "context").size(), QSize(1120, 1520));
    EXPECT_EQ(sceneShot(run, "26c-context-preview-narrow", "context").size(), QSize(880, 840));
}

// The saved project of the name: the JSON of Projects/<id>.json.
nlohmann::json savedProject(const std::filesystem::path& home, const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator(home / "Projects")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        // The false turns exceptions off. A file that does not parse gives a discarded value,
        // which is not an object, and the search goes on.
        const auto project = nlohmann::json::parse(text.str(), nullptr, false);
        if (project.is_object() && project.value("name", "") == name) return project;
    }
    // A null value when no project has the name; callers test it with is_object before they look
    // inside.
    return {};
}

// The red of the paint stroke: strongly red, little green and blue.
bool isStrokeRed(const QColor& c) { return c.red() > 190 && c.green() < 90 && c.blue() < 110; }

TEST(SceneGroupsProcess, DesignLayersAndPaintShootTheWindowAndPaintAlongPageLines) {
    testing::ScratchFolder scratch;
    // The timed stroke on a small picture: the figures are checked, not how fast they are.
    const SceneRun run =
        runSceneGroup(scratch, "design,layers,paint", {{"PELMORA_SHOT_PAINT_SIDE", "1008"}});
    expectCleanEnd(run);
    // The portrait's subject is found, so its refinement is shot.
    EXPECT_EQ(sceneShot(run, "08b-refine-cutout", "design").size(), QSize(1480, 920));
    for (const char* name : {"02-design", "03-elements", "04-text", "05-image-edit",
                             "06-pro-adjust", "07-pro-layers", "08-pro-brush", "30-layers-panel", "31-color-balance", "20-paint-live",
                             "21-paint-still", "22-mask-live"})
        EXPECT_EQ(sceneShot(run, name, "design").size(), QSize(1480, 920))
            << name << "\n" << ::testing::PrintToString(run.lines);
    EXPECT_EQ(sceneShot(run, "32-layers-render", "design").size(), QSize(608, 1080));
    const std::vector<std::string> perf = run.startingWith("PERF paint ");
    ASSERT_EQ(perf.size(), 1u);
    std::smatch figures;
    // The side of 1008 passed to the run comes back as the longer side of the reported 1008x756.
    ASSERT_TRUE(std::regex_match(
        perf[0], figures,
        std::regex(R"(PERF paint 1008x756: (\d+\.\d) ms per move before, (\d+\.\d) ms live, )"
                   R"((\d+\.\d) ms of it painting \(sleep of 2 ms included\))")))
        << perf[0];
    // The line says that a sleep of 2 ms is included, so a figure below 2.0 would mean that the
    // sleep was not measured.
    for (int i = 1; i <= 3; ++i) EXPECT_GE(std::stod(figures[i]), 2.0) << perf[0];

    // The stroke in "20" and "21" and not in "22": red pixels lying along the page diagonal of
    // the turned, mirrored picture's frame (up and left from its centre), whatever the turn.
    const QImage live = sceneShot(run, "20-paint-live", "design");
    const QImage still = sceneShot(run, "21-paint-still", "design");
    const QImage mask = sceneShot(run, "22-mask-live", "design");
    ASSERT_FALSE(live.isNull() || still.isNull() || mask.isNull());
    // Count, sums, squares and products of the stroke's pixel positions, enough to work out its
    // direction without storing the pixels.
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    int stillRed = 0;
    for (int y = 0; y < live.height(); ++y)
        for (int x = 0; x < live.width(); ++x) {
            // Red that stands at the same place in the mask shot belongs to the window and not to
            // the stroke, so it is left out. The three shots are read at the same coordinates and
            // must be equally large.
            if (!isStrokeRed(live.pixelColor(x, y)) || isStrokeRed(mask.pixelColor(x, y))) continue;
            stillRed += isStrokeRed(still.pixelColor(x, y));
            n += 1;
            sx += x;
            sy += y;
            sxx += double(x) * x;
            syy += double(y) * y;
            sxy += double(x) * y;
        }
    // Also keeps the divisions by n below away from zero.
    ASSERT_GT(n, 200);
    EXPECT_GT(stillRed, 0.8 * n);
    // Variances and covariance as the mean of the products less the product of the means.
    const double cxx = sxx / n - (sx / n) * (sx / n), cyy = syy / n - (sy / n) * (sy / n),
                 cxy = sxy / n - (sx / n) * (sy / n);
    // The angle of the long axis of the pixel cloud. For pixels along y = x the variances are
    // equal and the covariance is positive, so atan2 gives 90 degrees and half of it is 45.
    const double angle = 0.5 * std::atan2(2 * cxy, cxx - cyy);
    // The turned picture's frame on the saved demo page: the direction of its diagonal.
    const nlohmann::json project = savedProject(scratch / "home", "App launch");
    ASSERT_TRUE(project.is_object());
    // The picture is recognised by its rotation of 12. If several layers had it, the last one
    // would count; with none the optional stays empty and the assertion below prints the project.
    std::optional<nlohmann::json> frame;
    for (const auto& page : project["designs"])
        for (const auto& layer : page["layers"])
            if (layer.value("rotation", 0.0) == 12) frame = layer["frame"];
    ASSERT_TRUE(frame) << project.dump();
    // The frame is saved as two pairs, position and size, so index 1 holds the width and the
    // height.
    const double width = (*frame)[1][0], height = (*frame)[1][1];
    // y grows downwards in a picture, so a positive covariance means falling to the right.
    EXPECT_GT(cxy, 0) << "the stroke runs from the top left towards the centre";
    // The diagonal is taken without the picture's turn. 12 degrees are about 0.21 rad, so a stroke
    // turned along with the picture would miss the tolerance of 0.08.
    EXPECT_NEAR(angle, std::atan2(height, width), 0.08);
}

TEST(SceneGroupsProcess, SoundMixesTwoSpokenLinesOverMusicAndPlaysMuted) {
    testing::ScratchFolder scratch;
    const SceneRun run = runSceneGroup(scratch, "sound");
    expectCleanEnd(run);
    const std::vector<std::string> sound = run.startingWith("SOUND ");
    // One line that is only counted here, one for each of the three sounds and one for the
    // playback.
    ASSERT_EQ(sound.size(), 5u) << ::testing::PrintToString(run.lines);
    // The loudness is a number with one decimal, or a lone dash when there is none.
    const std::regex perSound(R"(SOUND (.+): (voice|music|other), (-?\d+\.\d|-) LUFS, speech \d+ %, music \d+ %)");
    std::vector<std::string> roles;
    for (std::size_t i = 1; i <= 3; ++i) {
        std::smatch found;
        ASSERT_TRUE(std::regex_match(sound[i], found, perSound)) << sound[i];
        roles.push_back(found[2]);
    }
    EXPECT_EQ(roles, (std::vector<std::string>{"voice", "voice", "music"}));
    EXPECT_TRUE(sound[3].starts_with("SOUND Music: ")) << sound[3];
    std::smatch played;
    // The pattern must match the whole line, so text after the status and its blank, such as an
    // error, fails it.
    ASSERT_TRUE(std::regex_match(
        sound[4], played,
        std::regex(R"(SOUND played to (\d+\.\d\d) s, playing true, rate 1\.0, status 1 )")))
        << sound[4];
    // How far playback gets depends on the machine's timing, hence a range and not one value.
    EXPECT_GE(std::stod(played[1]), 4.2);
    EXPECT_LE(std::stod(played[1]), 4.8);

    EXPECT_EQ(sceneShot(run, "20-sound-music-under-voices", "sound").size(), QSize(1480, 920));
    EXPECT_EQ(sceneShot(run, "20a-sound-clean-voice", "sound").size(), QSize(1480, 920));

    const nlohmann::json project = savedProject(scratch / "home", "Sound");
    ASSERT_TRUE(project.is_object());
    const std::string saved = project.dump();
    const auto& tracks = project["timeline"]["tracks"];
    ASSERT_EQ(tracks.size(), 3u) << saved;
    const auto& music = tracks[2]["clips"][0];
    // Checked before reading, because [] on a const JSON object must not be given a missing key.
    ASSERT_TRUE(music.contains("duck")) << saved;
    EXPECT_DOUBLE_EQ(music["duck"]["depth"].get<double>(), -12) << saved;
    const auto& voice = tracks[1]["clips"][0];
    ASSERT_TRUE(voice.contains("voice")) << saved;
    EXPECT_DOUBLE_EQ(voice["voice"]["amount"].get<double>(), 1) << saved;
    EXPECT_DOUBLE_EQ(voice["start"].get<double>(), 2.0);
}

TEST(SceneGroupsProcess, SoundDoesNothingWithoutAVoice) {
    testing::ScratchFolder scratch;
    std::filesystem::create_directories(scratch / "no-voices");
    // Points eSpeak at an empty folder, so that it finds no voice data. The run must still end
    // with DONE and status 0, but print no SOUND or SHOT line.
    const SceneRun run = runSceneGroup(
        scratch, "sound",
        {{"ESPEAK_DATA_PATH", QString::fromStdString((scratch / "no-voices").string())}});
    expectCleanEnd(run);
    EXPECT_TRUE(run.startingWith("SOUND").empty()) << ::testing::PrintToString(run.lines);
    EXPECT_TRUE(run.startingWith("SHOT").empty());
}

}  // namespace
}  // namespace pelmora
