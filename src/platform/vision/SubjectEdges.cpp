/*
 * Cleans a rough binary cut at its small working size with keptParts, then brings the result up to
 * the picture with atPictureSize. The two share no state, but an empty result of the first must
 * not go to the second, which resizes the mask and divides by its longer side.
 */
#include "platform/vision/SubjectEdges.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>

namespace pelmora::SubjectEdges {
namespace {

// A part beside the largest is kept when it is at least this share of the largest.
constexpr double kNearPart = 0.15;

}  // namespace

cv::Mat keptParts(const cv::Mat& cut) {
    cv::Mat foreground;
    // Opening drops specks and hairline bridges first, so that neither counts as a part or ties
    // two parts together.
    cv::morphologyEx(cut, foreground, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, {3, 3}));
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(foreground, labels, stats, centroids, 8,
                                                       CV_32S);
    // Label 0 is the background, so a count of 1 means that nothing is left.
    if (count <= 1) return {};
    int largest = 1;
    for (int i = 2; i < count; ++i)
        if (stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(largest, cv::CC_STAT_AREA))
            largest = i;
    cv::Mat kept = labels == largest;
    cv::Mat reach;
    // Grown once, from the largest part alone: a part some four pixels away joins, but one that
    // only lies near another joined part does not.
    cv::dilate(kept, reach, cv::getStructuringElement(cv::MORPH_ELLIPSE, {9, 9}));
    const double least = kNearPart * stats.at<int>(largest, cv::CC_STAT_AREA);
    for (int i = 1; i < count; ++i) {
        if (i == largest || stats.at<int>(i, cv::CC_STAT_AREA) < least) continue;
        const cv::Mat part = labels == i;
        if (cv::countNonZero(part & reach) > 0) kept |= part;
    }
    // Holes: background parts that touch no edge of the picture.
    const cv::Mat rest = ~kept;
    cv::Mat holes, holeStats, holeCentres;
    // Four neighbours here against eight for the foreground: a diagonal line of kept pixels
    // encloses a hole instead of leaking at its corners.
    const int holeCount =
        cv::connectedComponentsWithStats(rest, holes, holeStats, holeCentres, 4, CV_32S);
    for (int i = 1; i < holeCount; ++i) {
        const int x = holeStats.at<int>(i, cv::CC_STAT_LEFT), y = holeStats.at<int>(i, cv::CC_STAT_TOP);
        const int right = x + holeStats.at<int>(i, cv::CC_STAT_WIDTH);
        const int bottom = y + holeStats.at<int>(i, cv::CC_STAT_HEIGHT);
        if (x > 0 && y > 0 && right < kept.cols && bottom < kept.rows) kept.setTo(255, holes == i);
    }
    return kept;
}

cv::Mat atPictureSize(const cv::Mat& kept, const cv::Mat& bgr) {
    cv::Mat unit;
    kept.convertTo(unit, CV_32F, 1.0 / 255);
    if (unit.size() != bgr.size()) cv::resize(unit, unit, bgr.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    // The guided filter's radius grows with the enlargement: from 240 to 1920 pixels k is 8 and
    // the radius 16.
    const double k = double(std::max(bgr.cols, bgr.rows)) / std::max(kept.cols, kept.rows);
    const int radius = std::max(2, int(std::lround(2 * k)));
    cv::Mat guided;
    cv::ximgproc::guidedFilter(grey, unit, guided, radius, 0.01 * 255 * 255, CV_32F);
    // Firm: 0.5 stays the edge, an eighth either side reaches 0 or 1.
    cv::Mat firm;
    guided.convertTo(firm, CV_8U, 255.0 * 4, -255.0 * 1.5);
    cv::GaussianBlur(firm, firm, cv::Size(0, 0), 0.8);
    return firm;
}

}  // namespace pelmora::SubjectEdges
