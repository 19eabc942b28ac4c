#pragma once
// Script to video: a short script cut into cards of a few words, what each card learns from its
// words (the word to light, a figure, a 3D icon, particles), the four looks with their colours
// and motion tables, the text clips of a card, and how the made clips become the timeline's
// tracks. Pure values in, values out; the text clips measure text with the renderer's layout
// (main thread, a QGuiApplication). The editor's makeScriptVideo assembles them.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Clip.h"
#include "model/JsonRecord.h"
#include "model/MotionPreset.h"
#include "model/Object3D.h"
#include "model/Project.h"
#include "model/RGBA.h"
#include "model/ShapeContent.h"
#include "model/TextStyle.h"
#include "model/Timeline.h"
#include "model/TransitionKind.h"

namespace pelmora::ScriptVideo {

// --- Styles ----------------------------------------------------------------------------------

enum class Style { hype, clean, luxury, comic };

}  // namespace pelmora::ScriptVideo

namespace pelmora {
PELMORA_ENUM_NAMES(ScriptVideo::Style, hype, clean, luxury, comic)
}  // namespace pelmora

namespace pelmora::ScriptVideo {

// "Hype", "Clean", "Luxury", "Comic".
std::string makeTitle(Style style);
// The style whose raw value equals `text` exactly; none for anything else ("Hype" too).
std::optional<Style> parseStyle(std::string_view text);

// The background pairs (first colour, second colour), in order.
const std::vector<std::pair<RGBA, RGBA>>& makePalette(Style style);
// Cream for luxury; else dark over a background whose 0.3 r + 0.59 g + 0.11 b exceeds 0.6,
// white over the others.
RGBA makeTextColor(Style style, double red, double green, double blue);
RGBA makeAccentColor(Style style);
// The entrance presets and the background transitions, taken in rotation.
std::span<const MotionPreset> entrancePresets(Style style);
std::span<const TransitionKind> transitions(Style style);

// --- Cards -------------------------------------------------------------------------------------

struct Card {
    std::string text;         // clean words joined by single spaces
    std::optional<int> key;   // index into the words of `text`
    bool number = false;      // some word holds a numeric character
    std::optional<Primitive3D> icon;
    std::optional<ShapeKind> particles;
    bool operator==(const Card&) const = default;
};

// The cards of a script, in script order: line feeds end sentences, a sentence splits at
// ".", "!" and "?", a card closes on a word ending with "," or ":", at `maxWords` words, and
// before a break word that meets a group of two or more words. Empty for a script of no words.
std::vector<Card> makeCards(std::string_view script, int maxWords);
// One card from raw words (punctuation attached). Words that clean to nothing (a lone ";")
// are left out before the text and the key are found.
Card makeCard(const std::vector<std::string>& words);

// --- Text clips --------------------------------------------------------------------------------

// What makeTextClips lays out.
struct TextClipRequest {
    std::string text;
    std::optional<int> key;
    bool number = false;
    Style style = Style::hype;
    MotionPreset preset = MotionPreset::none;
    RGBA textColor{1, 1, 1, 1};
    double width = 0;   // the canvas
    double height = 0;
    double windowStart = 0;
    double windowLength = 0;
    double sizeFraction = 0.07;
};

// The pieces of the text (before the key, the key, after it) stacked and centred at 44 % of
// the height, one text clip each, in reading order.
std::vector<Clip> makeTextClips(const TextClipRequest& request);
// The text content of one piece, its font shrunk so that its widest word fits `maxWidth`.
TextContent makeTextContent(const std::string& text, bool isKey, int pieceCount, bool singleWord,
                            Style style, double baseSize, RGBA textColor, double maxWidth);

// --- Tracks ------------------------------------------------------------------------------------

// A made clip and the kind of track it belongs on.
struct PlacedClip {
    TrackKind kind = TrackKind::overlay;
    Clip clip;
};

// Sorts by start, ascending; equal starts keep their order.
void sortClipsByStart(std::vector<Clip>& clips);
// The clips of that kind spread first-fit over as few new tracks as none overlaps on.
std::vector<Track> packTracks(TrackKind kind, const std::vector<PlacedClip>& placed);
// The main track takes the backgrounds (a timeline without tracks gets a main video track
// first); the other overlay, text, audio, caption and camera tracks go; then the packed
// overlay and text tracks, a camera track and, with a song, an audio track are appended.
void replaceTracks(Project& project, std::vector<Clip> backgrounds,
                   const std::vector<PlacedClip>& placed, Clip camera, std::optional<Clip> song);

// --- The assembled video -----------------------------------------------------------------------

struct Result {
    int cards = 0;
    double duration = 0;
    int icons = 0;
    std::optional<double> bpm;
    bool operator==(const Result&) const = default;
};

inline constexpr std::string_view editName = "Script to video";
inline constexpr std::string_view iconEditName = "Icon";
inline constexpr std::string_view emptyScriptMessage = "Write a few sentences first.";
// Words a card holds at most, and the tempo without a song.
inline constexpr int cardWords = 5;
inline constexpr double gridTempo = 118;

}  // namespace pelmora::ScriptVideo
