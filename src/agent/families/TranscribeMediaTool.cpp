// transcribe_media: the whole text of what is said in a file, a library asset or the edit,
// heard on this computer, in one of the transcript formats, optionally also saved to a file.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "agent/AgentTools.h"
#include "agent/SchemaParts.h"
#include "agent/ToolArguments.h"
#include "agent/families/StudyMedia.h"
#include "agent/families/TalkFiles.h"
#include "agent/families/TalkTools.h"
#include "appmodel/AppModel.h"
#include "appmodel/SpeechCaptions.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "sound/Transcriber.h"
#include "sound/TranscriptStore.h"
#include "sound/TranscriptText.h"

namespace pelmora::TalkTools {

namespace {

// The file named by "path" or "asset_id" heard in the given locale, else in the one found by
// listening (the setting preferred), else in the setting's. Blocks.
Transcript hearMediaFile(const std::filesystem::path& file, const std::optional<Uuid>& storedAsset,
                         const std::optional<std::string>& language, const std::string& setting) {
    const Transcriber transcriber;
    const std::string locale =
        language ? *language : transcriber.chooseInstalledLocale(file, setting).value_or(setting);
    // A library asset's transcript is kept, so asking again is instant.
    if (storedAsset) return TranscriptStore::shared().loadTranscript(*storedAsset, file, locale);
    Transcript transcript{locale, transcriber.transcribe(file, std::nullopt, locale), 0};
    transcript.duration = Transcriber::loadDuration(file);
    if (!transcript.words.empty())
        transcript.duration = std::max(transcript.duration, transcript.words.back().end);
    return transcript;
}

}  // namespace

Task<ToolOutput> transcribeMedia(Json arguments) {
    // The format is checked before anything is read or heard.
    const std::string format =
        ToolArguments::readString(ToolArguments::member(arguments, "format")).value_or("text");
    if (std::find(TranscriptText::formatNames.begin(), TranscriptText::formatNames.end(),
                  format) == TranscriptText::formatNames.end())
        throw AIError("format is one of " + SchemaParts::join(TranscriptText::formatNames));

    std::optional<std::string> language =
        ToolArguments::readString(ToolArguments::member(arguments, "language"));
    if (language && language->empty()) language.reset();
    const std::string setting = AgentTools::appModel().getSettings().transcriptionLocale();

    const std::optional<std::string> path =
        ToolArguments::readString(ToolArguments::member(arguments, "path"));
    const bool hasPath = path && !path->empty();
    const std::optional<Uuid> assetID =
        ToolArguments::readUUID(ToolArguments::member(arguments, "asset_id"));

    const std::optional<std::string> saveTo =
        ToolArguments::readString(ToolArguments::member(arguments, "save_to"));
    const bool saving = saveTo && !saveTo->empty();
    if (saving) {
        // A refused file fails before the sound is heard.
        auto checking = onWorker(
            [target = *saveTo, format] { TalkFiles::checkTranscriptTarget(target, format); });
        co_await checking;
    }

    Transcript transcript;
    if (hasPath || assetID) {
        // A path wins over asset_id; only a regular file is taken (no pipe, no device).
        const std::filesystem::path file = StudyTools::resolveMedia(arguments);
        const std::optional<Uuid> storedAsset = hasPath ? std::nullopt : assetID;
        // A named awaiter: GCC 12 destroys lambda temporaries of a co_await expression twice.
        auto hearing = onWorker([file, storedAsset, language, setting] {
            return hearMediaFile(file, storedAsset, language, setting);
        });
        transcript = co_await hearing;
    } else {
        const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
        std::string locale;
        if (language) {
            locale = *language;
        } else {
            auto finding = findSpeechLocale(editor);
            locale = co_await finding;
        }
        auto hearing = transcribeTimeline(editor, locale);
        transcript = co_await hearing;
    }

    if (transcript.words.empty())
        throw AIError("No speech was heard in " + Transcriber::describeLocale(transcript.locale) +
                      ". Give the language spoken (language: fr-FR, en-US, …).");

    std::string text = TranscriptText::formatTranscript(transcript, format);
    if (saving) {
        auto writing = onWorker([target = *saveTo, format, text] {
            TalkFiles::saveTranscriptFile(target, format, text);
        });
        co_await writing;
    }
    co_return ToolOutput::text(std::move(text));
}

}  // namespace pelmora::TalkTools
