// The real pelmora running the captions, behind, study, music-edit, talk, animate and 3D groups
// off screen (the 3D workspace's title also on a virtual X display)
// (`--shot <dir> --offscreen --only <words>`) in a scratch home, on files made here by the
// ffmpeg tool: the shots in order at their sizes, the sheets over the window shots, the
// lines the groups print, the movies read back by ffprobe and what the imports leave in the
// library. The pictures are kept in
// build/ui-shots/shot-run/<words>/.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>

#include <QImage>
#include <QPainter>
#include <nlohmann/json.hpp>

#include "automation/ShotCapture.h"
#include "platform/ScratchFolder.h"
#include "support/BuildPaths.h"
#include "support/CommandOutput.h"
#include "support/KeptMedia.h"
#include "support/ShotRunProcess.h"
#include "support/ui/XvfbSession.h"
#include "ui/kit/Theme.h"
#include "ui/scene3d/Workspace3D.h"

namespace pelmora {
namespace {

struct OptInRun : testing::ChildRunOutput {
    std::vector<testing::ShotLine> shots;

    std::vector<std::string> shotNames() const {
        std::vector<std::string> names;
        for (const testing::ShotLine& shot : shots) names.push_back(shot.name);
        return names;
    }
    QImage shot(const std::string& name) const {
        for (const testing::ShotLine& line : shots)
            if (line.name == name) return QImage(QString::fromStdString(line.file.string()));
        return {};
    }
    std::filesystem::path shotFile(const std::string& name) const {
        for (const testing::ShotLine& line : shots)
            if (line.name == name) return line.file;
        return {};
    }
};

// Whether a sheet stands over the demo video's window. In the plain window the video frame
// fills the preview's canvas (x 690 to 900, y 300 to 500 in the 1480 x 920 window) and none of
// it has the theme's ground; a sheet centred over the window shows its ground there (between
// its cards, around its texts).
bool showsASheetOverThePreview(const QImage& shot) {
    if (shot.width() < 900 || shot.height() < 500) return false;
    const QColor ground = Theme::background();
    int covered = 0;
    int looked = 0;
    for (int y = 300; y < 500; y += 2)
        for (int x = 690; x < 900; x += 2) {
            const QColor seen = shot.pixelColor(x, y);
            ++looked;
            if (std::abs(seen.red() - ground.red()) <= 3 && std::abs(seen.green() - ground.green()) <= 3 &&
                std::abs(seen.blue() - ground.blue()) <= 3)
                ++covered;
        }
    return covered * 20 >= looked;
}

class OptInGroupsProcess : public ::testing::Test {
protected:
    std::filesystem::path out() const { return scratch / "out"; }
    std::filesystem::path home() const { return scratch / "home"; }

    OptInRun runOnly(const QString& words, const std::map<QString, QString>& extra = {},
                     const std::string& label = {},
                     std::chrono::seconds limit = std::chrono::seconds(600)) {
        OptInRun run;
        static_cast<testing::ChildRunOutput&>(run) =
            testing::runShotGroups(scratch, out(), words, extra, limit);
        run.shots = testing::keepShots(run, label.empty() ? words.toStdString() : label);
        for (const testing::ShotLine& shot : run.shots) {
            const QImage picture(QString::fromStdString(shot.file.string()));
            EXPECT_EQ(picture.size(), shot.printed) << shot.name;
            EXPECT_FALSE(Shots::isMostlyTransparent(picture)) << shot.name;
        }
        EXPECT_TRUE(run.ended) << "no end within the limit";
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_TRUE(!run.lines.empty() && run.lines.back() == "DONE");
        return run;
    }

    // A movie made by the ffmpeg tool from lavfi sources (once, then kept), as `name` in the
    // scratch folder; empty when it fails.
    std::filesystem::path makeMovie(const std::string& name, const std::string& arguments) {
        const std::filesystem::path kept = testing::keptFfmpegMedia(arguments, "mp4");
        const std::filesystem::path movie = scratch / name;
        std::error_code failed;
        if (kept.empty() || !std::filesystem::copy_file(kept, movie, failed)) return {};
        return movie;
    }

