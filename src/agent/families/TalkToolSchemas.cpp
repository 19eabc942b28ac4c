// The published face of the talk and subtitle tools: for each of the 8, in table order, its
// name, the description the model reads and the JSON schema of its arguments. The texts name
// this computer where the original named another platform, through one table of changes.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "agent/SchemaParts.h"
#include "agent/families/StudyTools.h"
#include "agent/families/TalkTools.h"
#include "model/LayerContent.h"
#include "sound/Translator.h"

namespace pelmora::TalkTools {

namespace {

using namespace SchemaParts;
using AgentTools::ToolSchema;

// The smallest change that makes a text name this computer.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> platformWords{{
    {"installed on this Mac", "installed on this computer"},
    {"The Mac translates", "This computer translates"},
    {"on the Mac", "on this computer"},
}};

// Applies the pairs of platformWords in turn, at each place they occur. Matching is exact,
// capitals included: "translated on the Mac (free" becomes "translated on this computer (free",
// while "on this Mac" changes only after the word "installed". A new description that names the
// platform in other words needs its own pair.
std::string onThisComputer(std::string text) {
    // The search resumes after the inserted text, so a pair does not match within its own
    // replacement and the loop ends even if the new phrase contained the old one. Later pairs do
    // see what earlier ones wrote.
    for (const auto& [from, to] : platformWords)
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    return text;
}

