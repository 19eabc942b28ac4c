// Captions from the speech of chosen clips, and the language spoken in the project.

#include <algorithm>
#include <map>
#include <set>

#include "appmodel/CaptionsBusyLine.h"
#include "editor/EditorHost.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorCaptions.h"
#include "appmodel/SpeechCaptions.h"
#include "model/CaptionLooks.h"
#include "sound/AudioMix.h"
#include "sound/SoundProfiles.h"
#include "sound/TranscriptStore.h"
#include "state/AppSettings.h"
#include "storage/AssetFiles.h"

namespace pelmora {

namespace {

// The locale each asset was found to speak, for the life of the process. Main thread only.
std::map<Uuid, std::string>& speechLocales() {
    static std::map<Uuid, std::string> memory;
    return memory;
}

std::string settingLocale(const ProjectEditor& editor) {
    return getTranscriptionLocale(editor);
}

// The captions-made toast: every caption clip of the project counts, old ones included.
void showCaptionCount(ProjectEditor& editor) {
    editor.getApp().showToast(std::to_string(editor.listCaptionClips().size()) +
                                  std::string(SpeechCaptionTexts::captionsCount),
                              Toast::Style::success);
}

// Whether the stretch from..to of the asset's sound holds speech, as its sound profile tells:
// music and tones are never transcribed (a recogniser makes words of anything). A sound that
// can't be analysed is listened to anyway.
bool holdsSpeech(const Uuid& asset, double from, double to) {
    const std::optional<SoundProfile> profile = SoundProfiles::shared().loadProfile(asset);
    if (!profile) return true;
    if (AudioMix::classifyRole(*profile) == AudioMix::Role::music) return false;
    double heard = 0;
    for (const SoundProfile::Span& span : profile->speech)
        heard += std::max(0.0, std::min(span.end, to) - std::max(span.start, from));
    return heard >= AudioMix::minVoiceSpeech;
}

}  // namespace

Task<void> makeCaptionsFromSpeech(std::shared_ptr<ProjectEditor> editor, std::vector<Clip> clips,
                                  CaptionPreset look, std::int64_t wordsPerCaption) {
    if (clips.empty()) {
        editor->getApp().showToast(std::string(SpeechCaptionTexts::noClipWithSpeech),
                                   Toast::Style::info);
        co_return;
    }
    // Two jobs at once would caption the same clips twice and clear each other's line.
    if (editor->getCaptionsBusy()) {
        editor->getApp().showToast(std::string(SpeechCaptionTexts::alreadyBusy),
                                   Toast::Style::error);
        co_return;
    }
    const std::string locale = settingLocale(*editor);
    editor->setCaptionsBusy(std::string(SpeechCaptionTexts::preparing));
    const CaptionsBusyLine busy(editor);

    const std::size_t count = clips.size();
    // The captions this job made: a later clip of the job replaces none of them.
    std::set<Uuid> made;
    for (std::size_t i = 0; i < count; ++i) {
        const Clip& clip = clips[i];
        const std::optional<Uuid> asset = clip.layer.content.getAssetID();
        if (!asset) continue;
        const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(*asset);
        if (!file) continue;
        const double from = clip.trimIn;
        const double to = from + clip.computeSourceDuration();
        const std::string prefix = std::to_string(i + 1) + "/" + std::to_string(count) + " · ";
        const Transcriber::Progress progress = busy.reporter<std::string>(
            [prefix](const std::string& text) { return prefix + text; });

        auto profiling = onWorker([asset = *asset, from, to] { return holdsSpeech(asset, from, to); });
        const bool speech = co_await profiling;
        if (!editor->isAlive()) co_return;
        if (!speech) continue;

        std::optional<std::string> failure;
        std::vector<TranscriptWord> words;
        try {
            // A named awaiter: GCC 12 destroys lambda temporaries of a co_await expression twice.
            auto hearing = onWorker([asset = *asset, file = *file, locale, progress, from, to] {
                return TranscriptStore::shared().loadWords(asset, file, locale, progress, from,
                                                           to);
            });
            words = co_await hearing;
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // A closed project gets nothing more: no captions, no toasts, no busy line.
        if (!editor->isAlive()) co_return;
        if (failure) {
            editor->getApp().showToast(*failure, Toast::Style::error);
            continue;
        }
        for (TranscriptWord& word : words) {
            word.start += from;
            word.end += from;
        }
        const Size canvas = editor->getCanvasSize();
        std::set<Uuid> before;
        for (const Clip& caption : editor->listCaptionClips()) before.insert(caption.id);
        addAutoCaptionsToClip(*editor, clip.id, std::move(words),
                              makeCaptionStyle(look, canvas.width, canvas.height), look,
                              std::nullopt, wordsPerCaption, made);
        for (const Clip& caption : editor->listCaptionClips())
            if (!before.contains(caption.id)) made.insert(caption.id);
    }
    showCaptionCount(*editor);
    editor->setCaptionsBusy(std::nullopt);
}

std::optional<std::string> detectCaptionLanguage(const ProjectEditor& editor) {
    const auto transcript = makeTimelineTranscript(editor);
    if (!transcript) return std::nullopt;
    std::string text;
    for (const TranscriptWord& word : transcript->first.words) {
        if (!text.empty()) text += ' ';
        text += word.text;
    }
    const std::optional<std::string> detected = Translator::detectLanguage(text);
    if (!detected) return std::nullopt;
    return Translator::normalizeLanguage(*detected);
}

Task<std::string> findSpokenLanguage(std::shared_ptr<ProjectEditor> editor) {
    if (!editor->listCaptionClips().empty()) {
        if (std::optional<std::string> code = detectCaptionLanguage(*editor)) co_return *code;
        co_return Translator::normalizeLanguage(settingLocale(*editor));
    }
    const std::string locale = co_await findSpeechLocale(editor);
    co_return Translator::normalizeLanguage(locale);
}

Task<std::string> findSpeechLocale(std::shared_ptr<ProjectEditor> editor) {
    const std::string preferred = settingLocale(*editor);
    const std::vector<Clip> clips = collectSpeechClips(*editor);
    if (clips.empty()) co_return preferred;
    const std::optional<Uuid> asset = clips.front().layer.content.getAssetID();
    if (!asset) co_return preferred;
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(*asset);
    if (!file) co_return preferred;
    if (const auto known = speechLocales().find(*asset); known != speechLocales().end())
        co_return known->second;

    const std::optional<std::string> before = editor->getCaptionsBusy();
    editor->setCaptionsBusy(std::string(SpeechCaptionTexts::findingLanguage));
    auto listening = onWorker([file = *file, preferred] {
        return Transcriber().chooseInstalledLocale(file, preferred).value_or(preferred);
    });
    const std::string found = co_await listening;
    speechLocales()[*asset] = found;
    if (editor->isAlive()) editor->setCaptionsBusy(before);
    co_return found;
}

}  // namespace pelmora