    nlohmann::json probe(const std::filesystem::path& movie) const {
        return nlohmann::json::parse(testing::commandOutput(
            "ffprobe -v error -of json -show_entries stream=codec_type,width,height:format=duration " +
            testing::shellQuoted(movie)));
    }

    std::vector<std::string> libraryNames() const {
        std::vector<std::string> names;
        const auto library = nlohmann::json::parse(testing::readFile(home() / "library.json"));
        for (const auto& asset : library) names.push_back(asset["name"].get<std::string>());
        return names;
    }

    testing::ScratchFolder scratch;
};

// The caption looks on two sheets, the inspector on the first caption and the looks film
// exported, here its first 2 s at 360 × 640 (the scene's own export is the whole 25.6 s at
// 720p).
TEST_F(OptInGroupsProcess, CaptionsDrawsTheLooksAndExportsTheirFilm) {
    const OptInRun run = runOnly("captions", {{"PELMORA_SHOT_REEL_SIDE", "360"}, {"PELMORA_SHOT_REEL_SPAN", "2"}},
                                 {}, std::chrono::seconds(1200));
    EXPECT_EQ(run.shotNames(), (std::vector<std::string>{"23-captions-looks",
                                                         "23a-captions-looks-landscape",
                                                         "23b-captions-inspector"}));
    EXPECT_EQ(run.shot("23-captions-looks").size(), QSize(2700, 1710));
    EXPECT_EQ(run.shot("23a-captions-looks-landscape").size(), QSize(2700, 760));
    EXPECT_EQ(run.shot("23b-captions-inspector").size(), QSize(600, 1800));
    const std::filesystem::path movie = out() / "23c-captions-reel.mp4";
    // The line gives the film's whole length.
    EXPECT_EQ(run.startingWith("EXPORT " + movie.string() + " "),
              std::vector<std::string>{"EXPORT " + movie.string() + " 25.6s"})
        << run.errors;
    const nlohmann::json probed = probe(movie);
    ASSERT_FALSE(probed["streams"].empty());
    bool video = false;
    for (const auto& stream : probed["streams"])
        if (stream["codec_type"] == "video") {
            video = true;
            EXPECT_EQ(stream["width"], 360);
            EXPECT_EQ(stream["height"], 640);
        }
    EXPECT_TRUE(video);
    EXPECT_NEAR(std::stod(probed["format"]["duration"].get<std::string>()), 2, 0.1);
}

// The behind group on a 5 s film of a dark figure crossing a light room: the stills, the
// inspector, two playback passes and the export of its first 2 s, read back.
TEST_F(OptInGroupsProcess, BehindShootsTheStillsPlaysTwiceAndExports) {
    // At 640 × 360: every frame of the film has its subject found, which under the sanitizers
    // costs by the film's pixels.
    const std::filesystem::path film = makeMovie(
        "figure.mp4",
        "-f lavfi -i color=c=0xd8d0c0:s=640x360:r=30:d=5 -f lavfi -i color=c=0x202020:s=110x260:r=30:d=5 "
        "-filter_complex \"[0][1]overlay=x='100+75*t':y=100:shortest=1\" "
        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    ASSERT_FALSE(film.empty());
    // The export small and short: its frames are composed as at full size, fewer pixels each.
    const OptInRun run = runOnly("behind",
                                 {{"PELMORA_BEHIND_FILE", QString::fromStdString(film.string())},
                                  {"PELMORA_SHOT_REEL_SIDE", "360"},
                                  {"PELMORA_SHOT_REEL_SPAN", "2"}},
                                 {}, std::chrono::seconds(1200));
    ASSERT_FALSE(run.shots.empty()) << run.errors;
    EXPECT_EQ(run.shots.front().name, "22-behind-stills");
    EXPECT_EQ(run.shot("22-behind-stills").size(), QSize(3746, 1070));
    EXPECT_FALSE(run.shot("22a-behind-inspector").isNull());
    const auto passes = run.startingWith("PERF behind, pass ");
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_TRUE(passes[0].starts_with("PERF behind, pass 1: ")) << passes[0];
    EXPECT_TRUE(passes[1].starts_with("PERF behind, pass 2: ")) << passes[1];
    EXPECT_EQ(run.startingWith("PERF behind, last look: ").size(), 1u);
    const std::filesystem::path movie = out() / "22b-behind.mp4";
    const auto exported = run.startingWith("EXPORT " + movie.string() + " ");
    ASSERT_EQ(exported.size(), 1u);
    // The line gives the whole film's length.
    EXPECT_TRUE(exported[0].starts_with("EXPORT " + movie.string() + " 5.0 s of film in ")) << exported[0];
    const nlohmann::json probed = probe(movie);
    bool video = false;
    for (const auto& stream : probed["streams"]) {
        if (stream["codec_type"] != "video") continue;
        video = true;
        EXPECT_EQ(std::min(stream["width"].get<int>(), stream["height"].get<int>()), 360)
            << probed.dump();
    }
    EXPECT_TRUE(video) << probed.dump();
    EXPECT_NEAR(std::stod(probed["format"]["duration"].get<std::string>()), 2, 0.1);
}

// The study group on a short film: the film imported and the window shot taken.
TEST_F(OptInGroupsProcess, StudyImportsTheFilmAndShootsTheWindow) {
    const std::filesystem::path film =
        makeMovie("reference.mp4",
                  "-f lavfi -i testsrc2=s=320x568:r=25:d=3 -c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    ASSERT_FALSE(film.empty());
    const OptInRun run = runOnly("study", {{"PELMORA_STUDY_FILE", QString::fromStdString(film.string())}});
    EXPECT_EQ(run.shotNames(), std::vector<std::string>{"62-study"});
    EXPECT_EQ(run.shot("62-study").size(), QSize(1480, 920));
    EXPECT_TRUE(showsASheetOverThePreview(run.shot("62-study"))) << "the study sheet";
    const std::vector<std::string> names = libraryNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "reference"), names.end());
}

// The music-edit and talk groups: the cut-to-music sheet over the window, then the talk clip
// first on the main track, only the PNG files directly in the screenshot folder imported and
// the rough-cut sheet over the window.
TEST_F(OptInGroupsProcess, TalkPutsTheClipFirstAndImportsOnlyThePngShots) {
    const std::filesystem::path talk = makeMovie(
        "talk.mp4",
        "-f lavfi -i testsrc2=s=640x360:r=25:d=3 -f lavfi -i sine=f=220:d=3 -c:v libx264 -preset ultrafast "
        "-pix_fmt yuv420p -c:a aac -shortest");
    ASSERT_FALSE(talk.empty());
    const std::filesystem::path shots = scratch / "talk-shots";
    std::filesystem::create_directories(shots / "w.png");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    for (const char* name : {"x.png", "y.PNG", "z.jpg", ".h.png"})
        ASSERT_TRUE(picture.save(QString::fromStdString((shots / name).string()),
                                 std::string_view(name).ends_with("jpg") ? "JPG" : "PNG"));
    // The music sheet's group runs first, as in a run that names both.
    const OptInRun run = runOnly("musicedit,talkui",
                                 {{"PELMORA_TALK_FILE", QString::fromStdString(talk.string())},
                                  {"PELMORA_TALK_SHOTS", QString::fromStdString(shots.string())}},
                                 "talkui");
    EXPECT_EQ(run.shotNames(), (std::vector<std::string>{"64-music-edit", "75-rough-cut"}));
    EXPECT_TRUE(showsASheetOverThePreview(run.shot("64-music-edit"))) << "the music sheet";
    EXPECT_TRUE(showsASheetOverThePreview(run.shot("75-rough-cut"))) << "the rough-cut sheet";
    const std::vector<std::string> names = libraryNames();
    auto has = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    EXPECT_TRUE(has("x"));
    EXPECT_TRUE(has(".h"));
    EXPECT_FALSE(has("y"));
    EXPECT_FALSE(has("z"));
    EXPECT_FALSE(has("w"));
    EXPECT_TRUE(has("talk"));

    // The saved demo video: its main track starts with the talk clip.
    std::string talkID;
    for (const auto& asset : nlohmann::json::parse(testing::readFile(home() / "library.json")))
        if (asset["name"] == "talk") talkID = asset["id"].get<std::string>();
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(home() / "Projects")) {
        if (entry.path().extension() != ".json") continue;
        const auto project = nlohmann::json::parse(testing::readFile(entry.path()));
        if (project.dump().find(talkID) == std::string::npos) continue;
        for (const auto& track : project["timeline"]["tracks"])
            if (track.value("isMain", false)) {
                ASSERT_FALSE(track["clips"].empty());
                EXPECT_NE(track["clips"][0].dump().find(talkID), std::string::npos) << track["clips"][0].dump();
                found = true;
                break;
            }
    }
    EXPECT_TRUE(found);
}

// The animate group: a contact sheet per motion style, then the window shot; every
// style is taken back, so the saved demo video keeps the seeded motions (only the hook pops in).
TEST_F(OptInGroupsProcess, AnimateWritesASheetPerStyleAndTakesEachBack) {
    const OptInRun run = runOnly("animate", {}, {}, std::chrono::seconds(1200));
    const std::vector<std::string> names = run.shotNames();
    ASSERT_EQ(names.size(), 7u);
    for (const char* style : {"premium", "punchy", "playful", "cinematic", "glitch", "minimal"})
        EXPECT_NE(std::find(names.begin(), names.end(), std::string("60-animate-") + style), names.end())
            << style;
    for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(names[i].starts_with("60-animate-")) << names[i];
    EXPECT_EQ(names.back(), "61-animate-sheet");
    EXPECT_EQ(run.shot("61-animate-sheet").size(), QSize(1480, 920));
    EXPECT_TRUE(showsASheetOverThePreview(run.shot("61-animate-sheet"))) << "the animate sheet";

    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(home() / "Projects")) {
        if (entry.path().extension() != ".json") continue;
        const auto project = nlohmann::json::parse(testing::readFile(entry.path()));
        if (project.dump().find("\"caption\"") == std::string::npos) continue;
        found = true;
        std::vector<std::string> motions;
        for (const auto& track : project["timeline"]["tracks"])
            for (const auto& clip : track["clips"])
                for (const char* member : {"motionIn", "motionOut", "motionLoop"})
                    if (clip.contains(member) && !clip[member].is_null() && clip[member] != "none")
                        motions.push_back(std::string(member) + " " + clip[member].dump());
        EXPECT_EQ(motions, std::vector<std::string>{"motionIn \"pop\""});
    }
    EXPECT_TRUE(found);
}

