// The subject of a picture cut out classically (where the detector is not installed, and for
// graphics it does not know): seeds from people (faces, HOG) or else from a
// centre prior with saliency as a hint, GrabCut, then the one plausible part or nothing.

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <opencv2/saliency.hpp>
#include <opencv2/ximgproc.hpp>

#include "platform/vision/PicturePixels.h"
#include "platform/vision/SubjectEdges.h"
#include "platform/vision/SubjectFinder.h"
#include "platform/vision/SubjectSegmenter.h"

namespace pelmora {
namespace {

// GrabCut runs on a copy at most this long: its cost grows fast with its pixels.
constexpr int kCutSide = 256;
// Faces are looked for on a larger copy: a face a tenth of a small picture is a few pixels.
constexpr int kFaceSide = 400;
constexpr int kCutRounds = 3;
// The centre prior: a rectangle this share of each side inside the frame.
constexpr double kPriorInset = 0.04;
// Sure background along the edges of a person picture (not the bottom: the body goes on).
constexpr double kEdgeStrip = 0.02;
// A face taller than this share of the picture is a portrait: the body reaches the bottom.
constexpr double kPortraitFace = 0.12;
// A plausible subject covers between these shares of the picture (about 2 % and 95 %).
constexpr double kLeastShare = 0.015;
constexpr double kMostShare = 0.95;
// The kept part must hold this share of all GrabCut took for foreground, else it is scattered.
constexpr double kLeastKept = 0.6;
// Colours of the subject and the rest must differ by this much (Bhattacharyya distance): a
// texture cut anywhere differs from itself by sampling noise only.
constexpr double kLeastSeparation = 0.3;
// A subject's outline runs along edges of the picture: the mean Sobel strength (grey levels,
// 3 x 3) along it must reach this. A sky's or a wall's smooth shading stands apart in colour
// from its other end but has no outline anywhere.
constexpr double kLeastOutlineEdge = 12;
// A picture whose grey levels vary less than this (standard deviation) has no subject.
constexpr double kFlatPicture = 2.0;

// People's seeds: each face a sure core inside a probable person box (head, shoulders and body
// below it, to the bottom when the face is large), else HOG people as probable boxes; the rest
// probably background, the top and side edges surely. False when nobody is found.
bool seedPeople(const cv::Mat& bgr, const cv::Mat& small, cv::Mat& seeds) {
    const int w = small.cols, h = small.rows;
    const cv::Rect all(0, 0, w, h);
    const cv::Mat faceCopy = PicturePixels::shrunkTo(bgr, kFaceSide);
    const QImage view(faceCopy.data, faceCopy.cols, faceCopy.rows, int(faceCopy.step),
                      QImage::Format_BGR888);
    const std::vector<UnitBox> faces = SubjectFinder::faces(view);
    std::vector<cv::Rect> people;
    if (faces.empty() && w >= 64 && h >= 128) {
        thread_local cv::HOGDescriptor hog = [] {
            cv::HOGDescriptor made;
            made.setSVMDetector(cv::HOGDescriptor::getDefaultPeopleDetector());
            return made;
        }();
        std::vector<cv::Rect> found;
        std::vector<double> weights;
        hog.detectMultiScale(small, found, weights, 0, cv::Size(8, 8), cv::Size(), 1.05, 2);
        for (std::size_t i = 0; i < found.size(); ++i)
            if (i < weights.size() && weights[i] >= 0.5) people.push_back(found[i] & all);
    }
    if (faces.empty() && people.empty()) return false;

    seeds.create(small.size(), CV_8U);
    seeds.setTo(cv::GC_PR_BGD);
    const int strip = std::max(2, int(std::lround(kEdgeStrip * std::min(w, h))));
    seeds(cv::Rect(0, 0, w, strip)).setTo(cv::GC_BGD);
    seeds(cv::Rect(0, 0, strip, h)).setTo(cv::GC_BGD);
    seeds(cv::Rect(w - strip, 0, strip, h)).setTo(cv::GC_BGD);
    for (const cv::Rect& person : people) seeds(person).setTo(cv::GC_PR_FGD);
    const auto box = [&all](double x0, double y0, double x1, double y1) {
        return cv::Rect(cv::Point(int(std::floor(x0)), int(std::floor(y0))),
                        cv::Point(int(std::ceil(x1)), int(std::ceil(y1)))) &
               all;
    };
    // Around faces, what lies well beside or above the person is surely background.
    if (!faces.empty()) {
        cv::Mat reach(small.size(), CV_8U, cv::Scalar(0));
        for (const UnitBox& face : faces) {
            const double fx = face.x * w, fy = face.y * h, fw = face.width * w, fh = face.height * h;
            const cv::Rect zone = box(fx - 2 * fw, fy - 0.6 * fh, fx + 3 * fw, h);
            if (!zone.empty()) reach(zone).setTo(255);
        }
        seeds.setTo(cv::GC_BGD, reach == 0);
    }
    std::vector<cv::Rect> cores;
    for (const UnitBox& face : faces) {
        const double fx = face.x * w, fy = face.y * h, fw = face.width * w, fh = face.height * h;
        const double bottom = fh > kPortraitFace * h ? h : std::min(double(h), fy + 7 * fh);
        // A person's outline: the head with its hair, then the shoulders and body from the
        // chin down, wider than the head.
        const cv::Rect head = box(fx - 0.3 * fw, fy - 0.5 * fh, fx + 1.3 * fw, fy + 1.1 * fh);
        const cv::Rect body = box(fx - 1.2 * fw, fy + 1.0 * fh, fx + 2.2 * fw, bottom);
        if (!head.empty()) seeds(head).setTo(cv::GC_PR_FGD);
        if (!body.empty()) seeds(body).setTo(cv::GC_PR_FGD);
        // The face's middle and the neck and chest below it are surely the person.
        cores.push_back(box(fx + 0.2 * fw, fy + 0.2 * fh, fx + 0.8 * fw, fy + 0.85 * fh));
        cores.push_back(box(fx + 0.3 * fw, fy + 1.1 * fh, fx + 0.7 * fw,
                            std::min(bottom, fy + 2.2 * fh)));
    }
    for (const cv::Rect& core : cores)
        if (!core.empty()) seeds(core).setTo(cv::GC_FGD);
    return true;
}

// An object's seeds: the centre prior probably foreground, the frame around it background
// except where saliency stands out there (probably foreground: a subject may reach an edge).
void seedObject(const cv::Mat& small, cv::Mat& seeds) {
    const int w = small.cols, h = small.rows;
    seeds.create(small.size(), CV_8U);
    seeds.setTo(cv::GC_BGD);
    const int mx = std::max(2, int(std::lround(kPriorInset * w)));
    const int my = std::max(2, int(std::lround(kPriorInset * h)));
    const cv::Rect prior(mx, my, std::max(1, w - 2 * mx), std::max(1, h - 2 * my));
    seeds(prior).setTo(cv::GC_PR_FGD);
    cv::Mat grey;
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    cv::Ptr<cv::saliency::StaticSaliencySpectralResidual> saliency =
        cv::saliency::StaticSaliencySpectralResidual::create();
    cv::Mat map;
    if (!saliency->computeSaliency(grey, map) || map.empty()) return;
    cv::patchNaNs(map, 0);
    cv::GaussianBlur(map, map, cv::Size(0, 0), std::max(1.0, w / 60.0));
    cv::Mat bytes;
    cv::normalize(map, bytes, 0, 255, cv::NORM_MINMAX, CV_8U);
    cv::Mat salient;
    cv::threshold(bytes, salient, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    salient(prior).setTo(0);
    seeds.setTo(cv::GC_PR_FGD, salient);
}

cv::Mat colourHistogramOf(const cv::Mat& bgr, const cv::Mat& mask) {
    const int channels[] = {0, 1, 2};
    const int bins[] = {8, 8, 8};
    const float range[] = {0, 256};
    const float* ranges[] = {range, range, range};
    cv::Mat hist;
    cv::calcHist(&bgr, 1, channels, mask, hist, 3, bins, ranges);
    cv::normalize(hist, hist, 1, 0, cv::NORM_L1);
    return hist;
}

// The mean edge strength of the picture along the part's outline (a band of 3 pixels).
double outlineEdge(const cv::Mat& small, const cv::Mat& part) {
    cv::Mat grey, dx, dy, strength;
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    cv::Sobel(grey, dx, CV_32F, 1, 0);
    cv::Sobel(grey, dy, CV_32F, 0, 1);
    cv::magnitude(dx, dy, strength);
    cv::Mat band;
    cv::morphologyEx(part, band, cv::MORPH_GRADIENT,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, {3, 3}));
    // The picture's own border is no outline.
    band(cv::Rect(0, 0, band.cols, 1)).setTo(0);
    band(cv::Rect(0, band.rows - 1, band.cols, 1)).setTo(0);
    band(cv::Rect(0, 0, 1, band.rows)).setTo(0);
    band(cv::Rect(band.cols - 1, 0, 1, band.rows)).setTo(0);
    if (cv::countNonZero(band) == 0) return 0;
    return cv::mean(strength, band)[0];
}

// The one plausible subject in GrabCut's foreground: the largest part with the large parts
// beside it, holes filled; empty when it is too small, too large, scattered or alike in colour
// to the rest.
cv::Mat plausibleSubject(const cv::Mat& small, const cv::Mat& cut) {
    cv::Mat foreground;
    cv::morphologyEx(cut, foreground, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, {3, 3}));
    const cv::Mat kept = SubjectEdges::keptParts(cut);
    if (kept.empty()) return {};
    const double area = double(kept.total());
    const int on = cv::countNonZero(kept);
    const double share = on / area;
    if (share < kLeastShare || share > kMostShare) return {};
    if (on < kLeastKept * cv::countNonZero(foreground)) return {};
    const double separation = cv::compareHist(colourHistogramOf(small, kept),
                                              colourHistogramOf(small, ~kept),
                                              cv::HISTCMP_BHATTACHARYYA);
    if (!(separation >= kLeastSeparation)) return {};
    if (!(outlineEdge(small, kept) >= kLeastOutlineEdge)) return {};
    return kept;
}

}  // namespace

