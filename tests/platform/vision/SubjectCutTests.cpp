// The subject cut out of ordinary photos that Debian packages ship: a portrait, a man filming,
// a cat, a cup on a saucer and a motorcycle each give a mask lying within a box drawn by hand
// around the subject and covering most of a smaller core inside it; textures give none.

#include "platform/vision/SubjectFinder.h"
#include "platform/vision/SubjectSegmenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QImage>
#include <QPainter>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace pelmora {
namespace {

// Sample photos of scikit-image (python3-skimage) and matplotlib (python-matplotlib-data).
const std::filesystem::path kSkimage = "/usr/lib/python3/dist-packages/skimage/data";
const std::filesystem::path kMatplotlib = "/usr/share/matplotlib/mpl-data/sample_data";

// Unit rectangle: left, top, right, bottom.
struct Area {
    double x0, y0, x1, y1;
};

struct Photo {
    std::filesystem::path file;
    const char* what;
    bool subject;
    Area box;   // around the subject
    Area core;  // surely the subject
};

cv::Rect pixels(const Area& a, const cv::Size& size) {
    return cv::Rect(cv::Point(int(a.x0 * size.width), int(a.y0 * size.height)),
                    cv::Point(int(a.x1 * size.width), int(a.y1 * size.height)));
}

TEST(SubjectCut, OrdinaryPhotosGiveTheirSubjectAndTexturesNone) {
    const std::vector<Photo> photos = {
        {kMatplotlib / "grace_hopper.jpg", "portrait", true, {0.0, 0.08, 1.0, 1.0}, {0.35, 0.3, 0.7, 0.95}},
        {kSkimage / "camera.png", "man filming", true, {0.0, 0.1, 0.68, 1.0}, {0.15, 0.25, 0.45, 0.55}},
        {kSkimage / "chelsea.png", "cat", true, {0.0, 0.0, 1.0, 1.0}, {0.25, 0.2, 0.75, 0.8}},
        {kSkimage / "coffee.png", "cup on a saucer", true, {0.1, 0.0, 0.9, 1.0}, {0.25, 0.1, 0.7, 0.8}},
        {kSkimage / "motorcycle_left.png", "motorcycle", true, {0.1, 0.1, 0.95, 0.95}, {0.25, 0.35, 0.85, 0.75}},
        {kSkimage / "brick.png", "bricks", false, {}, {}},
    };
    for (const Photo& photo : photos) {
        SCOPED_TRACE(photo.what);
        ASSERT_TRUE(std::filesystem::exists(photo.file)) << photo.file << " (scripts/packages.txt)";
        const QImage picture(QString::fromStdString(photo.file.string()));
        ASSERT_FALSE(picture.isNull());
        const std::optional<cv::Mat> mask = SubjectSegmenter::subjectMask(picture);
        ASSERT_TRUE(mask);
        if (!photo.subject) {
            EXPECT_TRUE(mask->empty());
            EXPECT_FALSE(SubjectFinder::subjectBox(picture));
            continue;
        }
        ASSERT_FALSE(mask->empty());
        ASSERT_EQ(mask->cols, picture.width());
        ASSERT_EQ(mask->rows, picture.height());
        const cv::Mat on = *mask > 127;
        const double all = cv::countNonZero(on);
        const cv::Rect box = pixels(photo.box, on.size()), core = pixels(photo.core, on.size());
        const double inBox = cv::countNonZero(on(box)) / all, coreCovered = cv::countNonZero(on(core)) / double(core.area());
        RecordProperty(photo.file.filename().string() + "InBox", std::to_string(inBox));
        RecordProperty(photo.file.filename().string() + "CoreCovered", std::to_string(coreCovered));
        EXPECT_GE(inBox, 0.75);
        EXPECT_GE(coreCovered, 0.6);
        // The edge is soft over a pixel or two on either side, not a wide ramp.
        std::vector<std::vector<cv::Point>> outlines;
        cv::findContours(on.clone(), outlines, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
        double length = 0;
        for (const auto& outline : outlines) length += cv::arcLength(outline, true);
        const double soft = cv::countNonZero((*mask > 8) & (*mask < 247));
        RecordProperty(photo.file.filename().string() + "SoftEdge", std::to_string(soft / length));
        EXPECT_LT(soft / length, 4.0);
    }
}

// A subject is a plausible one: a picture that is all one thing, or a speck, has none.
TEST(SubjectCut, ImplausibleSubjectsAreRefused) {
    QImage flat(300, 200, QImage::Format_RGB32);
    flat.fill(QColor(90, 120, 160));
    QImage speck = flat;
    {
        QPainter painter(&speck);
        painter.fillRect(QRect(148, 98, 5, 5), QColor(250, 240, 30));
    }
    QImage disc = flat;
    {
        QPainter painter(&disc);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(240, 120, 30));
        painter.drawEllipse(QPointF(150, 100), 50, 50);
    }
    for (const auto& [picture, found] :
         std::vector<std::pair<const QImage*, bool>>{{&flat, false}, {&speck, false}, {&disc, true}}) {
        const std::optional<cv::Mat> mask = SubjectSegmenter::subjectMask(*picture);
        ASSERT_TRUE(mask);
        EXPECT_EQ(!mask->empty(), found);
    }
    const std::optional<UnitBox> box = SubjectFinder::subjectBox(disc);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->midX(), 0.5, 0.02);
    EXPECT_NEAR(box->width, 100.0 / 300, 0.03);
    EXPECT_FALSE(SubjectSegmenter::subjectMask(QImage()));
}

TEST(SubjectCut, FootageHasASubjectOnlyWhenMostFramesShowIt) {
    struct Case {
        std::size_t found, looked;
        bool kept;
    };
    for (const Case& c : std::vector<Case>{
             {0, 0, false}, {0, 5, false}, {2, 5, false}, {3, 5, true}, {2, 4, false}, {3, 4, true},
             {1, 1, true}}) {
        EXPECT_EQ(SubjectFinder::foundOnMost(c.found, c.looked), c.kept) << c.found << "/" << c.looked;
    }
}

}  // namespace
}  // namespace pelmora
