// What stands out in a frame: mask boxes (tables), the hardening of soft masks, element boxes
// and cut-outs of pictures made here, an engine failure told apart from nothing found, and the
// study's element step on a full-size phone movie made by the ffmpeg tool.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <opencv2/core.hpp>

#include "platform/ScratchFolder.h"
#include "study/VideoStudier.h"
#include "support/SubjectPictures.h"

namespace pelmora {
namespace {

using Box = std::array<double, 4>;

void expectBoxNear(const Box& box, const Box& expected, double tolerance) {
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(box[i], expected[i], tolerance) << "member " << i;
}

bool contains(const Box& outer, const Box& inner) {
    return outer[0] <= inner[0] + 1e-9 && outer[1] <= inner[1] + 1e-9 &&
           outer[0] + outer[2] >= inner[0] + inner[2] - 1e-9 &&
           outer[1] + outer[3] >= inner[1] + inner[3] - 1e-9;
}

TEST(ForegroundElementMasks, BoxesOfMasksOnTheirGrid) {
    struct Case {
        const char* name;
        cv::Mat mask;
        std::optional<Box> box;
    };
    cv::Mat bytes = cv::Mat::zeros(50, 100, CV_8U);
    bytes(cv::Rect(20, 10, 30, 5)).setTo(200);
    cv::Mat halfway = cv::Mat::zeros(50, 100, CV_8U);
    halfway(cv::Rect(20, 10, 30, 5)).setTo(127);  // 0.498: not inside
    cv::Mat floats = cv::Mat::zeros(50, 100, CV_32F);
    floats(cv::Rect(0, 0, 10, 50)).setTo(0.51);
    // 480 x 320: a grid step of 2; rows 10...19 and columns 21...40 are visited at 10, 12...18
    // and 22, 24...40.
    cv::Mat large = cv::Mat::zeros(320, 480, CV_8U);
    large(cv::Rect(21, 10, 20, 10)).setTo(255);
    const std::vector<Case> cases{
        {"empty", cv::Mat(), std::nullopt},
        {"nothing inside", cv::Mat::zeros(50, 100, CV_8U), std::nullopt},
        {"bytes", bytes, Box{0.2, 0.2, 0.3, 0.1}},
        {"at one half", halfway, std::nullopt},
        {"floats", floats, Box{0, 0, 0.1, 1}},
        {"stepped", large, Box{22 / 480.0, 10 / 320.0, 20 / 480.0, 10 / 320.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Box> box = VideoStudier::maskBox(c.mask);
        ASSERT_EQ(box.has_value(), c.box.has_value());
        if (box) expectBoxNear(*box, *c.box, 1e-12);
    }
}

TEST(ForegroundElementMasks, HardeningMakesSoftEdgesFirm) {
    struct Case {
        float value;
        int hardened;
    };
    for (const Case& c : {Case{0, 0}, Case{0.2f, 0}, Case{0.3f, 85}, Case{0.4f, 170}, Case{0.5f, 255},
                          Case{0.9f, 255}}) {
        SCOPED_TRACE(c.value);
        const cv::Mat floats(1, 1, CV_32F, cv::Scalar(c.value));
        EXPECT_NEAR(VideoStudier::hardenMask(floats).at<uchar>(0, 0), c.hardened, 1);
        const cv::Mat bytes(1, 1, CV_8U, cv::Scalar(std::round(c.value * 255)));
        EXPECT_NEAR(VideoStudier::hardenMask(bytes).at<uchar>(0, 0), c.hardened, 2);
    }
}

TEST(ForegroundElements, OneThingOnAPlainBackgroundIsOneBoxAndOneCutOut) {
    const QImage picture = testing::makeDiscsPicture(480, 320, {{240, 160, 70}});
    const auto boxes = VideoStudier::findElements(picture);
    ASSERT_TRUE(boxes);
    ASSERT_EQ(boxes->size(), 1u);
    expectBoxNear((*boxes)[0], {170 / 480.0, 90 / 320.0, 140 / 480.0, 140 / 320.0}, 0.03);

    const auto cuts = VideoStudier::cutOutElements(picture);
    ASSERT_TRUE(cuts);
    ASSERT_EQ(cuts->size(), 1u);
    const VideoStudier::CutOut& cut = (*cuts)[0];
    EXPECT_EQ(cut.box, (*boxes)[0]);
    // The box grown by 0.01 of the picture on each side, in whole pixels.
    EXPECT_NEAR(cut.image.width(), cut.box[2] * 480 + 9.6, 2);
    EXPECT_NEAR(cut.image.height(), cut.box[3] * 320 + 6.4, 2);
    EXPECT_EQ(qAlpha(cut.image.pixel(0, 0)), 0);
    const QColor centre = cut.image.pixelColor(cut.image.width() / 2, cut.image.height() / 2);
    EXPECT_EQ(centre.alpha(), 255);
    EXPECT_EQ(centre.rgb(), picture.pixelColor(240, 160).rgb());
}

TEST(ForegroundElements, TwoThingsGiveThreeCutOutsTheOneWithBothFirst) {
    const QImage picture = testing::makeDiscsPicture(480, 320, {{120, 160, 60}, {360, 160, 50}});
    const auto boxes = VideoStudier::findElements(picture);
    ASSERT_TRUE(boxes);
    ASSERT_EQ(boxes->size(), 2u);
    EXPECT_LT((*boxes)[0][0], 0.5);  // the larger, left disc first

    const auto cuts = VideoStudier::cutOutElements(picture);
    ASSERT_TRUE(cuts);
    ASSERT_EQ(cuts->size(), 3u);
    // Largest box first: both together, then each on its own.
    EXPECT_TRUE(contains((*cuts)[0].box, (*cuts)[1].box));
    EXPECT_TRUE(contains((*cuts)[0].box, (*cuts)[2].box));
    EXPECT_EQ((*cuts)[1].box, (*boxes)[0]);
    EXPECT_EQ((*cuts)[2].box, (*boxes)[1]);
    // Between the two, nothing stands out: transparent in the one with both.
    const QImage& both = (*cuts)[0].image;
    EXPECT_EQ(qAlpha(both.pixel(both.width() / 2, both.height() / 2)), 0);
}

// Nothing found is an empty answer; a failed engine is none, so no caller takes it for a frame
// where nothing stands out.
TEST(ForegroundElements, AFlatFrameHasNoneAndAFailureIsNoAnswer) {
    const QImage flat = testing::makeFlatPicture(320, 240);
    const auto noBoxes = VideoStudier::findElements(flat);
    ASSERT_TRUE(noBoxes);
    EXPECT_TRUE(noBoxes->empty());
    const auto noCuts = VideoStudier::cutOutElements(flat);
    ASSERT_TRUE(noCuts);
    EXPECT_TRUE(noCuts->empty());

    const VideoStudier::InstanceFinder failing = [](const QImage&) {
        return std::optional<SubjectSegmenter::Instances>();
    };
    const QImage picture = testing::makeDiscsPicture(480, 320, {{240, 160, 70}});
    EXPECT_FALSE(VideoStudier::findElements(picture, failing));
    EXPECT_FALSE(VideoStudier::cutOutElements(picture, failing));
}

// The element step on a 1080 x 1920 H.264 phone movie: a shot with a thing in it, a flat shot,
// and a shot past the end whose middle frame can't be grabbed.
TEST(ForegroundElements, TheStudysElementStepOnAFullSizeMovie) {
    testing::ScratchFolder folder;
    const auto still = folder.path() / "thing.png";
    ASSERT_TRUE(testing::makeDiscsPicture(1080, 1920, {{540, 700, 300}})
                    .save(QString::fromStdString(still.string())));
    const auto movie = folder.path() / "elements.mp4";
    const std::string command =
        "timeout 120 ffmpeg -nostdin -v error -y -loop 1 -framerate 30 -t 1 -i '" + still.string() +
        "' -f lavfi -i color=c=0x808080:s=1080x1920:r=30:d=1 -filter_complex "
        "\"[0]format=yuv420p[a];[1]format=yuv420p[b];[a][b]concat=n=2:v=1:a=0\" -c:v libx264 "
        "-preset ultrafast -pix_fmt yuv420p -g 30 '" + movie.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::vector<VideoStudy::Shot> shots(3);
    shots[0].start = 0, shots[0].end = 1;
    shots[1].start = 1, shots[1].end = 2;
    shots[2].start = 5, shots[2].end = 6;
    VideoStudier::findShotElements(movie, shots);
    ASSERT_EQ(shots[0].elements.size(), 1u);
    expectBoxNear(shots[0].elements[0], {240 / 1080.0, 400 / 1920.0, 600 / 1080.0, 600 / 1920.0}, 0.03);
    for (double value : shots[0].elements[0]) EXPECT_EQ(value, roundStudyValue(value));
    EXPECT_TRUE(shots[1].elements.empty());
    EXPECT_TRUE(shots[2].elements.empty());

    // A failing engine: no element boxes at all.
    const VideoStudier::InstanceFinder failing = [](const QImage&) {
        return std::optional<SubjectSegmenter::Instances>();
    };
    EXPECT_TRUE(VideoStudier::elementsAt(movie, 0.5, failing).empty());
}

}  // namespace
}  // namespace pelmora
