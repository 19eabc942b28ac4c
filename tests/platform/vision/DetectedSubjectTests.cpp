// The subject as the detector finds it, on photos that Debian packages ship and the classical
// table does not use: a head-and-shoulders portrait, a motorcycle, a horse (whose silhouette is
// its exact mask), and pictures without a subject (deep space, grass, gravel); then the
// pictures a caller may hand over by mistake or in odd forms.

#include "platform/vision/ForegroundInstances.h"
#include "platform/vision/SubjectChoice.h"
#include "platform/vision/SubjectDetector.h"
#include "platform/vision/SubjectFinder.h"
#include "platform/vision/SubjectMasker.h"
#include "platform/vision/SubjectSegmenter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QImage>
#include <QPainter>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace pelmora::detected_subject {
namespace {

const std::filesystem::path kSkimageData = "/usr/lib/python3/dist-packages/skimage/data";

struct HandArea {
    double x0, y0, x1, y1;
};

cv::Rect handPixels(const HandArea& a, const cv::Size& size) {
    return cv::Rect(cv::Point(int(a.x0 * size.width), int(a.y0 * size.height)),
                    cv::Point(int(a.x1 * size.width), int(a.y1 * size.height)));
}

// Opaque, as a photo is: the horse's file has an alpha channel (a few of its pixels not quite
// opaque, which would make the alpha its subject), flattened onto white.
QImage photo(const char* name) {
    const std::filesystem::path file = kSkimageData / name;
    EXPECT_TRUE(std::filesystem::exists(file)) << file << " (scripts/packages.txt)";
    const QImage read(QString::fromStdString(file.string()));
    if (read.isNull()) return read;
    QImage opaque(read.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter(&opaque).drawImage(0, 0, read);
    return opaque;
}

// The horse's exact mask: its silhouette is the dark pixels.
cv::Mat horseSilhouette(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const cv::Mat view(grey.height(), grey.width(), CV_8U, const_cast<uchar*>(grey.constBits()),
                       std::size_t(grey.bytesPerLine()));
    return view < 128;
}

double overlap(const cv::Mat& a, const cv::Mat& b) {
    return double(cv::countNonZero(a & b)) / double(cv::countNonZero(a | b));
}

struct DetectedPhoto {
    const char* file;
    const char* what;
    const char* detected;  // the class the subject is found as, or null for none
    HandArea box;          // around the subject
    HandArea core;         // surely the subject
};

TEST(DetectedSubject, PhotosGiveTheirSubjectAndScenesWithoutOneNone) {
    ASSERT_TRUE(SubjectDetector::installed()) << "run the test hub_test_models while online";
    const std::vector<DetectedPhoto> photos = {
        {"astronaut.png", "head-and-shoulders portrait", "person", {0.0, 0.0, 0.8, 1.0}, {0.3, 0.1, 0.55, 0.6}},
        {"motorcycle_right.png", "motorcycle", "motorcycle", {0.05, 0.05, 1.0, 1.0}, {0.25, 0.35, 0.85, 0.75}},
        {"horse.png", "horse", "horse", {0.0, 0.0, 1.0, 1.0}, {0.3, 0.3, 0.7, 0.5}},
        {"hubble_deep_field.jpg", "deep space", nullptr, {}, {}},
        {"grass.png", "grass", nullptr, {}, {}},
        {"gravel.png", "gravel", nullptr, {}, {}},
    };
    for (const DetectedPhoto& p : photos) {
        SCOPED_TRACE(p.what);
        const QImage picture = photo(p.file);
        ASSERT_FALSE(picture.isNull());
        const std::optional<std::vector<SubjectDetector::Detection>> found =
            SubjectDetector::detections(picture, SubjectChoice::kSoundScore);
        ASSERT_TRUE(found);
        const std::vector<SubjectDetector::Detection> chosen = SubjectChoice::chosen(*found, 4);
        const std::optional<cv::Mat> mask = SubjectSegmenter::subjectMask(picture);
        ASSERT_TRUE(mask);
        if (!p.detected) {
            EXPECT_TRUE(chosen.empty()) << chosen.front().name;
            EXPECT_TRUE(mask->empty());
            EXPECT_FALSE(SubjectFinder::subjectBox(picture));
            continue;
        }
        ASSERT_FALSE(chosen.empty());
        EXPECT_EQ(chosen.front().name, p.detected);
        ASSERT_FALSE(mask->empty());
        ASSERT_EQ(mask->cols, picture.width());
        ASSERT_EQ(mask->rows, picture.height());
        const cv::Mat on = *mask > 127;
        const double all = cv::countNonZero(on);
        const cv::Rect box = handPixels(p.box, on.size()), core = handPixels(p.core, on.size());
        const double inBox = cv::countNonZero(on(box)) / all, coreCovered = cv::countNonZero(on(core)) / double(core.area());
        RecordProperty(std::string(p.file) + "InBox", std::to_string(inBox));
        RecordProperty(std::string(p.file) + "CoreCovered", std::to_string(coreCovered));
        EXPECT_GE(inBox, 0.9);
        EXPECT_GE(coreCovered, 0.7);
        if (std::string(p.file) == "horse.png") {
            // A still is cut by the segmenter, a frame of footage by GrabCut.
            ASSERT_TRUE(SubjectMasker::installed()) << "run the test hub_test_models while online";
            struct Kind {
                SubjectSegmenter::PictureKind kind;
                const char* name;
                double leastOverlap;
            };
            for (const Kind& k : {Kind{SubjectSegmenter::PictureKind::still, "Still", 0.93},
                                  Kind{SubjectSegmenter::PictureKind::frame, "Frame", 0.8}}) {
                const std::optional<cv::Mat> cut = SubjectSegmenter::subjectMask(picture, k.kind);
                ASSERT_TRUE(cut && !cut->empty());
                const double iou = overlap(*cut > 127, horseSilhouette(picture));
                RecordProperty(std::string("horseIoU") + k.name, std::to_string(iou));
                EXPECT_GE(iou, k.leastOverlap) << k.name;
            }
        }
    }
}

// The decal's and the study's element lists: the portrait's person comes first, each instance
// its own pixels.
TEST(DetectedSubject, InstancesStartWithTheSubject) {
    ASSERT_TRUE(SubjectDetector::installed());
    const QImage picture = photo("astronaut.png");
    const std::optional<SubjectSegmenter::Instances> found =
        SubjectSegmenter::foregroundInstancesAmong(picture, 4);
    ASSERT_TRUE(found);
    ASSERT_FALSE(found->instances.empty());
    EXPECT_LE(found->instances.size(), 4u);
    EXPECT_EQ(found->labels.size(), cv::Size(picture.width(), picture.height()));
    const std::optional<cv::Mat> first = SubjectSegmenter::instanceMask(picture, *found, {found->instances.front()});
    ASSERT_TRUE(first);
    const cv::Rect face = handPixels({0.3, 0.1, 0.5, 0.35}, first->size());
    EXPECT_GE(cv::countNonZero((*first)(face) > 127) / double(face.area()), 0.8);
    const std::optional<SubjectSegmenter::Instances> none =
        SubjectSegmenter::foregroundInstancesAmong(photo("gravel.png"), 4);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->instances.empty());
}

// Odd pictures get a clear answer: too small to analyse, a huge one (shrunk for the detector,
// its mask at its own size, as the same picture's smaller copy has it), fully transparent (no
// subject), greyscale (the person still).
TEST(DetectedSubject, OddPicturesGetAClearAnswer) {
    ASSERT_TRUE(SubjectDetector::installed());
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(Qt::red);
    EXPECT_FALSE(SubjectSegmenter::subjectMask(tiny));
    EXPECT_FALSE(SubjectFinder::subjectBox(tiny));

    QImage clear(64, 48, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const std::optional<cv::Mat> none = SubjectSegmenter::subjectMask(clear);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    const QImage portrait = photo("astronaut.png");
    const cv::Rect face = handPixels({0.3, 0.1, 0.5, 0.35}, {portrait.width(), portrait.height()});
    const std::optional<cv::Mat> grey =
        SubjectSegmenter::subjectMask(portrait.convertToFormat(QImage::Format_Grayscale8));
    ASSERT_TRUE(grey);
    ASSERT_FALSE(grey->empty());
    EXPECT_GE(cv::countNonZero((*grey)(face) > 127) / double(face.area()), 0.8);

    // The huge picture's mask is the same picture's at a tenth of the size, scaled back.
    const QImage stretched = portrait.convertToFormat(QImage::Format_RGB888)
                                 .scaled(1200, 800, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage huge = stretched.scaled(12000, 8000, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    ASSERT_FALSE(huge.isNull());
    const std::optional<cv::Mat> big = SubjectSegmenter::subjectMask(huge);
    const std::optional<cv::Mat> tenth = SubjectSegmenter::subjectMask(stretched);
    ASSERT_TRUE(big && tenth);
    ASSERT_FALSE(big->empty());
    ASSERT_FALSE(tenth->empty());
    EXPECT_EQ(big->size(), cv::Size(12000, 8000));
    cv::Mat back;
    cv::resize(*big, back, tenth->size(), 0, 0, cv::INTER_AREA);
    EXPECT_GE(overlap(back > 127, *tenth > 127), 0.9);
}

}  // namespace
}  // namespace pelmora::detected_subject
