#pragma once
// The video study's services that the agent's looking and listening tools use: a grabber of a
// movie's frames at exact times, and the loudness curve, accents and drops of a soundtrack.
// Stateless; any thread (grabbing blocks on the file).

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include <QImage>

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

}  // namespace pelmora::VideoStudier
