// The transcribe job: the speech of a media file where it lies, optionally translated, as one
// of the transcript writer's formats, on standard output or in a file. Nothing is imported and
// nothing goes to the transcript cache.

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cli/Headless.h"
#include "cli/OffMain.h"
#include "model/Timecode.h"
#include "platform/core/AtomicFile.h"
#include "sound/Transcriber.h"
#include "sound/TranscriptText.h"
#include "sound/Translator.h"
#include "storage/ReplaceRule.h"

namespace pelmora::Headless {
namespace {

// The separator goes in once something is already in the text, so none leads or trails: three
// names with "|" give two bars. The names come from the same list that runTranscribe checks
// --format against, so the usage line and the check can't drift apart.
std::string joined(std::string_view separator) {
    std::string text;
    for (std::string_view name : TranscriptText::formatNames) {
        if (!text.empty()) text += separator;
        text += name;
    }
    return text;
}

std::string usageText() {
    return "Usage: Pelmora --transcribe <file> [--language fr-FR] [--translate French] [--format " +
           joined("|") + "] [--out <path>]";
}

// The translated words as the chosen format: subtitles cut from the translated sentences for
// SubRip and WebVTT, the writer's own forms for the others.
std::string renderTranslation(const std::vector<Transcriber::Word>& translation,
                              const std::string& target, const std::string& format,
                              double length) {
    // Only this branch cuts the words into sentences again. The cues carry their own start and
    // end, so `length` plays no part here.
    if (format == "srt" || format == "vtt") {
        std::vector<TranscriptText::Cue> cues;
        for (const Translator::Subtitle& subtitle : Translator::makeSubtitles(translation, target))
            cues.push_back({subtitle.start, subtitle.end, subtitle.text});
        return format == "srt" ? TranscriptText::makeSRT(cues) : TranscriptText::makeWebVTT(cues);
    }
    // The transcript is labelled with the target language, not the spoken one, because its words
    // are now in that language.
    return TranscriptText::formatTranscript(Transcript{target, translation, length}, format);
}

}  // namespace

// Cheap checks of the arguments come first, then the transcription, the translation and the
// writing, so a bad option costs no long wait. Status lines, failures and the closing summary go
// through printError; the transcript itself goes through printResult, which keeps the two apart.
int runTranscribe(AppModel& app, Arguments arguments) {
    const std::optional<std::filesystem::path> media = optionURL(arguments, "--transcribe");
    if (!media) {
        printError(usageText());
        return exitUsage;
    }
    // With an error_code the test doesn't throw. A path that can't be examined also gives false
    // and is reported as no file.
    std::error_code missing;
    if (!std::filesystem::exists(*media, missing)) {
        printError("No file at " + media->string());
        return exitNoInput;
    }
    // Left out, the format is "text". A given name has to match an entry of the list exactly,
    // letter case included.
    const std::string format = optionValue(arguments, "--format").value_or("text");
    if (std::find(TranscriptText::formatNames.begin(), TranscriptText::formatNames.end(), format) ==
        TranscriptText::formatNames.end()) {
        printError("--format is one of " + joined(", "));
        return exitUsage;
    }
    // Checked before the long transcription, and again before the write.
    const std::optional<std::filesystem::path> out = optionURL(arguments, "--out");
    const ReplaceRule::Kind kind = ReplaceRule::transcriptKind(format);
    // Without --out there is no file to replace, so the rule isn't asked.
    if (const auto refusal = out ? ReplaceRule::refusal(*out, kind) : std::nullopt) {
        printError(*refusal);
        return exitFailure;
    }
    std::optional<std::string> target;
    try {
        // Caught here on its own so that a bad language ends in the usage code and not the general
        // failure. If `target` is still empty afterwards, the job runs without translation.
        target = translateTarget(arguments);
    } catch (const UsageError& error) {
        printError(error.what());
        return exitUsage;
    }

    // One locale serves the whole job: it steers the transcription, gives the translation its
    // source, labels an untranslated transcript and appears in the summary.
    const std::string locale = spokenLanguage(app, arguments, *media);
    std::vector<Transcriber::Word> words;
    double duration = 0;
    try {
        // awaitOffMain returns when the worker is done and rethrows what the work threw, so the
        // catch below covers both the transcription and the reading of the duration.
        words = awaitOffMain([media = *media, locale] {
            return Transcriber().transcribe(media, std::nullopt, locale,
                                            [](const std::string& status) { printError(status); });
        });
        duration = awaitOffMain([media = *media] { return Transcriber::loadDuration(media); });
    } catch (const std::exception& error) {
        printError(error.what());
        return exitFailure;
    }
    // The words may end after the reported duration, or the duration may be 0; the larger value
    // wins. A duration of 0 with a last word ending at 12.4 gives 12.4, and 60 with the same word
    // gives 60. The empty test is needed because back() on an empty vector is undefined.
    const double length = std::max(duration, words.empty() ? 0.0 : words.back().end);
    // Silence ends the job as a failure before anything is translated or written, so a file
    // already at the --out path keeps its content.
    if (words.empty()) {
        printError("No speech was heard in " + Transcriber::describeLocale(locale) +
                   ". Give the language spoken: --language fr-FR");
        return exitFailure;
    }

    std::string text;
    if (target) {
        printError(translatingLine(*target));
        try {
            const std::string source = Translator::normalizeLanguage(locale);
            // The model is prepared inside the same worker job, before the words are translated,
            // so a failure of either step arrives in the one catch below. There is no falling back
            // to the untranslated words.
            const std::vector<Transcriber::Word> translation =
                awaitOffMain([words, source, target = *target] {
                    // A neural pair's model comes from the hub the first time.
                    Translator::prepareTranslation(Translator::resolveSource(words, source), target,
                                                   modelDownloadPrinter());
                    return Translator::translateWords(words, source, target,
                                                      printTranslationProgress);
                });
            text = renderTranslation(translation, *target, format, length);
        } catch (const std::exception& error) {
            printError(error.what());
            return exitFailure;
        }
    } else {
        text = TranscriptText::formatTranscript(Transcript{locale, words, length}, format);
    }

    if (out) {
        // The file at that path may have appeared or changed while the transcription ran, so the
        // first answer may no longer hold.
        if (const auto refusal = ReplaceRule::refusal(*out, kind)) {
            printError(*refusal);
            return exitFailure;
        }
        std::error_code error;
        // A bare name such as "talk.srt" has no parent path and needs no directory. Directories
        // that exist already are no error.
        if (out->has_parent_path()) std::filesystem::create_directories(out->parent_path(), error);
        if (error) {
            printError(error.message());
            return exitFailure;
        }
        if (!writeFileAtomically(*out, text + "\n")) {
            printError("Couldn't write " + out->string());
            return exitFailure;
        }
        printError("Saved " + out->string());
    } else {
        printResult(text);
    }

    // The count is of the words heard, also when the text written is their translation.
    std::string summary = std::to_string(words.size()) + " words · " + formatTimecode(length) +
                          " · " + Transcriber::describeLocale(locale);
    if (target) summary += ", translated to " + Translator::describeLanguage(*target);
    printError(summary);
    return exitOK;
}

}  // namespace pelmora::Headless
