#pragma once
// Cutting footage to a song: the working values the song analysis, the footage liveliness and
// the shot plan hand to one another (none of them is stored in a project), the analysis of a
// song, the start just before its first drop, the liveliness curve of a video and the plan of
// shots on the beat. The editor's cut to music turns a plan into clips.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QImage>

#include "model/SpeedRamp.h"
#include "model/TransitionKind.h"
#include "model/Uuid.h"
#include "platform/core/Task.h"

namespace pelmora::MusicEdit {

// --- Values ------------------------------------------------------------------------------

enum class Pace { chill, groove, hype };

// chill, groove, hype: the list of all paces, in this order.
const std::array<Pace, 3>& allPaces();
std::string_view rawValue(Pace pace);
// The raw string with its first letter capitalised ("Chill").
std::string makeTitle(Pace pace);
// The case whose raw string equals `text` exactly; none for any other text.
std::optional<Pace> parseRawValue(std::string_view text);
// Beats a shot: chill 4, groove 2, hype 1.
int beatsPerShot(Pace pace);
// The transition into a shot that begins on a drop: dissolve, zoomThrough, flash.
TransitionKind dropTransition(Pace pace);

// What the analysis knows of a song; seconds from the beginning of the song file.
struct Music {
    std::vector<double> beats;    // ascending
    std::vector<double> accents;  // ascending, to the millisecond
    std::vector<double> drops;    // ascending, to the millisecond
    std::vector<double> energy;   // 0...1, value i covers i * 0.1 s to (i + 1) * 0.1 s
    bool operator==(const Music&) const = default;
};

// One piece of footage as the planner sees it.
struct Source {
    Uuid id;
    bool isVideo = false;
    double duration = 0;            // a still picture counts stillDuration
    std::vector<double> interest;   // 0...1 at four values a second; empty when not measured
    bool operator==(const Source&) const = default;
};

// So that a still picture can fill a shot of any length.
inline constexpr double stillDuration = 3600;

// One planned shot; `start` and `end` are seconds from the beginning of the cut.
struct Shot {
    double start = 0;
    double end = 0;
    int source = 0;    // index into the sources
    double trimIn = 0; // where in the source the shot begins
    std::optional<SpeedRamp> ramp;
    std::optional<TransitionKind> transition;
    bool onDrop = false;
    bool operator==(const Shot&) const = default;
};

// What a cut made: shots, shots with a speed ramp, shots on a drop, the song's tempo and the
// end of the last shot.
struct Summary {
    int shots = 0;
    int ramps = 0;
    int drops = 0;
    double bpm = 0;
    double duration = 0;
    bool operator==(const Summary&) const = default;
};

struct SongAnalysis {
    double bpm = 0;
    Music music;
};

// --- The song ------------------------------------------------------------------------------

// The song read twice as mono samples at 11025 Hz, the first reading released before the
// second: beats and tempo from the beat detector, then energy, accents and drops. Blocks; any
// thread but the main one's work. Throws the audio reader's error unchanged.
SongAnalysis analyzeSong(const std::filesystem::path& file);

// The beat four beats before the first drop: of the beats strictly earlier than the first drop
// minus 0.05 s, the fourth counted back from the last; 0 without a drop or with fewer than
// four such beats.
double pickStartBeforeDrop(std::span<const double> beats, std::span<const double> drops);

// analyzeSong on the worker pool, then pickStartBeforeDrop; awaited on the main thread.
// Throws what the analysis throws. (Also known as the drop start of a song.)
Task<double> startBeforeDrop(std::filesystem::path file);

// --- Footage liveliness ------------------------------------------------------------------------

inline constexpr int gridSide = 12;
inline constexpr int gridCells = gridSide * gridSide;
using Grid = std::array<double, gridCells>;
// Pictures are grabbed fitted within this many pixels a side.
inline constexpr int grabSide = 48;

// The picture as a 12 x 12 grid of grey levels 0...1, row by row, drawn over the whole grid
// (its aspect ignored) with the nearest pixel, over black; none for a null picture.
std::optional<Grid> lumaGrid(const QImage& picture);

// The times a video of `duration` seconds is sampled at: 0, step, 2 step, ... strictly below
// max(duration, 0.01), with step = max(duration / 480, 0.25).
std::vector<double> interestTimes(double duration);

// The liveliness curve from the grids in time order (none for a frame that failed): activity
// 2 s + 4 D per grid, normalised by the largest, then resampled to four values a second when
// the step was longer than 0.25 s.
std::vector<double> scoreInterest(std::span<const std::optional<Grid>> grids, double duration);

// The curve of one video file, read forward once through one decoder. Never fails: a file or
// frame that can't be read counts as an empty frame. Blocks.
std::vector<double> measureInterestNow(const std::filesystem::path& file, double duration);
// The same on the worker pool, awaited on the main thread.
Task<std::vector<double>> measureInterest(std::filesystem::path file, double duration);

// --- The shot plan -----------------------------------------------------------------------------

// Beat positions and times on a sorted beat list B with interval R (at least two beats).
struct BeatGrid {
    std::vector<double> beats;
    double interval = 0.5;

    // B made from `beats` (sorted), R their median difference, at least 0.2.
    static BeatGrid make(std::vector<double> beats);
    double beatTime(double position) const;
    double beatPosition(double time) const;
};

// The mean energy between two song times; 0.6 without energy values.
double meanEnergy(std::span<const double> energy, double from, double to);
// from, from + step, ... up to and including through.
std::vector<double> makeGrid(double from, double through, double step);

struct Window {
    double lo = 0;
    double hi = 0;
};
// Where in `source` a shot that plays `need` seconds begins: the 0.125 s candidate whose
// interest is closest to `target`, less the overlap with earlier uses; the earlier on a tie.
double chooseTrimIn(const Source& source, double need,
                    std::span<const std::pair<double, double>> used, std::optional<Window> window,
                    double target);

// The shots of a cut from `start` seconds into the song lasting `length`, in timeline order;
// empty without sources or for a length of 0.2 s or less. Pure.
std::vector<Shot> plan(std::span<const double> beats, std::span<const double> accents,
                       std::span<const double> drops, std::span<const double> energy,
                       std::span<const Source> sources, Pace pace, bool ramps, bool story,
                       double start, double length);

// --- The cut ------------------------------------------------------------------------------------

// The choices of a cut to music besides the song and the footage.
struct CutChoices {
    double start = 0;         // seconds into the song
    double length = 0;        // wanted length, unless autoLength
    bool autoLength = false;  // the rest of the song after start, at most 30 s
    Pace pace = Pace::groove;
    bool ramps = true;
    bool story = false;
    bool camera = true;
    bool keepSound = false;
    bool fit = false;
};

inline constexpr double longestAutoLength = 30;

// Seconds of a transition of that kind when a shot carries one.
double transitionLength(TransitionKind kind);

inline constexpr std::string_view editName = "Edit to the music";
inline constexpr std::string_view songMissingMessage = "The song's file is missing.";
inline constexpr std::string_view nothingToCutMessage = "Nothing to cut: add footage and a song.";

}  // namespace pelmora::MusicEdit
