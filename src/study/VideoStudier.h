#pragma once
// The study of a reference video (every frame read once at a small size; cuts, fades and
// flashes; the camera, light and colours of each shot; the soundtrack's tempo, beats,
// loudness, accents and drops; the rhythm of the edit) and the services the agent's looking
// and listening tools use: a grabber of a movie's frames at exact times and contact sheets.
// Stateless; the steps run on any thread but the main one (reading blocks on the file).

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QImage>

#include <opencv2/core/mat.hpp>

#include "platform/core/Task.h"
#include "platform/vision/SubjectSegmenter.h"
#include "platform/vision/TextRecognizer.h"
#include "study/VideoStudy.h"

namespace pelmora {
class OpticalFlow;
}

namespace pelmora::VideoStudier {

// Grabs frames of one movie: each the picture on screen at exactly the asked time (no nearby
// frame stands in for it), turned upright and fitted within maxSide x maxSide, never enlarged.
class FrameGenerator {
public:
    FrameGenerator(std::filesystem::path file, int maxSide);

    // The frame at max(seconds, 0); none when the file has no readable picture, the time is
    // not a number or lies at or past the end of the last frame, or the grab takes too long.
    std::optional<QImage> frameAt(double seconds) const;

    const std::filesystem::path& file() const { return file_; }
    int maxSide() const { return maxSide_; }

private:
    std::filesystem::path file_;
    int maxSide_;
};

FrameGenerator makeFrameGenerator(std::filesystem::path asset, int maxSide);

// Samples per loudness window (about 0.1 s at 11025 Hz), and the fewest samples analysed.
inline constexpr std::size_t energyWindow = 1102;
inline constexpr std::size_t fewestAnalysedSamples = 4409;

struct AccentsAndDrops {
    std::vector<double> energy;   // one RMS value per 0.1 s window, 0...1 of the loudest
    std::vector<double> accents;  // seconds, rounded to 3 decimals
    std::vector<double> drops;    // seconds, rounded to 3 decimals
    bool operator==(const AccentsAndDrops&) const = default;
};

// Mono samples at 11025 Hz: the loudness curve, the hardest hits (onset peaks at the 93rd
// percentile or above, more than 0.12 s apart) and the surges (a value more than 0.33 above
// the mean of the ten before it, more than 2 s apart). Three empty lists under 4409 samples.
AccentsAndDrops findAccentsAndDrops(std::span<const float> samples);
// The same with the samples' onset envelope (BeatDetector::computeOnsetEnvelope) at hand.
AccentsAndDrops findAccentsAndDrops(std::span<const float> samples,
                                    std::span<const float> onsetEnvelope);

// --- Reading every frame ------------------------------------------------------------------

// Frames are decoded with 288 pixels on their longer side; the camera is watched at 144 pixels
// of width; each frame is measured on a thumbnail of 24 columns by 42 rows.
inline constexpr int readSide = 288;
inline constexpr int flowWidth = 144;
inline constexpr int thumbnailColumns = 24;
inline constexpr int thumbnailRows = 42;
inline constexpr int thumbnailPixels = thumbnailColumns * thumbnailRows;
inline constexpr int histogramBins = 27;

// Camera motion between two measured frames: mean drift in fractions of the frame's width and
// height, relative scale change and rotation in radians.
struct Motion {
    double dx = 0;
    double dy = 0;
    double zoom = 0;
    double rot = 0;
    bool operator==(const Motion&) const = default;
};

struct Frame {
    double time = 0;
    std::array<float, thumbnailPixels> luma{};  // Rec. 709 luma, row by row from the top
    std::array<float, histogramBins> hist{};    // 3 x 3 x 3 RGB cube, summing to 1
    double brightness = 0;                      // luma of `mean`
    std::array<double, 3> mean{};               // red, green, blue, 0...1
    std::optional<Motion> motion;               // since frame index - 2, on even frames from 2
};

// Every frame of the file's first video stream, in decoding order, upright. Throws AIError with
// the reader's text when the file cannot be opened or stops decoding part way ("Couldn't read
// the video." when it gives no reason). `cancelled`, when given, is read between frames.
std::vector<Frame> readFrames(const std::filesystem::path& file,
                              const std::function<bool()>& cancelled = {});

// The measures of one frame from its 24 x 42 thumbnail, 8-bit BGRA rows 96 bytes apart
// (`time` and `motion` are left as they are).
void measureThumbnail(const std::uint8_t* bgra, Frame& frame);

// The camera motion in a flow field (w x h vectors, x then y, `rowFloats` floats from row to
// row) sampled on a grid: none with 8 or fewer vectors on a side, 10 or fewer finite samples, or
// every sample at the centre.
std::optional<Motion> motionFromFlow(const float* flow, int width, int height,
                                     std::ptrdiff_t rowFloats);
// The camera motion from `previous` to `current` (grey pictures of one size); none when the
// flow fails.
std::optional<Motion> measureMotion(OpticalFlow& flow, const cv::Mat& previous,
                                    const cv::Mat& current);

// --- Cuts, shots and rhythm ----------------------------------------------------------------

// The first frame of a shot and how it begins: "start", "cut", "fade" or "flash".
struct Bound {
    std::int64_t frame = 0;
    std::string kind;
    bool operator==(const Bound&) const = default;
};

struct Cuts {
    std::vector<Bound> bounds;   // from (0, "start"), in frame order
    std::vector<double> flashes;  // seconds, unrounded
};

Cuts findCuts(std::span<const Frame> frames);

struct CameraMove {
    std::string label;  // "static" or the labels joined by " + "
    double zoom = 1;
    std::array<double, 2> pan{0, 0};  // per second
    double rotation = 0;              // degrees per second
    double shake = 0;
};

CameraMove describeCamera(std::span<const Frame> frames);
// Up to three "#RRGGBB" colours holding more than 5 % of the shot's pixels, most common first.
std::vector<std::string> findColors(std::span<const Frame> frames);
// One shot per bound (rounded as the study writes them); `beatOffset` from the nearest beat,
// the earlier on a tie, none without beats.
std::vector<VideoStudy::Shot> makeShots(std::span<const Frame> frames,
                                        std::span<const Bound> bounds, double duration,
                                        std::span<const double> beats);

// The soundtrack's tempo, beats and loudness (unrounded), accents and drops; 0 and empty
// without sound or when it can't be read.
struct Listening {
    double bpm = 0;
    std::vector<double> beats;
    AccentsAndDrops sound;
};
Listening listen(const std::filesystem::path& file);

VideoStudy::Rhythm summarizeRhythm(std::span<const VideoStudy::Shot> shots,
                                   std::span<const double> flashes, std::span<const double> beats,
                                   std::span<const double> accents, std::span<const double> drops,
                                   double bpm, double duration);

// --- On-screen text ------------------------------------------------------------------------

// Text is read every 0.25 s on frames of at most 720 pixels a side, 8 times at once, in
// English, French and Japanese.
inline constexpr double textSampleStep = 0.25;
inline constexpr int textReadSide = 720;
inline constexpr int textReadWidth = 8;

// One sighting of a line of text: as read, when, where (fractions, origin top-left) and how
// sure the engine was.
struct Seen {
    std::string text;
    double t = 0;
    std::array<double, 4> box{0, 0, 0, 0};
    float confidence = 0;
    bool operator==(const Seen&) const = default;
};

// The sightings at one time of the file; empty when the frame can't be grabbed or the engine
// fails. Any thread but the main one (it blocks on the file).
std::vector<Seen> readTextAt(const std::filesystem::path& file, double time);
// The recognised line as a sighting: its best reading when above 0.35 sure and of two
// characters or more without the spaces and tabs at its ends; its box turned to a top-left
// origin.
std::optional<Seen> makeSeen(const TextRecognizer::Observation& observation, double time);
// The text events of the sightings, one list per sampled time in time order.
std::vector<VideoStudy::TextEvent> trackTexts(const std::vector<std::vector<Seen>>& sightings);
// One track (oldest sighting first) as an event, with how it arrived; none for an empty track
// or a lone sighting below 0.6 or of two characters or fewer.
std::optional<VideoStudy::TextEvent> makeTextEvent(const std::vector<Seen>& track);
// The readings of one title joined into one event, sorted by start.
std::vector<VideoStudy::TextEvent> mergeTextEvents(std::vector<VideoStudy::TextEvent> events);
// Lowercase, letters and digits only.
std::string normalizedText(const std::string& text);
bool isSimilarText(const std::string& a, const std::string& b);
// 1 - Levenshtein distance / the longer length, over characters; 0 when either is empty.
double textSimilarity(const std::string& a, const std::string& b);
// The whole text step: the file read from 0 up to the duration every 0.25 s.
std::vector<VideoStudy::TextEvent> readOnScreenText(const std::filesystem::path& file,
                                                    double duration);

// --- Foreground elements -------------------------------------------------------------------

// The middle frame of each shot is searched at 480 pixels, 6 shots at once.
inline constexpr int elementReadSide = 480;
inline constexpr int elementReadWidth = 6;

// The foreground instances of a picture (SubjectSegmenter's, or a stand-in's): none when the
// engine fails, an empty list when nothing stands out.
using InstanceFinder =
    std::function<std::optional<SubjectSegmenter::Instances>(const QImage& picture)>;
InstanceFinder defaultInstanceFinder();

// The box [x, y, width, height] of a mask's inside (values above 0.5; bytes are read as
// value / 255, one-channel 32-bit floats as they are), visited on a grid of step
// max(1, min(w, h) / 160); none for an empty mask or one with nothing inside.
std::optional<std::array<double, 4>> maskBox(const cv::Mat& mask);
// The boxes of the picture's foreground instances, largest first; none when the engine fails.
std::optional<std::vector<std::array<double, 4>>> findElements(
    const QImage& picture, const InstanceFinder& finder = defaultInstanceFinder());
// The element boxes of the frame at a time, rounded to three decimals; empty when the frame
// can't be grabbed or the engine fails.
std::vector<std::array<double, 4>> elementsAt(
    const std::filesystem::path& file, double time,
    const InstanceFinder& finder = defaultInstanceFinder());
// The element step: every shot's elements from its middle frame.
void findShotElements(const std::filesystem::path& file, std::vector<VideoStudy::Shot>& shots,
                      const InstanceFinder& finder = defaultInstanceFinder());

// A soft mask made hard: 10/3 m - 2/3 clamped to 0...1 (0 up to 0.2, 1 from 0.5 on), 8-bit.
cv::Mat hardenMask(const cv::Mat& mask);

struct CutOut {
    QImage image;  // premultiplied ARGB, transparent around the element
    std::array<double, 4> box{0, 0, 0, 0};
};
// Each foreground instance cut out of the picture, and all of them together when there are
// two or more, largest box first; an empty list when nothing stands out; none when the
// engine fails.
std::optional<std::vector<CutOut>> cutOutElements(
    const QImage& picture, const InstanceFinder& finder = defaultInstanceFinder());

// --- The study -------------------------------------------------------------------------------

inline constexpr const char* noPictureMessage = "This file has no picture.";
inline constexpr const char* unreadableVideoMessage = "Couldn't read the video.";

// The on-screen text and foreground element steps, installed by their subsystem; a step left
// empty finds nothing and is not reported.
struct StudySteps {
    std::function<std::vector<VideoStudy::TextEvent>(const std::filesystem::path&, double duration)>
        readText;
    std::function<void(const std::filesystem::path&, std::vector<VideoStudy::Shot>&)>
        findElements;
};

// The text step (readOnScreenText) and the element step (findShotElements) on this
// computer's engines, as the study's callers install them.
StudySteps onScreenSteps();

using Progress = std::function<void(const std::string&)>;

// The whole study of a movie file, on the calling thread, which must not be the main thread
// (AIError otherwise). `progress` is called on this thread before each step. Throws AIError:
// "This file has no picture." before any progress, the frame reader's error, "Couldn't read the
// video." for a file without frames or frame rate.
VideoStudy studyFile(const std::filesystem::path& file, bool readText, bool findElements,
                     const Progress& progress, const StudySteps& steps = {});
// The same on the worker pool, awaited from the main thread.
Task<VideoStudy> study(std::filesystem::path file, bool readText, bool findElements,
                       Progress progress, StudySteps steps = {});

// --- Contact sheets --------------------------------------------------------------------------

// Frames from `from` every `step` while below `to` - 0.0001 (at most 60), in `columns` columns
// of cells `cellWidth` wide, each over a 20-pixel band labelled with its time ("%.2fs", and
// " ◆" when a cut lies less than half a step away); a cell whose grab fails stays black. None
// without a time or when the first frame can't be grabbed. Any thread but the grabs block.
std::optional<QImage> grabFrames(const std::filesystem::path& file, int columns,
                                 std::span<const double> cutTimes, double from, double to,
                                 double step, int cellWidth);

}  // namespace pelmora::VideoStudier
