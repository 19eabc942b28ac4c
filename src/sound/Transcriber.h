#pragma once
// Speech of a media file, or of one stretch of it, as timed words recognised on this
// computer; and the media operations that transcription features share: extraction of the
// sound as a 16 kHz mono float CAF file, export as M4A, durations, and sound files.
//
// Every operation blocks: run them off the main thread. They hold no shared state, so several
// may run at once. User-facing failures are AIError values whose text is shown as it is;
// failures of the media layer (MediaError) and of the recogniser (SpeechError) pass through
// with their own description.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/AudioFile.h"
#include "platform/media/AudioReader.h"
#include "platform/speech/SpeechRecognizer.h"
#include "sound/Transcript.h"

namespace pelmora {

class Transcriber {
public:
    // One recognised word, times in seconds from the start of the transcribed audio.
    using Word = TranscriptWord;
    // A stretch of the media file's timeline, in seconds.
    using Range = AudioTimeRange;
    // Receives one status text at a time.
    using Progress = std::function<void(const std::string&)>;

    // Words and the sum of the confidences the recogniser gave with them.
    struct Analysis {
        std::vector<Word> words;  // ordered by start, equal starts in recognition order
        double confidenceSum = 0;
    };

    // Progress and failure texts.
    static constexpr const char* extractingText = "Extracting audio…";
    static constexpr const char* transcribingText = "Transcribing on this computer…";
    // Followed by " 38 %" as the download goes.
    static constexpr const char* downloadingModelText = "Downloading the speech model…";
    static constexpr const char* noSoundText = "This clip has no sound.";
    static constexpr const char* readFailedText = "Couldn't read the sound: ";
    static constexpr const char* audioFormatText = "audio format";
    static constexpr const char* unsupportedLanguageText =
        "On-device transcription doesn't support this language yet.";
    static constexpr const char* exportFailedText = "Couldn't extract the audio";

    // Uses the recogniser of this computer.
    Transcriber();
    explicit Transcriber(std::shared_ptr<const SpeechRecognizer> recognizer);

    const SpeechRecognizer& recognizer() const { return *recognizer_; }

    // The speech of the file (or the range) as words ordered by start, times from the start
    // of the range. Reports "Extracting audio…", then, while the recogniser's model is
    // fetched on first use, "Downloading the speech model… 38 %", then "Transcribing on this
    // computer…". `cancel` (optional) stops the download. The temporary sound file is deleted
    // on every path. Fails with the texts above, or the recogniser's error.
    std::vector<Word> transcribe(const std::filesystem::path& media,
                                 const std::optional<Range>& range, const std::string& locale,
                                 const Progress& progress = {},
                                 const std::atomic<bool>* cancel = nullptr) const;

    // Fetches the recogniser's model when it is missing, reporting "Downloading the speech
    // model… 38 %" at each whole percent. Throws SpeechError.
    void installModel(const Progress& progress, const std::atomic<bool>* cancel = nullptr) const;

    // "Downloading the speech model… 38 %" for a fraction of 0.38.
    static std::string downloadingText(double fraction);

    // Recognises a sound file in a supported locale (see SpeechRecognizer::supportedLocale);
    // with `confidence` the recogniser is asked for run confidences.
    Analysis analyzeAudioFile(const std::filesystem::path& audioFile,
                              const std::string& supportedLocale, bool confidence) const;

    // Words from recognised runs: each run with a time range is trimmed, split at spaces and
    // its range shared equally among its pieces; every confidence counts toward the sum,
    // whether or not its run gives words. Sorted stably by start.
    static Analysis buildWords(const std::vector<SpeechRun>& runs);

    // "pl-audio-<UUID>.caf" in the temporary folder: 16 kHz, mono, 32-bit float. The caller
    // deletes it. Nothing is left behind on failure.
    static std::filesystem::path extractAudio(const std::filesystem::path& media,
                                              const std::optional<Range>& range);

    // "pl-audio-<UUID>.m4a" in the temporary folder, AAC. The caller deletes it. Nothing is
    // left behind on failure.
    static std::filesystem::path exportAudio(const std::filesystem::path& media,
                                             const std::optional<Range>& range);

    // The media's length in seconds; 0 when it can't be read, is negative or isn't finite.
    static double loadDuration(const std::filesystem::path& media);

    // Deletes a file, ignoring any error.
    static void removeFile(const std::filesystem::path& file);

    // A sound file open for reading in its own format. Throws MediaError.
    static std::unique_ptr<AudioReader> openAudioFile(const std::filesystem::path& file);
    // A sound file open for writing. Throws MediaError.
    static std::unique_ptr<AudioFileWriter> createAudioFile(const std::filesystem::path& file,
                                                            const AudioFileSettings& settings);

    // --- Sentences and languages -------------------------------------------------------

    // Words grouped into sentences: a pause longer than `pause` seconds before a word, a word
    // ending in ".", "?" or "!", or a 40th word closes one. Every caller passes 0.7.
    static std::vector<Sentence> groupSentences(const std::vector<Word>& words, double pause);

    // The language part of a locale identifier: the text before the first "-" or "_",
    // lower-cased ("EN_us" gives "en", "yue-CN" gives "yue").
    static std::string languageCode(std::string_view locale);

    // The English name of a transcription locale: the common locales' own name for an exact
    // match, else the locale service's English name, else the identifier itself.
    static std::string describeLocale(std::string_view locale);

    // The spoken language of a media file, found by trial among the installed recognition
    // models: one candidate locale per installed language (the preferred locale when it is
    // one of them), each transcribing up to three 30 s samples until one scores 3.0. None when
    // there are fewer than two languages to choose from or no clear winner. Never fails.
    std::optional<std::string> chooseInstalledLocale(const std::filesystem::path& media,
                                                     const std::string& preferred) const;

private:
    std::shared_ptr<const SpeechRecognizer> recognizer_;
};

}  // namespace pelmora
