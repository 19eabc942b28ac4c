// The subject cut out along what the detector found: in a still, the promptable segmenter's
// mask for each chosen box when its model is here, its edge taken at the picture's size; else
// (and in frames of footage) GrabCut seeded from the boxes (outside them surely background, a
// margin around them and their edge probably, their core probably the thing, its middle and a
// person's face surely); then the shared edge treatment.

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/vision/ForegroundInstances.h"
#include "platform/vision/PicturePixels.h"
#include "platform/vision/SubjectChoice.h"
#include "platform/vision/SubjectDetector.h"
#include "platform/vision/SubjectEdges.h"
#include "platform/vision/SubjectFinder.h"
#include "platform/vision/SubjectMasker.h"
#include "platform/vision/SubjectSegmenter.h"

namespace pelmora {
namespace {

// GrabCut runs on a copy at most this long.
constexpr int kBoxCutSide = 256;
constexpr int kBoxCutRounds = 3;
// Faces are looked for on a larger copy.
constexpr int kFaceCopySide = 400;
// The margin around a box that is probably background: the box may be a little tight.
constexpr double kBoxMargin = 0.04;
// A cut keeping less than this share of its box has probably lost part of the thing.
constexpr double kLeastBoxShare = 0.7;
// The classical cut joins only when it holds this share of the detector's cut.
constexpr double kLeastAgreement = 0.6;
// A classical cut filling this share of the box took the backdrop with the thing.
constexpr double kMostFilled = 0.9;
// The edge of a box, this share of its sides, starts as probable background.
constexpr double kBoxEdge = 0.15;
// The middle of a box, this share of its sides, is surely the thing.
constexpr double kCoreShare = 0.3;
// The segmenter's masks are taken at most this long (their edge at the picture's size).
constexpr int kFineSide = 2048;
// An instance left with less than this share of the picture after the cut is dropped.
constexpr double kLeastInstance = 0.003;
// A backdrop whose border strip changes less than this (mean absolute Laplacian of the grey
// levels) is plain or shaded: a graphic, not a photographed scene.
constexpr double kPlainBackdrop = 3.0;
constexpr double kBorderStrip = 0.06;

cv::Rect boxPixels(const UnitBox& b, const cv::Size& size, double margin) {
    const double mx = margin * size.width, my = margin * size.height;
    const cv::Point tl(int(std::floor(b.x * size.width - mx)), int(std::floor(b.y * size.height - my)));
    const cv::Point br(int(std::ceil((b.x + b.width) * size.width + mx)),
                       int(std::ceil((b.y + b.height) * size.height + my)));
    return cv::Rect(tl, br) & cv::Rect(0, 0, size.width, size.height);
}

// GrabCut's cut of the chosen things on `small` (CV_8U, nonzero the things).
cv::Mat grabCutBoxes(const cv::Mat& bgr, const cv::Mat& small,
                     const std::vector<SubjectDetector::Detection>& chosen) {
    const cv::Size size = small.size();
    cv::Mat seeds(size, CV_8U, cv::Scalar(cv::GC_BGD));
    for (const auto& d : chosen) seeds(boxPixels(d.box, size, kBoxMargin)).setTo(cv::GC_PR_BGD);
    // The box's own edge holds background as much as the thing (a box is tight on the thing's
    // extremes only): the colour models start from its core.
    for (const auto& d : chosen) {
        const UnitBox core{d.box.x + kBoxEdge * d.box.width, d.box.y + kBoxEdge * d.box.height,
                           (1 - 2 * kBoxEdge) * d.box.width, (1 - 2 * kBoxEdge) * d.box.height};
        const cv::Rect r = boxPixels(core, size, 0);
        if (!r.empty()) seeds(r).setTo(cv::GC_PR_FGD);
    }
    // The middle of a box is the thing itself: colour alone can't tell a red cup from its red
    // saucer, so the colour model starts from there.
    for (const auto& d : chosen) {
        const UnitBox core{d.box.midX() - kCoreShare * d.box.width / 2, d.box.midY() - kCoreShare * d.box.height / 2,
                           kCoreShare * d.box.width, kCoreShare * d.box.height};
        const cv::Rect r = boxPixels(core, size, 0);
        if (r.empty()) continue;
        cv::Mat ellipse = cv::Mat::zeros(r.size(), CV_8U);
        cv::ellipse(ellipse, cv::Point(r.width / 2, r.height / 2), cv::Size(r.width / 2, r.height / 2), 0, 0, 360,
                    cv::Scalar(255), cv::FILLED);
        seeds(r).setTo(cv::GC_FGD, ellipse);
    }
    const bool people = std::any_of(chosen.begin(), chosen.end(),
                                    [](const auto& d) { return d.name == "person"; });
    if (people) {
        const cv::Mat faceCopy = PicturePixels::shrunkTo(bgr, kFaceCopySide);
        const QImage view(faceCopy.data, faceCopy.cols, faceCopy.rows, int(faceCopy.step),
                          QImage::Format_BGR888);
        for (const UnitBox& face : SubjectFinder::faces(view)) {
            // A face counts only inside a person's box: a face on a poster is no person here.
            const bool onPerson = std::any_of(chosen.begin(), chosen.end(), [&face](const auto& d) {
                return d.name == "person" && face.midX() > d.box.x && face.midX() < d.box.x + d.box.width &&
                       face.midY() > d.box.y && face.midY() < d.box.y + d.box.height;
            });
            if (!onPerson) continue;
            const UnitBox middle{face.x + 0.2 * face.width, face.y + 0.2 * face.height,
                                 0.6 * face.width, 0.65 * face.height};
            const cv::Rect r = boxPixels(middle, size, 0);
            if (!r.empty()) seeds(r).setTo(cv::GC_FGD);
        }
    }
    cv::Mat cut;
    const bool hasBackground = cv::countNonZero((seeds == cv::GC_BGD) | (seeds == cv::GC_PR_BGD)) > 0;
    if (hasBackground && size.width >= 8 && size.height >= 8) {
        cv::Mat background, foreground;
        cv::grabCut(small, seeds, cv::Rect(), background, foreground, kBoxCutRounds, cv::GC_INIT_WITH_MASK);
        cut = (seeds == cv::GC_FGD) | (seeds == cv::GC_PR_FGD);
    } else {
        // The thing fills the picture, or the picture is too small to cut: its boxes are it.
        cut = (seeds == cv::GC_FGD) | (seeds == cv::GC_PR_FGD);
    }
    return cut;
}

// The instances' labels on `small` (0 background, i + 1 for chosen[i]) from each one's cut;
// an instance whose cut comes to nothing has no pixels.
cv::Mat labelled(const std::vector<cv::Mat>& cuts, const std::vector<SubjectDetector::Detection>& chosen,
                 const cv::Size& size) {
    cv::Mat labels = cv::Mat::zeros(size, CV_8U);
    const double least = kLeastInstance * double(size.area());
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        cv::Mat own = cv::Mat::zeros(size, CV_8U);
        const cv::Rect r = boxPixels(chosen[i].box, size, kBoxMargin);
        if (r.empty()) continue;
        cuts[i](r).copyTo(own(r));
        own &= (labels == 0);
        const cv::Mat kept = SubjectEdges::keptParts(own);
        if (kept.empty() || cv::countNonZero(kept) < least) continue;
        labels.setTo(int(i + 1), kept & (labels == 0));
    }
    return labels;
}

struct BoxCut {
    cv::Mat labels;
    // The segmenter's masks' union at the picture's size (CV_8U), empty after GrabCut.
    cv::Mat fine;
};

// For a still the segmenter's masks when its model is here (each thing its own), else
// GrabCut's one cut shared by all the boxes.
BoxCut cutBoxes(const cv::Mat& bgr, const cv::Mat& small, const std::vector<SubjectDetector::Detection>& chosen,
                SubjectSegmenter::PictureKind kind) {
    std::vector<UnitBox> boxes;
    for (const auto& d : chosen) boxes.push_back(d.box);
    if (kind == SubjectSegmenter::PictureKind::still) {
        // The masks' logits are floats: a huge picture's are taken smaller and enlarged.
        const double k = std::min(1.0, double(kFineSide) / std::max(bgr.cols, bgr.rows));
        const cv::Size fineSize(std::max(1, int(std::lround(bgr.cols * k))), std::max(1, int(std::lround(bgr.rows * k))));
        if (std::optional<std::vector<cv::Mat>> masks = SubjectMasker::boxMasks(bgr, boxes, fineSize)) {
            BoxCut out;
            out.fine = cv::Mat::zeros(fineSize, CV_8U);
            std::vector<cv::Mat> onSmall;
            for (const cv::Mat& m : *masks) {
                out.fine |= m;
                cv::Mat shrunk;
                cv::resize(m, shrunk, small.size(), 0, 0, cv::INTER_AREA);
                onSmall.push_back(shrunk > 127);
            }
            if (fineSize != bgr.size()) {
                cv::resize(out.fine, out.fine, bgr.size(), 0, 0, cv::INTER_LINEAR);
                out.fine = out.fine > 127;
            }
            out.labels = labelled(onSmall, chosen, small.size());
            return out;
        }
    }
    return {labelled(std::vector<cv::Mat>(chosen.size(), grabCutBoxes(bgr, small, chosen)), chosen, small.size()),
            {}};
}

// The segmenter's mask at the picture's size: its own edge (the logits' sign at that size, not
// the small copy's enlarged), within the kept parts' reach and with their filled holes, then
// the edge treatment at its smallest radius.
cv::Mat segmenterMaskAtPictureSize(const cv::Mat& kept, const cv::Mat& fine, const cv::Mat& bgr) {
    cv::Mat up;
    cv::resize(kept, up, fine.size(), 0, 0, cv::INTER_LINEAR);
    up = up > 127;
    const double k = double(std::max(fine.cols, fine.rows)) / std::max(kept.cols, kept.rows);
    const int r = std::max(1, int(std::ceil(k)) + 1);
    const cv::Mat disc = cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * r + 1, 2 * r + 1});
    cv::Mat reach, core;
    cv::dilate(up, reach, disc);
    cv::erode(up, core, disc);
    return SubjectEdges::atPictureSize((fine & reach) | core, bgr);
}