// A disc of colour on a transparent ground.
std::filesystem::path writeDisc(const std::filesystem::path& file) {
    QImage disc(256, 256, QImage::Format_ARGB32);
    disc.fill(Qt::transparent);
    QPainter painter(&disc);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(230, 90, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(28, 28, 200, 200));
    painter.end();
    disc.save(QString::fromStdString(file.string()), "PNG");
    return file;
}

// The sheet's cell k of a grid of `columns` cells of `cell` size (the label strip under each).
QImage sheetCell(const QImage& sheet, int k, int columns, QSize cell) {
    return sheet.copy((k % columns) * cell.width(), (k / columns) * (cell.height() + 28), cell.width(),
                      cell.height());
}

bool isBackgroundOnly(const QImage& cell) {
    const QImage rgb = cell.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y += 4)
        for (int x = 0; x < rgb.width(); x += 4)
            if (rgb.pixelColor(x, y) != QColor(51, 54, 66)) return false;
    return true;
}

// The 3D sheets on a cut-out disc: three sheets, the disc imported. Then the object capture
// on its own turntable (no cut-out): the crown on its marked block, filmed from sixty views (at
// 300 × 300; the group's own are 900 × 900) and rebuilt by the photogrammetry program: its
// progress lines, the done line, the model imported and its sheet, with nothing of the work
// left in the temporary folder.
// Then without a driver and with an empty cut-out path: the two sheets with empty cells, no
// import, and no view filmed to capture from.
TEST_F(OptInGroupsProcess, ThreeDSheetsAndTheCapture) {
    const std::filesystem::path disc = writeDisc(scratch / "disc.png");
    const OptInRun run = runOnly("3d", {{"PELMORA_CUTOUT", QString::fromStdString(disc.string())}}, "3d");
    EXPECT_TRUE(run.startingWith("CAPTURE").empty());
    std::vector<std::string> written = run.shotNames();
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"70-3d-primitives", "71-3d-showcase", "72-3d-cutout"}));
    const QImage primitives = run.shot("70-3d-primitives");
    const QImage showcase = run.shot("71-3d-showcase");
    EXPECT_EQ(primitives.size(), QSize(1800, 1640));
    EXPECT_EQ(showcase.size(), QSize(1620, 1976));
    EXPECT_EQ(run.shot("72-3d-cutout").size(), QSize(1440, 776));
    EXPECT_NE(sheetCell(showcase, 1, 3, {540, 960}), sheetCell(showcase, 2, 3, {540, 960}));
    EXPECT_FALSE(isBackgroundOnly(sheetCell(primitives, 0, 6, {300, 300})));
    EXPECT_FALSE(isBackgroundOnly(sheetCell(run.shot("72-3d-cutout"), 0, 4, {360, 360})));
    std::vector<std::string> names = libraryNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "disc"), 1);

    std::filesystem::remove_all(out());
    const OptInRun captured = runOnly("capture3d", {{"PELMORA_SHOT_CAPTURE_SIDE", "300"}}, "capture3d",
                                      std::chrono::seconds(1500));
    const std::vector<std::string> capture = captured.startingWith("CAPTURE");
    ASSERT_FALSE(capture.empty());
    const bool colmap = testing::commandOutput("command -v colmap").find("colmap") != std::string::npos;
    if (!colmap) {
        EXPECT_EQ(capture, std::vector<std::string>{"CAPTURE failed: 3D capture isn't available on this computer."});
        EXPECT_TRUE(captured.shotNames().empty());
    } else {
        int previous = -1;
        for (std::size_t i = 0; i + 1 < capture.size(); ++i) {
            std::smatch percent;
            ASSERT_TRUE(std::regex_match(capture[i], percent, std::regex(R"(CAPTURE (\d+) %)"))) << capture[i];
            // One line per progress report: a report may repeat the whole percent before it.
            EXPECT_GE(std::stoi(percent[1]), previous);
            previous = std::stoi(percent[1]);
        }
        EXPECT_GE(capture.size(), 4u);
        EXPECT_TRUE(std::regex_match(capture.back(), std::regex(R"(CAPTURE done in \d+ s: .+/capture-[0-9A-F-]{36}\.ply)")))
            << capture.back();
        EXPECT_EQ(captured.shotNames(), std::vector<std::string>{"77-object-capture"});
        const QImage sheet = captured.shot("77-object-capture");
        EXPECT_EQ(sheet.size(), QSize(1800, 388));
        // The source view and each view of the model that came back show something.
        for (int k = 0; k < 5; ++k) EXPECT_FALSE(isBackgroundOnly(sheetCell(sheet, k, 5, {360, 360}))) << k;
    }
    // The block under the crown came in as a model with its material and picture.
    names = libraryNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Turntable"), 1);
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "tmp")) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("pelmora-turntable-")) << entry.path();
        EXPECT_FALSE(entry.path().filename().string().starts_with("pelmora-capture-")) << entry.path();
        EXPECT_FALSE(entry.path().filename().string().starts_with("colmap")) << entry.path();
    }

    std::filesystem::create_directories(scratch / "no-drivers");
    std::filesystem::remove_all(out());
    const OptInRun bare = runOnly("capture3d,3d",
                                  {{"PELMORA_CUTOUT", ""},
                                   {"LIBGL_DRIVERS_PATH", QString::fromStdString((scratch / "no-drivers").string())}},
                                  "3d-no-gpu");
    EXPECT_EQ(bare.startingWith("CAPTURE"),
              std::vector<std::string>{colmap ? "CAPTURE failed: Not enough frames of the object: at least 12 are needed."
                                              : "CAPTURE failed: 3D capture isn't available on this computer."});
    EXPECT_EQ(bare.shotNames(), (std::vector<std::string>{"70-3d-primitives", "71-3d-showcase"}));
    EXPECT_TRUE(isBackgroundOnly(sheetCell(bare.shot("70-3d-primitives"), 0, 6, {300, 300})));
    EXPECT_TRUE(isBackgroundOnly(sheetCell(bare.shot("71-3d-showcase"), 4, 3, {540, 960})));
    names = libraryNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "disc"), 1);
}

