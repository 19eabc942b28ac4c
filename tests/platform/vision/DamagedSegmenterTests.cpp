// A segmenter model that is there but damaged (its weights cut short, as an interrupted copy
// into the user's model folder leaves them): the subject is still cut, by GrabCut, with no
// crash and no fetch. A process of its own: the segmenter is loaded once per process.

#include "platform/ml/hub/ModelHub.h"
#include "platform/ml/sam/SamNetwork.h"
#include "platform/vision/SubjectDetector.h"
#include "platform/vision/SubjectMasker.h"
#include "platform/vision/SubjectSegmenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QImage>
#include <QPainter>
#include <opencv2/core.hpp>

namespace pelmora::damaged_segmenter {
namespace {

const std::filesystem::path kHorse = "/usr/lib/python3/dist-packages/skimage/data/horse.png";

TEST(DamagedSegmenterModel, TheSubjectIsStillCutByGrabCut) {
    ASSERT_TRUE(SubjectDetector::installed()) << "run the test hub_test_models while online";
    const auto cached = ml::localModelFiles(SubjectMasker::kModelRepo, SubjectMasker::modelFiles());
    ASSERT_TRUE(cached) << "run the test hub_test_models while online";
    const std::filesystem::path user = std::filesystem::temp_directory_path() / "pelmora-damaged-segmenter";
    std::filesystem::remove_all(user);
    const std::filesystem::path own = user / "sam-vit-base";
    std::filesystem::create_directories(own);
    for (const char* name : {"config.json", "preprocessor_config.json"}) std::filesystem::copy_file(*cached / name, own / name);
    {
        std::ifstream in(*cached / "model.safetensors", std::ios::binary);
        std::vector<char> head(1 << 20);
        in.read(head.data(), std::streamsize(head.size()));
        std::ofstream(own / "model.safetensors", std::ios::binary).write(head.data(), in.gcount());
    }
    ml::setUserModelFolder(user);
    ASSERT_EQ(ml::localModelFiles(SubjectMasker::kModelRepo, SubjectMasker::modelFiles()), own);

    const QImage read(QString::fromStdString(kHorse.string()));
    ASSERT_FALSE(read.isNull());
    QImage picture(read.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).drawImage(0, 0, read);
    EXPECT_FALSE(SubjectMasker::boxMasks(cv::Mat(8, 8, CV_8UC3, cv::Scalar(1, 2, 3)), {{0, 0, 1, 1}}, {8, 8}));
    const std::optional<cv::Mat> mask = SubjectSegmenter::subjectMask(picture);
    ASSERT_TRUE(mask);
    ASSERT_FALSE(mask->empty());
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const cv::Mat view(grey.height(), grey.width(), CV_8U, const_cast<uchar*>(grey.constBits()),
                       std::size_t(grey.bytesPerLine()));
    const cv::Mat horse = view < 128, on = *mask > 127;
    EXPECT_GE(double(cv::countNonZero(horse & on)) / cv::countNonZero(horse | on), 0.8);
    ml::setUserModelFolder({});
    std::filesystem::remove_all(user);
}

}  // namespace
}  // namespace pelmora::damaged_segmenter