// Whether the picture is a graphic or a thing shot on a plain or shaded backdrop: its border
// barely changes. There colour and contrast tell the subject, as the classical finder does, and
// the thing may be one the detector doesn't know.
bool plainBackdrop(const cv::Mat& small) {
    cv::Mat grey, edges;
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    cv::Laplacian(grey, edges, CV_32F);
    edges = cv::abs(edges);
    cv::Mat border(small.size(), CV_8U, cv::Scalar(255));
    const int sx = std::max(1, int(kBorderStrip * small.cols)), sy = std::max(1, int(kBorderStrip * small.rows));
    if (small.cols > 2 * sx && small.rows > 2 * sy)
        border(cv::Rect(sx, sy, small.cols - 2 * sx, small.rows - 2 * sy)).setTo(0);
    return cv::mean(edges, border)[0] < kPlainBackdrop;
}

bool onPlainBackdrop(const QImage& picture) {
    const cv::Mat bgr = PicturePixels::bgrOf(picture);
    return !bgr.empty() && plainBackdrop(PicturePixels::shrunkTo(bgr, kBoxCutSide));
}

struct Detected {
    cv::Mat bgr, small, labels;
    std::size_t count = 0;
    std::optional<UnitBox> subject;
    cv::Mat fine;  // the segmenter's masks at the picture's size, empty after GrabCut
};

