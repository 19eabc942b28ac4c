#pragma once
// Speech and captions across the timeline: which clips carry speech, the timeline's speech as
// one transcript in timeline time, the captions' own transcript, captions made from the speech
// of chosen clips, the language spoken in the project, and the captions (or the speech)
// translated into subtitles of another language.
//
// The synchronous operations read the editor's project on the main thread. The tasks run on
// the main thread too and suspend while media is heard or text translated (that work blocks,
// so it runs on the worker pool); they hold the editor by shared ownership and stop without
// touching it once it has been torn down. Progress from other threads only sets
// `captionsBusy`, on the main thread, while the editor and the job still live.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/SpeechClips.h"
#include "model/Clip.h"
#include "model/LayerContent.h"
#include "model/Uuid.h"
#include "platform/core/Task.h"
#include "sound/Transcriber.h"
#include "sound/Transcript.h"
#include "sound/TranscriptText.h"
#include "sound/Translator.h"

namespace pelmora {

class ProjectEditor;
class TranscriptStore;

namespace SpeechCaptionTexts {
inline constexpr std::string_view preparing = "Preparing…";
inline constexpr std::string_view noClipWithSpeech = "No clip with speech";
inline constexpr std::string_view captionsCount = " captions · 0 credits";
inline constexpr std::string_view alreadyBusy = "Captions are already being made.";
inline constexpr std::string_view findingLanguage = "Finding the spoken language…";
inline constexpr std::string_view noSpeechOnTimeline = "Nothing on the timeline has speech.";
inline constexpr std::string_view nothingToTranslate =
    "Nothing on the timeline has speech to translate.";
inline constexpr std::string_view translatingTo = "Translating to ";
inline constexpr std::string_view captionsAre = "The captions are";
inline constexpr std::string_view speechIs = "The speech is";
inline constexpr std::string_view alreadyIn = " already in ";
inline constexpr std::string_view noSpeechHeard = "No speech was heard in ";
inline constexpr std::string_view checkLanguage = ". Check the spoken language.";
inline constexpr std::string_view nothingCameOut = "There was nothing to translate.";
inline constexpr std::string_view subtitlesIn = " subtitles in ";
inline constexpr std::string_view undoHint = " · Ctrl+Z brings the captions back";
inline constexpr std::string_view noCredits = " · 0 credits";
inline constexpr std::string_view translateUndoName = "Translate captions";
}  // namespace SpeechCaptionTexts

// --- Timeline transcript ---------------------------------------------------------------------

// The `transcriptionLocale` setting of the application model that owns the editor.
std::string getTranscriptionLocale(const ProjectEditor& editor);

// Each clip's words of its file, those within the part it plays (0.05 s of slack, words taken
// or left whole), in timeline time (linear by the clip's speed), stably sorted by start. Clips
// at speed 0 or below give none.
std::vector<TranscriptWord> mapWordsToTimeline(const std::vector<Clip>& clips,
                                               const std::map<Uuid, Transcript>& transcripts);
// What the captions say, in timeline time, with one cue per caption clip; none without
// captions. The locale is the transcription setting.
std::optional<std::pair<Transcript, std::vector<TranscriptText::Cue>>> makeTimelineTranscript(
    const ProjectEditor& editor);
// The speech of the timeline's speech clips, each file heard once (through the transcript
// store), in timeline time; the duration is the timeline's when the hearing ends. Progress
// texts carry "i/n · " when there are several files. Fails with "Nothing on the timeline has
// speech." or the store's failure. The files are heard through `store`, else the shared one.
Task<Transcript> transcribeTimeline(std::shared_ptr<ProjectEditor> editor, std::string locale,
                                    Transcriber::Progress progress = {},
                                    std::shared_ptr<TranscriptStore> store = {});

// --- Captions from speech and the spoken language ---------------------------------------------

// The clips' speech as captions, clip after clip, each one undoable edit; progress in
// `captionsBusy`, a failing clip's message as an error toast, and at the end the number of
// caption clips of the project. Refused with an error toast while another caption job runs.
Task<void> makeCaptionsFromSpeech(std::shared_ptr<ProjectEditor> editor, std::vector<Clip> clips,
                                  CaptionPreset look, std::int64_t wordsPerCaption);
// The captions' language, normalised; none without captions or when it is not recognised.
std::optional<std::string> detectCaptionLanguage(const ProjectEditor& editor);
// The language code of the project's speech: the captions' when there are captions, else that
// of the locale the first speech clip is heard in.
Task<std::string> findSpokenLanguage(std::shared_ptr<ProjectEditor> editor);
// The locale to hear the first speech clip in: the setting, or the installed model that hears
// it best, chosen once per asset for the life of the process.
Task<std::string> findSpeechLocale(std::shared_ptr<ProjectEditor> editor);

// --- Translating captions ---------------------------------------------------------------------

// The captions, or else the timeline's speech, as subtitles in `target` replacing the captions
// in one "Translate captions" edit; answers how many were placed. Throws AIError with the
// message to show. Without a batch translator the translator of this computer is used.
Task<int> makeTranslatedSubtitles(std::shared_ptr<ProjectEditor> editor, std::string target,
                                  std::optional<CaptionPreset> look,
                                  Translator::BatchTranslator translator = {});
// The busy line while `share` of the sentences are translated: "Translating to French… 42 %"
// (whole percent, truncated); none once all are.
std::optional<std::string> describeTranslationProgress(std::string_view languageName,
                                                       double share);
// The same with the outcome as a toast; 0 after a failure.
Task<int> translateCaptions(std::shared_ptr<ProjectEditor> editor, std::string target,
                            std::optional<CaptionPreset> look,
                            Translator::BatchTranslator translator = {});

}  // namespace pelmora
