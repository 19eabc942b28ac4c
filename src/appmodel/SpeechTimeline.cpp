// The timeline's speech: which clips carry it, their files heard once each and the words laid
// onto the timeline, and the captions' own transcript.

#include <algorithm>
#include <set>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "appmodel/SpeechCaptions.h"
#include "model/AIError.h"
#include "model/CaptionLooks.h"
#include "sound/TranscriptStore.h"
#include "state/AppSettings.h"
#include "storage/AssetFiles.h"

namespace pelmora {

namespace {

// How far past either edge of the played part a word may reach and still count.
constexpr double windowSlack = 0.05;

void sortByStart(std::vector<TranscriptWord>& words) {
    std::stable_sort(words.begin(), words.end(),
                     [](const TranscriptWord& a, const TranscriptWord& b) {
                         return a.start < b.start;
                     });
}

}  // namespace

std::string getTranscriptionLocale(const ProjectEditor& editor) {
    // The application model is the editor's only host; a host of another kind has no settings
    // of its own, and the process-wide ones stand in.
    if (auto* app = dynamic_cast<AppModel*>(&editor.getApp()))
        return app->getSettings().transcriptionLocale();
    return AppSettings::shared().transcriptionLocale();
}

std::vector<TranscriptWord> mapWordsToTimeline(const std::vector<Clip>& clips,
                                               const std::map<Uuid, Transcript>& transcripts) {
    std::vector<TranscriptWord> placed;
    for (const Clip& clip : clips) {
        const std::optional<Uuid> asset = clip.layer.content.getAssetID();
        if (!asset) continue;
        const auto transcript = transcripts.find(*asset);
        if (transcript == transcripts.end()) continue;
        if (!(clip.speed > 0)) continue;
        const double from = clip.trimIn - windowSlack;
        const double to = clip.trimIn + clip.computeSourceDuration() + windowSlack;
        for (const TranscriptWord& word : transcript->second.words) {
            if (!(word.start >= from && word.end <= to)) continue;
            placed.push_back({word.text, (word.start - clip.trimIn) / clip.speed + clip.start,
                              (word.end - clip.trimIn) / clip.speed + clip.start});
        }
    }
    sortByStart(placed);
    return placed;
}

std::optional<std::pair<Transcript, std::vector<TranscriptText::Cue>>> makeTimelineTranscript(
    const ProjectEditor& editor) {
    const std::vector<Clip> captions = editor.listCaptionClips();
    if (captions.empty()) return std::nullopt;
    Transcript transcript;
    std::vector<TranscriptText::Cue> cues;
    for (const Clip& clip : captions) {
        const CaptionContent* caption = clip.layer.content.get<LayerContent::Caption>();
        if (!caption) continue;
        for (const CaptionWord& word : caption->words)
            transcript.words.push_back(
                {word.text, clip.start + word.start, clip.start + word.end});
        cues.push_back({clip.start, clip.start + clip.duration, joinWords(*caption)});
    }
    transcript.locale = getTranscriptionLocale(editor);
    transcript.duration = editor.getProject().timeline.computeDuration();
    return std::pair{std::move(transcript), std::move(cues)};
}

Task<Transcript> transcribeTimeline(std::shared_ptr<ProjectEditor> editor, std::string locale,
                                    Transcriber::Progress progress,
                                    std::shared_ptr<TranscriptStore> store) {
    // The shared store lives for the whole process: a handle that owns nothing.
    if (!store)
        store = std::shared_ptr<TranscriptStore>(std::shared_ptr<void>(), &TranscriptStore::shared());
    const std::vector<Clip> clips = collectSpeechClips(*editor);
    if (clips.empty()) throw AIError(std::string(SpeechCaptionTexts::noSpeechOnTimeline));

    // Each file once, in the order of first use on the timeline.
    std::vector<Uuid> files;
    std::set<Uuid> seen;
    for (const Clip& clip : clips)
        if (const auto id = clip.layer.content.getAssetID(); id && seen.insert(*id).second)
            files.push_back(*id);

    std::map<Uuid, Transcript> transcripts;
    const std::size_t n = files.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<std::filesystem::path> url = AssetFiles::shared().lookupURL(files[i]);
        if (!url) continue;
        Transcriber::Progress report;
        if (progress) {
            const std::string prefix =
                n < 2 ? std::string() : std::to_string(i + 1) + "/" + std::to_string(n) + " · ";
            report = [progress, prefix](const std::string& text) { progress(prefix + text); };
        }
        // A named awaiter: GCC 12 destroys lambda temporaries of a co_await expression twice.
        auto hearing = onWorker([store, asset = files[i], url = *url, locale, report] {
            return store->loadTranscript(asset, url, locale, report);
        });
        transcripts[files[i]] = co_await hearing;
    }

    Transcript result;
    result.locale = locale;
    result.words = mapWordsToTimeline(clips, transcripts);
    result.duration = editor->getProject().timeline.computeDuration();
    co_return result;
}

}  // namespace pelmora
