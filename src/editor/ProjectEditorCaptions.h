#pragma once
// The caption operations of the editor: placing timed text as caption clips, captions from
// transcribed speech, and editing captions already on the timeline (look, words per caption,
// text, merging, key words). Each is one undoable edit of the editor under a fixed name.
// Main thread only.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/Clip.h"
#include "model/Geometry.h"
#include "model/LayerContent.h"
#include "model/RGBA.h"
#include "model/Timeline.h"
#include "model/TextStyle.h"
#include "model/Uuid.h"
#include "sound/CaptionClips.h"
#include "sound/Transcript.h"
#include "sound/TranscriptText.h"

namespace pelmora {

class ProjectEditor;

namespace CaptionNames {
inline constexpr std::string_view autoCaptions = "Auto captions";
inline constexpr std::string_view importSubtitles = "Import subtitles";
inline constexpr std::string_view captionLook = "Caption look";
inline constexpr std::string_view wordsPerCaption = "Words per caption";
inline constexpr std::string_view editCaption = "Edit caption";
inline constexpr std::string_view mergeCaptions = "Merge captions";
inline constexpr std::string_view keyWords = "Key words";
}  // namespace CaptionNames

// --- Placing captions (ProjectEditorCaptions.cpp) ---

// Caption records as caption clips of one template, inserted as one edit named `undoName`.
// The template is the project's first caption when no look is given and `replace` is set
// (and there is one), else a fresh one of the look (clean when none) with the style (the
// look's on this canvas when none), centred; it shows whole lines of up to 99 words, but for
// slam. Records whose times are not finite are dropped. Answers how many clips were placed.
int placeCaptionClips(ProjectEditor& editor, std::vector<CaptionRecord> records,
                      std::optional<CaptionPreset> look, std::optional<TextStyle> style,
                      std::string_view undoName, bool replace);
// Subtitle cues as captions ("Import subtitles" for files): cues that are empty, end before
// they start or have times that are not finite are dropped, and a cue starting less than
// 0.2 s after the caption before it joins that caption. Never replaces.
int addCaptions(ProjectEditor& editor, std::vector<TranscriptText::Cue> cues,
                std::optional<CaptionPreset> look, std::optional<TextStyle> style,
                std::string_view undoName);
// Timeline-timed words grouped `wordsPerCaption` a caption (spaces counted, clause marks
// ending phrases) and inserted as clips of the template; answers how many.
int addCaptionClipsFromWords(ProjectEditor& editor, const std::vector<CaptionWord>& words,
                             const Clip& templateClip, std::int64_t wordsPerCaption,
                             std::string_view undoName);
// One edit named `undoName`: with `replace` every caption clip goes first; the clips join the
// first caption track (not the main track) where none of them overlaps a clip, else a new
// caption track at the end; with `replace` the caption tracks left empty go. The first clip
// becomes the selected clip. Nothing happens for no clips.
void insertCaptionClips(ProjectEditor& editor, const std::vector<Clip>& clips,
                        std::string_view undoName, bool replace);
// Captions over the clips ("Auto captions") from words timed in their source media: each clip
// gets the words spoken within its source window (0.05 s of slack either side; a word running
// past the window is left out) at their timeline times. The look's style and spoken-word
// colour stand in for those not given. Unknown clips are skipped; words whose times are not
// finite are dropped; nothing happens when no word falls inside a clip.
// Captions asked for again replace those the clips already have (the caption clips of the
// other tracks whose middle lies over one of the clips, but for `kept`) in the same edit, never
// a second set: where a word is heard again at the time of an old caption's word, the old
// word's text and key stay (the user's fixes survive).
void addAutoCaptions(ProjectEditor& editor, const std::vector<Uuid>& clipIDs,
                     std::vector<TranscriptWord> words, std::optional<TextStyle> style,
                     CaptionPreset preset, std::optional<RGBA> activeColor,
                     std::int64_t wordsPerCaption, const std::set<Uuid>& kept = {});
void addAutoCaptionsToClip(ProjectEditor& editor, const Uuid& clipID,
                           std::vector<TranscriptWord> words, std::optional<TextStyle> style,
                           CaptionPreset preset, std::optional<RGBA> activeColor,
                           std::int64_t wordsPerCaption, const std::set<Uuid>& kept = {});
// The caption clips of other tracks than the main one whose middle lies within the clip's
// span: the captions the clip has.
std::set<Uuid> findCaptionsOver(const Timeline& timeline, const Clip& clip);
// The words of `fresh` (timeline times) that are heard when an old word (timeline times) was:
// they take its text and key. Each old word matches at most one fresh word.
void keepFixedWords(std::vector<CaptionWord>& fresh, const std::vector<CaptionWord>& old);

// --- Editing captions (ProjectEditorCaptionEdits.cpp) ---

// "Caption look" over the targets (none: no entry): each takes the look on this canvas.
void setCaptionLook(ProjectEditor& editor, CaptionPreset look, const std::set<Uuid>& targets);
// "Words per caption": the track's captions regrouped `wordsPerCaption` a caption from their
// words in timeline time, copies of the earliest caption; other clips of the track stay. The
// first new caption is selected.
void setWordsPerCaption(ProjectEditor& editor, const Uuid& trackID, std::int64_t wordsPerCaption);
// "Edit caption": the caption's words become the text's, keeping their timing when the count
// is the same, else spread over the same span. A text without words deletes the clip
// ("Delete clip").
void editCaption(ProjectEditor& editor, const Uuid& clipID, const std::string& text);
// "Merge captions": the caption with the next clip of its track when that is a caption too;
// the merged caption lasts until the later of the two ends.
void mergeCaptions(ProjectEditor& editor, const Uuid& clipID);
// "Key words" over the targets: in each caption every flag is cleared and the chosen word, if
// any, marked. Answers how many captions got one.
int markKeyWords(ProjectEditor& editor, const std::set<Uuid>& targets);
// "Key words" over the clip (or its whole track): exactly the words that match the list are
// marked, every other flag cleared. Answers how many words matched.
int markListedKeyWords(ProjectEditor& editor, const std::vector<std::string>& words,
                       const Uuid& clipID, bool wholeTrack);
// The active word's colour of every caption among the targets, as one entry under `undoName`
// (the agent's "Agent"); other clips are not touched.
void setCaptionActiveColor(ProjectEditor& editor, const std::set<Uuid>& targets, const RGBA& color,
                           std::string_view undoName);
// The clips of every track whose id is in the set, stably sorted by start.
std::vector<Clip> listClipsByID(const ProjectEditor& editor, const std::set<Uuid>& ids);

}  // namespace pelmora
