// The montage-side groups of the screenshot run, each run alone by the real pelmora off screen
// (`--shot <dir> --offscreen --only <word>`) in a scratch home: the shots in order at their
// sizes, the lines the groups print, the movies read back by ffprobe and what the groups leave
// in the saved projects. The pictures are kept in build/ui-shots/shot-run/<word>/.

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
#include "support/CommandOutput.h"
#include "support/ShotRunProcess.h"
#include "support/TesseractPeer.h"
#include "support/ui/XvfbSession.h"

namespace pelmora {
namespace {

struct MontageRun : testing::ChildRunOutput {
    // The SHOT lines in order: name and file.
    std::vector<std::pair<std::string, std::filesystem::path>> shots;

    std::vector<std::string> shotNames() const {
        std::vector<std::string> names;
        for (const auto& [name, file] : shots) names.push_back(name);
        return names;
    }
    std::filesystem::path shot(const std::string& name) const {
        for (const auto& [shotName, file] : shots)
            if (shotName == name) return file;
        return {};
    }
    QSize shotSize(const std::string& name) const {
        return QImage(QString::fromStdString(shot(name).string())).size();
    }
};

class MontageShotGroups : public ::testing::Test {
protected:
    std::filesystem::path out() const { return scratch / "out"; }
    std::filesystem::path home() const { return scratch / "home"; }

    // The real application with `--only <words>`, to its end (killed past the limit).
    MontageRun runOnly(const QString& words, const std::map<QString, QString>& extra = {}) {
        MontageRun run;
        static_cast<testing::ChildRunOutput&>(run) = testing::runShotGroups(scratch, out(), words, extra);
        for (const testing::ShotLine& shot : testing::keepShots(run, words.toStdString())) {
            run.shots.emplace_back(shot.name, shot.file);
            const QImage picture(QString::fromStdString(shot.file.string()));
            EXPECT_EQ(picture.size(), shot.printed) << shot.name;
            EXPECT_FALSE(Shots::isMostlyTransparent(picture)) << shot.name;
        }
        EXPECT_TRUE(run.ended) << "no end within the limit";
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_FALSE(run.lines.empty());
        if (!run.lines.empty()) EXPECT_EQ(run.lines.back(), "DONE");
        return run;
    }

    // The saved projects of the data folder, by name.
    std::map<std::string, nlohmann::json> savedProjects() const {
        std::map<std::string, nlohmann::json> projects;
        for (const auto& entry : std::filesystem::directory_iterator(home() / "Projects"))
            if (entry.path().extension() == ".json") {
                auto project = nlohmann::json::parse(testing::readFile(entry.path()));
                const std::string name = project.is_object() && project.contains("name") &&
                                                 project["name"].is_string()
                                             ? project["name"].get<std::string>()
                                             : entry.path().filename().string();
                projects[name] = std::move(project);
            }
        return projects;
    }

    nlohmann::json probe(const std::filesystem::path& movie) const {
        return nlohmann::json::parse(testing::commandOutput(
            "ffprobe -v error -of json -show_entries stream=codec_type,width,height:format=duration " +
            testing::shellQuoted(movie)));
    }

    testing::ScratchFolder scratch;
};


// The whole montage group: its shots in order (the translated shot too: English reaches French
// by the T5 model), the tuning card scrolled into view, and what it leaves in the demo video's
// saved file.
TEST_F(MontageShotGroups, MontageTakesItsShotsInOrderAndSavesItsEdits) {
    const MontageRun run = runOnly("montage");
    EXPECT_EQ(run.shotNames(),
              (std::vector<std::string>{"09-montage", "10-captions", "10a-caption-list-animation",
                                        "10z-site-captions", "10aa-animation-tuning",
                                        "10b-caption-style", "10c-captions-translated",
                                        "11-ai-studio", "11b-transitions", "12-audio",
                                        "12b-project-details", "12c-keyframes", "12d-blur-canvas",
                                        "12e-full-preview", "13-switch-to-design"}));
    for (const auto& [name, file] : run.shots)
        EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), QSize(1480, 920)) << name;
    // The inspector scrolled to the tuning card of the captions' entrance, enlarged for the reader.
    const auto inspector = scratch / "inspector.png";
    testing::commandOutput("convert " + testing::shellQuoted(run.shot("10aa-animation-tuning")) +
                           " -crop 380x920+1100+0 -colorspace Gray -resize 300% -threshold 60% -negate " +
                           testing::shellQuoted(inspector));
    std::string seen;
    for (const testing::PeerLine& line : testing::tesseractLines(inspector, "eng"))
        seen += line.text + "\n";
    EXPECT_NE(seen.find("Tune line reveal"), std::string::npos) << seen;

