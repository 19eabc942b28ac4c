#pragma once
// The analysis of one reference video: its shots and how they are joined, the camera, light
// and colours of each, the white flashes, the soundtrack's tempo, beats and loudness, the text
// on screen and how the edit follows the music. Times are seconds from the start; times and
// measures are rounded to three decimals where the study makes them. Boxes are
// [x, y, width, height] in fractions of the frame, origin at the top-left of the picture shown.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace pelmora {

using Json = nlohmann::json;

struct VideoStudy {
    struct Shot {
        std::int64_t index = 0;
        double start = 0;
        double end = 0;
        std::string boundary;  // "start", "cut", "fade" or "flash"
        std::string camera;    // "static" or labels joined by " + "
        double zoom = 1;
        std::array<double, 2> pan{0, 0};  // frame fractions per second
        double rotation = 0;              // degrees per second
        double shake = 0;
        double brightness = 0;
        std::vector<std::string> colors;  // "#RRGGBB", most common first
        std::vector<std::array<double, 4>> elements;
        std::optional<double> beatOffset;  // start minus the nearest beat
        bool operator==(const Shot&) const = default;
    };

    struct TextEvent {
        std::string text;
        double start = 0;
        double end = 0;
        std::array<double, 4> box{0, 0, 0, 0};
        double size = 0;
        std::string entrance;  // "cut", "type", "slam", "pop" or "slide"
        bool operator==(const TextEvent&) const = default;
    };

    struct Rhythm {
        double bpm = 0;
        double cutsOnBeat = 0;
        double medianShotBeats = 0;
        std::map<std::string, std::int64_t> shotBeats;  // "%g" of a length in beats -> shots
        std::vector<double> accents;
        std::vector<double> drops;
        double cutsOnAccents = 0;
        std::string summary;
        bool operator==(const Rhythm&) const = default;
    };

    std::string source;
    double duration = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    double fps = 0;  // a single-precision rate widened, never rounded
    std::vector<Shot> shots;
    std::vector<double> flashes;
    double bpm = 0;
    std::vector<double> beats;
    std::vector<double> energy;
    std::vector<TextEvent> texts;
    Rhythm rhythm;
    bool operator==(const VideoStudy&) const = default;
};

// JSON with the members' names as keys; `beatOffset` is left out when absent and may be
// missing or null when read; every other key is required, and a missing key or a value of the
// wrong kind fails with the JSON reader's error.
void to_json(Json& j, const VideoStudy& v);
void from_json(const Json& j, VideoStudy& v);
void to_json(Json& j, const VideoStudy::Shot& v);
void from_json(const Json& j, VideoStudy::Shot& v);
void to_json(Json& j, const VideoStudy::TextEvent& v);
void from_json(const Json& j, VideoStudy::TextEvent& v);
void to_json(Json& j, const VideoStudy::Rhythm& v);
void from_json(const Json& j, VideoStudy::Rhythm& v);

// Halves away from zero, to three decimals: the study's rounding of times and measures.
double roundStudyValue(double value);

}  // namespace pelmora
