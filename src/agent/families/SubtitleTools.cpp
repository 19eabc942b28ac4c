// import_subtitles and translate_captions: finished subtitles placed on the timeline, and the
// captions translated on this computer, each one undoable edit of the open project.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "agent/AgentTools.h"
#include "agent/ToolArguments.h"
#include "agent/families/TalkFiles.h"
#include "agent/families/TalkTools.h"
#include "appmodel/SpeechCaptions.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorCaptions.h"
#include "model/AIError.h"
#include "model/LayerContent.h"
#include "platform/language/TextDecoding.h"
#include "sound/TranscriptText.h"
#include "sound/Translator.h"

namespace pelmora::TalkTools {

namespace {

constexpr const char* noReadableSubtitleFile = "No readable subtitle file at ";
constexpr const char* noCueMessage =
    "No subtitle could be read: give SubRip (1, 00:00:01,000 --> 00:00:03,000, the text) or "
    "WebVTT, as path or text.";
constexpr const char* closedBeforePlacing =
    "The project was closed before the subtitles were placed; nothing was changed.";

std::optional<std::string> readTalkText(const Json& arguments, std::string_view key) {
    return ToolArguments::readString(ToolArguments::member(arguments, key));
}

std::optional<CaptionPreset> readCaptionLook(const Json& arguments) {
    const std::optional<std::string> style = readTalkText(arguments, "style");
    return style ? parseRawValue<CaptionPreset>(*style) : std::nullopt;
}

// The file's text: read off the main thread (a regular file of at most 20 MiB), then decoded
// from UTF-16 with a byte-order mark, UTF-8, Windows-1252 or ISO Latin-1.
std::string decodeSubtitleFile(const std::string& path) {
    const TalkFiles::SubtitleFileBytes read = TalkFiles::readSubtitleFile(path);
    if (!read.bytes) {
        if (read.fault == TalkFiles::SubtitleReadFault::tooLarge)
            throw AIError(fmt::format("{}{} (larger than 20 MiB)", noReadableSubtitleFile, path));
        throw AIError(noReadableSubtitleFile + path);
    }
    std::optional<std::string> text = decodeSubtitleText(*read.bytes);
    if (!text) throw AIError(noReadableSubtitleFile + path);
    return std::move(*text);
}

}  // namespace

Task<ToolOutput> importSubtitles(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    std::string subtitles;
    // Text given directly wins: the file is then not read.
    if (std::optional<std::string> text = readTalkText(arguments, "text"); text && !text->empty()) {
        subtitles = std::move(*text);
    } else if (const std::optional<std::string> path = readTalkText(arguments, "path");
               path && !path->empty()) {
        // A named awaiter: GCC 12 destroys lambda temporaries of a co_await expression twice.
        auto reading = onWorker([file = *path] { return decodeSubtitleFile(file); });
        subtitles = co_await reading;
        if (!AgentTools::isOpenEditor(editor)) throw AIError(closedBeforePlacing);
    }
    std::vector<TranscriptText::Cue> cues = TranscriptText::parseSubtitles(subtitles);
    if (cues.empty()) throw AIError(noCueMessage);

    const CaptionPreset look = readCaptionLook(arguments).value_or(CaptionPreset::clean);
    const int placed = addCaptions(*editor, std::move(cues), look, std::nullopt,
                                   CaptionNames::importSubtitles);
    co_return ToolOutput::text(fmt::format("{} subtitles placed, {} captions on the timeline.",
                                           placed, editor->listCaptionClips().size()));
}

Task<ToolOutput> translateCaptions(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const std::optional<std::string> typed = readTalkText(arguments, "language");
    const std::optional<std::string> target =
        typed ? Translator::parseLanguage(*typed) : std::nullopt;
    if (!target)
        throw AIError("language is one of: " + translatorLanguageList() +
                      " (or its code).");

    auto finding = findSpokenLanguage(editor);
    const std::string source = co_await finding;
    // A style that names no look keeps the captions' own.
    const std::optional<CaptionPreset> look = readCaptionLook(arguments);
    auto translating = makeTranslatedSubtitles(editor, *target, look);
    const int made = co_await translating;
    co_return ToolOutput::text(fmt::format("{} subtitles in {}, from {}. Undo brings back what was there.",
                                           made, Translator::describeLanguage(*target),
                                           Translator::describeLanguage(source)));
}

}  // namespace pelmora::TalkTools
