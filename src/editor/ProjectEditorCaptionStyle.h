#pragma once
// The caption inspector's edits: the look values of chosen captions (font, case, size, the
// three colours, words per line), their height on screen, and the words of one caption (a
// word fixed or removed, a key word marked or unmarked, every key mark cleared). Each is one
// undoable edit under its fixed name, or a step of the live gesture under that name.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "model/Fill.h"
#include "model/RGBA.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

namespace CaptionStyleNames {
inline constexpr std::string_view captions = "Captions";
inline constexpr std::string_view position = "Position";
inline constexpr std::string_view fixWord = "Fix a word";
inline constexpr std::string_view keyWord = "Key word";
}  // namespace CaptionStyleNames

// The values a "Captions" edit sets; those left unset stay as they are.
struct CaptionStyleChange {
    std::optional<std::string> fontName;
    std::optional<bool> uppercase;
    std::optional<double> size;
    std::optional<RGBA> activeColor;
    std::optional<RGBA> plateColor;  // the style's highlight
    std::optional<RGBA> textColor;   // the style's fill, as a plain colour
    // Sets `wordsPerLine` and clears `showsWhole`.
    std::optional<std::int64_t> wordsPerLine;
};

// "Captions" on every caption among the targets (other clips stay); committed or live.
// Nothing for an empty set.
void editCaptionStyle(ProjectEditor& editor, const std::set<Uuid>& targets,
                      const CaptionStyleChange& change, bool live);
// "Position": every target's frame (whatever it shows) centred at `fraction` of the canvas
// height, its own height kept. Nothing for an empty set.
void setCaptionPosition(ProjectEditor& editor, const std::set<Uuid>& targets, double fraction,
                        bool live);
// The vertical centre of the clip's frame as a fraction of the canvas height.
double captionPositionOf(const ProjectEditor& editor, const Uuid& clipID);
// "Fix a word": the word at `index` of the caption takes the text (times and key kept), or goes
// when the text is empty. A caption left with no word goes as editCaption's empty text does
// ("Delete clip"). Nothing for an index outside the words or a clip that is no caption.
void fixCaptionWord(ProjectEditor& editor, const Uuid& clipID, std::int64_t index,
                    const std::string& text);
// "Key word": the word's key mark flipped (a marked word is stored unset).
void toggleCaptionKeyWord(ProjectEditor& editor, const Uuid& clipID, std::int64_t index);
// One edit under `undoName` unsetting every key mark of the captions among the targets.
void clearKeyWords(ProjectEditor& editor, std::string_view undoName, const std::set<Uuid>& targets);

}  // namespace pelmora
