#include "platform/vision/SubjectSegmenter.h"
#include "platform/vision/ForegroundInstances.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <opencv2/saliency.hpp>
#include <opencv2/ximgproc.hpp>

#include "platform/vision/PicturePixels.h"
#include "platform/vision/SubjectFinder.h"

namespace pelmora::SubjectSegmenter {
namespace {

// GrabCut and the saliency map run on a copy at most this long on its longer side.
constexpr int kWorkSide = 240;
// A part smaller than this share of the picture is no object.
constexpr double kSmallestObject = 0.004;
// A picture whose grey levels vary less than this (standard deviation) has no subject.
constexpr double kLeastContrast = 2.0;
// How far (Bhattacharyya distance of colour histograms) a part must differ from what lies
// around it: random texture all over differs from itself by sampling noise only.
constexpr double kLeastColourDistance = 0.3;
// A thresholded saliency map covering more than this share of the picture picks out nothing.
constexpr double kLargestShare = 0.8;
constexpr int kGrabCutRounds = 2;
constexpr int kGrabCutSide = 112;

cv::Mat colourHistogram(const cv::Mat& bgr, const cv::Mat& mask) {
    const int channels[] = {0, 1, 2};
    const int bins[] = {4, 4, 4};
    const float range[] = {0, 256};
    const float* ranges[] = {range, range, range};
    cv::Mat hist;
    cv::calcHist(&bgr, 1, channels, mask, hist, 3, bins, ranges);
    cv::normalize(hist, hist, 1, 0, cv::NORM_L1);
    return hist;
}

// How much the part's colours differ from those of the ring around it; worked out within the
// part's box, widened by the ring.
double colourDistance(const cv::Mat& bgr, const cv::Mat& part, const cv::Rect& box) {
    const int reach = std::max(5, std::min(bgr.cols, bgr.rows) / 8) | 1;
    const cv::Rect area =
        cv::Rect(box.x - reach, box.y - reach, box.width + 2 * reach, box.height + 2 * reach) &
        cv::Rect(0, 0, bgr.cols, bgr.rows);
    const cv::Mat inside = part(area);
    cv::Mat around;
    cv::dilate(inside, around, cv::getStructuringElement(cv::MORPH_ELLIPSE, {reach, reach}));
    around &= ~inside;
    if (cv::countNonZero(around) < 16) return 0;
    const cv::Mat colours = bgr(area);
    return cv::compareHist(colourHistogram(colours, inside), colourHistogram(colours, around),
                           cv::HISTCMP_BHATTACHARYYA);
}

// The thresholded fine-grained saliency map of the small copy; empty when nothing stands out.
cv::Mat salientParts(const cv::Mat& bgr) {
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::Scalar mean, deviation;
    cv::meanStdDev(grey, mean, deviation);
    if (!(deviation[0] >= kLeastContrast)) return {};
    cv::Ptr<cv::saliency::StaticSaliencyFineGrained> saliency =
        cv::saliency::StaticSaliencyFineGrained::create();
    cv::Mat map;
    if (!saliency->computeSaliency(bgr, map) || map.empty()) return {};
    if (map.type() != CV_8U) {
        cv::Mat bytes;
        cv::normalize(map, bytes, 0, 255, cv::NORM_MINMAX, CV_8U);
        map = bytes;
    }
    cv::GaussianBlur(map, map, cv::Size(0, 0), std::max(1.0, map.cols / 80.0));
    double low = 0, high = 0;
    cv::minMaxLoc(map, &low, &high);
    if (!(high > low)) return {};
    cv::Mat parts;
    cv::threshold(map, parts, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const int reach = std::max(3, std::min(parts.cols, parts.rows) / 40) | 1;
    const cv::Mat disc = cv::getStructuringElement(cv::MORPH_ELLIPSE, {reach, reach});
    cv::morphologyEx(parts, parts, cv::MORPH_OPEN, disc);
    cv::morphologyEx(parts, parts, cv::MORPH_CLOSE, disc);
    if (cv::countNonZero(parts) > kLargestShare * double(parts.total())) return {};
    return parts;
}

// GrabCut of the part seeded from its box (a little widened), run on the box with a margin of
// sure background around it; the part itself when GrabCut cannot run.
cv::Mat refine(const cv::Mat& bgr, const cv::Mat& part, const cv::Rect& box) {
    const cv::Rect all(0, 0, bgr.cols, bgr.rows);
    const int padX = std::max(2, box.width / 6), padY = std::max(2, box.height / 6);
    const cv::Rect wide =
        cv::Rect(box.x - padX, box.y - padY, box.width + 2 * padX, box.height + 2 * padY) & all;
    const cv::Rect region =
        cv::Rect(wide.x - padX, wide.y - padY, wide.width + 2 * padX, wide.height + 2 * padY) & all;
    cv::Mat seeds(region.size(), CV_8U, cv::Scalar(cv::GC_BGD));
    seeds(wide - region.tl()).setTo(cv::GC_PR_BGD);
    seeds.setTo(cv::GC_PR_FGD, part(region));
    // GrabCut's cost grows fast with its pixels: it runs on a copy of the region at most
    // kGrabCutSide long.
    cv::Mat colours = bgr(region);
    const int longer = std::max(region.width, region.height);
    if (longer > kGrabCutSide) {
        const double k = double(kGrabCutSide) / longer;
        const cv::Size size(std::max(1, int(std::lround(region.width * k))),
                            std::max(1, int(std::lround(region.height * k))));
        cv::resize(colours, colours, size, 0, 0, cv::INTER_AREA);
        cv::resize(seeds, seeds, size, 0, 0, cv::INTER_NEAREST);
    }
    try {
        cv::Mat background, foreground;
        cv::grabCut(colours, seeds, cv::Rect(), background, foreground, kGrabCutRounds,
                    cv::GC_INIT_WITH_MASK);
    } catch (const cv::Exception&) {
        return part.clone();
    }
    cv::Mat found = (seeds == cv::GC_FGD) | (seeds == cv::GC_PR_FGD);
    if (found.size() != region.size()) {
        cv::resize(found, found, region.size(), 0, 0, cv::INTER_LINEAR);
        cv::threshold(found, found, 127, 255, cv::THRESH_BINARY);
    }
    cv::Mat refined = cv::Mat::zeros(bgr.size(), CV_8U);
    found.copyTo(refined(region));
    return refined;
}

// A binary mask of the small copy enlarged to the picture's size, its edges following the
// picture (guided filter on the picture's grey levels): CV_8U 0...255.
cv::Mat enlarge(const cv::Mat& small, const cv::Mat& bgr) {
    cv::Mat unit;
    small.convertTo(unit, CV_32F, 1.0 / 255);
    cv::Mat big;
    if (unit.size() == bgr.size()) {
        big = unit;
    } else {
        cv::resize(unit, big, bgr.size(), 0, 0, cv::INTER_LINEAR);
    }
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    const int radius = std::max(2, std::max(bgr.cols, bgr.rows) / 128);
    cv::Mat guided;
    cv::ximgproc::guidedFilter(grey, big, guided, radius, 0.02 * 255 * 255, CV_32F);
    cv::Mat out;
    guided.convertTo(out, CV_8U, 255);
    return out;
}

}  // namespace

std::optional<Instances> foregroundInstances(const QImage& picture) {
    const std::optional<cv::Mat> subject = subjectMask(picture);
    if (!subject) return std::nullopt;
    Instances found;
    if (subject->empty()) {
        found.labels = cv::Mat::zeros(picture.height(), picture.width(), CV_8U);
        return found;
    }
    found.alpha = *subject;
    found.labels = *subject > 0;
    found.labels.setTo(1, found.labels);
    found.instances = {1};
    return found;
}

std::optional<Instances> classicalInstancesAmong(const QImage& picture, std::size_t mostParts) {
    if (picture.isNull() || picture.width() < 2 || picture.height() < 2) return std::nullopt;
    try {
        Instances found;
        found.alpha = PicturePixels::alphaOf(picture);
        if (!found.alpha.empty()) {
            found.labels = found.alpha > 0;
            found.labels.setTo(1, found.labels);
            if (cv::countNonZero(found.labels) > 0) found.instances = {1};
            return found;
        }
        const cv::Mat bgr = PicturePixels::bgrOf(picture);
        if (bgr.empty()) return std::nullopt;
        const cv::Mat small = PicturePixels::shrunkTo(bgr, kWorkSide);
        found.workLabels = cv::Mat::zeros(small.size(), CV_8U);
        const cv::Mat parts = salientParts(small);
        if (!parts.empty()) {
            cv::Mat components, stats, centroids;
            const int count = cv::connectedComponentsWithStats(parts, components, stats,
                                                               centroids, 8, CV_32S);
            const double smallest = kSmallestObject * double(parts.total());
            // The largest parts first, a few at most: a picture of many small parts is noise.
            std::vector<int> order;
            for (int i = 1; i < count; ++i)
                if (stats.at<int>(i, cv::CC_STAT_AREA) >= smallest) order.push_back(i);
            std::sort(order.begin(), order.end(), [&stats](int a, int b) {
                return stats.at<int>(a, cv::CC_STAT_AREA) > stats.at<int>(b, cv::CC_STAT_AREA);
            });
            if (order.size() > mostParts) order.resize(mostParts);
            int next = 1;
            for (const int i : order) {
                const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT),
                                   stats.at<int>(i, cv::CC_STAT_TOP),
                                   stats.at<int>(i, cv::CC_STAT_WIDTH),
                                   stats.at<int>(i, cv::CC_STAT_HEIGHT));
                const cv::Mat part = components == i;
                if (colourDistance(small, part, box) < kLeastColourDistance) continue;
                cv::Mat refined = refine(small, part, box) & (found.workLabels == 0);
                if (cv::countNonZero(refined) < smallest) continue;
                found.workLabels.setTo(next, refined);
                found.instances.push_back(next);
                ++next;
            }
        }
        cv::resize(found.workLabels, found.labels, bgr.size(), 0, 0, cv::INTER_NEAREST);
        return found;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

std::optional<cv::Mat> instanceMask(const QImage& picture, const Instances& found,
                                    const std::vector<int>& chosen) {
    if (picture.isNull()) return std::nullopt;
    try {
        if (!found.alpha.empty()) {
            if (std::find(chosen.begin(), chosen.end(), 1) == chosen.end())
                return cv::Mat(cv::Mat::zeros(found.alpha.size(), CV_8U));
            return found.alpha.clone();
        }
        if (found.workLabels.empty()) return std::nullopt;
        cv::Mat small = cv::Mat::zeros(found.workLabels.size(), CV_8U);
        for (const int label : chosen) small.setTo(255, found.workLabels == label);
        const cv::Mat bgr = PicturePixels::bgrOf(picture);
        if (bgr.empty()) return std::nullopt;
        return enlarge(small, bgr);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

std::optional<cv::Mat> personMask(const QImage& picture) {
    if (picture.isNull() || picture.width() < 2 || picture.height() < 2) return std::nullopt;
    try {
        const cv::Mat bgr = PicturePixels::bgrOf(picture);
        if (bgr.empty()) return std::nullopt;
        const cv::Mat small = PicturePixels::shrunkTo(bgr, kWorkSide);
        const int w = small.cols, h = small.rows;
        const cv::Rect all(0, 0, w, h);
        cv::Mat seeds(small.size(), CV_8U, cv::Scalar(cv::GC_BGD));
        bool seeded = false;
        // A face stands on a body: the box below and around it is probably the person.
        const QImage view(small.data, w, h, int(small.step), QImage::Format_BGR888);
        for (const UnitBox& face : SubjectFinder::faces(view)) {
            const cv::Rect head(int(face.x * w), int(face.y * h), int(face.width * w),
                                int(face.height * h));
            const cv::Rect body = cv::Rect(head.x - head.width, head.y - head.height / 3,
                                           head.width * 3, head.height * 8) & all;
            seeds(body).setTo(cv::GC_PR_FGD);
            seeded = true;
        }
        if (w >= 64 && h >= 128) {
            thread_local cv::HOGDescriptor hog = [] {
                cv::HOGDescriptor made;
                made.setSVMDetector(cv::HOGDescriptor::getDefaultPeopleDetector());
                return made;
            }();
            std::vector<cv::Rect> people;
            std::vector<double> weights;
            hog.detectMultiScale(small, people, weights, 0, cv::Size(8, 8), cv::Size(), 1.05,
                                 2);
            for (std::size_t i = 0; i < people.size(); ++i) {
                if (i < weights.size() && weights[i] < 0.5) continue;
                seeds(people[i] & all).setTo(cv::GC_PR_FGD);
                seeded = true;
            }
        }
        if (!seeded) return cv::Mat(cv::Mat::zeros(bgr.size(), CV_8U));
        try {
            cv::Mat background, foreground;
            cv::grabCut(small, seeds, all, background, foreground, kGrabCutRounds,
                        cv::GC_INIT_WITH_MASK);
        } catch (const cv::Exception&) {
            return cv::Mat(cv::Mat::zeros(bgr.size(), CV_8U));
        }
        const cv::Mat person = (seeds == cv::GC_FGD) | (seeds == cv::GC_PR_FGD);
        return enlarge(person, bgr);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

}  // namespace pelmora::SubjectSegmenter