// Pixels of the 3D selection outline's colour, sRGB (94, 209, 255), within a few levels, in the
// window's middle column (between the add panel and the inspector, above the transport): how
// many, and the height of their centre.
struct SelectionOutlinePixels {
    int count = 0;
    double centreY = 0;
};
SelectionOutlinePixels findSelectionOutline(const QImage& shot) {
    const QImage rgb = shot.convertToFormat(QImage::Format_RGB32);
    const int side = Workspace3D::columnWidth + 3 * Workspace3D::gap;
    constexpr int transportHeight = 90;
    SelectionOutlinePixels found;
    double sumY = 0;
    for (int y = 80; y < rgb.height() - transportHeight; ++y)
        for (int x = side; x < rgb.width() - side; ++x) {
            const QColor c = rgb.pixelColor(x, y);
            if (std::abs(c.red() - 94) + std::abs(c.green() - 209) + std::abs(c.blue() - 255) > 24) continue;
            ++found.count;
            sumY += y;
        }
    if (found.count > 0) found.centreY = sumY / found.count;
    return found;
}

// Pixels of the crown's gold or the word's yellow in the window's middle column.
int countTitleGold(const QImage& shot) {
    const QImage rgb = shot.convertToFormat(QImage::Format_RGB32);
    const int side = Workspace3D::columnWidth + 3 * Workspace3D::gap;
    int count = 0;
    for (int y = 80; y < rgb.height() - 90; ++y)
        for (int x = side; x < rgb.width() - side; ++x) {
            const QColor c = rgb.pixelColor(x, y);
            if (c.red() > 180 && c.green() > 120 && c.blue() < 120 && c.red() > c.blue() + 100) ++count;
        }
    return count;
}

