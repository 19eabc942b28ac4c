// The real pelmora running the factory and carousel groups off screen in a scratch data
// folder: the four home sections with the demo brand kit and its logo, the look sheets, the
// carousel sheet twice and the carousel project as pages and as a video; a second run adds a
// second logo and keeps one.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>

#include <QImage>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "platform/ScratchFolder.h"
#include "support/CommandOutput.h"
#include "support/ShotRunProcess.h"
#include "support/ui/XvfbSession.h"

namespace pelmora {
namespace {

struct GroupRun : testing::ChildRunOutput {
    // Shot name → written file, in the order printed.
    std::vector<std::pair<std::string, std::filesystem::path>> shots;

    std::filesystem::path shot(const std::string& name) const {
        for (const auto& [shotName, file] : shots)
            if (shotName == name) return file;
        ADD_FAILURE() << "no shot " << name;
        return {};
    }
};

GroupRun runGroupsOffscreen(const testing::ScratchFolder& scratch, const std::string& out,
                            const QString& only) {
    GroupRun run;
    static_cast<testing::ChildRunOutput&>(run) = testing::runShotGroups(scratch, scratch / out, only);
    for (const testing::ShotLine& shot : testing::keepShots(run, "factory-carousel")) {
        run.shots.emplace_back(shot.name, shot.file);
        EXPECT_EQ(testing::commandOutput("identify -format '%wx%h' " + testing::shellQuoted(shot.file)),
                  std::to_string(shot.printed.width()) + "x" + std::to_string(shot.printed.height()))
            << shot.name;
    }
    return run;
}

QImage loadShot(const std::filesystem::path& file) {
    return QImage(QString::fromStdString(file.string()))
        .convertToFormat(QImage::Format_ARGB32);
}

int pixelsNear(const QImage& picture, QColor colour, int tolerance) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            count += std::abs(c.red() - colour.red()) <= tolerance &&
                     std::abs(c.green() - colour.green()) <= tolerance &&
                     std::abs(c.blue() - colour.blue()) <= tolerance;
        }
    return count;
}

// The top-left corners of every side × side block whose pixels are all within 2 levels of
// `colour`.
std::vector<QPoint> solidBlocks(const QImage& picture, QColor colour, int side) {
    const int w = picture.width();
    const int h = picture.height();
    // Summed-area table of the pixels near the colour.
    std::vector<int> sums(std::size_t(w + 1) * std::size_t(h + 1), 0);
    auto at = [&](int x, int y) -> int& { return sums[std::size_t(y) * std::size_t(w + 1) + std::size_t(x)]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QColor c = picture.pixelColor(x, y);
            const int near = std::abs(c.red() - colour.red()) <= 2 &&
                             std::abs(c.green() - colour.green()) <= 2 &&
                             std::abs(c.blue() - colour.blue()) <= 2;
            at(x + 1, y + 1) = near + at(x, y + 1) + at(x + 1, y) - at(x, y);
        }
    std::vector<QPoint> blocks;
    for (int y = 0; y + side <= h; ++y)
        for (int x = 0; x + side <= w; ++x)
            if (at(x + side, y + side) - at(x, y + side) - at(x + side, y) + at(x, y) == side * side)
                blocks.emplace_back(x, y);
    return blocks;
}

// Whether the colours stand as solid swatches in one row, left to right in their order.
bool hasSwatchRow(const QImage& picture, const std::vector<QColor>& colours) {
    constexpr int side = 14;
    std::vector<std::vector<QPoint>> blocks;
    for (const QColor& colour : colours) blocks.push_back(solidBlocks(picture, colour, side));
    for (const QPoint& first : blocks[0]) {
        int x = first.x();
        bool whole = true;
        for (std::size_t k = 1; k < colours.size() && whole; ++k) {
            int next = -1;
            for (const QPoint& block : blocks[k])
                if (std::abs(block.y() - first.y()) <= 3 && block.x() > x + side &&
                    (next < 0 || block.x() < next))
                    next = block.x();
            whole = next >= 0;
            x = next;
        }
        if (whole) return true;
    }
    return false;
}

double differingPixels(const std::filesystem::path& a, const std::filesystem::path& b) {
    return std::atof(testing::commandOutput("compare -metric AE " + testing::shellQuoted(a) + " " +
                                            testing::shellQuoted(b) + " null: 2>&1")
                         .c_str());
}

std::vector<std::string> assetIDsNamed(const nlohmann::json& library, const std::string& name) {
    std::vector<std::string> ids;
    for (const auto& asset : library)
        if (asset["name"] == name) ids.push_back(asset["id"].get<std::string>());
    return ids;
}

