/*
 * Picks the cut-out elements of a video shot that are worth keeping and files them as library
 * pictures. cutOutShot grabs the shot's middle frame, separates it, filters the result through
 * keepElements and encodes what is left with encodeCuts. storeCuts then takes the cuts of all
 * shots together and hands them one by one to the caller's store function. Failures shorten the
 * result instead of stopping the run.
 */
#include "editor/VideoDecal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QImage>
#include <QPainter>

#include "render/ImageEncoders.h"
#include "study/VideoStudier.h"

namespace pelmora::VideoDecal {

namespace {

double boxArea(const std::array<double, 4>& box) { return box[2] * box[3]; }

// Touching edges count as inside, so a box also contains itself; callers must rule out equal
// boxes.
bool boxContains(const std::array<double, 4>& outer, const std::array<double, 4>& inner) {
    return inner[0] >= outer[0] && inner[1] >= outer[1] &&
           inner[0] + inner[2] <= outer[0] + outer[2] &&
           inner[1] + inner[3] <= outer[1] + outer[3];
}

// An element that holds a different, clearly smaller one is a union of several: the parts
// stay, the whole goes.
bool holdsSmallerElement(const std::vector<VideoStudier::CutOut>& elements, std::size_t i) {
    // With an outer area of 0.42, an inner one of 0.30 gives 0.30 * 1.05 = 0.315, which is
    // smaller, so the outer goes. An inner one of 0.41 gives 0.4305, so both stay as near
    // duplicates.
    const std::array<double, 4>& outer = elements[i].box;
    for (const VideoStudier::CutOut& other : elements)
        if (other.box != outer && boxContains(outer, other.box) &&
            boxArea(other.box) * nestingFactor < boxArea(outer))
            return true;
    return false;
}

// The coverage raster is drawn only for boxes above 0.6 of the frame. A box of 0.7 stays when half
// of it is covered and goes when 0.95 of it is. The negated comparison also turns away an area
// that is NaN.
bool isDecalSized(const VideoStudier::CutOut& element) {
    const double area = boxArea(element.box);
    if (!(area > smallestArea)) return false;
    return area <= coverageArea || maskCoverage(element.image) <= highestCoverage;
}

}  // namespace

// The picture is stretched to the square raster whatever its proportions, so the result is a share
// of its own box and not of the frame. Of the 2304 raster pixels, 2143 covered ones are the first
// count above the 0.93 limit.
double maskCoverage(const QImage& picture) {
    if (picture.isNull()) return 0;
    QImage raster(coverageSide, coverageSide, QImage::Format_Alpha8);
    if (raster.isNull()) return 0;
    raster.fill(0);
    {
        // The painter lives in its own block so that painting has ended before the rows are read.
        QPainter painter(&raster);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, coverageSide, coverageSide), picture);
    }
    int covered = 0;
    for (int y = 0; y < coverageSide; ++y) {
        const uchar* row = raster.constScanLine(y);
        for (int x = 0; x < coverageSide; ++x)
            if (row[x] > coveredAbove) ++covered;
    }
    return double(covered) / double(coverageSide * coverageSide);
}

std::vector<VideoStudier::CutOut> keepElements(std::vector<VideoStudier::CutOut> elements,
                                               int most) {
    std::vector<VideoStudier::CutOut> unnested;
    if (elements.size() >= 2) {
        // Each element is compared with the full list, including those already dropped: of three
        // clearly different boxes nested in each other, only the innermost stays.
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (!holdsSmallerElement(elements, i)) unnested.push_back(elements[i]);
    } else {
        unnested = std::move(elements);
    }
    std::vector<VideoStudier::CutOut> kept;
    // A negative count becomes 0 before the cast; otherwise it would turn into a huge unsigned
    // limit.
    const std::size_t limit = std::size_t(std::max(most, 0));
    for (VideoStudier::CutOut& element : unnested) {
        // Only elements that pass the size test count towards the limit, so a rejected background
        // doesn't use up a place.
        if (kept.size() >= limit) break;
        if (isDecalSized(element)) kept.push_back(std::move(element));
    }
    return kept;
}

std::vector<Cut> encodeCuts(std::int64_t shot, const std::vector<VideoStudier::CutOut>& kept) {
    std::vector<Cut> cuts;
    for (const VideoStudier::CutOut& element : kept)
        if (std::optional<std::string> png = encodePNG(element.image))
            cuts.push_back(Cut{shot, std::move(*png), element.box});
    return cuts;
}

std::vector<Cut> cutOutShot(const VideoStudy::Shot& shot, const std::filesystem::path& file,
                            int elementsPerShot) {
    const VideoStudier::FrameGenerator frames = VideoStudier::makeFrameGenerator(file, frameSide);
    // The middle of the shot, on the 1/600 s grid the grab is asked in.
    const double middle = std::max(0.0, (shot.start + shot.end) * 0.5);
    // A shot from 1 to 2.001 s has its middle at 1.5005 s; times 600 that is 900.3, rounded to
    // 900, so the frame is asked for at 1.5 s.
    const std::optional<QImage> picture = frames.frameAt(std::round(middle * 600) / 600);
    if (!picture) return {};
    std::optional<std::vector<VideoStudier::CutOut>> elements =
        VideoStudier::cutOutElements(*picture);
    if (!elements) return {};
    return encodeCuts(shot.index, keepElements(std::move(*elements), elementsPerShot));
}

// The shot counts from 0 and is raised here, while k must already count from 1: shot 0 with k 1
// gives "Shot 1 · element 1".
std::string elementName(std::int64_t shot, std::size_t k) {
    return "Shot " + std::to_string(shot + 1) + " \u00B7 element " + std::to_string(k);
}

std::vector<Record> storeCuts(const std::vector<std::vector<Cut>>& cuts,
                              const std::string& videoName, const StoreCut& store) {
    std::vector<Record> records;
    for (const std::vector<Cut>& shotCuts : cuts) {
        for (std::size_t k = 0; k < shotCuts.size(); ++k) {
            const Cut& cut = shotCuts[k];
            // The number comes from the place in the list, not from the records made: if the
            // second of three cuts fails, the others are still elements 1 and 3. The name and tag
            // count shots from 1, but the record keeps the study's index from 0.
            const std::optional<Asset> asset =
                store(cut, elementName(cut.shot, k + 1),
                      {decalTag, "shot-" + std::to_string(cut.shot + 1), videoName});
            if (asset) records.push_back(Record{cut.shot, asset->id, cut.box});
        }
    }
    return records;
}

std::string formatDecalTime(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "DECAL done in %.1f s", seconds);
    return text;
}

// The steady clock keeps the measured time unaffected by changes to the system clock.
void logDecalTime(std::chrono::steady_clock::time_point start) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%s\n", formatDecalTime(seconds).c_str());
    std::fflush(stderr);
}

}  // namespace pelmora::VideoDecal
