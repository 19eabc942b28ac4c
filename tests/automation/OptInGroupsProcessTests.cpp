// The real pelmora running the captions, behind, study, music-edit, talk, animate and 3D groups
// off screen (`--shot <dir> --offscreen --only <words>`) in a scratch home, on files made here by
// the ffmpeg tool: the shots in order at their sizes, the sheets over the window shots, the
// lines the groups print, the movies read back by ffprobe and what the imports leave in the
// library. The pictures are kept in
// build/ui-shots/shot-run/<words>/.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>

#include <QImage>
#include <QPainter>
#include <nlohmann/json.hpp>

#include "automation/ShotCapture.h"
#include "platform/ScratchFolder.h"
#include "support/CommandOutput.h"
#include "support/ShotRunProcess.h"
#include "ui/kit/Theme.h"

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

    // A movie made by the ffmpeg tool from lavfi sources; empty when it fails.
    std::filesystem::path makeMovie(const std::string& name, const std::string& arguments) {
        const std::filesystem::path movie = scratch / name;
        testing::commandOutput("ffmpeg -v error -y " + arguments + " " + testing::shellQuoted(movie) +
                               " 2>&1");
        return std::filesystem::exists(movie) ? movie : std::filesystem::path();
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
// exported at 720 × 1280.
TEST_F(OptInGroupsProcess, CaptionsDrawsTheLooksAndExportsTheirFilm) {
    // A 25.6 s film exported under the sanitizers.
    const OptInRun run = runOnly("captions", {}, {}, std::chrono::seconds(1200));
    EXPECT_EQ(run.shotNames(), (std::vector<std::string>{"23-captions-looks",
                                                         "23a-captions-looks-landscape",
                                                         "23b-captions-inspector"}));
    EXPECT_EQ(run.shot("23-captions-looks").size(), QSize(2700, 1710));
    EXPECT_EQ(run.shot("23a-captions-looks-landscape").size(), QSize(2700, 760));
    EXPECT_EQ(run.shot("23b-captions-inspector").size(), QSize(600, 1800));
    const std::filesystem::path movie = out() / "23c-captions-reel.mp4";
    const auto exported = run.startingWith("EXPORT " + movie.string() + " ");
    ASSERT_EQ(exported.size(), 1u) << run.errors;
    const nlohmann::json probed = probe(movie);
    ASSERT_FALSE(probed["streams"].empty());
    bool video = false;
    for (const auto& stream : probed["streams"])
        if (stream["codec_type"] == "video") {
            video = true;
            EXPECT_EQ(stream["width"], 720);
            EXPECT_EQ(stream["height"], 1280);
        }
    EXPECT_TRUE(video);
    EXPECT_NEAR(std::stod(probed["format"]["duration"].get<std::string>()), 25.6, 0.1);
}

// The behind group on a 5 s film of a dark figure crossing a light room: the stills, the
// inspector, two playback passes and the export, read back.
TEST_F(OptInGroupsProcess, BehindShootsTheStillsPlaysTwiceAndExports) {
    const std::filesystem::path film = makeMovie(
        "figure.mp4",
        "-f lavfi -i color=c=0xd8d0c0:s=1280x720:r=30:d=5 -f lavfi -i color=c=0x202020:s=220x520:r=30:d=5 "
        "-filter_complex \"[0][1]overlay=x='200+150*t':y=200:shortest=1\" "
        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    ASSERT_FALSE(film.empty());
    const OptInRun run = runOnly("behind", {{"PELMORA_BEHIND_FILE", QString::fromStdString(film.string())}},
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
    ASSERT_EQ(run.startingWith("EXPORT " + movie.string() + " ").size(), 1u);
    const nlohmann::json probed = probe(movie);
    bool video = false;
    for (const auto& stream : probed["streams"]) video = video || stream["codec_type"] == "video";
    EXPECT_TRUE(video) << probed.dump();
    EXPECT_GT(std::stod(probed["format"]["duration"].get<std::string>()), 1.0);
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

// The 3D sheets and the object capture in one run on a cut-out disc: three sheets, the disc
// imported by both groups, and the capture refused before it films (no photogrammetry here).
// Then without a driver and with an empty cut-out path: the two sheets with empty cells, no
// import, the same refusal.
TEST_F(OptInGroupsProcess, ThreeDSheetsAndTheUnavailableCapture) {
    const std::filesystem::path disc = writeDisc(scratch / "disc.png");
    const OptInRun run = runOnly("capture3d,3d", {{"PELMORA_CUTOUT", QString::fromStdString(disc.string())}},
                                 "3d");
    EXPECT_EQ(run.startingWith("CAPTURE"),
              std::vector<std::string>{"CAPTURE failed: 3D capture isn't available on this computer."});
    EXPECT_EQ(run.shotNames(),
              (std::vector<std::string>{"70-3d-primitives", "71-3d-showcase", "72-3d-cutout"}));
    const QImage primitives = run.shot("70-3d-primitives");
    const QImage showcase = run.shot("71-3d-showcase");
    EXPECT_EQ(primitives.size(), QSize(1800, 1640));
    EXPECT_EQ(showcase.size(), QSize(1620, 1976));
    EXPECT_EQ(run.shot("72-3d-cutout").size(), QSize(1440, 776));
    EXPECT_NE(sheetCell(showcase, 1, 3, {540, 960}), sheetCell(showcase, 2, 3, {540, 960}));
    EXPECT_FALSE(isBackgroundOnly(sheetCell(primitives, 0, 6, {300, 300})));
    EXPECT_FALSE(isBackgroundOnly(sheetCell(run.shot("72-3d-cutout"), 0, 4, {360, 360})));
    std::vector<std::string> names = libraryNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "disc"), 2);
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "tmp"))
        EXPECT_FALSE(entry.path().filename().string().starts_with("capture-")) << entry.path();

    std::filesystem::create_directories(scratch / "no-drivers");
    std::filesystem::remove_all(out());
    const OptInRun bare = runOnly("capture3d,3d",
                                  {{"PELMORA_CUTOUT", ""},
                                   {"LIBGL_DRIVERS_PATH", QString::fromStdString((scratch / "no-drivers").string())}},
                                  "3d-no-gpu");
    EXPECT_EQ(bare.startingWith("CAPTURE"),
              std::vector<std::string>{"CAPTURE failed: 3D capture isn't available on this computer."});
    EXPECT_EQ(bare.shotNames(), (std::vector<std::string>{"70-3d-primitives", "71-3d-showcase"}));
    EXPECT_TRUE(isBackgroundOnly(sheetCell(bare.shot("70-3d-primitives"), 0, 6, {300, 300})));
    EXPECT_TRUE(isBackgroundOnly(sheetCell(bare.shot("71-3d-showcase"), 4, 3, {540, 960})));
    names = libraryNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "disc"), 2);
}

}  // namespace
}  // namespace pelmora