// The chosen things cut on the small copy; none when the detector can't answer (not
// installed, an error), so the classical finder does.
std::optional<Detected> detectAndCut(const QImage& picture, std::size_t most, SubjectSegmenter::PictureKind kind) {
    const std::optional<std::vector<SubjectDetector::Detection>> found =
        SubjectDetector::detections(picture, SubjectChoice::kSoundScore);
    if (!found) return std::nullopt;
    Detected out;
    out.bgr = PicturePixels::bgrOf(picture);
    if (out.bgr.empty()) return std::nullopt;
    out.small = PicturePixels::shrunkTo(out.bgr, kBoxCutSide);
    const std::vector<SubjectDetector::Detection> chosen = SubjectChoice::chosen(*found, most);
    if (chosen.empty()) {
        out.labels = cv::Mat::zeros(out.small.size(), CV_8U);
    } else {
        BoxCut cut = cutBoxes(out.bgr, out.small, chosen, kind);
        out.labels = std::move(cut.labels);
        out.fine = std::move(cut.fine);
    }
    double top = 0;
    cv::minMaxLoc(out.labels, nullptr, &top);
    out.count = std::size_t(top);
    if (!chosen.empty()) out.subject = chosen.front().box;
    return out;
}

}  // namespace

std::optional<cv::Mat> SubjectSegmenter::subjectMask(const QImage& picture, PictureKind kind) {
    if (picture.isNull() || picture.width() < 2 || picture.height() < 2) return std::nullopt;
    try {
        if (cv::Mat alpha = PicturePixels::alphaOf(picture); !alpha.empty()) {
            if (cv::countNonZero(alpha) == 0) return cv::Mat();
            return alpha;
        }
        const std::optional<Detected> detected = detectAndCut(picture, 4, kind);
        if (!detected) return classicalSubjectMask(picture);
        if (cv::countNonZero(detected->labels) == 0) {
            if (plainBackdrop(detected->small)) return classicalSubjectMask(picture);
            return cv::Mat();
        }
        if (!detected->fine.empty()) return segmenterMaskAtPictureSize(detected->labels > 0, detected->fine, detected->bgr);
        cv::Mat mask = SubjectEdges::atPictureSize(detected->labels > 0, detected->bgr);
        // Colour alone can't tell a thing from a background of its own colours (a red cup on a
        // red saucer): when GrabCut's cut keeps little of the subject's box, the classical
        // cut's part inside that box joins it.
        const cv::Rect box = boxPixels(*detected->subject, detected->small.size(), 0);
        const double kept = cv::countNonZero(detected->labels(box) == 1) / double(std::max(1, box.area()));
        if (kept < kLeastBoxShare) {
            const std::optional<cv::Mat> classical = classicalSubjectMask(picture);
            const cv::Rect inside = boxPixels(*detected->subject, mask.size(), kBoxMargin);
            // Only a classical cut that holds most of what the detector's cut kept is the
            // same thing: one that took something else instead, or filled the whole box with
            // the backdrop, is left out.
            if (classical && !classical->empty() && !inside.empty()) {
                const cv::Mat ours = mask(inside) > 127, theirs = (*classical)(inside) > 127;
                const int held = cv::countNonZero(ours & theirs);
                const double filled = cv::countNonZero(theirs) / double(inside.area());
                if (held >= kLeastAgreement * std::max(1, cv::countNonZero(ours)) && filled < kMostFilled) {
                    cv::Mat region = mask(inside);
                    const cv::Mat joined = cv::max(region, (*classical)(inside));
                    joined.copyTo(region);
                }
            }
        }
        return mask;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

std::optional<SubjectSegmenter::Instances> SubjectSegmenter::foregroundInstancesAmong(
    const QImage& picture, std::size_t mostParts, PictureKind kind) {
    if (picture.isNull() || picture.width() < 2 || picture.height() < 2) return std::nullopt;
    try {
        if (!PicturePixels::alphaOf(picture).empty() || onPlainBackdrop(picture))
            return classicalInstancesAmong(picture, mostParts);
        const std::optional<Detected> detected = detectAndCut(picture, std::clamp<std::size_t>(mostParts, 1, 4), kind);
        if (!detected) return classicalInstancesAmong(picture, mostParts);
        Instances found;
        found.workLabels = detected->labels;
        for (std::size_t i = 1; i <= detected->count; ++i)
            if (cv::countNonZero(found.workLabels == int(i)) > 0) found.instances.push_back(int(i));
        cv::resize(found.workLabels, found.labels, detected->bgr.size(), 0, 0, cv::INTER_NEAREST);
        return found;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

}  // namespace pelmora
