// The caption tools: a clip transcribed on this computer and captioned with a look, and the
// captions on the timeline restyled and given key words.

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "agent/AgentTools.h"
#include "agent/ArgumentReaders.h"
#include "agent/ClipWords.h"
#include "agent/CoreTools.h"
#include "agent/MediaClip.h"
#include "agent/ToolArguments.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorCaptions.h"
#include "model/AIError.h"
#include "model/PlaybackRate.h"
#include "sound/TranscriptStore.h"

namespace pelmora::CoreTools {

namespace {

constexpr std::int64_t wordsPerCaption = 5;

// Times of the answer to hundredths, halves away from zero; the cached words keep theirs.
double roundToHundredths(double seconds) {
    return std::round(seconds * 100) / 100;
}

}  // namespace

// Transcribes the part of the source the clip uses and answers it as sentences. The words' times
// count from the clip's trimmed start and are not shifted here as in addCaptions, so the answer's
// times are seconds of source after trimIn, not timeline seconds.
Task<Answer> getTranscript(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const MediaClip media = resolveMediaClip(*editor, arguments);
    const std::string locale = readTranscriptionLocale(arguments);
    const double from = media.clip.trimIn;
    // The range is in source seconds: a clip trimmed in at 10 that covers 8 seconds of source
    // gives 10 to 18.
    const double to = from + withUsableSpeed(media.clip).computeSourceDuration();
    // A named awaiter: GCC 12 destroys lambda temporaries of a co_await expression twice.
    auto hearing = onWorker([asset = media.asset, file = media.file, locale, from, to] {
        return TranscriptStore::shared().loadWords(asset, file, locale, {}, from, to);
    });
    std::vector<TranscriptWord> words = co_await hearing;
    // Stored before the sentences are made and without a move, because the grouping below still
    // reads the words.
    AgentTools::clipWords().store(media.clip, locale, words);
    Json sentences = Json::array();
    for (const Sentence& sentence : Transcriber::groupSentences(words, 0.7))
        sentences.push_back({{"id", sentence.id},
                             {"start", roundToHundredths(sentence.start)},
                             {"end", roundToHundredths(sentence.end)},
                             {"text", sentence.text}});
    co_return sentences;
}

Task<Answer> addCaptions(Json arguments) {
    // Held by this frame: the captions go to the editor of the call, even if it was closed.
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const MediaClip media = resolveMediaClip(*editor, arguments);
    const std::string locale = readTranscriptionLocale(arguments);
    // A missing or unknown preset falls back to karaoke here, while captionLook refuses an unknown
    // name.
    const CaptionPreset preset =
        parseRawValue<CaptionPreset>(args::readText(arguments, "preset").value_or(""))
            .value_or(CaptionPreset::karaoke);
    std::optional<RGBA> color;
    // Stays empty when no colour is given or the text is not a hex colour; the captions are then
    // made without one.
    if (const auto hex = args::readText(arguments, "active_color")) color = RGBA::parseHex(*hex);

    const double from = media.clip.trimIn;
    const double to = from + withUsableSpeed(media.clip).computeSourceDuration();
    // A named awaiter: GCC 12 destroys lambda temporaries of a co_await expression twice.
    auto hearing = onWorker([asset = media.asset, file = media.file, locale, from, to] {
        return TranscriptStore::shared().loadWords(asset, file, locale, {}, from, to);
    });
    std::vector<TranscriptWord> words = co_await hearing;
    // Moves the times from the start of the heard range to the start of the source file: with
    // trimIn at 10, a word heard at 2.5 becomes 12.5.
    for (TranscriptWord& word : words) {
        word.start += from;
        word.end += from;
    }
    // Counted now because the words are moved away by the next call.
    const std::size_t heard = words.size();
    addAutoCaptionsToClip(*editor, media.clip.id, std::move(words), std::nullopt, preset, color,
                          wordsPerCaption);
    // The two numbers differ in scope: the words are those of this call, the captions are all on
    // the timeline, with any that were there before.
    co_return fmt::format("{} words captioned, {} captions on the timeline.", heard,
                          editor->listCaptionClips().size());
}

// Restyles one caption's group or, without a clip_id, the captions of each track. Each target
// stands for a group that resolveCaptionTargets works out, and look, colour and key words are then
// applied to that group in turn.
Answer captionLook(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    std::vector<Uuid> targets;
    if (const std::optional<Uuid> id = ToolArguments::readUUID(args::find(arguments, "clip_id"))) {
        const std::optional<Clip> clip = editor.getProject().timeline.findClip(*id);
        if (!clip || !clip->layer.content.is<LayerContent::Caption>())
            throw AIError("clip_id is not a caption");
        targets.push_back(*id);
    } else {
        // Takes the first caption of each track to stand for the rest; the break leaves the clip
        // loop only, so the next track is still searched. Two tracks with 30 and 12 captions give
        // two targets, not 42.
        for (const Track& track : editor.getProject().timeline.tracks)
            for (const Clip& clip : track.clips)
                if (clip.layer.content.is<LayerContent::Caption>()) {
                    targets.push_back(clip.id);
                    break;
                }
    }
    if (targets.empty()) throw AIError("no captions on the timeline: add_captions first");

    // Kept to tell "not asked" from "none found": key_words_lit is in the answer, even as 0,
    // whenever the argument was given.
    const Json* keyWords = args::find(arguments, "key_words");
    int lit = 0;
    for (const Uuid& target : targets) {
        const std::set<Uuid> resolved = editor.resolveCaptionTargets(target, true);
        if (const auto name = args::readText(arguments, "preset")) {
            const std::optional<CaptionPreset> look = parseRawValue<CaptionPreset>(*name);
            // The look is the first edit of the first target, so an unknown name is refused before
            // any caption has changed.
            if (!look) throw AIError("unknown preset " + *name);
            setCaptionLook(editor, *look, resolved);
        }
        if (const auto hex = args::readText(arguments, "active_color")) {
            const std::optional<RGBA> color = RGBA::parseHex(*hex);
            if (!color) throw AIError("active_color is not a hex colour");
            if (!resolved.empty()) setCaptionActiveColor(editor, resolved, *color, "Agent");
        }
        // A plain text is no array, so readTexts gives nothing for "auto" and the second branch
        // reads it. Listed words are marked from the target caption, "auto" over the resolved
        // group, and both counts add up across the targets.
        if (const auto listed = args::readTexts(arguments, "key_words")) {
            lit += markListedKeyWords(editor, *listed, target, true);
        } else if (const auto word = args::readText(arguments, "key_words")) {
            if (*word != "auto") throw AIError("key_words: \"auto\" or a list of words");
            lit += markKeyWords(editor, resolved);
        }
    }

    // Listed after the edits, so the preset answered below is the new one. It is the first
    // caption's alone; others on the timeline may have a different look.
    const std::vector<Clip> captions = editor.listCaptionClips();
    Json answer{{"captions", captions.size()}};
    if (!captions.empty())
        answer["preset"] = std::string(
            getRawValue(captions.front().layer.content.get<LayerContent::Caption>()->preset));
    if (keyWords) answer["key_words_lit"] = lit;
    return answer;
}

}  // namespace pelmora::CoreTools
