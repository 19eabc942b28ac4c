// The published face of the study and motion tools: for each of the 20, in table order, its
// name, the description the model reads and the JSON schema of its arguments. Lists inside the
// texts and "enum"s follow the enumerations they come from, in their declaration order.

#include <string>

#include "agent/SchemaParts.h"
#include "agent/families/StudyTools.h"
#include "model/BlendMode.h"
#include "model/Curve.h"
#include "model/LoopMotion.h"
#include "model/MotionPreset.h"
#include "model/ShapeContent.h"
#include "model/TransitionKind.h"

namespace pelmora::StudyTools {

namespace {

using namespace SchemaParts;
using AgentTools::ToolSchema;

// These are views, valid as long as the text behind the presets' names is. The names come from the
// same Curve::presets() that applyMotionArguments searches for an exact match, so a curve offered
// to the model is one that it can apply.
std::vector<std::string_view> curveNames() {
    std::vector<std::string_view> names;
    for (const CurvePreset& preset : Curve::presets()) names.push_back(preset.name);
    return names;
}

// Each entry gives a name, a description, the argument schemas and the names of the required
// arguments, in that order. An empty last list means that a call may leave out any argument. Many
// limits and defaults stand in the description alone, so the schema by itself doesn't hold the
// model to them.
std::vector<ToolSchema> buildSchemas() {
    const auto presets = namesOf<MotionPreset>();
    const auto transitions = namesOf<TransitionKind>();
    const auto loops = namesOf<LoopMotion>();
    const auto shapes = namesOf<ShapeKind>();
    // Used in the text of add_shape_clip, not as an "enum": the "blend" arguments below are plain
    // strings.
    const auto blends = namesOf<BlendMode>();
    const auto curves = curveNames();
    // Written out by hand, unlike the lists above. The description of music_edit explains the same
    // three words, so a change here needs one there too.
    const std::vector<std::string_view> paces{"chill", "groove", "hype"};
    // Also written by hand, and explained one by one in the description of speed_ramp. A new
    // preset has to be added in both places.
    const std::vector<std::string_view> rampPresets{"velocity", "ramp_up", "slow_down", "bullet",
                                                    "punch"};

    // Only the length in beats is required. The picture may come from asset_id, color or gradient,
    // and the schema doesn't say that one of them must be given; that choice is explained in the
    // description of beat_sequence.
    const Json shot = {
        {"type", "object"},
        {"properties",
         {{"asset_id", string()},
          {"color", string()},
          {"gradient", strings()},
          {"beats", number()},
          {"trim_in", number()},
          {"animation", choice(presets)},
          {"ken_burns", flag()},
          {"transition", choice(transitions)},
          {"transition_duration", number()}}},
        {"required", Json::array({"beats"})}};
    // Neither key is marked as required, so a point with just one of them still fits this schema.
    const Json point = {{"type", "object"},
                        {"properties", {{"at", number()}, {"speed", number()}}}};

    std::vector<ToolSchema> tools;
    // Matches the number of entries below and merely saves reallocations; one entry more would
    // still be added correctly.
    tools.reserve(20);

    // The file can be named by path or by asset_id, so neither is required. The same pair, with
    // the same shared schemas, appears in the other tools that take a file in either way. The
    // description points on to video_frames, and its text names tools that must exist under
    // exactly those names.
    tools.push_back(
        {"study_video",
         "Studies a video on this computer (free): every shot with its start/end, how it's joined "
         "(cut, flash, fade), the camera move (push in, pull out, pan, rotate, shake, with "
         "numbers), brightness and colours, the elements that stand out (boxes you can cut out "
         "with cut_out_elements); the text on screen with its timing, position, size and how it "
         "arrives (slam, pop, slide, type); the music's tempo, beats, accents (hardest hits), "
         "drops and loudness; and how the edit follows the music (cuts on beats, shot length in "
         "beats). Takes 10–60 s the first time, then it's cached. Look at the shots with "
         "video_frames afterwards.",
         {{"path", pathSchema()},
          {"asset_id", assetIDSchema()},
          {"read_text", flag()},
          {"elements", flag()}},
         {}});
    // start and end are required but step isn't. The limit of 60 frames ties the three together:
    // at a step of 0.5 s one sheet reaches about 30 s, so a longer span needs a larger step or a
    // second call. The marks at cuts depend on what study_video found.
    tools.push_back(
        {"video_frames",
         "A contact sheet of a video: frames from start to end every step seconds (as fine as "
         "one frame, 1/fps), each labelled with its time; frames at a cut found by study_video "
         "are marked ◆. Up to 60 frames per sheet. Use it to see what happens in a shot, the "
         "timing of text, a transition, an impact.",
         {{"path", pathSchema()},
          {"asset_id", assetIDSchema()},
          {"start", number()},
          {"end", number()},
          {"step", number()},
          {"columns", integer()}},
         {"start", "end"}});
    // size is written out as an object so that it can carry its default in a description of its
    // own; the description of the tool doesn't mention it. Unlike in cut_out_elements, time is
    // required here.
    tools.push_back({"video_frame",
                     "One frame of a video at `time`, large, to read details.",
                     {{"path", pathSchema()},
                      {"asset_id", assetIDSchema()},
                      {"time", number()},
                      {"size", {{"type", "integer"},
                                {"description", "longest side in pixels (default 1080)"}}}},
                     {"time"}});
    // time matters for a video and means nothing for an image. As the tool takes both, the schema
    // leaves it optional and the description says when it counts.
    tools.push_back(
        {"cut_out_elements",
         "Separates what stands out in a frame (a character, an object, a logo) from its "
         "background, each element on its own with transparency — like a background remover "
         "that keeps one subject, but for every element — and adds them to the library as PNG "
         "images you can animate (the last one is all of them together). Returns their asset "
         "ids and where each was in the frame (x, y, w, h, 0–1, top-left). Works on a video at "
         "`time`, or on an image.",
         {{"path", pathSchema()}, {"asset_id", assetIDSchema()}, {"time", number()}},
         {}});
    // asset_id uses a plain string schema here. The shared one reads "Or a library asset id",
    // which makes sense next to a path; this tool takes no path, so the id is the one way to name
    // the picture and is required.
    tools.push_back({"view_asset",
                     "Shows a library asset (an image, or a video's frame at `time`) so you can "
                     "check it.",
                     {{"asset_id", string()}, {"time", number()}},
                     {"asset_id"}});
    // The beats returned here are in seconds, the form that the `beats` argument of beat_sequence
    // takes, and the accents suit the `times` of impact and camera. The descriptions lead the
    // model from one tool to the next, so the units must stay the same in them.
    tools.push_back(
        {"music_rhythm",
         "The rhythm of a song or of a video's soundtrack (free, on this computer): tempo, every "
         "beat, bars (every 4th beat from the strongest), accents (the hardest hits — where "
         "impacts and cuts feel best), drops (where it surges), and loudness every 0.25 s. Use "
         "it to time cuts, slams, flashes and punches.",
         {{"path", pathSchema()}, {"asset_id", assetIDSchema()}},
         {}});
    // "beats" has two meanings: inside a shot it's a length counted in beats, at the top level
    // it's the list of beat times in seconds. With beats at 0, 0.5, 1.0 and 1.5 s, a first shot of
    // 2 beats ends at 1.0 s. The transition names in the text come from the same list as the
    // "enum" of a shot, so the two can't differ.
    tools.push_back(
        {"beat_sequence",
         "Builds the main track as a sequence of shots timed on the music's beats. Each shot: an "
         "asset (image or video) — or a plain color / gradient [top, bottom] background to "
         "build on with titles, shapes and cut-outs — how many beats it lasts (0.5, 1, 2… "
         "fractions allowed), optionally trim_in (seconds into a video), an entrance animation, "
         "and a transition into it from the previous shot (" +
             join(transitions) +
             "; transition_duration in seconds). The beat grid comes from `beats` (seconds, e.g. "
             "from music_rhythm), or the beats marked on the timeline. start_beat: index of the "
             "beat the sequence starts on (0 by default); the first shot also covers any time "
             "before it. Replaces the main track unless append is true. Returns the clip ids in "
             "order.",
         {{"shots", {{"type", "array"}, {"items", shot}}},
          {"beats", numbers()},
          {"start_beat", integer()},
          {"append", flag()}},
         {"shots"}});
    // The kinds come from impactKinds(), which the camera tool uses as well, so the two tools
    // offer the same moves. times is required here because a clip has no cuts to fall back on,
    // while camera can use on_cuts instead. The range of strength stands in the text alone.
    tools.push_back(
        {"impact",
         "Adds the energy of an edit to a clip at given moments (timeline seconds), as "
         "keyframes: punch (a quick zoom-in that settles back — on a beat or a hit), shake (the "
         "camera shudders and calms), slam (arrives big and hits, then shakes), zoom_in / "
         "zoom_out (a continuous push over `duration`). strength 0.5–3 (1 = tasteful).",
         {{"clip_id", string()},
          {"times", numbers()},
          {"kind", choice(impactKinds())},
          {"strength", number()},
          {"duration", number()}},
         {"clip_id", "times", "kind"}});
    // from has a description but no type, because it takes either a number or the word "drop";
    // giving it one type would rule out the other form. Nothing is required: the song may come
    // from song or song_path, and the footage from the main track. With chill a shot lasts 4
    // beats, which at 120 beats a minute is 2 s.
    tools.push_back(
        {"music_edit",
         "Edits footage to a song in one step, the way an editor cuts to music: every cut on a "
         "beat, shots that stretch in quiet parts, quick half-beat cuts building into each drop, "
         "the drop held and hit (flash, camera shake), velocity ramps whose slow motion lands on "
         "the accents, a camera punch on accented cuts. Replaces the main track, the music and "
         "the camera. song: asset_id (a song, or a video whose soundtrack to use) or path. "
         "footage: asset_ids in the order to use them (videos and images; default: the clips "
         "already on the main track). pace: chill (4 beats a shot, crossfades), groove (2, "
         "zoom-through on drops), hype (1, flashes and shakes). from: seconds into the song (a "
         "number, or \"drop\" to start 4 beats before its first drop). length: seconds "
         "(default: up to 30). ramps, camera: default true. keep_sound: keep the footage's own "
         "sound under the song. framing: fill (default, crops to the frame) or fit (whole "
         "picture, bars). order: best (the liveliest moments of each video, default) or story "
         "(each video's moments in their own order — a teaser or recap that tells it start to "
         "end). Then build on it with titles, shapes, impacts and speed_ramp.",
         {{"song", string()},
          {"song_path", string()},
          {"footage", strings()},
          {"pace", choice(paces)},
          {"from", {{"description", "seconds, or \"drop\""}}},
          {"length", number()},
          {"ramps", flag()},
          {"camera", flag()},
          {"keep_sound", flag()},
          {"framing", choice({"fill", "fit"})},
          {"order", choice({"best", "story"})}},
         {}});
    // box is a plain list of numbers, so its length of four and the order x, y, w, h are told in
    // the text alone. Just the following clip is required, since the description gives a default
    // for the video, the object and the span. The box is in fractions of the video frame, not of
    // the canvas.
    tools.push_back(
        {"track_motion",
         "Motion tracking, like the point tracker of a desktop compositing application: makes a "
         "clip (a title, sticker, shape, cut-out) follow something that moves in a video — frame "
         "by frame, it keeps its place relative to the object. target_clip_id: the clip that "
         "follows. video_clip_id: the video to track (default: the main-track video under the "
         "target). box: [x, y, w, h] (fractions of the video frame, top-left) around the object "
         "at the target's start (see video_frame to find it); omit to follow the subject (the "
         "biggest face, else what stands out). from / to: timeline seconds (default: the "
         "target's span). follow_scale: also grow and shrink with the object. Replaces the "
         "target's keyframes over that span.",
         {{"target_clip_id", string()},
          {"video_clip_id", string()},
          {"box", numbers()},
          {"from", number()},
          {"to", number()},
          {"follow_scale", flag()}},
         {"target_clip_id"}});
    // The percentages in the text describe the zones to the model and are not read by code here,
    // so they have to be kept in step with the check itself. On a frame 1920 high, the top 8 % is
    // about 154 pixels and the bottom 18 % about 346.
    tools.push_back(
        {"check_layout",
         "Checks the frame the way a designer would before export: text that overlaps other "
         "text, text cut by the frame's edge or inside the phone's UI zones (top 8 %, bottom "
         "18 %, and the right 12 % of the lower half on vertical formats), between start and end "
         "(timeline seconds; default the whole video). Positions are the resting ones (after "
         "entrances). Returns each problem with the clips, the time span and the boxes (x, y, w, "
         "h fractions, top-left).",
         {{"start", number()},
          {"end", number()},
          {"ui_zones",
           {{"type", "boolean"},
            {"description", "check the social-app zones (default: on for vertical formats)"}}}},
         {}});
    // decay multiplies from copy to copy: at 0.6 the second copy has 0.6 of the first one's
    // opacity and the third 0.36. The length of the trail is count times delay, so 5 copies at
    // 0.04 s reach back 0.2 s. A count of 0 is a valid value with its own meaning, outside the
    // range of 2 to 10.
    tools.push_back(
        {"echo",
         "Echo, the trailing-copies effect of a desktop compositing application, on a clip: "
         "fading copies trail it where it was a moment before — speed trails for a fast move, a "
         "whip, a slam, a flying character. count 2–10 copies (0 removes it), delay seconds "
         "between copies (0.02–0.15, default 0.04), decay: each copy's opacity relative to the "
         "previous (default 0.6). Only shows while the clip moves (animations, keyframes, "
         "tracking).",
         {{"clip_id", string()},
          {"count", integer()},
          {"delay", number()},
          {"decay", number()}},
         {"clip_id"}});
    // preset, points and clear are three ways to say what should happen, and the schema doesn't
    // forbid giving several. hit_at is in timeline seconds, while the `at` of a point is a
    // fraction of the clip: on a clip from 10 to 14 s, the hit at 12 s corresponds to 0.5.
    tools.push_back(
        {"speed_ramp",
         "A velocity edit on a video clip: its speed changes over the clip while its start and "
         "end stay where they are (so it stays on the beat). Presets: velocity (normal → fast → "
         "slow-motion on the hit → quick exit), ramp_up, slow_down, bullet (slow-motion held "
         "around the hit), punch (fast then a sudden slow-motion at the hit). hit_at: the "
         "timeline second where the slow moment lands — put it on a beat or accent from "
         "music_rhythm. Or give your own `points`: [{at: 0–1 of the clip, speed}]. clear: back "
         "to constant speed. The speeds shrink if the clip's source would run out.",
         {{"clip_id", string()},
          {"preset", choice(rampPresets)},
          {"hit_at", number()},
          {"points", {{"type", "array"}, {"items", point}}},
          {"clear", flag()}},
         {"clip_id"}});
    // Colours, font and weight are plain strings, so a malformed value can still arrive and has to
    // be handled when it's read. Where both fill and gradient are given, readFill takes the
    // gradient if its first two colours parse. The two animation arguments share one list of
    // presets. Sizes mix units: letters and stroke are fractions, the shadow's offset is in design
    // pixels.
    tools.push_back(
        {"add_title",
         "Adds a styled, animated text over the video — for titles, slams, labels, counters and "
         "comic sound effects. x, y: centre as fractions of the frame (0–1). size: letter height "
         "as a fraction of the frame height. fill: a hex colour, or gradient: [top hex, bottom "
         "hex]. stroke_color / stroke_width (fraction of the size, 0.05–0.2) outline the "
         "letters; shadow_color with shadow_x / shadow_y (design pixels, e.g. 0 and 14) makes a "
         "hard comic shadow; glow_color a neon glow. rotation in degrees. font: any installed "
         "font (e.g. \"Avenir Next\", \"Futura\", \"Impact\", \"Arial Black\"); weight: "
         "regular, bold, heavy, black. animation / animation_out: presets (slam for impacts, "
         "count for numbers that count up, kinetic, lineReveal…); loop: a loop preset; curve: a "
         "curve name.",
         {{"text", string()},
          {"start", number()},
          {"duration", number()},
          {"x", number()},
          {"y", number()},
          {"size", number()},
          {"width", {{"type", "number"}, {"description", "max width, fraction of the frame"}}},
          {"font", string()},
          {"weight", string()},
          {"italic", flag()},
          {"uppercase", flag()},
          {"letter_spacing", number()},
          {"fill", string()},
          {"gradient", strings()},
          {"stroke_color", string()},
          {"stroke_width", number()},
          {"shadow_color", string()},
          {"shadow_x", number()},
          {"shadow_y", number()},
          {"shadow_blur", number()},
          {"glow_color", string()},
          {"rotation", number()},
          {"animation", choice(presets)},
          {"animation_out", choice(presets)},
          {"in_duration", number()},
          {"out_duration", number()},
          {"curve", choice(curves)},
          {"loop", choice(loops)},
          {"above_camera",
           {{"type", "boolean"},
            {"description", "stays still while the camera moves the shot"}}}},
         {"text", "start", "duration"}});
    // Shape and blend names are joined into the text from their enumerations, so the lists there
    // follow those. The remarks on single shapes, such as speedLines or confetti, are fixed text
    // and need a change by hand when such a shape is renamed. kind is held to the list by its
    // "enum"; blend is not.
    tools.push_back(
        {"add_shape_clip",
         "Adds a shape over the video: " + join(shapes) +
             " — speedLines, burst (sunburst rays) and explosion are manga backgrounds; "
             "viewfinder frames a target (scanner corners); gridFloor is a neon floor in "
             "perspective; confetti, sparks and debris are particles that burst from the "
             "shape's centre at the clip's start (put the clip on the hit, leave width/height "
             "at 1 so they have room), embers rise gently for as long as the clip lasts. x, y, "
             "width, height: fractions of the frame (centre and size). fill hex or gradient "
             "[a, b]; opacity 0–1; blend: " +
             join(blends) +
             ". animation / animation_out / loop as for titles (loop spin turns a sunburst "
             "slowly, flicker makes speed lines flicker).",
         {{"kind", choice(shapes)},
          {"start", number()},
          {"duration", number()},
          {"x", number()},
          {"y", number()},
          {"width", number()},
          {"height", number()},
          {"rotation", number()},
          {"fill", string()},
          {"gradient", strings()},
          {"opacity", number()},
          {"blend", string()},
          {"animation", choice(presets)},
          {"animation_out", choice(presets)},
          {"in_duration", number()},
          {"out_duration", number()},
          {"curve", choice(curves)},
          {"loop", choice(loops)},
          {"above_camera", flag()}},
         {"kind", "start", "duration"}});
    // start and duration give the span of the camera, and times or on_cuts the moments inside it.
    // With start 2 and duration 5, on_cuts takes the cuts between 2 and 7 s. Neither of the two is
    // required, because a preset in animation or loop can move the camera without them.
    tools.push_back(
        {"camera",
         "Moves the whole frame like a camera filming everything below it (an adjustment "
         "layer): kind punch (quick zoom-in that settles), shake (shudder that calms), slam "
         "(hits in from big), zoom_in / zoom_out (continuous push over `duration`), at `times` "
         "(timeline seconds) — or on_cuts: true to hit every cut of the main track between "
         "start and start + duration. strength 0.5–3. animation / loop add a preset on the "
         "camera itself (e.g. loop shake for a handheld feel, animation zoomOut for a "
         "pull-out). Motion blur included. Returns the camera clip id (reused if one already "
         "covers that time).",
         {{"start", number()},
          {"duration", number()},
          {"times", numbers()},
          {"on_cuts", flag()},
          {"kind", choice(impactKinds())},
          {"strength", number()},
          {"hit_duration", number()},
          {"animation", choice(presets)},
          {"loop", choice(loops)}},
         {"start", "duration"}});
    // Only the moment is required. The 0.05–0.3 s in the text is advice on what looks like a hit,
    // not a limit set by the schema. A flash at 4 s lasting 0.2 s ends at 4.2 s.
    tools.push_back({"add_flash",
                     "A full-frame colour flash over everything (a white hit frame, a black "
                     "dip, a colour pop): at `time`, lasting `duration` (0.05–0.3 s is a hit), "
                     "fading out.",
                     {{"time", number()},
                      {"duration", number()},
                      {"color", string()},
                      {"opacity", number()},
                      {"blend", string()}},
                     {"time"}});
    // start counts on the timeline and trim_in inside the file: with start 3 and trim_in 10,
    // second 10 of the file is heard at second 3 of the video. The argument is named start here,
    // unlike the `time` of add_flash.
    tools.push_back({"add_music",
                     "Puts the sound of a file on the audio track — a song, or the soundtrack "
                     "of a video (to edit on the same music). start: where it begins on the "
                     "timeline; trim_in: seconds into the file; duration (default: to its end); "
                     "volume 0–1.",
                     {{"path", pathSchema()},
                      {"asset_id", assetIDSchema()},
                      {"start", number()},
                      {"trim_in", number()},
                      {"duration", number()},
                      {"volume", number()}},
                     {}});
    // asset_id is required and there is no path: the picture has to be in the library first, for
    // example from cut_out_elements, which returns such ids. trim_in has a use when the asset is a
    // video.
    tools.push_back(
        {"add_overlay",
         "Puts a library image (a cut-out, a sticker, a logo) or video over the video in one "
         "step: start, duration, x, y (centre, fractions), width (fraction of the frame width), "
         "rotation, flip_x, animation / animation_out / loop (presets), in_duration / "
         "out_duration, curve. Stacks above what's already there at that time.",
         {{"asset_id", string()},
          {"start", number()},
          {"duration", number()},
          {"x", number()},
          {"y", number()},
          {"width", number()},
          {"rotation", number()},
          {"flip_x", flag()},
          {"opacity", number()},
          {"animation", choice(presets)},
          {"animation_out", choice(presets)},
          {"in_duration", number()},
          {"out_duration", number()},
          {"curve", choice(curves)},
          {"loop", choice(loops)},
          {"trim_in", number()},
          {"above_camera", flag()}},
         {"asset_id", "start", "duration"}});
    // There is no height argument, because the height follows from the width and the picture's
    // proportions. Everything but the clip's id is optional, so a call can give a single value,
    // such as rotation alone.
    tools.push_back({"transform_clip",
                     "Places a visual clip exactly: x, y (centre, fractions of the frame), "
                     "width (fraction of the frame width; height follows the picture), rotation "
                     "(degrees), opacity, flip_x. For cut-outs, stickers and overlays.",
                     {{"clip_id", string()},
                      {"x", number()},
                      {"y", number()},
                      {"width", number()},
                      {"rotation", number()},
                      {"opacity", number()},
                      {"flip_x", flag()}},
                     {"clip_id"}});
    return tools;
}

}  // namespace

// The schema is built on the first call and lives until the program ends, so the returned
// reference stays valid. The tools above share this one text.
const Json& pathSchema() {
    static const Json schema = string("Absolute path of a video or image file");
    return schema;
}

const Json& assetIDSchema() {
    static const Json schema = string("Or a library asset id");
    return schema;
}

// The views point at string literals and can't dangle. The order here is the order in which the
// model sees the kinds in the "enum" of both impact and camera.
const std::vector<std::string_view>& impactKinds() {
    static const std::vector<std::string_view> kinds{"punch", "shake", "slam", "zoom_in",
                                                     "zoom_out"};
    return kinds;
}

// Built once, on the first call; later calls return the same list. Being local to the function, it
// isn't built during program start, when the lists it draws on in other files might not be ready.
// Initialization of such a local is thread-safe in C++, so a first call from two threads still
// builds one list.
const std::vector<ToolSchema>& toolSchemas() {
    static const std::vector<ToolSchema> schemas = buildSchemas();
    return schemas;
}

}  // namespace pelmora::StudyTools
