// The caption tool against a real editor, transcribing for real a recording muxed into a
// movie by the ffmpeg tool.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "agent/ClipWords.h"
#include "agent/CoreToolFixture.h"
#include "editor/ProjectEditorCaptions.h"
#include "model/CaptionLooks.h"
#include "support/WhisperTestModel.h"
#include "support/SpeechFixtures.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

// Calls add_captions, get_transcript and caption_look by name, then compares the reply text or
// JSON with the clips and undo history left in the editor. The speech tests build or fetch a
// movie, import it as an asset, place it with movieClip, open the project and only then call a
// tool; captionText flattens the resulting captions for word searches. Clips are copied into the
// project before it opens, so the local copies still give the ids to ask for. Recordings that are
// not installed skip a test rather than fail it.
class CaptionToolsTest : public CoreToolTest {
protected:
    // "go forward ten meters" (2.8 s) over a small coloured picture, imported into the library.
    std::optional<Asset> importSpeechMovie() {
        const fs::path raw = "/usr/share/pocketsphinx/test/data/goforward.raw";
        // A missing recording returns nullopt, which callers turn into a skip.
        if (!fs::exists(raw)) return std::nullopt;
        const fs::path movie = scratch / "goforward.mp4";
        // The raw file has no header, so its sample format, rate and channel count must stand
        // before its own -i. The colour source never ends by itself; -shortest stops the movie
        // with the audio.
        const std::string command =
            "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i color=c=blue:s=64x64:r=10 -f s16le "
            "-ar 16000 -ac 1 -i '" +
            raw.string() + "' -shortest -c:v libx264 -pix_fmt yuv420p -c:a aac '" + movie.string() +
            "'";
        // EXPECT, not ASSERT: gtest's ASSERT macros return void and cannot be used in a function
        // that returns a value. The failure stays recorded even when the caller then skips.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({movie}, AssetOrigin::imported());
        if (assets.size() != 1u) return std::nullopt;
        return assets.front();
    }
    // Start and duration are timeline seconds. The stretch of source played is duration times
    // speed, so 1.4 s at speed 2 covers 2.8 s of the recording.
    static Clip movieClip(const Asset& asset, double start, double duration, double speed) {
        Clip clip = makeClip(start, duration);
        clip.speed = speed;
        clip.layer.content = LayerContent::video(MediaContent{asset.id, {{0, 0}, {1, 1}}});
        return clip;
    }
    // The space after each caption keeps the last word of one from running into the first word of
    // the next. The dereference relies on listCaptionClips giving caption clips alone.
    static std::string captionText(const ProjectEditor& editor) {
        std::string text;
        for (const Clip& clip : editor.listCaptionClips())
            text += joinWords(*clip.layer.content.get<LayerContent::Caption>()) + " ";
        return text;
    }
};

