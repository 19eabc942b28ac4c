// cut_out_elements as every caller calls it, without an open project: frames of movies made by
// the ffmpeg tool (an upper-case extension included) and pictures made here, cut into library
// PNG pictures "Cutout 1", ...; what stands out, nothing that does, and frames that can't be
// read or separated.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QPainter>

#include "agent/families/LayerToolFixture.h"
#include "platform/ScratchFolder.h"
#include "support/SubjectPictures.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

class CutOutElementsToolTest : public LayerToolTest {
protected:
    fs::path savePicture(const QImage& picture, const std::string& name) {
        const fs::path file = folder_.path() / name;
        EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
        return file;
    }
    // One second of the picture as an H.264 movie in a QuickTime file of the given name.
    fs::path movieOf(const QImage& picture, const std::string& name) {
        const fs::path still = savePicture(picture, name + ".png");
        const fs::path movie = folder_.path() / name;
        const std::string command =
            "timeout 120 ffmpeg -nostdin -v error -y -loop 1 -framerate 10 -t 1 -i '" +
            still.string() + "' -c:v libx264 -preset ultrafast -pix_fmt yuv420p -f mov '" +
            movie.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return movie;
    }
    std::string assetName(const std::string& id) {
        const auto asset = app->getLibrary().findAsset(*Uuid::parse(id));
        EXPECT_TRUE(asset) << id;
        return asset ? asset->name : "";
    }

    ScratchFolder folder_;
};

// Discs in a grid of three columns, each a little smaller than the one before; things that
// fill much of their cell run together in the segmenter's small copy, so they stay small.
std::vector<PlacedDisc> grid(int count, int width, int height, double radius) {
    std::vector<PlacedDisc> discs;
    const double cellW = width / 3.0, cellH = height / 3.0;
    for (int i = 0; i < count; ++i)
        discs.push_back({cellW * (i % 3 + 0.5), cellH * (i / 3 + 0.5), radius - 2 * i});
    return discs;
}

TEST_F(CutOutElementsToolTest, EveryThingThatStandsOutBecomesALibraryPicture) {
    ASSERT_FALSE(app->getEditor());
    // Three things in a movie whose extension is in capitals: read as a video.
    const fs::path movie = movieOf(makeDiscsPicture(960, 540, grid(3, 960, 540, 65)), "Three.MOV");
    const std::size_t before = assetCount();
    const ToolResult three = call("cut_out_elements", {{"path", movie.string()}, {"time", 0.5}});
    ASSERT_FALSE(three.isError) << three.text;
    const Json& elements = three.json["elements"];
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(assetCount(), before + 4);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const Json& element = elements[i];
        EXPECT_EQ(assetName(element["asset_id"]), "Cutout " + std::to_string(i + 1));
        const std::string id = element["asset_id"];
        EXPECT_EQ(id, Uuid::parse(id)->toString());  // upper case
        ASSERT_EQ(element["box"].size(), 4u);
        for (const double value : element["box"])
            EXPECT_EQ(value, std::round(value * 1000) / 1000) << element.dump();
        // The picture in the library is the cut-out of the size given.
        const QImage stored = pictureOf(*Uuid::parse(id));
        EXPECT_EQ(stored.width(), element["width"].get<int>());
        EXPECT_EQ(stored.height(), element["height"].get<int>());
        EXPECT_TRUE(stored.hasAlphaChannel());
    }
    // The one with all three first: its box spans the frame's width.
    EXPECT_GT(elements[0]["box"][2].get<double>(), 0.6);

    // The cut-out as the model sees it: transparent corners over the checkerboard's grey.
    const ToolResult shown = call("view_asset", {{"asset_id", elements[1]["asset_id"]}});
    ASSERT_FALSE(shown.isError) << shown.text;
    const QImage picture = QImage::fromData(
        QByteArray::fromRawData(shown.image.bytes.data(), qsizetype(shown.image.bytes.size())), "JPEG");
    const QColor corner = picture.pixelColor(2, 2);
    EXPECT_NEAR(corner.red(), 158, 6);
    EXPECT_NEAR(corner.green(), 158, 6);
    EXPECT_NEAR(corner.blue(), 158, 6);
    EXPECT_FALSE(app->getEditor());
}

// Nine discs of three strong colours, apart in a grid.
QImage nineThings() {
    QImage picture(960, 960, QImage::Format_RGB32);
    picture.fill(qRgb(205, 205, 200));
    QPainter painter(&picture);
    const QColor colours[] = {QColor(200, 30, 30), QColor(30, 60, 200), QColor(30, 150, 60)};
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 9; ++i) {
        painter.setBrush(colours[i % 3]);
        painter.drawEllipse(QPoint(160 + (i % 3) * 320, 160 + (i / 3) * 320), 60, 60);
    }
    return picture;
}

TEST_F(CutOutElementsToolTest, AtMostEightAreKept) {
    const fs::path picture = savePicture(nineThings(), "Nine.png");
    const ToolResult nine = call("cut_out_elements", {{"path", picture.string()}});
    ASSERT_FALSE(nine.isError) << nine.text;
    ASSERT_EQ(nine.json["elements"].size(), 8u);
    EXPECT_EQ(assetName(nine.json["elements"][7]["asset_id"]), "Cutout 8");
}

TEST_F(CutOutElementsToolTest, FramesWithNothingAndFramesThatCantBeRead) {
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(Qt::red);
    const fs::path webm = folder_.path() / "Clip.webm";
    std::ofstream(webm) << "not a picture";
    struct Case {
        const char* name;
        Json arguments;
        std::string message;
    };
    const std::vector<Case> cases{
        {"flat picture", {{"path", savePicture(makeFlatPicture(320, 240), "Flat.png").string()}},
         "Nothing stands out from the background in that frame."},
        {"flat movie", {{"path", movieOf(makeFlatPicture(320, 240), "Flat.mp4").string()}},
         "Nothing stands out from the background in that frame."},
        // Too small to separate: the separation fails, which is no "nothing stands out".
        {"one pixel", {{"path", savePicture(tiny, "Dot.png").string()}}, "Couldn't read that frame."},
        {"past the end", {{"path", movieOf(makeFlatPicture(320, 240), "Short.m4v").string()}, {"time", 9}},
         "Couldn't read that frame."},
        {"webm read as a picture", {{"path", webm.string()}}, "Couldn't read that frame."},
        {"no media", Json::object(), "Give a path to a file or an asset_id from list_media."},
    };
    const std::size_t before = assetCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult result = call("cut_out_elements", c.arguments);
        EXPECT_TRUE(result.isError);
        EXPECT_EQ(result.text, c.message);
    }
    EXPECT_EQ(assetCount(), before);
}

}  // namespace
}  // namespace pelmora::testing