// Each entry gives the name, the description, the properties and, last, the names of the required
// arguments. Defaults and limits are mostly stated in the prose alone, so a change in the code
// that reads the arguments has to be carried over here by hand.
std::vector<ToolSchema> buildTalkSchemas() {
    // Both subtitle tools take their style choices from the enum, so a new preset is offered by
    // itself. The descriptions spell the looks out by hand and have to be updated with it.
    const auto captionLooks = namesOf<CaptionPreset>();
    // The script styles and the talk paces, in their declaration order.
    const std::vector<std::string_view> scriptStyles{"hype", "clean", "luxury", "comic"};
    // These words are parsed by readTalkOptions into TalkEditor::Pace. One that does not match a
    // value there raises no error and is treated as natural.
    const std::vector<std::string_view> paces{"relaxed", "natural", "snappy"};

    std::vector<ToolSchema> tools;
    tools.reserve(8);

    // Nothing is required, because path, asset_id and neither of them are three valid ways to
    // choose the source.
    tools.push_back(
        {"transcribe_media",
         "The whole text of what's said (free, on the Mac, private): in a file on disk (path), in "
         "a library asset (asset_id), or with neither, in the open project's timeline, in the "
         "order of the edit. language: e.g. fr-FR, en-US; left out, it is found by listening "
         "(among the languages installed on this Mac). format: text (paragraphs, the default), "
         "timed (each paragraph after its time), srt, vtt, or json (every word with its start and "
         "end in seconds). save_to: a path to also write it to. About a second per minute of "
         "sound; a library asset is kept, so asking again is instant.",
         {{"path", string("Absolute path of a video or audio file")},
          {"asset_id", StudyTools::assetIDSchema()},
          {"language", string()},
          {"format", choice({"text", "timed", "srt", "vtt", "json"})},
          {"save_to", string()}},
         {}});

    // path and text are two ways to give the same subtitles, so neither is marked as required. The
    // description sends the model through transcribe_media with format srt, which has to remain
    // one of that tool's choices.
    tools.push_back(
        {"import_subtitles",
         "Places finished subtitles on the open project's timeline: a SubRip (.srt) or WebVTT "
         "(.vtt) file (path), or the same text given directly (text). Times are timeline seconds; "
         "each subtitle is shown whole when it says. The Mac translates on its own with "
         "translate_captions; for a translation of your own instead: transcribe_media with format "
         "srt, translate each cue keeping its times, then give the result here. style: clean "
         "(plain subtitles, the default), box, karaoke, pop or bounce.",
         {{"path", string("Absolute path of an .srt or .vtt file")},
          {"text", string("SRT or VTT text")},
          {"style", choice(captionLooks)}},
         {}});

    // The list of languages is built from the translator's own table, so the argument's
    // description follows that table without an edit here.
    tools.push_back(
        {"translate_captions",
         "Subtitles in another language, translated on the Mac (free, private): from the "
         "captions on the open project's timeline as they read now, which the translation "
         "replaces with the same look; without captions, straight from everything said in the "
         "edit (the spoken language is found by listening). Each subtitle is timed on the voice. "
         "language: a name or a code (French, fr, es, ja, pt-BR, zh-Hant). style, to change the "
         "look: clean, box, karaoke, pop or bounce. Undo brings the captions back.",
         {{"language",
           string("The language to translate to: " + translatorLanguageList())},
          {"style", choice(captionLooks)}},
         {"language"}});

    // The range of 1 to 4 for elements_per_shot and its default of 2 are told only in the
    // description; the schema itself accepts any integer.
    tools.push_back(
        {"decal_video",
         "Decals a whole video (asset_id or path; studies it first if needed): every shot's "
         "elements are cut out into the library (named \"Shot N · element k\", tagged decal and "
         "shot-N), and — rebuild: true, the default — the open project becomes an editable copy "
         "of the video on its exact timing: each shot's colours as its background, its elements "
         "where they were, its on-screen text where and how it arrived, its camera move, the "
         "white flashes, and the soundtrack. Then swap any element for another picture with "
         "replace_image, restyle the titles, add your own — a kit to make something similar with "
         "other images. elements_per_shot: 1–4 (default 2).",
         {{"asset_id", string()},
          {"path", string()},
          {"elements_per_shot", integer()},
          {"rebuild", flag()},
          {"keep_sound", flag()}},
         {}});

    tools.push_back(
        {"replace_image",
         "Puts another library picture in an image clip (an element of a decalled video, a "
         "sticker, an overlay), fitted to the same place and size: the animation, timing and "
         "camera stay.",
         {{"clip_id", string()}, {"asset_id", string()}},
         {"clip_id", "asset_id"}});

    // "from" carries a description but no type, because it takes either a number such as 42.5 or
    // the word "drop". Giving it a single type would rule out one of the two.
    tools.push_back(
        {"script_to_video",
         "Turns a short script into a video that holds attention, in one step (replaces the main "
         "track): cards of a few words on the music's beat, the key word of each card big and in "
         "colour, numbers that count up, a small spinning 3D object on words like money, king, "
         "love, star, diamond, particles on win/energy/fire words, backgrounds that change every "
         "four cards with a transition, camera punches on the cuts (a slow push for luxury), and "
         "an end card with brand and cta. style: hype, clean, luxury, comic. song: asset_id of a "
         "song (or a video whose sound to use) — its beats set the timing; from: seconds into "
         "it, or \"drop\". Write the script like you'd say it: short sentences, one idea each. "
         "Then refine with the other tools (add_title, add_3d_object, camera…).",
         {{"script", string()},
          {"style", choice(scriptStyles)},
          {"song", string()},
          {"from", Json{{"description", "seconds, or \"drop\""}}},
          {"brand", string()},
          {"cta", string()}},
         {"script"}});

    // The three arguments are the ones talkAnalysis reads. The sentence ids it returns are what
    // the model passes to talk_edit as keep_ids, so the two descriptions refer to each other and
    // should change together.
    tools.push_back(
        {"talk_analysis",
         "For a clip of someone talking (a vlog, a course, a podcast on camera): transcribes it "
         "on the Mac and returns its sentences, numbered, with times, the automatic verdict "
         "(keep, or why not: hesitations only, earlier take, aside to the camera…), the words "
         "that would be dropped inside, and an importance score. Read it to decide what the "
         "video should say; then talk_edit (with keep_ids to impose your choice). target_seconds "
         "shows which sentences would go to reach that length.",
         {{"clip_id", string()},
          {"language", string("e.g. fr-FR, en-US")},
          {"target_seconds", number()}},
         {"clip_id"}});

    // talkEdit reads clip_id and language itself, and readTalkOptions reads the other nine by
    // these exact names. A property renamed on one side only fails quietly: the option keeps its
    // default. When both targets are given, target_seconds wins, and a single element of keep_ids
    // that is not an integer voids that whole list.
    tools.push_back(
        {"talk_edit",
         "Edits a clip of someone talking into a tight video, in one step: drops hesitations "
         "(\"euh\", \"um\"), stutters, repeated takes (keeps the last complete one) and asides; "
         "reaches target_seconds (or target_fraction of the speech) by leaving out the least "
         "important sentences — or keeps exactly keep_ids (sentence ids from talk_analysis: "
         "your choice of what matters); re-cuts with a steady pace (relaxed, natural, snappy); "
         "hides the jump cuts with alternating punch-ins on the face (jump_zoom); adds captions; "
         "adds designs over the speaker (designs: numbers that count up, numbered steps, key "
         "words, questions) and small spinning 3D objects on words like money, king, love, "
         "star, diamond (icons_3d); and places screenshots (asset_ids) where their text is being "
         "talked about. All default on except screenshots. Returns what was removed and placed.",
         {{"clip_id", string()},
          {"language", string()},
          {"target_seconds", number()},
          {"target_fraction", number()},
          {"keep_ids", Json{{"type", "array"}, {"items", integer()}}},
          {"pace", choice(paces)},
          {"jump_zoom", flag()},
          {"captions", flag()},
          {"designs", flag()},
          {"icons_3d", flag()},
          {"screenshots", strings()}},
         {"clip_id"}});

    // Runs once over the finished list, so each new tool is covered. Only the tool descriptions
    // are rewritten: text inside the argument schemas stays as typed and must not name a platform.
    for (ToolSchema& tool : tools) tool.description = onThisComputer(std::move(tool.description));
    return tools;
}

}  // namespace

// Collects the display names in table order for the text of translate_captions. The vector holds
// views, not copies, which is enough because they are joined into a new string before returning.
std::string translatorLanguageList() {
    std::vector<std::string_view> names;
    for (const Translator::LanguageName& language : Translator::languageNames)
        names.push_back(language.name);
    return join(names);
}

// The list is built on the first call and kept for the rest of the run, so later calls cost
// nothing and callers may hold on to the reference. C++ guarantees that a static local is
// initialised once even if two threads arrive together.
const std::vector<ToolSchema>& toolSchemas() {
    static const std::vector<ToolSchema> schemas = buildTalkSchemas();
    return schemas;
}

}  // namespace pelmora::TalkTools