TEST(FactoryCarouselProcess, TheTwoGroupsWriteTheirShotsTheBrandKitAndTheCarousel) {
    testing::ScratchFolder scratch;
    const std::filesystem::path data = scratch / "home";
    std::filesystem::create_directories(data);
    // A handle set before the run stays.
    std::ofstream(data / "brand.json")
        << R"({"name":"Before","colors":[],"logos":[],"handle":"@before"})";

    const GroupRun run = runGroupsOffscreen(scratch, "out", "factory,carousel");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "DONE");

    std::vector<std::string> names;
    for (const auto& [name, file] : run.shots) names.push_back(name);
    const std::vector<std::string> expected = {
        "14-factory", "15-templates", "16-settings", "17-brand",
        "19-carousel-bold", "19-carousel-bold-brand", "19-carousel-editorial",
        "19-carousel-editorial-brand", "19-carousel-notes", "19-carousel-notes-brand",
        "19-carousel-photo", "19-carousel-photo-brand", "19a-carousel-new",
        "19b-carousel-review", "19c-carousel-design", "19d-carousel-video"};
    ASSERT_EQ(names, expected);

    // The home's four sections, each the window's size, no two alike.
    const char* sections[] = {"14-factory", "15-templates", "16-settings", "17-brand"};
    for (const char* name : sections)
        EXPECT_EQ(loadShot(run.shot(name)).size(), QSize(1480, 920)) << name;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_GT(differingPixels(run.shot(sections[i]), run.shot(sections[j])), 1000)
                << sections[i] << " " << sections[j];
    const QImage settings = loadShot(run.shot("16-settings"));
    const QImage brandShot = loadShot(run.shot("17-brand"));
    // The kit's five colours as swatches in one row, in their order, on the brand page only.
    // The navy (20, 25, 51) is also the theme's card colour, which the settings' cards cover
    // more of than the brand page's swatch: the four others are measured by coverage too.
    const std::vector<QColor> kit{QColor(94, 209, 255), QColor(226, 232, 240), QColor(20, 25, 51),
                                  QColor(139, 92, 246), QColor(244, 114, 182)};
    EXPECT_TRUE(hasSwatchRow(brandShot, kit));
    EXPECT_FALSE(hasSwatchRow(settings, kit));
    for (const QColor& colour : kit) {
        if (colour == QColor(20, 25, 51)) continue;
        EXPECT_GT(pixelsNear(brandShot, colour, 2), pixelsNear(settings, colour, 2))
            << colour.name().toStdString();
    }

    const auto library = nlohmann::json::parse(testing::readFile(data / "library.json"));
    const std::vector<std::string> logos = assetIDsNamed(library, "Logo");
    ASSERT_EQ(logos.size(), 1u);
    const auto brand = nlohmann::json::parse(testing::readFile(data / "brand.json"));
    EXPECT_EQ(brand["name"], "Ashgrove Studio");
    ASSERT_EQ(brand["colors"].size(), 5u);
    EXPECT_NEAR(brand["colors"][0]["r"].get<double>(), 94 / 255.0, 1e-9);
    EXPECT_NEAR(brand["colors"][4]["b"].get<double>(), 182 / 255.0, 1e-9);
    EXPECT_EQ(brand["colors"][2]["a"], 1);
    EXPECT_EQ(brand["headingFont"], "Didot");
    EXPECT_EQ(brand["bodyFont"], "Avenir Next");
    EXPECT_EQ(brand["logos"], nlohmann::json::array({logos[0]}));
    EXPECT_EQ(brand["handle"], "@before");

    // The carousel: the look sheets, the photos first in the library, the sheet twice.
    for (std::size_t i = 4; i < 12; ++i)
        EXPECT_EQ(loadShot(run.shot(expected[i])).size(), QSize(2422, 1046)) << expected[i];
    EXPECT_EQ(loadShot(run.shot("19-carousel-bold")).pixelColor(17, 17), QColor(36, 64, 240));
    EXPECT_EQ(loadShot(run.shot("19-carousel-bold-brand")).pixelColor(17, 17),
              QColor(228, 87, 46));
    EXPECT_GT(differingPixels(run.shot("19-carousel-photo"), run.shot("19-carousel-photo-brand")),
              1000);
    ASSERT_GE(library.size(), 3u);
    EXPECT_EQ(library[0]["name"], "Carousel photo 3");
    EXPECT_EQ(library[1]["name"], "Carousel photo 2");
    EXPECT_EQ(library[2]["name"], "Carousel photo 1");
    EXPECT_EQ(loadShot(run.shot("19a-carousel-new")).size(), QSize(2020, 1380));
    EXPECT_EQ(loadShot(run.shot("19b-carousel-review")).size(), QSize(2020, 1380));
    EXPECT_GT(differingPixels(run.shot("19a-carousel-new"), run.shot("19b-carousel-review")), 1000);

    // The project takes the kit the factory group left, not the carousel's own brand.
    const QImage design = loadShot(run.shot("19c-carousel-design"));
    EXPECT_GT(pixelsNear(design, QColor(94, 209, 255), 3), 2000);
    EXPECT_LT(pixelsNear(design, QColor(36, 64, 240), 3), 50);
    EXPECT_EQ(design.size(), QSize(1480, 920));

    // The saved carousel project: seven page clips on the main track, in the montage.
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(data / "Projects")) {
        if (entry.path().extension() != ".json") continue;
        const auto project = nlohmann::json::parse(testing::readFile(entry.path()));
        if (project.dump().find("5 mistakes") == std::string::npos) continue;
        found = true;
        std::size_t clips = 0;
        for (const auto& track : project["timeline"]["tracks"]) clips += track["clips"].size();
        EXPECT_EQ(clips, 7u) << project["timeline"].dump();
        EXPECT_NE(project["workspace"].dump().find("montage"), std::string::npos)
            << project["workspace"].dump();
    }
    EXPECT_TRUE(found);

    // A second run: another "Logo" asset, and the kit names only the newest.
    const GroupRun again = runGroupsOffscreen(scratch, "again", "factory");
    ASSERT_TRUE(again.ended);
    EXPECT_EQ(again.lines.back(), "DONE");
    const auto library2 = nlohmann::json::parse(testing::readFile(data / "library.json"));
    const std::vector<std::string> logos2 = assetIDsNamed(library2, "Logo");
    ASSERT_EQ(logos2.size(), 2u);
    const auto brand2 = nlohmann::json::parse(testing::readFile(data / "brand.json"));
    ASSERT_EQ(brand2["logos"].size(), 1u);
    EXPECT_NE(brand2["logos"][0], logos[0]);
    EXPECT_EQ(brand2["logos"][0], library2[0]["id"]);
    EXPECT_EQ(brand2["handle"], "@before");

}

}  // namespace
}  // namespace pelmora
