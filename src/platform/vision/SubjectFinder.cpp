#include "platform/vision/SubjectFinder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <opencv2/saliency.hpp>

#include "platform/vision/PicturePixels.h"

namespace pelmora::SubjectFinder {
namespace {

// The frontal- and profile-face cascades of the opencv-data package.
constexpr const char* kFaceCascade = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";
constexpr const char* kProfileCascade = "/usr/share/opencv4/haarcascades/haarcascade_profileface.xml";
// A part of the saliency map smaller than this share of the picture is not an object.
constexpr double kSmallestObject = 0.005;
// A picture whose grey levels vary less than this (standard deviation) has no subject.
constexpr double kLeastContrast = 2.0;

UnitBox unit(const cv::Rect& r, const cv::Size& size) {
    return {double(r.x) / size.width, double(r.y) / size.height, double(r.width) / size.width,
            double(r.height) / size.height};
}

// One classifier per thread and file: detection keeps working state in it. Empty when the
// file is not installed.
cv::CascadeClassifier& cascadeFrom(const char* file, bool profile) {
    thread_local cv::CascadeClassifier frontal, side;
    thread_local bool triedFrontal = false, triedSide = false;
    cv::CascadeClassifier& cascade = profile ? side : frontal;
    bool& tried = profile ? triedSide : triedFrontal;
    if (!tried) {
        tried = true;
        std::error_code error;
        if (std::filesystem::exists(file, error)) cascade.load(file);
    }
    return cascade;
}

}  // namespace

std::vector<UnitBox> faces(const QImage& picture) {
    if (picture.isNull() || picture.width() < 8 || picture.height() < 8) return {};
    cv::CascadeClassifier& frontal = cascadeFrom(kFaceCascade, false);
    if (frontal.empty()) return {};
    cv::Mat g = PicturePixels::greyOf(picture);
    if (g.empty()) return {};
    cv::equalizeHist(g, g);
    const int smallest = std::max(16, std::min(g.cols, g.rows) / 12);
    std::vector<cv::Rect> found;
    // Eight neighbours: with fewer, a badge, a fold of cloth or a patch of busy texture passes
    // for a face now and then.
    frontal.detectMultiScale(g, found, 1.1, 8, 0, cv::Size(smallest, smallest));
    // A head turned aside: the profile cascade finds faces looking left, and on the mirrored
    // picture those looking right.
    cv::CascadeClassifier& profile = cascadeFrom(kProfileCascade, true);
    if (found.empty() && !profile.empty()) {
        profile.detectMultiScale(g, found, 1.1, 5, 0, cv::Size(smallest, smallest));
        cv::Mat mirrored;
        cv::flip(g, mirrored, 1);
        std::vector<cv::Rect> right;
        profile.detectMultiScale(mirrored, right, 1.1, 5, 0, cv::Size(smallest, smallest));
        for (const cv::Rect& r : right) {
            const cv::Rect back(g.cols - r.x - r.width, r.y, r.width, r.height);
            const bool seen = std::any_of(found.begin(), found.end(), [&back](const cv::Rect& f) {
                return (f & back).area() * 2 > std::min(f.area(), back.area());
            });
            if (!seen) found.push_back(back);
        }
    }
    std::vector<UnitBox> out;
    for (const cv::Rect& r : found) out.push_back(unit(r, g.size()));
    return out;
}

std::vector<UnitBox> salientObjects(const QImage& picture) {
    if (picture.isNull() || picture.width() < 4 || picture.height() < 4) return {};
    const cv::Mat g = PicturePixels::greyOf(picture);
    if (g.empty()) return {};
    cv::Scalar mean, deviation;
    cv::meanStdDev(g, mean, deviation);
    if (!(deviation[0] >= kLeastContrast)) return {};

    cv::Ptr<cv::saliency::StaticSaliencySpectralResidual> saliency =
        cv::saliency::StaticSaliencySpectralResidual::create();
    cv::Mat map;
    if (!saliency->computeSaliency(g, map) || map.empty()) return {};
    cv::patchNaNs(map, 0);
    double low = 0, high = 0;
    cv::minMaxLoc(map, &low, &high);
    if (!std::isfinite(high) || !(high > low)) return {};
    cv::Mat bytes;
    map.convertTo(bytes, CV_8U, 255.0 / (high - low), -low * 255.0 / (high - low));
    cv::GaussianBlur(bytes, bytes, cv::Size(0, 0), std::max(1.0, bytes.cols / 100.0));
    cv::Mat mask;
    cv::threshold(bytes, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    // Parts of one object lie close together: join them before they are counted.
    const int reach = std::max(3, std::min(mask.cols, mask.rows) / 30) | 1;
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(reach, reach)));

    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8);
    const double smallest = kSmallestObject * double(mask.total());
    std::vector<UnitBox> out;
    for (int i = 1; i < count; ++i) {
        if (stats.at<int>(i, cv::CC_STAT_AREA) < smallest) continue;
        const cv::Rect r(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                         stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        out.push_back(unit(r, mask.size()));
    }
    return out;
}

}  // namespace pelmora::SubjectFinder
