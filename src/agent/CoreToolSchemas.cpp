/*
 * Builds, on first use, the table of names, descriptions and argument schemas through which the
 * model learns the core tools. Lists of presets, transitions, formats and models are read from
 * their enumerations or catalogues and worked into both the prose and the schemas, so most
 * additions there reach the model without an edit here. buildSchemas does this work once and
 * coreToolSchemas keeps the result for the rest of the program. The small catalogue functions at
 * the end feed the same build and can also be called on their own.
 */
#include "agent/CoreToolSchemas.h"

#include <cstddef>

#include "agent/SchemaParts.h"
#include "model/Adjustments.h"
#include "model/CanvasFormat.h"
#include "model/LayerContent.h"
#include "model/LoopMotion.h"
#include "model/MotionPreset.h"
#include "model/TransitionKind.h"
#include "motion/MotionPlanFormat.h"
#include "video/MontagePlayer.h"

namespace pelmora::AgentTools {

namespace {

using namespace SchemaParts;

// The first letter-by-letter motion preset; it and every later case move parts of a text.
constexpr auto firstLetterPreset = MotionPreset::typewriter;

// Gives the tail of the preset names, from firstLetterPreset to the last one. It relies on
// declaration order: a preset added after typewriter is presented to the model as a letter preset,
// so one that moves the whole clip belongs before it.
std::vector<std::string_view> letterPresetNames() {
    const auto& values = EnumNames<MotionPreset>::values;
    // The enumerator's value serves as an index into the name table, so the two must run in step
    // from zero. If typewriter had the value 5, the first five names would be skipped and the
    // sixth would open the list. The cast is needed because a scoped enumeration does not convert
    // to an iterator offset by itself.
    return {values.begin() + static_cast<std::ptrdiff_t>(firstLetterPreset), values.end()};
}

std::vector<ToolSchema> buildSchemas() {
    // These name lists come straight from the enumerations, so a new case appears in every
    // description and choice built from them below.
    const auto transitions = namesOf<TransitionKind>();
    const auto presets = namesOf<MotionPreset>();
    const auto loops = namesOf<LoopMotion>();
    const auto adjustments = namesOf<AdjustmentKey>();
    const auto captionPresets = namesOf<CaptionPreset>();
    // Used by create_project alone; switch_workspace spells out its own list because it offers one
    // workspace more.
    const std::vector<std::string_view> workspaces{"design", "montage"};
    std::vector<std::string_view> resolutions;
    // Feeds the choice of export_video. The description of that tool names its resolutions by
    // hand, so a new one has to be added to the prose there as well.
    for (const ExportSettings::Resolution resolution : ExportSettings::allResolutions())
        resolutions.push_back(ExportSettings::rawValue(resolution));

    // For update_clip the names of transitions, filters and animations appear only in this text,
    // since their arguments are declared as plain strings. That leaves room for "none", which is
    // written in by hand after the joined lists. The letter presets are named twice, once among
    // all presets and once as the group that moves letters, words or lines.
    const std::string updateClipDescription =
        "Changes a clip. Times in seconds. transition: " + join(transitions) +
        ", none. filter: " + join(filterLookIDs()) +
        ", none. animation_in / animation_out: " + join(presets) + " (the letter ones — " +
        join(letterPresetNames()) +
        " — move each letter, word or line of text and captions; for curves, letter order and "
        "several clips at once, use animate). animation_loop: " +
        join(loops) +
        ". all_captions: apply the animations to every caption on the clip's track. "
        "behind_subject: true makes a title, a caption, a block or a sticker pass behind who or "
        "what stands in front of the video under it, a speaker, a product, a pet (found on this "
        "computer, frame by frame; with all_captions, every caption of the track): for one big "
        "word behind a speaker, not for text that must all be read.";

    // Shared by add_captions and caption_look, so that both tools offer the same presets in the
    // same order.
    const std::string captionPresetList = join(captionPresets);

    std::vector<ToolSchema> tools;
    // One slot for each push_back below, which spares the vector from moving its long strings as
    // it grows. It is not a limit: with one tool more the vector would simply reallocate.
    tools.reserve(39);

    // The entries are filled by position: name, description, properties, required. A tool without
    // arguments still carries an empty JSON object, so its properties can be read like those of
    // the others. The order of these calls is the order in which the tools are listed.
    tools.push_back({"get_project",
                     "Returns the open project: format, pages (designs) with their layers, and "
                     "the timeline (tracks, clips with ids, start, duration, trim, content). Call "
                     "this first.",
                     Json::object(),
                     {}});
    tools.push_back(
        {"list_projects", "Lists saved projects (id, name, format, updated).", Json::object(), {}});
    tools.push_back({"open_project",
                     "Opens a saved project by id.",
                     {{"project_id", string()}},
                     {"project_id"}});
    // The same ids go into the prose and into the choice of create_project, so the text cannot
    // name a format that the schema refuses.
    std::vector<std::string_view> formats;
    for (const CanvasFormat& format : CanvasFormat::presets()) formats.push_back(format.id);
    tools.push_back({"create_project",
                     "Creates and opens a project. format: " + join(formats) + ".",
                     {{"format", choice(formats)},
                      {"name", string()},
                      {"workspace", choice(workspaces)}},
                     {"format"}});
    tools.push_back({"switch_workspace",
                     "Shows the design editor or the video montage.",
                     // The tool reads the 3D workspace too: it is one of the choices.
                     {{"workspace", choice({"design", "montage", "scene3D"})}},
                     {"workspace"}});
    tools.push_back({"list_media",
                     "Lists the media library (id, kind, name, duration, width, height, is_ai, "
                     "prompt).",
                     {{"kind", choice({"image", "video", "audio"})}},
                     {}});
    tools.push_back({"import_media",
                     "Imports local files (absolute paths) into the library. Returns the new "
                     "asset ids.",
                     {{"paths", strings()}},
                     {"paths"}});
    // Only the asset is required. The text states what a missing start means, because the schema
    // itself carries no default.
    tools.push_back({"add_to_timeline",
                     "Adds a library asset to the montage. track: main (magnetic main video "
                     "track), overlay (picture-in-picture), audio. start in seconds (default: "
                     "playhead).",
                     {{"asset_id", string()},
                      {"track", choice({"main", "overlay", "audio"})},
                      {"start", number()}},
                     {"asset_id"}});
    // The animation is a strict choice of preset names here, while update_clip takes a plain
    // string. A clip that should have no entrance is described by leaving the argument out, as
    // "none" is not added to this list.
    tools.push_back({"add_text_clip",
                     "Adds an animated text over the video. position: top, center, bottom. size: "
                     "fraction of the video height (0.03–0.12).",
                     {{"text", string()},
                      {"start", number()},
                      {"duration", number()},
                      {"position", choice({"top", "center", "bottom"})},
                      {"size", number()},
                      {"color", string("hex, e.g. #FFD60A")},
                      {"animation", choice(presets)}},
                     {"text"}});
    // Leaving out clip_id widens the cut instead of failing, so only the time is required.
    tools.push_back({"split_at",
                     "Cuts clips at a time (seconds). With clip_id only that clip, otherwise "
                     "every clip under that time.",
                     {{"time", number()}, {"clip_id", string()}},
                     {"time"}});
    tools.push_back({"delete_clips",
                     "Deletes clips; the main track closes gaps.",
                     {{"clip_ids", strings()}},
                     {"clip_ids"}});
    // Every argument but clip_id is optional, so a call can name just the values it changes. The
    // numbers carry no bounds in the schema.
    tools.push_back({"update_clip",
                     updateClipDescription,
                     {{"clip_id", string()},
                      {"start", number()},
                      {"duration", number()},
                      {"trim_in", number()},
                      {"speed", number()},
                      {"volume", number()},
                      {"fade_in", number()},
                      {"fade_out", number()},
                      {"opacity", number()},
                      {"transition", string()},
                      {"animation_in", string()},
                      {"animation_out", string()},
                      {"animation_loop", string()},
                      {"animation_in_duration", number()},
                      {"animation_out_duration", number()},
                      {"all_captions", flag()},
                      {"filter", string()},
                      {"filter_intensity", number()},
                      {"ken_burns", flag()},
                      {"behind_subject", flag()}},
                     {"clip_id"}});
    // The keys of adjustments are not fixed in the schema: it accepts any name as long as the
    // value is a number. {"exposure": 0.5} has the right shape, {"exposure": "0.5"} has not. The
    // valid names and ranges reach the model only through the description.
    tools.push_back(
        {"adjust_clip",
         "Color and tone of a visual clip. Keys: " + join(adjustments) +
             ". Values -1…1 (exposure -3…3, hue in degrees).",
         {{"clip_id", string()},
          {"adjustments", {{"type", "object"}, {"additionalProperties", {{"type", "number"}}}}}},
         {"clip_id", "adjustments"}});
    // The times are counted in the clip's used media, not on the timeline, and keep_segments reads
    // them on the same scale. A sentence returned as 12 to 15.5 is kept by passing start 12 and
    // end 15.5, wherever the clip sits in the montage.
    tools.push_back({"get_transcript",
                     "Transcribes a video or audio clip on this computer (free) and returns "
                     "sentences with ids and times in seconds from the start of the clip's used "
                     "media. Use it to decide what to keep, then call keep_segments.",
                     {{"clip_id", string()}, {"language", string("e.g. fr-FR, en-US")}},
                     {"clip_id"}});
    // The order of the array is meaningful: ranges 8 to 10 and then 0 to 3 put the later words
    // first. The inner "required" belongs to each segment, while the list at the end of the entry
    // covers the tool's own arguments. Inside a segment, names other than start and end are ruled
    // out by additionalProperties.
    tools.push_back({"keep_segments",
                     "Re-cuts a clip to keep only these time ranges (seconds, as returned by "
                     "get_transcript), in the given order, and closes the gaps. Ideal to remove "
                     "retakes, stumbles and fillers.",
                     {{"clip_id", string()},
                      {"segments",
                       {{"type", "array"},
                        {"items",
                         {{"type", "object"},
                          {"properties", {{"start", number()}, {"end", number()}}},
                          {"required", Json::array({"start", "end"})},
                          {"additionalProperties", false}}}}}},
                     {"clip_id", "segments"}});
    tools.push_back({"remove_silences",
                     "Removes the blanks between spoken words of a clip (free, on this "
                     "computer).",
                     {{"clip_id", string()}, {"language", string()}},
                     {"clip_id"}});
    // The preset names are joined from the enumeration, but the remarks on pill, neon, gradient
    // and slam are written by hand. A renamed preset must be changed in those remarks too, or the
    // model reads about a name that is no longer in the list.
    tools.push_back({"add_captions",
                     "Transcribes a clip (free, on this computer) and adds animated captions. "
                     "preset: " +
                         captionPresetList +
                         " (pill: grey words on a light plate that darken as they are said; "
                         "neon: dim letters, the spoken word glows; gradient: a gradient runs "
                         "through the spoken word; slam: one huge word at a time). active_color: "
                         "hex for the spoken word. Then caption_look can light key words.",
                     {{"clip_id", string()},
                      {"language", string()},
                      {"preset", string()},
                      {"active_color", string()}},
                     {"clip_id"}});
    // No argument is required: without clip_id the tool addresses all captions on the timeline.
    // The preset is a strict choice here, whereas add_captions takes it as a plain string.
    tools.push_back(
        {"caption_look",
         "Restyles the captions already on the timeline (all of them, or those of the track of "
         "clip_id). preset: " +
             captionPresetList +
             ". active_color: hex. key_words: the words to keep lit for as long as their caption "
             "shows, the one or two that carry a phrase (a figure, a name, the point), given as "
             "they are said; \"auto\" picks them (at most one a caption, two captions in five); "
             "[] puts every word back. Keep them rare: a caption in three at most.",
         {{"clip_id", string()},
          {"preset", choice(captionPresets)},
          {"active_color", string()},
          {"key_words",
           {{"anyOf", Json::array({string(), strings()})},
            {"description", "\"auto\", or a list of words"}}}},
         {}});
    // The models offered follow imageModelIDs. The cost is stated in the description because that
    // is where the model can weigh it before calling; the same holds for generate_video.
    tools.push_back({"generate_image",
                     "Generates an image with AI (costs credits). It lands in the media library; "
                     "add_to: design (on the current page), timeline (at the playhead) or none.",
                     {{"prompt", string()},
                      {"aspect_ratio", string()},
                      {"model", choice(imageModelIDs())},
                      {"add_to", choice({"design", "timeline", "none"})},
                      {"transparent", flag()}},
                     {"prompt"}});
    // The duration is declared as an integer, unlike the clip times of the editing tools, which
    // may be fractions: 5 fits the schema, 5.5 does not.
    tools.push_back(
        {"generate_video",
         "Generates a video shot with AI (costs credits, 1–3 minutes) and appends it "
         "to the main track.",
         {{"prompt", string()}, {"duration", integer()}, {"model", choice(videoModelIDs())}},
         {"prompt"}});
    // The voice stays a plain string because the joined names are only examples, as the ellipsis
    // after them tells the model, and 'mac' is accepted beside them.
    tools.push_back({"generate_voice",
                     "Speaks a text (voice-over) and puts it on an audio track at `start`. "
                     "voice: an ElevenLabs name (" +
                         join(featuredVoiceNames()) + "…) or 'mac' for the free on-device voice.",
                     {{"text", string()}, {"voice", string()}, {"start", number()}},
                     {"text"}});
    tools.push_back({"design_add_text",
                     "Adds a text to the current design page. x, y: center as fractions of the "
                     "page (0–1). size: fraction of the page height.",
                     {{"text", string()},
                      {"x", number()},
                      {"y", number()},
                      {"size", number()},
                      {"color", string()},
                      {"font", string()}},
                     {"text"}});
    tools.push_back({"design_add_image",
                     "Places a library image on the current page. fill: true to cover the page "
                     "as a background.",
                     {{"asset_id", string()}, {"fill", flag()}},
                     {"asset_id"}});
    tools.push_back({"design_set_background",
                     "Sets the current page background to a hex color, or a gradient from two "
                     "hex colors.",
                     {{"color", string()}, {"color2", string()}},
                     {"color"}});
    // The time may be left out, which is also how the tool is called when a design page is open.
    tools.push_back({"render_frame",
                     "Returns a picture of the montage at `time` (or of the current design page) "
                     "so you can check your work.",
                     {{"time", number()}},
                     {}});
    tools.push_back({"export_video",
                     "Renders the montage to an MP4 and returns its path. resolution: 720p, "
                     "1080p, 2K, 4K.",
                     {{"path", string()}, {"resolution", choice(resolutions)}},
                     {}});
    // The time counts from the start of the clip, not of the montage: for a clip that begins at 10
    // s, the montage moment 12 s is time 2. Only the clip and the time are required, so one
    // property can be animated while the others hold.
    tools.push_back({"set_keyframe",
                     "Animates a visual clip: sets a keyframe `time` seconds into the clip. x, y: "
                     "center as fractions of the canvas (0–1); scale: 1 = the clip's own size; "
                     "rotation in degrees; opacity 0–1. Omitted values keep what the clip shows "
                     "at that time. Pelmora eases between keyframes.",
                     {{"clip_id", string()},
                      {"time", number()},
                      {"x", number()},
                      {"y", number()},
                      {"scale", number()},
                      {"rotation", number()},
                      {"opacity", number()}},
                     {"clip_id", "time"}});
    // The prose guide and the schema of a clip entry both come from MotionDirector, so a change to
    // the plan format is made there and not in this table. The line break before the guide keeps
    // it apart from the introduction.
    tools.push_back(
        {"animate",
         "Motion design, as a senior motion designer would: sets entrances, exits, "
         "loops and transitions for several clips at once, with curves and letter "
         "timing. One undo step. Pass clips as in the plan format below; use \"keep\" "
         "to leave a field alone. An entry for any caption clip styles all captions "
         "of its track.\n" +
             MotionDirector::planGuide(),
         {{"motion_blur", flag()},
          {"clips", {{"type", "array"}, {"items", MotionDirector::makeClipPlanSchema()}}}},
         {"clips"}});
    // The style names are typed out twice, in the description and in the choice, so a new style
    // must be added in both places.
    tools.push_back(
        {"auto_animate",
         "Animates the whole video (or the given clips) in one style by rules, "
         "instantly and for free: premium, punchy, playful, cinematic, glitch, "
         "minimal. on_beat lands entrances on detected beats. A good first pass "
         "before refining with animate.",
         {{"style", choice({"premium", "punchy", "playful", "cinematic", "glitch", "minimal"})},
          {"on_beat", flag()},
          {"clip_ids", strings()}},
         {"style"}});
    // Both arguments are optional, so the model can ask for a filmstrip without first looking up
    // clip ids.
    tools.push_back({"render_motion",
                     "Returns a filmstrip of how clips move: one row per clip, frames across its "
                     "entrance, rendered exactly as the export (motion blur included). Look at it "
                     "to judge and refine an animation. Without clip_ids, the most important "
                     "clips.",
                     {{"clip_ids", strings()}, {"frames", integer()}},
                     {}});
    tools.push_back({"clear_keyframes",
                     "Removes a clip's keyframes, leaving it where it shows now.",
                     {{"clip_id", string()}},
                     {"clip_id"}});
    tools.push_back({"auto_reframe",
                     "Fills the canvas with a video clip and pans to follow its subject (faces "
                     "first). Free, on this computer. Use it for landscape footage in a vertical "
                     "video.",
                     {{"clip_id", string()}},
                     {"clip_id"}});
    // Comes before cut_to_beats in the table as it does in use: the cuts land on beats that this
    // tool has marked.
    tools.push_back({"detect_beats",
                     "Finds the beat of a music clip (free, on this computer), marks every beat "
                     "on the timeline and returns the tempo and beat times.",
                     {{"clip_id", string()}},
                     {"clip_id"}});
    // The schema asks only for an integer; that it should be 1, 2 or 4 is said in the description
    // alone.
    tools.push_back({"cut_to_beats",
                     "Re-times the main track so every cut lands on a detected beat. "
                     "beats_per_clip: 1, 2 or 4. Call detect_beats first.",
                     {{"beats_per_clip", integer()}},
                     {"beats_per_clip"}});
    // The fill mixes two fixed words with free hex colors, which a closed list of choices could
    // not express. Since neither argument is required, the frame rate can be set without touching
    // the fill.
    tools.push_back({"set_canvas",
                     "What shows behind main-track clips that don't fill the frame: black, blur "
                     "(a blurred copy of the clip), or a hex color like #101020. Also sets the "
                     "frame rate if fps is given (24, 25, 30 or 60).",
                     {{"fill", string()}, {"fps", integer()}},
                     {}});
    tools.push_back({"freeze_frame",
                     "Holds the main-track frame at `time` seconds for 3 s.",
                     {{"time", number()}},
                     {"time"}});
    // Removal is the same tool with enabled false, so the color and strength are not needed for it
    // and only the clip is required.
    tools.push_back(
        {"chroma_key",
         "Makes a color transparent in a video or image clip (green screen). color: "
         "green, blue or a hex color; strength 0–1 (default 0.35). Pass enabled false "
         "to remove it.",
         {{"clip_id", string()}, {"color", string()}, {"strength", number()}, {"enabled", flag()}},
         {"clip_id"}});
    tools.push_back({"get_brand",
                     "Returns the user's brand kit: colors (hex), heading and body fonts, and "
                     "logo asset ids. Use them when designing for the user.",
                     Json::object(),
                     {}});
    tools.push_back({"undo", "Undoes the last edit.", Json::object(), {}});
    return tools;
}

}  // namespace

// The reference stays valid until the program ends, so callers may keep it or point into the
// table. The order of its elements is the order of the tools.
const std::vector<ToolSchema>& coreToolSchemas() {
    // The local static is built by the first call, and the language makes concurrent first calls
    // wait for it. buildSchemas must never call this function, since entering the initialization
    // again from within is undefined. The catalogues it reads are local statics too, so no order
    // of start-up between source files matters.
    static const std::vector<ToolSchema> schemas = buildSchemas();
    return schemas;
}

const std::vector<std::string_view>& filterLookIDs() {
    // These ids are joined into the text of update_clip in this order; "none" is added there and
    // does not belong in this list. The views point to string literals, so they never dangle.
    static const std::vector<std::string_view> ids{
        "vivid", "galaxy", "cinema", "noir",   "mono",  "retro", "vintage", "instant", "chrome",
        "warm",  "cold",   "drama",  "pastel", "night", "sepia", "fade",    "neon",    "matte"};
    return ids;
}

const std::vector<std::string_view>& imageModelIDs() {
    // This list becomes the choice of generate_image, so an id removed here is no longer offered
    // to the model.
    static const std::vector<std::string_view> ids{"nano-banana-2", "nano-banana-pro",
                                                   "gpt-image-2", "seedream-5-lite", "flux-dev"};
    return ids;
}

const std::vector<std::string_view>& videoModelIDs() {
    // Plays the same part for generate_video, whose schema offers exactly these ids.
    static const std::vector<std::string_view> ids{"seedance-1.5", "kling-2.5",    "wan-2.5",
                                                   "kling-3",      "veo-3.1-fast", "seedance-2.0",
                                                   "veo-3.1"};
    return ids;
}

const std::vector<std::string_view>& featuredVoiceNames() {
    // Used in prose only: a name added here lengthens the examples in generate_voice but does not
    // change which values its schema admits.
    static const std::vector<std::string_view> names{"Aria",  "Roger",   "Sarah",
                                                     "Laura", "Charlie", "George"};
    return names;
}

}  // namespace pelmora::AgentTools
