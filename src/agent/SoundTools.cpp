/*
 * Balances the sound of the open project, or changes the sound settings of one clip, and answers
 * with a report of the result. makeTools publishes one tool that runs mixAudio, which goes to
 * mixClip when clip_id is a string and to autoMix otherwise. Both hold the editor by shared
 * pointer, suspend while it works, and must check that it is still the open one before they use it
 * again. Both then end in mixReport, which reads the project afresh and describes the clips whose
 * sound profile is already in the shared SoundProfiles.
 */
#include "agent/SoundTools.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "agent/AgentTools.h"
#include "agent/ArgumentReaders.h"
#include "agent/EditorCompletion.h"
#include "agent/ToolJSON.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipSound.h"
#include "model/AIError.h"
#include "sound/AudioMix.h"
#include "sound/SoundProfiles.h"

namespace pelmora::SoundTools {
namespace {

constexpr std::string_view unknownSoundClipMessage =
    "No clip with this clip_id. get_project lists them.";
constexpr std::string_view noSoundMessage = "This clip has no sound.";
constexpr std::string_view noSettingMessage =
    "Give lower_under_voices, depth_db, volume or clean_voice for this clip, or call mix_audio "
    "with no argument to balance everything.";
// Our own wording: the project went away while the tool waited for its sound.
constexpr std::string_view closedMessage =
    "The project was closed while its sound was being listened to; nothing was changed.";

// Goes by the kind of content alone, so a video counts even when its file holds no audio track.
// mixReport still leaves such a clip out if it has no profile.
bool hasSound(const Clip& clip) {
    return clip.layer.content.is<LayerContent::Video>() ||
           clip.layer.content.is<LayerContent::Audio>();
}

// Halves round away from zero: -16.27 becomes -162.7, then -163, then -16.3.
double roundTenths(double value) {
    return std::round(value * 10) / 10;
}

Json clipReport(const Clip& clip, const SoundProfile& profile) {
    const char* role = "other";
    switch (AudioMix::classifyRole(profile)) {
        case AudioMix::Role::voice:
            role = "voice";
            break;
        case AudioMix::Role::music:
            role = "music";
            break;
        case AudioMix::Role::other:
            break;
    }
    Json report{{"clip_id", clip.id.toString()},
                {"name", clip.layer.name},
                {"is", role},
                {"volume", AgentTools::roundHundredths(clip.volume)},
                {"lower_under_voices", clip.duck.has_value()},
                {"clean_voice", clip.voice.has_value()}};
    // Loudness may be unmeasured or not finite, and JSON has no number for infinity or NaN, so the
    // key is left out in those cases.
    if (profile.loudness && std::isfinite(*profile.loudness))
        report["loudness_lufs"] = roundTenths(*profile.loudness);
    // The sign is flipped: a stored depth of -12 is reported as 12, matching the positive drop
    // that depth_db takes as an argument.
    if (clip.duck) report["depth_db"] = -clip.duck->depth;
    return report;
}

Task<ToolOutput> autoMix(std::shared_ptr<ProjectEditor> editor) {
    // Turns the editor's callback into something to await; the lambda's own copy of the pointer
    // keeps the editor alive for the call.
    EditorCompletion<AudioMix::Report> mixing(
        [editor](auto done) { editor->autoMix(std::move(done)); });
    const std::optional<AudioMix::Report> report = co_await mixing;
    // Another project may have been opened, or this one closed, during the wait. Without this
    // check the report would describe a project that is no longer open.
    if (!AgentTools::isOpenEditor(editor)) throw AIError(std::string(closedMessage));
    Json answer = mixReport(*editor);
    // Without a report from the editor the answer simply lacks "done"; the clips and voice ranges
    // are still sent.
    if (report) answer["done"] = report->describe();
    co_return ToolOutput::json(std::move(answer));
}

// Arguments by value: the frame outlives its caller's expression.
Task<ToolOutput> mixClip(std::shared_ptr<ProjectEditor> editor, Json arguments) {
    const std::optional<Uuid> id = AgentTools::readUUID(args::find(arguments, "clip_id"));
    // A missing or unreadable id and an id that names no clip both end as an empty optional, so
    // they share one message.
    const std::optional<Clip> clip =
        id ? editor->getProject().timeline.findClip(*id) : std::optional<Clip>();
    if (!clip) throw AIError(std::string(unknownSoundClipMessage));
    if (!hasSound(*clip)) throw AIError(std::string(noSoundMessage));

    ClipSound sound;
    sound.cleanVoice = args::readFlag(arguments, "clean_voice");
    sound.lowerUnderVoices = args::readFlag(arguments, "lower_under_voices");
    sound.depth = args::readDouble(arguments, "depth_db");
    sound.volume = args::readDouble(arguments, "volume");
    // Tests whether a setting was given, not its value: clean_voice false or volume 0 is enough to
    // go on. The refusal comes before the listening, so an empty request costs no wait.
    if (!sound.cleanVoice && !sound.lowerUnderVoices && !sound.depth && !sound.volume)
        throw AIError(std::string(noSettingMessage));

    EditorCompletion<> listening([editor](auto done) { editor->listenToSounds(std::move(done)); });
    co_await listening;
    if (!AgentTools::isOpenEditor(editor)) throw AIError(std::string(closedMessage));
    // The clip may have gone meanwhile: then nothing changes and the report still comes.
    if (editor->getProject().timeline.locateClip(*id)) setClipSound(*editor, *id, sound);
    co_return ToolOutput::json(mixReport(*editor));
}

Task<ToolOutput> mixAudio(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Json* clipID = args::find(arguments, "clip_id");
    // Any string counts as a wish for one clip, so a misspelt id is refused in mixClip instead of
    // rebalancing the whole project.
    if (clipID && clipID->is_string()) {
        // clipID points into arguments and must not be read after this move.
        Task<ToolOutput> mixing = mixClip(editor, std::move(arguments));
        co_return co_await mixing;
    }
    Task<ToolOutput> mixing = autoMix(editor);
    co_return co_await mixing;
}

}  // namespace

Json mixReport(const ProjectEditor& editor) {
    const Project& project = editor.getProject();
    Json clips = Json::array();
    std::vector<AudioMix::Span> voices;
    SoundProfiles& profiles = SoundProfiles::shared();
    for (const Track& track : project.timeline.tracks) {
        for (const Clip& clip : track.clips) {
            if (!hasSound(clip)) continue;
            const std::optional<Uuid> asset = clip.layer.content.getAssetID();
            if (!asset) continue;
            const std::optional<SoundProfile> profile = profiles.lookupProfile(*asset);
            if (!profile) continue;
            clips.push_back(clipReport(clip, *profile));
            // Voice ranges are gathered only for clips that give way to voices, so voices_heard is
            // empty when no clip is lowered.
            if (!clip.duck) continue;
            for (const SoundProfile::Span& span : editor.getVoiceSpans(clip))
                voices.push_back({span.start, span.end});
        }
    }
    // Joined once at the end: the union of the ranges is the same as joining after each clip.
    voices = AudioMix::mergeSpans(std::move(voices), 0);
    // The limit is applied after the merge, so overlapping ranges such as 1–3 and 2–5 take one
    // place, not two.
    Json heard = Json::array();
    for (std::size_t i = 0; i < voices.size() && i < maxVoiceRanges; ++i)
        heard.push_back(Json::array({AgentTools::roundHundredths(voices[i].lower),
                                     AgentTools::roundHundredths(voices[i].upper)}));
    return Json{{"clips", std::move(clips)}, {"voices_heard", std::move(heard)}};
}

std::vector<AgentTool> makeTools() {
    auto flag = [] { return Json{{"type", "boolean"}}; };
    auto number = [] { return Json{{"type", "number"}}; };
    // Nothing is required, because a call without arguments is the form that balances everything;
    // mixClip checks what a single clip needs. The description is split right after its hex
    // escapes, since such an escape takes in all hex digits that follow and would swallow the 16.
    return {AgentTool{
        .name = "mix_audio",
        .description =
            "Balances the sound of the open project on this computer (free). With no argument: "
            "listens to every sound, brings each voice to the loudness talking videos are "
            "mastered at (\xE2\x88\x92" "16 LUFS), sets the music a little under them and makes it "
            "drop 12 dB while someone speaks, coming back in the pauses. Call it after add_music "
            "or a voice-over. With clip_id: sets that clip only: lower_under_voices (true or "
            "false), depth_db (3 to 24, how far it drops; default 12), volume (1 = as recorded, "
            "up to 4), clean_voice (true or false: for a spoken clip, cuts the rumble, evens out "
            "loud and quiet words, adds presence and keeps it from distorting; its volume then "
            "goes to 1, which is broadcast level). Returns what each clip is (voice, music, "
            "other), its loudness, its volume, whether it gives way, and where on the timeline "
            "voices are heard.",
        .properties = {{"clip_id", {{"type", "string"}}},
                       {"lower_under_voices", flag()},
                       {"depth_db", number()},
                       {"volume", number()},
                       {"clean_voice", flag()}},
        .required = {},
        .run = mixAudio}};
}

}  // namespace pelmora::SoundTools