TEST_F(CaptionToolsTest, AddCaptionsTranscribesTheClipAndCaptionsIt) {
    // The id is random too, so this answer also shows that the open project is checked before the
    // clip is looked up.
    EXPECT_EQ(call("add_captions", {{"clip_id", Uuid::random().toString()}}).text,
              "No project is open. Call create_project or open_project first.");
    const std::optional<Asset> speech = importSpeechMovie();
    if (!speech) GTEST_SKIP() << "pocketsphinx-testdata is not installed";

    Project project = makeMontageProject();
    const Clip whole = movieClip(*speech, 0, 2.8, 1);
    const Clip shape = makeContentClip(LayerContent::shape({}), 0, 2);
    project.timeline.tracks.mutableAt(0).clips.push_back(whole);
    project.timeline.tracks.push_back(makeTrack(TrackKind::overlay, {shape}));
    open(project);
    // The first successful call below names no language, so this setting has to be in place before
    // it.
    app->getSettings().setTranscriptionLocale("en-US");

    // A value of the wrong type is named in the answer. A text that is no id, an id on no clip and
    // the id of a shape all share the one answer checked next.
    EXPECT_EQ(call("add_captions", {{"clip_id", 7}}).text,
              "add_captions: clip_id must be a text, not 7.");
    for (const Json& id : {Json("nope"), Json(Uuid::random().toString()), Json(shape.id.toString())})
        EXPECT_EQ(call("add_captions", {{"clip_id", id}}).text, "unknown clip_id") << id;

    // An unknown look is karaoke, a malformed colour is the look's, without a word of it.
    const ToolResult answer =
        call("add_captions",
             {{"clip_id", whole.id.toString()}, {"preset", "sparkle"}, {"active_color", "#12"}});
    ASSERT_FALSE(answer.isError) << answer.text;
    const std::vector<Clip> captions = editor().listCaptionClips();
    ASSERT_FALSE(captions.empty());
    const std::string text = captionText(editor());
    EXPECT_NE(text.find("forward"), std::string::npos) << text;
    EXPECT_NE(text.find("meters"), std::string::npos) << text;
    // Counted from the timeline itself, to check the totals that the answer claims.
    std::size_t words = 0;
    for (const Clip& clip : captions) {
        const CaptionContent& caption = *clip.layer.content.get<LayerContent::Caption>();
        EXPECT_EQ(caption.preset, CaptionPreset::karaoke);
        EXPECT_EQ(caption.activeColor, makeCaptionActiveColor(CaptionPreset::karaoke));
        EXPECT_LE(caption.words.size(), 5u);
        // Recognised times may fall slightly before the clip, hence the 0.05 s of slack below
        // zero.
        EXPECT_GE(clip.start, -0.05);
        EXPECT_LE(clip.start, 2.8);
        words += caption.words.size();
    }
    EXPECT_EQ(answer.text, std::to_string(words) + " words captioned, " +
                               std::to_string(captions.size()) + " captions on the timeline.");
    // The whole captioning is one undo step, and the refused calls before it left no entry.
    EXPECT_EQ(history(), std::vector<std::string>{"Auto captions"});

    // A look and a colour as asked; the counts cover every caption on the timeline.
    const ToolResult neon = call("add_captions", {{"clip_id", whole.id.toString()},
                                                  {"language", "en-US"},
                                                  {"preset", "neon"},
                                                  {"active_color", " 00ff00 "}});
    ASSERT_FALSE(neon.isError) << neon.text;
    // Relies on the caption track being the last one in the timeline.
    const Clip latest = editor().getProject().timeline.tracks.back().clips.front();
    EXPECT_EQ(latest.layer.content.get<LayerContent::Caption>()->preset, CaptionPreset::neon);
    // The colour was given with spaces around it and no leading #, and is still read as pure
    // green.
    EXPECT_EQ(latest.layer.content.get<LayerContent::Caption>()->activeColor, (RGBA{0, 1, 0, 1}));
    // Asked again, the clip's captions are replaced, never laid twice.
    EXPECT_EQ(neon.text, std::to_string(words) + " words captioned, " +
                             std::to_string(captions.size()) + " captions on the timeline.");
}

// "meters" is the last word of the 2.8 s recording. At speed 2 a 1.4 s clip reaches it (1.4 × 2 =
// 2.8), while at speed 1 the clip stops at 1.4 s of source, so the word tells the two apart.
TEST_F(CaptionToolsTest, ASpedClipIsHeardOverTwiceItsDuration) {
    const std::optional<Asset> speech = importSpeechMovie();
    if (!speech) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    Project project = makeMontageProject();
    const Clip fast = movieClip(*speech, 0, 1.4, 2);
    const Clip slow = movieClip(*speech, 1.4, 1.4, 1);
    project.timeline.tracks.mutableAt(0).clips.push_back(fast);
    project.timeline.tracks.mutableAt(0).clips.push_back(slow);
    open(project);

    ASSERT_FALSE(
        call("add_captions", {{"clip_id", fast.id.toString()}, {"language", "en-US"}}).isError);
    const std::string fastText = captionText(editor());
    EXPECT_NE(fastText.find("meters"), std::string::npos) << fastText;
    // Caption times must be divided by the speed: a word 2.4 s into the source belongs at 1.2 s on
    // the timeline. Left in source time, a caption could start well past the clip's end at 1.4 s.
    for (const Clip& clip : editor().listCaptionClips()) EXPECT_LE(clip.start, 1.45);

    // The same source at normal speed over the same time hears only its first half.
    editor().undo();
    ASSERT_FALSE(
        call("add_captions", {{"clip_id", slow.id.toString()}, {"language", "en-US"}}).isError);
    // captionText reads every caption on the timeline, so without the undo above, "meters" from
    // the fast clip could still be found here.
    const std::string slowText = captionText(editor());
    EXPECT_EQ(slowText.find("meters"), std::string::npos) << slowText;
}