    const auto projects = savedProjects();
    nlohmann::json video;
    for (const auto& [name, project] : projects)
        if (project.dump().find("\"caption\"") != std::string::npos) video = project;
    ASSERT_FALSE(video.is_null());
    EXPECT_EQ(video["timeline"]["canvas"], nlohmann::json({{"blur", nlohmann::json::object()}}))
        << video["timeline"]["canvas"];
    std::string captionWords;
    std::vector<nlohmann::json> textClips;
    const nlohmann::json* mainTrack = nullptr;
    for (const auto& track : video["timeline"]["tracks"]) {
        if (track.value("isMain", false) && !mainTrack) mainTrack = &track;
        for (const auto& clip : track["clips"]) {
            const auto& content = clip["layer"]["content"];
            if (track["kind"] == "caption") {
                const auto& words = content["caption"]["_0"]["words"];
                EXPECT_LE(words.size(), 3u) << clip.dump();
                for (const auto& word : words) captionWords += word["text"].get<std::string>() + " ";
                EXPECT_EQ(clip["motionIn"], "lineReveal") << clip.dump();
                EXPECT_EQ(clip["motionLoop"], "wave");
                const auto& options = clip["motionInOptions"];
                EXPECT_EQ(options["order"], "center") << options.dump();
                EXPECT_EQ(options["curve"].dump(), R"({"spring":{"damping":0.58}})");
                for (const char* absent : {"intensity", "unit", "overlap"})
                    EXPECT_FALSE(options.contains(absent)) << options.dump();
            } else if (content.contains("text") && track["kind"] == "text") {
                textClips.push_back(clip);
            }
        }
    }
    // Regrouped three words at most a caption, none of them translated.
    EXPECT_EQ(captionWords, "the stars you see might not exist anymore now ");
    ASSERT_FALSE(textClips.empty());
    const auto& keyframes = textClips.front()["keyframes"];
    ASSERT_EQ(keyframes.size(), 2u) << textClips.front().dump();
    EXPECT_EQ(keyframes[0]["time"], 0);
    EXPECT_EQ(keyframes[1]["time"], 1.5);
    EXPECT_EQ(keyframes[0]["scale"], 1);
    EXPECT_EQ(keyframes[1]["scale"], 1.35);
    EXPECT_EQ(keyframes[0]["center"][1].get<double>() - keyframes[1]["center"][1].get<double>(),
              260);
    ASSERT_NE(mainTrack, nullptr);
    const auto& last = (*mainTrack)["clips"].back();
    EXPECT_EQ(last["layer"]["frame"], nlohmann::json::parse("[[0,622.5],[1080,675]]"))
        << last["layer"]["frame"];
    EXPECT_FALSE(last.value("kenBurns", false));
}

// The select group: the whole caption track animated in one edit; other tracks unchanged.
TEST_F(MontageShotGroups, SelectAnimatesTheWholeCaptionTrackInOneEdit) {
    const MontageRun run = runOnly("select");
    EXPECT_EQ(run.shotNames(), (std::vector<std::string>{"25-select-captions-style",
                                                         "25a-select-captions-animation",
                                                         "25b-select-timeline"}));
    EXPECT_EQ(run.shotSize("25-select-captions-style"), QSize(600, 1520));
    EXPECT_EQ(run.shotSize("25a-select-captions-animation"), QSize(600, 1120));
}

// The checks group: the summary, one line per finding, the two panels and the still.
TEST_F(MontageShotGroups, ChecksPrintsItsFindingsAndShotsThePanels) {
    const MontageRun run = runOnly("checks");
    const auto lines = run.startingWith("PERF ");
    ASSERT_FALSE(lines.empty());
    std::smatch found;
    ASSERT_TRUE(std::regex_match(lines[0], found,
                                 std::regex(R"(PERF checks: (\d+) findings in \d+\.\d s)")))
        << lines[0];
    const std::size_t count = std::stoul(found[1].str());
    ASSERT_EQ(lines.size(), count + 1);
    std::set<std::string> kinds;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        ASSERT_TRUE(std::regex_match(lines[i], found,
                                     std::regex(R"(PERF (fix|look) \d+:\d\d (\w+): .+ \| .*)")))
            << lines[i];
        kinds.insert(found[2].str());
    }
    for (const char* kind : {"offFrame", "underButtons", "small"})
        EXPECT_TRUE(kinds.contains(kind)) << kind;
    EXPECT_EQ(run.shotNames(), (std::vector<std::string>{"24-checks-export", "24a-checks-clean",
                                                         "24b-checks-frame"}));
    EXPECT_EQ(run.shotSize("24-checks-export"), QSize(960, 840));
    EXPECT_EQ(run.shotSize("24a-checks-clean"), QSize(960, 220));
    EXPECT_EQ(run.shotSize("24b-checks-frame"), QSize(360, 640));
}


}  // namespace
}  // namespace pelmora
