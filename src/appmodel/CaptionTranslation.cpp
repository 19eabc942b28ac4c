// The captions, or the timeline's speech, translated into subtitles that replace the captions.

#include <algorithm>
#include <cmath>

#include "appmodel/CaptionsBusyLine.h"
#include "editor/EditorHost.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorCaptions.h"
#include "appmodel/SpeechCaptions.h"
#include "model/AIError.h"
#include "sound/CaptionClips.h"

namespace pelmora {

namespace {

namespace texts = SpeechCaptionTexts;

std::string alreadyMessage(std::string_view subject, const std::string& name) {
    return std::string(subject) + std::string(texts::alreadyIn) + name + ".";
}

// Whatever ends the job, the busy line is cleared (unless the editor is gone).
struct BusyClearing {
    // Shared ownership keeps the editor object valid until the destructor has run, on a return as
    // well as on an exception; isAlive then tells whether it is still open.
    std::shared_ptr<ProjectEditor> editor;
    ~BusyClearing() {
        if (editor->isAlive()) editor->setCaptionsBusy(std::nullopt);
    }
};

// Takes the words from the captions if there are any, else from the timeline's transcribed speech,
// then translates them on a worker and places the result. Returns the number of subtitles placed,
// or 0 without an error when the editor closes during the later steps; other failures are thrown
// as AIError for the caller to show.
Task<int> translateWithBusyLine(std::shared_ptr<ProjectEditor> editor, std::string target,
                                std::optional<CaptionPreset> look,
                                Translator::BatchTranslator translator) {
    // Must be declared before `busy`. Locals are destroyed in reverse, so `busy` first marks the
    // job as ended, which drops reports still queued, and only then is the line cleared. The other
    // way round, a late report could bring the line back.
    const BusyClearing clearing{editor};
    const CaptionsBusyLine busy(editor);
    const std::string name = Translator::describeLanguage(target);
    const auto captions = makeTimelineTranscript(*editor);
    std::string source = co_await findSpokenLanguage(editor);

    std::vector<TranscriptWord> words;
    if (captions) {
        if (Translator::matchLanguages(source, target))
            throw AIError(alreadyMessage(texts::captionsAre, name));
        words = captions->first.words;
    } else {
        // Checked before the locale search and the transcription, so a timeline without speech
        // fails at once.
        if (collectSpeechClips(*editor).empty())
            throw AIError(std::string(texts::nothingToTranslate));
        const std::string locale = co_await findSpeechLocale(editor);
        const Transcriber::Progress progress =
            busy.reporter<std::string>([](const std::string& text) { return text; });
        const Transcript transcript = co_await transcribeTimeline(editor, locale, progress);
        if (transcript.words.empty())
            throw AIError(std::string(texts::noSpeechHeard) +
                          Transcriber::describeLocale(transcript.locale) +
                          std::string(texts::checkLanguage));
        words = transcript.words;
        // The language the transcript reports replaces the one found earlier, so the comparison
        // with the target has to be made again for speech.
        source = Translator::normalizeLanguage(transcript.locale);
        if (Translator::matchLanguages(source, target))
            throw AIError(alreadyMessage(texts::speechIs, name));
    }

    // Only the built-in translator needs its language pair checked; one passed in by the caller is
    // used as it is. The check runs on a worker, and only `installed` gets past the switch.
    if (!translator) {
        const std::string from = source;
        auto checking = onWorker([from, target] {
            return Translator::checkAvailability(from, target);
        });
        switch (co_await checking) {
            case Translator::Availability::installed:
                break;
            case Translator::Availability::supported:
                throw AIError(name + std::string(Translator::downloadNeededText));
            case Translator::Availability::unsupported:
                throw AIError(Translator::unsupportedMessage(source, target));
        }
        // Holds its languages by value, because it is called later from the worker.
        translator = [source, target](const std::vector<std::string>& batch) {
            return Translator::translateTexts(batch, source, target);
        };
    }
    // The editor may have closed during any suspension, so this test is repeated after the awaits
    // that follow, before the editor is touched again.
    if (!editor->isAlive()) co_return 0;

    // A neural pair's model comes from the hub the first time, with its progress in the line.
    const Translator::Progress fetching = busy.reporter<double>(
        [](const double& share) -> std::optional<std::string> {
            return Translator::describeModelDownload(share);
        });
    auto preparing = onWorker([source, target, fetching] {
        Translator::prepareTranslation(source, target, fetching);
        return true;
    });
    co_await preparing;
    if (!editor->isAlive()) co_return 0;

    const std::string translating = std::string(texts::translatingTo) + name + "…";
    // Set directly, so the line names the new step before the first share of progress is reported.
    editor->setCaptionsBusy(translating);
    const Translator::Progress progress = busy.reporter<double>(
        [name](const double& share) { return describeTranslationProgress(name, share); });
    // The worker gets copies of the words and languages and never touches the editor itself;
    // progress reaches it only through the reporter's main-thread tasks.
    auto translating_ = onWorker([words, source, target, progress, translator] {
        return Translator::translateWordsUsing(words, source, target, progress, translator);
    });
    const std::vector<TranscriptWord> translated = co_await translating_;
    if (!editor->isAlive()) co_return 0;

    std::vector<CaptionRecord> records;
    // The loop variable is a non-const reference so that each subtitle's text and words can be
    // moved into its record.
    for (Translator::Subtitle& subtitle : Translator::makeSubtitles(translated, target))
        records.push_back({subtitle.start, subtitle.end, std::move(subtitle.text),
                           std::move(subtitle.words)});
    const int placed = placeCaptionClips(*editor, std::move(records), look, std::nullopt,
                                         texts::translateUndoName, true);
    if (placed == 0) throw AIError(std::string(texts::nothingCameOut));
    co_return placed;
}

}  // namespace

std::optional<std::string> describeTranslationProgress(std::string_view languageName,
                                                       double share) {
    // Written as a negation so that NaN is caught together with 1 and above. No text means the
    // reporter queues nothing and the last line stays. Below 1 the percentage is cut, not rounded:
    // 0.427 gives "42 %", and a negative share gives "0 %".
    if (!(share < 1)) return std::nullopt;
    const int percent = static_cast<int>(std::trunc(std::max(share, 0.0) * 100));
    return std::string(texts::translatingTo) + std::string(languageName) + "… " +
           std::to_string(percent) + " %";
}

Task<int> makeTranslatedSubtitles(std::shared_ptr<ProjectEditor> editor, std::string target,
                                  std::optional<CaptionPreset> look,
                                  Translator::BatchTranslator translator) {
    // Another caption job owns the busy line: leave it alone.
    if (editor->getCaptionsBusy()) throw AIError(std::string(texts::alreadyBusy));
    // Nothing suspends between the test above and this line, so two jobs on the main thread can't
    // both get through. From here the job owns the line, and translateWithBusyLine clears it
    // however it ends.
    editor->setCaptionsBusy(std::string(texts::preparing));
    co_return co_await translateWithBusyLine(std::move(editor), std::move(target), look,
                                             std::move(translator));
}

Task<int> translateCaptions(std::shared_ptr<ProjectEditor> editor, std::string target,
                            std::optional<CaptionPreset> look,
                            Translator::BatchTranslator translator) {
    // Counted before the job runs, because the new subtitles replace the captions. It picks the
    // end of the success toast: the undo hint if there were captions to lose, the other text if
    // there were none.
    const std::size_t before = editor->listCaptionClips().size();
    std::optional<std::string> failure;
    int placed = 0;
    try {
        placed = co_await makeTranslatedSubtitles(editor, target, look, std::move(translator));
    } catch (const std::exception& error) {
        // Turns failures into a toast and a result of 0, so callers needn't catch them; only
        // exceptions derived from std::exception are handled this way.
        failure = error.what();
    }
    if (failure) {
        editor->getApp().showToast(*failure, Toast::Style::error);
        co_return 0;
    }
    editor->getApp().showToast(std::to_string(placed) + std::string(texts::subtitlesIn) +
                                   Translator::describeLanguage(target) +
                                   std::string(before > 0 ? texts::undoHint : texts::noCredits),
                               Toast::Style::success);
    co_return placed;
}

}  // namespace pelmora