TEST_F(CaptionToolsTest, GetTranscriptAnswersSentencesRelativeToTheTrim) {
    EXPECT_EQ(call("get_transcript", {{"clip_id", Uuid::random().toString()}}).text,
              "No project is open. Call create_project or open_project first.");
    if (!fs::exists(speechTestData / "librivox")) GTEST_SKIP() << "no pocketsphinx-testdata";
    const std::vector<Asset> assets =
        app->getLibrary().importFiles({SpeechFixtures::get("at14.mp4")}, AssetOrigin::imported());
    ASSERT_EQ(assets.size(), 1u);
    Project project = makeMontageProject();
    // From 12 s of the file: "he was not an ill disposed young man" starts 2 s in.
    Clip trimmed = movieClip(assets.front(), 0, 8, 1);
    // Answered times count from the trim: a sentence 14 s into the file is expected at 14 − 12 = 2
    // s.
    trimmed.trimIn = 12;
    const Clip text = makeTitleClip(0, 2);
    project.timeline.tracks.mutableAt(0).clips.push_back(trimmed);
    project.timeline.tracks.push_back(makeTrack(TrackKind::overlay, {text}));
    open(project);
    app->getSettings().setTranscriptionLocale("en-US");
    // Emptied first, so the words found at the end can only come from the call below.
    AgentTools::clipWords().clear();

    // The title clip is on the timeline but has nothing to transcribe, and gets the same answer as
    // a malformed id.
    EXPECT_EQ(call("get_transcript", {{"clip_id", text.id.toString()}}).text, "unknown clip_id");
    EXPECT_EQ(call("get_transcript", {{"clip_id", "nope"}}).text, "unknown clip_id");

    // Without a language the setting's locale: the words are kept for it.
    const Json sentences = callJSON("get_transcript", {{"clip_id", trimmed.id.toString()}});
    ASSERT_TRUE(sentences.is_array()) << sentences.dump();
    ASSERT_FALSE(sentences.empty()) << sentences.dump();
    const Json& first = sentences.front();
    EXPECT_EQ(first["id"], 0);
    EXPECT_NEAR(first["start"].get<double>(), 2.0, 0.35);
    const double start = first["start"].get<double>();
    // Starts are given in hundredths of a second: 2.137 would round to 2.14 and fail this
    // comparison.
    EXPECT_DOUBLE_EQ(start, std::round(start * 100) / 100);
    EXPECT_NE(first["text"].get<std::string>().find("young"), std::string::npos) << first;
    // Read back from the editor, because the kept words are looked up by the clip as it stands in
    // the project, together with the locale.
    const Clip now = *editor().getProject().timeline.findClip(trimmed.id);
    const std::vector<TranscriptWord>* kept = AgentTools::clipWords().find(now, "en-US");
    ASSERT_TRUE(kept);
    // Kept words count from the trim as well: about 2 s, not 14.
    EXPECT_NEAR(kept->front().start, 2.0, 0.35);
    EXPECT_FALSE(AgentTools::clipWords().find(now, "fr-FR"));
}

