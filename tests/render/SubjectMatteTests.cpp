#include "render/SubjectMatte.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/ImageFiles.h"
#include "render/ImageEncoders.h"
#include "render/SelectionMasks.h"
#include "support/SubjectPictures.h"

namespace pelmora {
namespace {

using testing::Backdrop;
using testing::DiscSpec;

// The matte of the whole picture as a grey mask of its size; none without a subject.
std::optional<QImage> matteOf(const QImage& picture) {
    const Image source = Image::fromBitmap(picture);
    const std::optional<Image> matte = SubjectMatte::makeCachedMatte(source, source.extent(), SubjectMatte::PictureKind::still);
    if (!matte) return std::nullopt;
    return renderMask(*matte, picture.width(), picture.height());
}

TEST(SubjectMatte, AnalysisSizes) {
    struct Case {
        double width, height;
        std::optional<SubjectMatte::PixelSize> expected;
    };
    const Case cases[] = {
        {1920, 1080, SubjectMatte::PixelSize{1024, 576}},
        {2, 2000, SubjectMatte::PixelSize{2, 1024}},
        {640, 360, SubjectMatte::PixelSize{640, 360}},
        {3000, 3, SubjectMatte::PixelSize{1024, 2}},
        {1, 1080, std::nullopt},
        {720, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SubjectMatte::analysisSize(ImageRect::make(0, 0, c.width, c.height)), c.expected)
            << c.width << " x " << c.height;
    }
    // A rectangle one pixel wide runs no analysis.
    const std::int64_t before = SubjectMatte::getComputedCount();
    const Image disc = Image::fromBitmap(testing::makeDiscPicture({}));
    EXPECT_FALSE(SubjectMatte::makeCachedMatte(disc, ImageRect::make(10, 10, 1, 100), SubjectMatte::PictureKind::still));
    EXPECT_EQ(SubjectMatte::getComputedCount(), before);
}

TEST(SubjectMatte, PersonMaskRemap) {
    struct Case {
        int in, out;
    };
    const Case cases[] = {{0, 0}, {88, 0}, {89, 0}, {120, 102}, {166, 254}, {167, 255}, {255, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(SubjectMatte::remapPersonValue(std::uint8_t(c.in)), c.out) << c.in;
}

TEST(SubjectMatte, SelectInstancesKeepsThoseNearTheLargest) {
    // Label blocks of 2a x 2b pixels hold a x b sampled pixels (every other pixel and row).
    const auto labels = [](int secondSamples) {
        cv::Mat mask = cv::Mat::zeros(200, 300, CV_8U);
        mask(cv::Rect(0, 0, 80, 50)).setTo(1);  // 40 x 25 = 1000 samples
        mask(cv::Rect(100, 100, 2 * secondSamples / 10, 20)).setTo(2);  // n / 10 x 10
        return mask;
    };
    struct Case {
        int second;
        std::vector<int> instances, expected;
    };
    const Case cases[] = {
        {150, {1, 2}, {1}},
        {250, {1, 2}, {1, 2}},
        {200, {2, 1}, {2, 1}},   // exactly a fifth is kept, in the given order
        {150, {2}, {2}},         // one instance is used as it is
        {150, {1, 2, 300}, {1}}, // a label beyond 255 counts nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubjectMatte::selectInstances(labels(c.second), c.instances), c.expected)
            << c.second;
    // Nobody reaches the bar (no label present at all): every instance.
    EXPECT_EQ(SubjectMatte::selectInstances(cv::Mat::zeros(10, 10, CV_8U), {4, 5}),
              (std::vector<int>{4, 5}));
}

TEST(SubjectMatte, DiscIsFoundOnPlainAndGradientBackdrops) {
    for (const Backdrop backdrop : {Backdrop::plain, Backdrop::gradient}) {
        DiscSpec spec;
        spec.backdrop = backdrop;
        spec.seed = backdrop == Backdrop::plain ? 11 : 12;
        const QImage picture = testing::makeDiscPicture(spec);
        const std::optional<QImage> matte = matteOf(picture);
        ASSERT_TRUE(matte) << int(backdrop);
        EXPECT_GE(testing::discIoU(*matte, spec), 0.8) << int(backdrop);

        // The still cut-out: the disc kept, the backdrop clear.
        const std::optional<QImage> cut = cutOutSubject(picture);
        ASSERT_TRUE(cut);
        ASSERT_EQ(cut->size(), picture.size());
        EXPECT_GT(qAlpha(cut->pixel(int(spec.cx), int(spec.cy))), 230);
        EXPECT_EQ(qAlpha(cut->pixel(3, 3)), 0);
        EXPECT_EQ(QColor(cut->pixel(int(spec.cx), int(spec.cy))).rgb() & 0xffffff,
                  picture.pixel(int(spec.cx), int(spec.cy)) & 0xffffff);
    }
}

TEST(SubjectMatte, PicturesWithoutASubjectHaveNone) {
    const QImage flat = testing::makeFlatPicture(200, 120);
    const QImage noise = testing::makeNoisePicture(200, 120);
    for (const QImage* picture : {&flat, &noise}) {
        EXPECT_FALSE(matteOf(*picture));
        EXPECT_FALSE(cutOutSubject(*picture));
        EXPECT_FALSE(makeSubjectMaskPNG(*picture, false));
    }
}

TEST(SubjectMatte, AlphaIsTheSubject) {
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 10; y < 30; ++y)
        for (int x = 20; x < 50; ++x) picture.setPixel(x, y, qRgba(200, 40, 40, x < 30 ? 128 : 255));
    const std::optional<Image> mask = generateSubjectMask(picture);
    ASSERT_TRUE(mask);
    const std::optional<QImage> grey = renderMask(*mask, 64, 48);
    ASSERT_TRUE(grey);
    for (const auto& [x, y, expected] : std::vector<std::tuple<int, int, int>>{
             {0, 0, 0}, {25, 20, 128}, {40, 20, 255}, {55, 40, 0}}) {
        EXPECT_NEAR(grey->constScanLine(y)[x], expected, 1) << x << "," << y;
    }
}

TEST(SubjectMatte, MaskPNGIsOpaqueWhiteOnTheSubjectAndInverts) {
    DiscSpec spec;
    spec.seed = 21;
    const QImage picture = testing::makeDiscPicture(spec);
    for (const bool invert : {false, true}) {
        const std::optional<std::string> png = makeSubjectMaskPNG(picture, invert);
        ASSERT_TRUE(png);
        const QImage decoded = decodeImageData(*png).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(decoded.size(), picture.size());
        bool opaque = true;
        for (int y = 0; y < decoded.height(); ++y)
            for (int x = 0; x < decoded.width(); ++x) opaque = opaque && qAlpha(decoded.pixel(x, y)) == 255;
        EXPECT_TRUE(opaque);
        const int centre = qRed(decoded.pixel(int(spec.cx), int(spec.cy)));
        const int corner = qRed(decoded.pixel(2, 2));
        EXPECT_EQ(centre, invert ? 0 : 255);
        EXPECT_EQ(corner, invert ? 255 : 0);
    }
}

TEST(SubjectMatte, SizeLimitsAndDecoding) {
    // 20000 pixels wide is never cut: refused before any analysis.
    const QImage wide(20000, 2, QImage::Format_RGB32);
    EXPECT_FALSE(cutOutSubject(wide));
    EXPECT_FALSE(makeSubjectMaskPNG(wide, false));

    // A PNG stating 20000 x 1 is refused from its header; rubbish is not a picture.
    QImage stated(20000, 1, QImage::Format_Grayscale8);
    stated.fill(0);
    const std::optional<std::string> bigPNG = encodePNG(stated);
    ASSERT_TRUE(bigPNG);
    EXPECT_FALSE(decodeCGImage(*bigPNG));
    EXPECT_FALSE(decodeCGImage("not a picture"));
    EXPECT_FALSE(cutOutSubjectPNGNow("not a picture"));

    DiscSpec spec;
    spec.seed = 31;
    const std::optional<std::string> png = encodePNG(testing::makeDiscPicture(spec));
    ASSERT_TRUE(png);
    const std::optional<QImage> decoded = decodeCGImage(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), QSize(spec.width, spec.height));
    const std::optional<std::string> cut = cutOutSubjectPNGNow(*png);
    ASSERT_TRUE(cut);
    const QImage subject = decodeImageData(*cut);
    EXPECT_EQ(qAlpha(subject.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(subject.pixel(int(spec.cx), int(spec.cy))), 255);
}

TEST(SubjectMatte, OneAnalysisPerContent) {
    DiscSpec spec;
    spec.seed = 41;
    QImage picture = testing::makeDiscPicture(spec);
    const std::int64_t start = SubjectMatte::getComputedCount();
    ASSERT_TRUE(matteOf(picture));
    EXPECT_EQ(SubjectMatte::getComputedCount(), start + 1);
    ASSERT_TRUE(matteOf(picture));
    EXPECT_EQ(SubjectMatte::getComputedCount(), start + 1);

    // "No subject" is remembered: the second call runs nothing.
    const QImage flat = testing::makeFlatPicture(96, 64, 77);
    EXPECT_FALSE(matteOf(flat));
    EXPECT_EQ(SubjectMatte::getComputedCount(), start + 2);
    EXPECT_FALSE(matteOf(flat));
    EXPECT_EQ(SubjectMatte::getComputedCount(), start + 2);

    // A pixel of an odd row lies in words the key never reads: same key, other pixels, and
    // so another analysis rather than the other frame's matte.
    QImage changed = picture.copy();
    changed.setPixel(5, 1, qRgb(0, 0, 0));
    const QImage a = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = changed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(SubjectMatte::hashPixels(a), SubjectMatte::hashPixels(b));
    EXPECT_NE(SubjectMatte::hashAllPixels(a), SubjectMatte::hashAllPixels(b));
    ASSERT_TRUE(matteOf(changed));
    EXPECT_EQ(SubjectMatte::getComputedCount(), start + 3);
}

// A still and a frame of footage are cut by different paths: the same pixels as a frame are
// analysed again, and each kind is then remembered.
TEST(SubjectMatte, StillsAndFramesAreAnalysedApart) {
    // A flat picture: each analysis is short, and its "no subject" is kept like a matte.
    const Image picture = Image::fromBitmap(testing::makeFlatPicture(96, 64, 79));
    const std::int64_t start = SubjectMatte::getComputedCount();
    using Kind = SubjectMatte::PictureKind;
    for (const Kind kind : {Kind::still, Kind::frame, Kind::still, Kind::frame})
        EXPECT_FALSE(SubjectMatte::makeCachedMatte(picture, picture.extent(), kind));
    EXPECT_EQ(SubjectMatte::getComputedCount(), start + 2);
}

TEST(SubjectMatte, HashReadsEveryOtherWordOfEveryOtherRow) {
    QImage buffer(8, 8, QImage::Format_ARGB32_Premultiplied);
    buffer.fill(0);
    const std::uint64_t blank = SubjectMatte::hashPixels(buffer);
    struct Case {
        int x, y;
        bool read;
    };
    // Words hold two pixels; row 0 reads words 0 and 2, row 2 words 1 and 3, odd rows none.
    const Case cases[] = {{0, 0, true}, {1, 0, true}, {2, 0, false}, {4, 0, true},
                          {2, 2, true}, {0, 2, false}, {0, 1, false}, {6, 4, false},
                          {4, 4, true}};
    for (const Case& c : cases) {
        QImage changed = buffer.copy();
        changed.setPixel(c.x, c.y, 0xff102030);
        EXPECT_EQ(SubjectMatte::hashPixels(changed) != blank, c.read) << c.x << "," << c.y;
        EXPECT_NE(SubjectMatte::hashAllPixels(changed), SubjectMatte::hashAllPixels(buffer));
    }
    EXPECT_EQ(SubjectMatte::hashPixels(QImage()), 0xcbf29ce484222325ULL);
}

}  // namespace
}  // namespace pelmora