// The saved project's scene of that name; null when none.
nlohmann::json findSavedScene(const std::filesystem::path& projects, const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator(projects)) {
        if (entry.path().extension() != ".json") continue;
        const auto project = nlohmann::json::parse(testing::readFile(entry.path()));
        if (!project.contains("scenes") || project["scenes"].is_null()) continue;
        for (const auto& scene : project["scenes"])
            if (scene["name"] == name) return scene;
    }
    return nullptr;
}

void expectVector(const nlohmann::json& v, float x, float y, float z, const std::string& what) {
    ASSERT_TRUE(v.is_array() && v.size() == 3) << what << " " << v.dump();
    EXPECT_NEAR(v[0].get<double>(), x, 1e-4) << what;
    EXPECT_NEAR(v[1].get<double>(), y, 1e-4) << what;
    EXPECT_NEAR(v[2].get<double>(), z, 1e-4) << what;
}

// Both window shots of the 3D title and the selection outline each shows, and the saved scene.
void expectWorkspaceTitle(const OptInRun& run) {
    EXPECT_EQ(run.shotNames(), (std::vector<std::string>{"73-3d-workspace", "74-3d-crown-selected"}));
    // The group prints nothing of its own.
    for (const std::string& line : run.lines)
        EXPECT_TRUE(line.starts_with("SHOT ") || line.starts_with("WINDOW ") || line == "DONE") << line;
    const QImage workspace = run.shot("73-3d-workspace");
    const QImage crownSelected = run.shot("74-3d-crown-selected");
    EXPECT_EQ(workspace.size(), QSize(1480, 920));
    EXPECT_EQ(crownSelected.size(), QSize(1480, 920));
    // At 73 the text is selected, and an object with its own outline keeps it when selected: no
    // light-blue outline, or at most a trace, and lower than the crown's. At 74 the crown wears
    // it, above the middle of the picture.
    const SelectionOutlinePixels textTime = findSelectionOutline(workspace);
    const SelectionOutlinePixels crownTime = findSelectionOutline(crownSelected);
    EXPECT_GT(crownTime.count, 400);
    EXPECT_LT(crownTime.centreY, 920 / 2.0);
    EXPECT_LT(textTime.count, crownTime.count / 10);
    if (textTime.count > 0) {
        EXPECT_GT(textTime.centreY, crownTime.centreY);
    }
    // The title is drawn in both: gold and yellow cover much of the picture.
    EXPECT_GT(countTitleGold(workspace), 20000);
    EXPECT_GT(countTitleGold(crownSelected), 20000);
}