// Runs as one sequence on one timeline: each step starts from the looks and key words the previous
// one left, so moving a call changes what later checks expect.
TEST_F(CaptionToolsTest, CaptionLookRestylesTracksAndLightsKeyWords) {
    EXPECT_EQ(call("caption_look").text,
              "No project is open. Call create_project or open_project first.");
    Project project = makeMontageProject();
    const Clip video = makeVideoClip(0, 6);
    project.timeline.tracks.mutableAt(0).clips.push_back(video);
    open(project);
    EXPECT_EQ(call("caption_look").text, "no captions on the timeline: add_captions first");

    addCaptions(editor(), {{0, 2, "It is FREE today"}, {2, 4, "we won 50% more"}}, std::nullopt,
                std::nullopt, "Import subtitles");
    // This caption overlaps both earlier ones in time and lands on a track of its own, with a
    // different look. Later checks use that to tell one track from all.
    addCaptions(editor(), {{1, 3, "second track here"}}, CaptionPreset::pop, std::nullopt,
                "Import subtitles");
    ASSERT_EQ(editor().listCaptionClips().size(), 3u);
    // Taken after the imports, so that a plain query and the refused calls can be shown to add no
    // entry.
    const std::size_t entries = history().size();

    EXPECT_EQ(callJSON("caption_look"), (Json{{"captions", 3}, {"preset", "clean"}}));
    EXPECT_EQ(history().size(), entries);
    // A valid id of a clip that is no caption is refused, unlike the malformed id further down,
    // which counts as no id.
    EXPECT_EQ(call("caption_look", {{"clip_id", video.id.toString()}}).text,
              "clip_id is not a caption");
    EXPECT_EQ(call("caption_look", {{"preset", "sparkle"}}).text, "unknown preset sparkle");
    EXPECT_EQ(call("caption_look", {{"active_color", "blue"}}).text,
              "active_color is not a hex colour");
    EXPECT_EQ(call("caption_look", {{"key_words", "some"}}).text,
              "key_words: \"auto\" or a list of words");
    EXPECT_EQ(history().size(), entries);

    // A malformed id restyles every captioned track.
    EXPECT_EQ(callJSON("caption_look", {{"clip_id", "nope"}, {"preset", "pill"}}),
              (Json{{"captions", 3}, {"preset", "pill"}}));
    for (const Clip& clip : editor().listCaptionClips())
        EXPECT_EQ(clip.layer.content.get<LayerContent::Caption>()->preset, CaptionPreset::pill);
    // A bad colour after a good look stops there: the first track's look stays, as its entry.
    EXPECT_EQ(call("caption_look", {{"preset", "box"}, {"active_color", "#zz"}}).text,
              "active_color is not a hex colour");
    EXPECT_EQ(history().back(), "Caption look");
    EXPECT_EQ(
        editor().listCaptionClips().front().layer.content.get<LayerContent::Caption>()->preset,
        CaptionPreset::box);

    // One caption's track: its look, its colour ("Agent"), then its key words.
    const Clip first = editor().listCaptionClips().front();
    // Only the track of this caption is restyled, yet "captions" still counts all three on the
    // timeline.
    EXPECT_EQ(callJSON("caption_look", {{"clip_id", first.id.toString()},
                                        {"preset", "neon"},
                                        {"active_color", "#FF0000"},
                                        {"key_words", "auto"}}),
              (Json{{"captions", 3}, {"preset", "neon"}, {"key_words_lit", 1}}));
    const std::vector<std::string> applied = history();
    // Look, colour and key words are separate undo steps, applied in this order.
    const std::vector<std::string> tail(applied.end() - 3, applied.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Caption look", "Agent", "Key words"}));
    int lit = 0;
    for (const Clip& clip : editor().listCaptionClips()) {
        const CaptionContent& caption = *clip.layer.content.get<LayerContent::Caption>();
        // The caption starting with "we" shares the first one's track, so it takes the new look
        // although its id was not given.
        if (clip.id == first.id || caption.words.front().text == "we") {
            EXPECT_EQ(caption.preset, CaptionPreset::neon);
            EXPECT_EQ(caption.activeColor, (RGBA{1, 0, 0, 1}));
        } else {
            // The other track still wears pill: the call with the bad colour stopped before
            // reaching it.
            EXPECT_EQ(caption.preset, CaptionPreset::pill);
        }
        // key is optional, so comparing with true counts an unset one as not lit.
        for (const CaptionWord& word : caption.words) lit += word.key == true ? 1 : 0;
    }
    EXPECT_EQ(lit, 1);

    // A list lights the words it names on the targets' tracks; [] clears them all.
    EXPECT_EQ(
        callJSON("caption_look", {{"key_words", Json::array({"free", "HERE!"})}})["key_words_lit"],
        2);
    // The call above matched "free" to FREE and "HERE!" to here, ignoring case and punctuation:
    // one word on each track, so 2. An empty list is an order to clear, not the same as leaving
    // key_words out.
    EXPECT_EQ(callJSON("caption_look", {{"key_words", Json::array()}}),
              (Json{{"captions", 3}, {"preset", "neon"}, {"key_words_lit", 0}}));
    // Cleared words go back to unset rather than to false.
    for (const Clip& clip : editor().listCaptionClips())
        for (const CaptionWord& word : clip.layer.content.get<LayerContent::Caption>()->words)
            EXPECT_EQ(word.key, std::nullopt) << word.text;
}

}  // namespace
}  // namespace pelmora::testing