std::optional<cv::Mat> SubjectSegmenter::classicalSubjectMask(const QImage& picture) {
    if (picture.isNull() || picture.width() < 2 || picture.height() < 2) return std::nullopt;
    try {
        if (cv::Mat alpha = PicturePixels::alphaOf(picture); !alpha.empty()) {
            if (cv::countNonZero(alpha) == 0) return cv::Mat();
            return alpha;
        }
        const cv::Mat bgr = PicturePixels::bgrOf(picture);
        if (bgr.empty()) return std::nullopt;
        const cv::Mat small = PicturePixels::shrunkTo(bgr, kCutSide);
        if (small.cols < 8 || small.rows < 8) return cv::Mat();
        cv::Scalar mean, deviation;
        cv::meanStdDev(small, mean, deviation);
        if (std::max({deviation[0], deviation[1], deviation[2]}) < kFlatPicture) return cv::Mat();

        cv::Mat seeds;
        if (!seedPeople(bgr, small, seeds)) seedObject(small, seeds);
        const bool hasForeground = cv::countNonZero((seeds == cv::GC_FGD) | (seeds == cv::GC_PR_FGD)) > 0;
        const bool hasBackground = cv::countNonZero((seeds == cv::GC_BGD) | (seeds == cv::GC_PR_BGD)) > 0;
        if (!hasForeground || !hasBackground) return cv::Mat();
        cv::Mat background, foreground;
        cv::grabCut(small, seeds, cv::Rect(), background, foreground, kCutRounds,
                    cv::GC_INIT_WITH_MASK);
        const cv::Mat cut = (seeds == cv::GC_FGD) | (seeds == cv::GC_PR_FGD);
        const cv::Mat kept = plausibleSubject(small, cut);
        if (kept.empty()) return cv::Mat();
        return SubjectEdges::atPictureSize(kept, bgr);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

std::optional<UnitBox> SubjectFinder::subjectBox(const QImage& picture) {
    // Its callers follow footage frame by frame.
    const std::optional<cv::Mat> mask = SubjectSegmenter::subjectMask(picture, SubjectSegmenter::PictureKind::frame);
    if (!mask || mask->empty()) return std::nullopt;
    const cv::Rect box = cv::boundingRect(*mask > 127);
    if (box.empty()) return std::nullopt;
    return UnitBox{double(box.x) / mask->cols, double(box.y) / mask->rows,
                   double(box.width) / mask->cols, double(box.height) / mask->rows};
}

}  // namespace pelmora
