/*
 * Turns the speech in a media file into timed words, and writes the sound of a media file to
 * temporary audio files. Transcribing extracts 16 kHz mono audio, checks the language, has the
 * speech model installed, runs the recognizer and splits its runs into words, then deletes the
 * extracted file whether or not this worked. Extraction and export follow one pattern: check the
 * range, write to a fresh path, and on failure delete the output and translate media errors into
 * texts for the user. On success the file belongs to the caller, who has to remove it.
 */
#include "sound/Transcriber.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "model/AIError.h"
#include "model/Uuid.h"
#include "platform/media/AudioExport.h"
#include "platform/media/MediaProbe.h"

namespace pelmora {

namespace {

constexpr int kExtractRate = 16000;
constexpr std::size_t kExtractChunk = 4096;

std::filesystem::path temporaryAudioPath(const char* extension) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    // The random UUID keeps simultaneous extractions and exports from writing to the same file.
    return folder / ("pl-audio-" + Uuid::random().toString() + extension);
}

// Ranges that the media layer can't take never get near a file: ends that aren't numbers
// would make the time conversion undefined.
void checkRange(const std::optional<Transcriber::Range>& range) {
    if (!range) return;
    if (!std::isfinite(range->from) || !std::isfinite(range->to)) {
        throw AIError(std::string(Transcriber::readFailedText) + "the time range is not a number");
    }
    // A range whose two ends are equal passes, and so does a negative start; only reversed ends
    // are refused here.
    if (range->to < range->from) {
        throw AIError(std::string(Transcriber::readFailedText) +
                      "the time range ends before it starts");
    }
}

// The user's texts for the media layer's failures; the rest passes through unchanged.
[[noreturn]] void rethrowForUser(const MediaError& error, bool exporting) {
    switch (error.kind()) {
        case MediaError::Kind::noAudio:
            throw AIError(Transcriber::noSoundText);
        case MediaError::Kind::read:
        case MediaError::Kind::range:
            throw AIError(std::string(Transcriber::readFailedText) + error.what());
        case MediaError::Kind::format:
            if (exporting) throw AIError(Transcriber::exportFailedText);
            throw AIError(Transcriber::audioFormatText);
        case MediaError::Kind::open:
        case MediaError::Kind::write:
            break;
    }
    // Failures to open or write arrive here and stay MediaError, so callers have to expect that
    // type as well as AIError.
    throw error;
}

void extractInto(const std::filesystem::path& media, const std::optional<Transcriber::Range>& range,
                 const std::filesystem::path& output) {
    // The reader is opened first, so media that can't be opened or has no sound fails before an
    // output file is created.
    std::unique_ptr<AudioReader> reader = AudioReader::open(media, {kExtractRate, 1, range});
    std::unique_ptr<AudioFileWriter> writer =
        AudioFileWriter::create(output, {kExtractRate, 1, AudioSampleFormat::float32});
    std::vector<float> samples(kExtractChunk);
    while (const std::size_t count = reader->read(samples.data(), samples.size())) {
        writer->write(samples.data(), count);
    }
    // Completes the file before its path is handed on. If a read or write throws instead,
    // unwinding destroys the writer before the caller's handler deletes the partial file.
    writer->finish();
}

}  // namespace

Transcriber::Transcriber() : Transcriber(systemSpeechRecognizer()) {}

Transcriber::Transcriber(std::shared_ptr<const SpeechRecognizer> recognizer)
    : recognizer_(std::move(recognizer)) {}

std::vector<Transcriber::Word> Transcriber::transcribe(const std::filesystem::path& media,
                                                       const std::optional<Range>& range,
                                                       const std::string& locale,
                                                       const Progress& progress,
                                                       const std::atomic<bool>* cancel) const {
    auto report = [&](const char* text) {
        if (progress) progress(text);
    };
    report(extractingText);
    // Stays outside the try block because extractAudio deletes its own output when it fails, which
    // leaves nothing to remove here.
    const std::filesystem::path audio = extractAudio(media, range);
    try {
        // The language is settled before the model is installed, so an unsupported one never costs
        // a download.
        const std::optional<std::string> supported = recognizer_->supportedLocale(locale);
        if (!supported) throw AIError(unsupportedLanguageText);
        installModel(progress, cancel);
        report(transcribingText);
        Analysis analysis = analyzeAudioFile(audio, *supported, false);
        removeFile(audio);
        return std::move(analysis.words);
    } catch (...) {
        // Runs for exceptions of any type. removeFile reports nothing, so the original exception
        // is the one that goes on to the caller.
        removeFile(audio);
        throw;
    }
}

void Transcriber::installModel(const Progress& progress, const std::atomic<bool>* cancel) const {
    // Starts below 0 so that the first 0 % is shown too. The callback holds this variable and
    // `progress` by reference, so it must not be called once this method has returned.
    int shown = -1;
    recognizer_->installModel(
        [&](double fraction) {
            // Reports only changes of the whole percentage: 0.421 and 0.428 both give 42, and the
            // second is dropped. The conversion cuts off decimals, so 0.999 is still 99.
            // downloadingText must round the same way, or the text shown could differ from the
            // number compared here.
            const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
            if (percent == shown || !progress) return;
            shown = percent;
            progress(downloadingText(fraction));
        },
        cancel);
}