void expectSavedKingScene(const std::filesystem::path& projects) {
    const nlohmann::json scene = findSavedScene(projects, "King");
    ASSERT_FALSE(scene.is_null()) << "no saved King scene";
    EXPECT_NEAR(scene["camera"]["distance"].get<double>(), 5.2, 1e-4);
    EXPECT_EQ(scene["camera"]["fov"], 32);
    EXPECT_EQ(scene["lighting"], "studio");
    EXPECT_TRUE(scene["groundShadow"].get<bool>());
    EXPECT_EQ(scene["duration"], 4);
    const nlohmann::json& objects = scene["objects"];
    ASSERT_EQ(objects.size(), 2u);
    const nlohmann::json& crown = objects[0];
    EXPECT_EQ(crown["name"], "Crown");
    EXPECT_EQ(crown["mesh"]["primitive"]["_0"], "crown");
    EXPECT_EQ(crown["motions"], (nlohmann::json{"spin", "float"}));
    expectVector(crown["position"], 0, 0.75f, 0, "crown position");
    expectVector(crown["scale"], 1.3f, 1.3f, 1.3f, "crown scale");
    EXPECT_FALSE(crown["outline"].get<bool>());
    // The editor's own crown material: gold.
    EXPECT_EQ(crown["material"]["look"], "gold");
    EXPECT_NEAR(crown["material"]["color"]["g"].get<double>(), 0.77, 1e-4);
    const nlohmann::json& text = objects[1];
    EXPECT_EQ(text["name"], "\u201cKING\u201d");
    EXPECT_EQ(text["mesh"]["text"]["_0"], "KING");
    EXPECT_EQ(text["mesh"]["text"]["font"], "Avenir Next Heavy");
    EXPECT_NEAR(text["mesh"]["text"]["depth"].get<double>(), 0.35, 1e-4);
    EXPECT_EQ(text["motions"], (nlohmann::json{"wobble"}));
    expectVector(text["position"], 0, -0.45f, 0.2f, "text position");
    expectVector(text["scale"], 1.5f, 1.5f, 1.5f, "text scale");
    EXPECT_TRUE(text["outline"].get<bool>());
    EXPECT_EQ(text["material"]["look"], "toon");
    EXPECT_TRUE(text["material"]["toon"].get<bool>());
    EXPECT_NEAR(text["material"]["color"]["r"].get<double>(), 1, 1e-4);
    EXPECT_NEAR(text["material"]["color"]["g"].get<double>(), 0.82, 1e-4);
    EXPECT_NEAR(text["material"]["color"]["b"].get<double>(), 0.2, 1e-4);
}

