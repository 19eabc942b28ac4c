#pragma once
// The pieces of the video decal that the editor's decal operation puts together: which of a
// frame's cut-out elements are kept (nesting, size and coverage filters), how the kept ones
// are encoded, stored in the library in shot and element order, and the timing line.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/Asset.h"
#include "model/Uuid.h"
#include "study/VideoStudy.h"

class QImage;

namespace pelmora::VideoStudier {
struct CutOut;  // study/VideoStudier.h
}

namespace pelmora::VideoDecal {

// Shots cut out at once.
inline constexpr int shotWidth = 4;
// Largest side of the grabbed frame, in pixels.
inline constexpr int frameSide = 800;
// A box that holds another more than this factor larger (by area) is dropped.
inline constexpr double nestingFactor = 1.05;
// Elements must be larger than this share of the frame.
inline constexpr double smallestArea = 0.01;
// Elements larger than this share of the frame are checked for coverage.
inline constexpr double coverageArea = 0.6;
// A large element that covers more of its box than this is the background: dropped.
inline constexpr double highestCoverage = 0.93;
// The side of the coverage raster and the raster value above which a pixel counts as covered.
inline constexpr int coverageSide = 48;
inline constexpr int coveredAbove = 200;

inline constexpr const char* decalTool = "decal";
inline constexpr const char* decalTag = "decal";

// One cut-out element of one shot: the study's shot index (from 0), the PNG file and its box
// in fractions of the frame (x, y, width, height, origin top left).
struct Cut {
    std::int64_t shot = 0;
    std::string png;
    std::array<double, 4> box{0, 0, 0, 0};
};

// One element that reached the library: its shot, its picture asset and its box.
struct Record {
    std::int64_t shot = 0;
    Uuid assetID;
    std::array<double, 4> box{0, 0, 0, 0};
    bool operator==(const Record&) const = default;
};

// What the decal made: the study's shot count, the elements in shot and element order, the
// text clips the rebuild made (or the study's text count without a rebuild), the duration.
struct Result {
    std::int64_t shots = 0;
    std::vector<Record> records;
    std::int64_t texts = 0;
    double duration = 0;
};

// The share (0...1) of a 48 x 48 alpha raster of the picture, drawn scaled over the whole
// raster, whose values are above 200; 0 for a null picture.
double maskCoverage(const QImage& picture);

// The elements kept from a frame's cut-outs (largest first): with two or more, an element
// holding another different box more than 1.05 times smaller is dropped (every element
// compared with every other); then those larger than 0.01 of the frame and either at most 0.6
// of it or covering at most 0.93 of their raster; then the first `most` (none below 1).
std::vector<VideoStudier::CutOut> keepElements(std::vector<VideoStudier::CutOut> elements,
                                               int most);

// The kept elements of one shot as PNG cuts in order; a picture that doesn't encode is left
// out (the next one takes its place).
std::vector<Cut> encodeCuts(std::int64_t shot, const std::vector<VideoStudier::CutOut>& kept);

// The kept elements of the shot's middle frame (grabbed at most 800 px a side at the middle
// time, not before 0) as PNG cuts; empty when the frame can't be grabbed or the separation
// fails. Any thread but the main one (it blocks on the file).
std::vector<Cut> cutOutShot(const VideoStudy::Shot& shot, const std::filesystem::path& file,
                            int elementsPerShot);

// "Shot <shot + 1> · element <k>".
std::string elementName(std::int64_t shot, std::size_t k);

// Writes one cut to the library as a PNG picture with the name, the origin edited by "decal"
// and the tags; none when it could not be stored.
using StoreCut = std::function<std::optional<Asset>(const Cut& cut, std::string name,
                                                    std::vector<std::string> tags)>;

// Stores the cuts shot by shot, each shot's in list order, with their names and the tags
// "decal", "shot-<shot + 1>" and the video's name. A cut that can't be stored is skipped and
// its number stays used. Main thread (the library's).
std::vector<Record> storeCuts(const std::vector<std::vector<Cut>>& cuts,
                              const std::string& videoName, const StoreCut& store);

// "DECAL done in <seconds, %.1f> s".
std::string formatDecalTime(double seconds);
// Writes the timing line of the decal begun at `start` to standard error.
void logDecalTime(std::chrono::steady_clock::time_point start);

}  // namespace pelmora::VideoDecal