std::string Transcriber::downloadingText(double fraction) {
    const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
    return std::string(downloadingModelText) + " " + std::to_string(percent) + " %";
}

Transcriber::Analysis Transcriber::analyzeAudioFile(const std::filesystem::path& audioFile,
                                                    const std::string& supportedLocale,
                                                    bool confidence) const {
    SpeechAnalysisOptions options;
    // Requested for each analysis because buildWords drops runs that carry no time range.
    options.timeRanges = true;
    options.confidence = confidence;
    return buildWords(recognizer_->analyze(audioFile, supportedLocale, options));
}

Transcriber::Analysis Transcriber::buildWords(const std::vector<SpeechRun>& runs) {
    static constexpr std::string_view blanks = " \t\n\r\v\f";
    Analysis analysis;
    for (const SpeechRun& run : runs) {
        // Added before the checks below, so runs without a time range or with blank text count
        // towards the sum although they give no words.
        if (run.confidence) analysis.confidenceSum += *run.confidence;
        if (!run.timeRange) continue;
        const std::string& text = run.text;
        const std::size_t begin = text.find_first_not_of(blanks);
        if (begin == std::string::npos) continue;
        const std::size_t last = text.find_last_not_of(blanks);
        const std::string_view trimmed = std::string_view(text).substr(begin, last - begin + 1);

        std::vector<std::string_view> pieces;
        std::size_t at = 0;
        // Splits at plain spaces only; a tab or line break inside the text stays part of its
        // piece. Two spaces in a row make an empty piece, which `stop > at` leaves out.
        while (at <= trimmed.size()) {
            const std::size_t space = trimmed.find(' ', at);
            const std::size_t stop = space == std::string_view::npos ? trimmed.size() : space;
            if (stop > at) pieces.push_back(trimmed.substr(at, stop - at));
            if (space == std::string_view::npos) break;
            at = space + 1;
        }
        const double s = run.timeRange->start;
        const double e = run.timeRange->end;
        // The run's time is divided evenly among its pieces, whatever their length: "we are here"
        // from 2.0 to 3.5 s gives 2.0 to 2.5, 2.5 to 3.0 and 3.0 to 3.5. The end of one word and
        // the start of the next come from the same formula, so no gap opens between them.
        const double n = static_cast<double>(pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            analysis.words.push_back(
                Word{std::string(pieces[i]), s + (e - s) * i / n, s + (e - s) * (i + 1) / n});
        }
    }
    // Runs may overlap or come out of order. A stable sort keeps the spoken order of words with
    // equal starts, such as those of a run whose time range has no length.
    std::stable_sort(analysis.words.begin(), analysis.words.end(),
                     [](const Word& a, const Word& b) { return a.start < b.start; });
    return analysis;
}

std::filesystem::path Transcriber::extractAudio(const std::filesystem::path& media,
                                                const std::optional<Range>& range) {
    // Comes before the path is chosen, so a refused range leaves nothing to delete.
    checkRange(range);
    const std::filesystem::path output = temporaryAudioPath(".caf");
    try {
        extractInto(media, range, output);
    } catch (const MediaError& error) {
        // The file has to go first, because rethrowForUser never returns.
        removeFile(output);
        rethrowForUser(error, false);
    } catch (...) {
        removeFile(output);
        throw;
    }
    return output;
}

std::filesystem::path Transcriber::exportAudio(const std::filesystem::path& media,
                                               const std::optional<Range>& range) {
    checkRange(range);
    const std::filesystem::path output = temporaryAudioPath(".m4a");
    try {
        exportAudioToM4A(media, range, output);
    } catch (const MediaError& error) {
        removeFile(output);
        // `true` selects the export text for a format failure; extraction passes `false` and gets
        // the text about the audio format.
        rethrowForUser(error, true);
    } catch (...) {
        removeFile(output);
        throw;
    }
    return output;
}

double Transcriber::loadDuration(const std::filesystem::path& media) {
    const std::optional<MediaProbe> probe = probeMediaFile(media);
    // Unknown durations become 0, as do negative and non-finite ones below, so a caller can't tell
    // them from a file of no length.
    if (!probe || !probe->duration) return 0;
    const double seconds = *probe->duration;
    return std::isfinite(seconds) && seconds >= 0 ? seconds : 0;
}

void Transcriber::removeFile(const std::filesystem::path& file) {
    // The error_code overload doesn't throw for a missing or locked file. This matters because the
    // method is called inside catch blocks, where a new exception would take the place of the one
    // being handled.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

std::unique_ptr<AudioReader> Transcriber::openAudioFile(const std::filesystem::path& file) {
    return openAudioFileForReading(file);
}

std::unique_ptr<AudioFileWriter> Transcriber::createAudioFile(const std::filesystem::path& file,
                                                              const AudioFileSettings& settings) {
    return AudioFileWriter::create(file, settings);
}

}  // namespace pelmora