// The 3D workspace's title: the crown and the outlined word built through the editor in the demo
// video, shot with the text selected, then the crown; the scene saved with the project. Then
// without a 3D driver.
TEST_F(OptInGroupsProcess, Workspace3DBuildsTheTitleAndShootsBothSelections) {
    const OptInRun run = runOnly("3dui");
    expectWorkspaceTitle(run);
    expectSavedKingScene(home() / "Projects");

    // Without a driver the viewport stays empty; both shots are still taken and the run ends.
    std::filesystem::create_directories(scratch / "no-drivers");
    std::filesystem::remove_all(out());
    const OptInRun bare = runOnly(
        "3dui", {{"LIBGL_DRIVERS_PATH", QString::fromStdString((scratch / "no-drivers").string())}},
        "3dui-no-gpu");
    EXPECT_EQ(bare.shotNames(), (std::vector<std::string>{"73-3d-workspace", "74-3d-crown-selected"}));
    EXPECT_EQ(countTitleGold(bare.shot("73-3d-workspace")), 0);
}

// The same group on a virtual X display: the same lines, the window placed on screen.
TEST_F(OptInGroupsProcess, Workspace3DOnAnXDisplay) {
    testing::XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error();
    QProcess& app = display.start(pelmora::testing::appBinary(),
                                  {"--shot", QString::fromStdString(out().string()), "--only", "3dui"},
                                  testing::childRunEnvironment(scratch));
    ASSERT_TRUE(app.waitForStarted(10000));
    OptInRun run;
    static_cast<testing::ChildRunOutput&>(run) = testing::waitForChildRun(app, std::chrono::seconds(600));
    run.shots = testing::keepShots(run, "3dui-xvfb");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "DONE");
    expectWorkspaceTitle(run);
    expectSavedKingScene(home() / "Projects");
}

}  // namespace
}  // namespace pelmora
