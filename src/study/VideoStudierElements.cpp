// What stands out in a frame: the boxes of its foreground instances (the study's elements per
// shot) and the instances cut out as transparent pictures.

#include <algorithm>
#include <cmath>
#include <utility>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/core/BoundedMap.h"
#include "platform/vision/ForegroundInstances.h"
#include "study/VideoStudier.h"

namespace pelmora::VideoStudier {
namespace {

// Asks an instance finder what stands out in a picture, takes one mask per instance and turns it
// into either a box or a transparent cut-out. Boxes are left, top, width and height as fractions
// of the picture, so they hold at whatever size the mask or picture has. findShotElements reads
// the middle of each shot through elementsAt and findElements, while cutOutElements works on a
// picture already in hand. Both paths measure with maskBox and end with the largest box first.
constexpr int kMaskGridCells = 160;
constexpr double kCropGrowth = 0.01;
constexpr int kLeastCutSide = 2;
// Up to nine things a frame: a cut-out list keeps eight, the last of which may be all together.
constexpr std::size_t kMostElements = 9;

double boxArea(const std::array<double, 4>& box) {
    return box[2] * box[3];
}

// Gives nothing when the mask is missing, has no value above one half, or leaves a crop of two
// pixels or less on a side. The box returned is the tight one, while the picture reaches a little
// beyond it.
std::optional<CutOut> cutOutInstances(const QImage& source,
                                      const SubjectSegmenter::Instances& found,
                                      const std::vector<int>& chosen) {
    std::optional<cv::Mat> mask = SubjectSegmenter::instanceMask(source, found, chosen);
    if (!mask || mask->empty()) return std::nullopt;
    const std::optional<std::array<double, 4>> box = maskBox(*mask);
    if (!box) return std::nullopt;
    const int width = source.width();
    const int height = source.height();
    // Shares the mask's pixels until a resize gives it a buffer of its own, so the mask itself
    // stays unchanged.
    cv::Mat sized = *mask;
    if (sized.cols != width || sized.rows != height)
        cv::resize(*mask, sized, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    const cv::Mat hardened = hardenMask(sized);

    // The box grown a little, out to whole pixels, within the picture.
    const auto& b = *box;
    // Growing by 0.01 keeps the soft edge, which can lie outside the box. On a width of 333, a box
    // from 0.25 to 0.75 gives 79.92 and 253.08, so the crop runs from 79 to 254. The clamps matter
    // at the borders, where the growth and the last grid step of maskBox can pass the picture's
    // edge.
    const int left = std::max(0, int(std::floor((b[0] - kCropGrowth) * width)));
    const int top = std::max(0, int(std::floor((b[1] - kCropGrowth) * height)));
    const int right = std::min(width, int(std::ceil((b[0] + b[2] + kCropGrowth) * width)));
    const int bottom = std::min(height, int(std::ceil((b[1] + b[3] + kCropGrowth) * height)));
    if (right - left <= kLeastCutSide || bottom - top <= kLeastCutSide) return std::nullopt;

    const QImage premultiplied = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage cut(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
    if (premultiplied.isNull() || cut.isNull()) return std::nullopt;
    // A view of the Qt pixels, not a copy, so premultiplied must outlive it. Qt may pad its rows,
    // hence the explicit stride. The const_cast only satisfies the constructor; this matrix is
    // read and never written.
    const cv::Mat from(premultiplied.height(), premultiplied.width(), CV_8UC4,
                       const_cast<uchar*>(premultiplied.constBits()),
                       std::size_t(premultiplied.bytesPerLine()));
    cv::Mat to(cut.height(), cut.width(), CV_8UC4, cut.bits(), std::size_t(cut.bytesPerLine()));
    const cv::Rect crop(left, top, right - left, bottom - top);
    // Premultiplied pixels over nothing: every channel scaled by the hardened mask.
    cv::Mat coverage;
    cv::Mat spread[] = {hardened(crop), hardened(crop), hardened(crop), hardened(crop)};
    cv::merge(spread, 4, coverage);
    // Writes straight into the pixels of cut, because the size and type of the destination already
    // match; with a mismatch OpenCV would allocate another buffer and cut would stay unfilled.
    // Alpha is scaled along with the colours, which keeps the result premultiplied: a channel of
    // 200 under a coverage of 51 becomes 40.
    cv::multiply(from(crop), coverage, to, 1.0 / 255.0);
    return CutOut{std::move(cut), b};
}

// The sort is stable, so items of equal area keep the order in which they were found.
template <typename Item>
void largestBoxFirst(std::vector<Item>& items, const std::array<double, 4>& (*boxOf)(const Item&)) {
    std::stable_sort(items.begin(), items.end(), [boxOf](const Item& a, const Item& b) {
        return boxArea(boxOf(a)) > boxArea(boxOf(b));
    });
}

const std::array<double, 4>& boxItself(const std::array<double, 4>& box) {
    return box;
}

const std::array<double, 4>& boxOfCutOut(const CutOut& cut) {
    return cut.box;
}

}  // namespace

InstanceFinder defaultInstanceFinder() {
    return [](const QImage& picture) {
        return SubjectSegmenter::foregroundInstancesAmong(picture, kMostElements,
                                                          SubjectSegmenter::PictureKind::frame);
    };
}

// Samples a grid instead of every pixel: a mask of 640 x 480 is read at every third row and
// column. Accepts one channel of bytes or floats and gives nothing for other types or when no
// sample exceeds one half.
std::optional<std::array<double, 4>> maskBox(const cv::Mat& mask) {
    if (mask.empty() || mask.channels() != 1) return std::nullopt;
    const bool floats = mask.depth() == CV_32F;
    if (!floats && mask.depth() != CV_8U) return std::nullopt;
    const int w = mask.cols;
    const int h = mask.rows;
    const int shorter = std::min(w, h);
    const int step = shorter < kMaskGridCells ? 1 : shorter / kMaskGridCells;
    int firstRow = h, lastRow = -1, firstColumn = w, lastColumn = -1;
    for (int row = 0; row < h; row += step) {
        for (int column = 0; column < w; column += step) {
            const double value = floats ? double(mask.at<float>(row, column))
                                        : mask.at<uchar>(row, column) / 255.0;
            // Written as a negation so that a value that is not a number counts as background.
            if (!(value > 0.5)) continue;
            firstRow = std::min(firstRow, row);
            lastRow = std::max(lastRow, row);
            firstColumn = std::min(firstColumn, column);
            lastColumn = std::max(lastColumn, column);
        }
    }
    if (lastRow < 0) return std::nullopt;
    // The step is added because the last hit stands for a whole grid cell; a single hit still
    // gives a box one step wide.
    return std::array<double, 4>{double(firstColumn) / w, double(firstRow) / h,
                                 double(lastColumn - firstColumn + step) / w,
                                 double(lastRow - firstRow + step) / h};
}

// No value means the finder gave no answer; an empty list means it answered but no instance
// yielded a box. elementsAt turns both into an empty list.
std::optional<std::vector<std::array<double, 4>>> findElements(const QImage& picture,
                                                               const InstanceFinder& finder) {
    const std::optional<SubjectSegmenter::Instances> found = finder(picture);
    if (!found) return std::nullopt;
    std::vector<std::array<double, 4>> boxes;
    for (const int instance : found->instances) {
        const std::optional<cv::Mat> mask =
            SubjectSegmenter::instanceMask(picture, *found, {instance});
        if (!mask) continue;
        if (std::optional<std::array<double, 4>> box = maskBox(*mask)) boxes.push_back(*box);
    }
    largestBoxFirst(boxes, &boxItself);
    return boxes;
}

std::vector<std::array<double, 4>> elementsAt(const std::filesystem::path& file, double time,
                                              const InstanceFinder& finder) {
    const FrameGenerator generator = makeFrameGenerator(file, elementReadSide);
    const std::optional<QImage> frame = generator.frameAt(time);
    if (!frame) return {};
    std::optional<std::vector<std::array<double, 4>>> boxes = findElements(*frame, finder);
    if (!boxes) return {};
    // Rounding comes after the sort, so the order follows the exact areas.
    for (auto& box : *boxes)
        for (double& value : box) value = roundStudyValue(value);
    return std::move(*boxes);
}

// Replaces the elements of each shot, with an empty list where its frame could not be read. The
// middle is used because it lies farthest from the transitions: a shot from 2 to 3 s is read at
// 2.5 s.
void findShotElements(const std::filesystem::path& file, std::vector<VideoStudy::Shot>& shots,
                      const InstanceFinder& finder) {
    std::vector<double> middles;
    middles.reserve(shots.size());
    for (const auto& shot : shots) middles.push_back((shot.start + shot.end) / 2);
    std::vector<std::vector<std::array<double, 4>>> found =
        boundedMap(std::move(middles), elementReadWidth,
                   [file, finder](const double& time) { return elementsAt(file, time, finder); });
    // Relies on one result per middle, in the order of the shots.
    for (std::size_t i = 0; i < shots.size(); ++i) shots[i].elements = std::move(found[i]);
}

// Values up to 0.2 become 0 and values from 0.5 become 255, with a ramp between: 0.35 lands about
// halfway. So whatever maskBox counts as inside is fully opaque. Float masks need the extra factor
// of 255, since byte masks already carry it.
cv::Mat hardenMask(const cv::Mat& mask) {
    cv::Mat hardened;
    // 10/3 m - 2/3 on values 0...1, saturated to the byte range.
    const double scale = mask.depth() == CV_32F ? 255.0 * 10.0 / 3.0 : 10.0 / 3.0;
    mask.convertTo(hardened, CV_8U, scale, -2.0 / 3.0 * 255.0);
    return hardened;
}

std::optional<std::vector<CutOut>> cutOutElements(const QImage& picture,
                                                  const InstanceFinder& finder) {
    const std::optional<SubjectSegmenter::Instances> found = finder(picture);
    if (!found) return std::nullopt;
    std::vector<CutOut> cuts;
    for (const int instance : found->instances)
        if (std::optional<CutOut> cut = cutOutInstances(picture, *found, {instance}))
            cuts.push_back(std::move(*cut));
    // The count is of cut-outs that succeeded, while the joint one is asked for with all the
    // instances found. It is added last, so in a tie the single cut-out stays ahead.
    if (cuts.size() >= 2)
        if (std::optional<CutOut> all = cutOutInstances(picture, *found, found->instances))
            cuts.push_back(std::move(*all));
    largestBoxFirst(cuts, &boxOfCutOut);
    return cuts;
}

}  // namespace pelmora::VideoStudier
