// The talking-head designer in the editor, over a full-size H.264 movie made by ffmpeg: the
// undo steps in order, the counts and removals, icon scenes that leave the user's 3D scene
// current, the keep override, silence, a ramped clip whose captions and cards land on their
// words, and an editor closed while the speaker is searched for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "autoedit/TalkFixtures.h"
#include "editor/MontageFixture.h"
#include "editor/ProjectEditorCaptions.h"
#include "model/PlaybackRate.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::speak;

// 30 s of a 1080 x 1920 H.264 picture with a tone, made once per test program.
class TalkMovie {
public:
    // The movie is built on the first call and lives until the program ends, so its path stays
    // valid across tests that each open their own project. A failed build is not tried again by
    // later tests.
    static const std::filesystem::path& file() {
        static TalkMovie movie;
        return movie.file_;
    }

private:
    TalkMovie() {
        // Both members are already set when the body runs, so file_ can go into the command. The
        // picture runs at 10 frames a second with the ultrafast preset, which keeps a 30 s
        // full-size encode short.
        const std::string command =
            "timeout 120 ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1080x1920:rate=10 "
            "-f lavfi -i sine=frequency=300:duration=30 -t 30 -c:v libx264 -preset ultrafast "
            "-pix_fmt yuv420p -c:a aac '" + file_.string() + "'";
        // ADD_FAILURE is used because GoogleTest's fatal ASSERT macros return from the function
        // and can't be used in a constructor.
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "fixture failed: " << command;
    }
    // Has to stay declared before file_: members are initialised in declaration order, and file_
    // takes its path from this folder.
    testing::ScratchFolder folder_;
    std::filesystem::path file_ = folder_.path() / "Talk.mp4";
};

// Joins the sentences' words into one list in the order given, each word keeping its own source
// times. The designer receives only this flat list, not the sentences.
std::vector<TranscriptWord> wordsOf(const std::vector<Sentence>& sentences) {
    std::vector<TranscriptWord> words;
    for (const Sentence& sentence : sentences)
        words.insert(words.end(), sentence.words.begin(), sentence.words.end());
    return words;
}

class TalkDesignTest : public EditorTest {
protected:
    // A project whose main track holds the movie from `trimIn` for `duration` seconds.
    ProjectEditor& openTalk(double trimIn = 0, double duration = 30,
                            std::optional<SpeedRamp> ramp = std::nullopt) {
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({TalkMovie::file()}, AssetOrigin::imported());
        // EXPECT rather than ASSERT, since this function returns a reference. If the import gave
        // nothing, at(0) below throws and the test fails there.
        EXPECT_EQ(assets.size(), 1u);
        Project project = testing::makeMontageProject();
        Clip clip = testing::makeContentClip(
            LayerContent::video(MediaContent{assets.at(0).id, {{0, 0}, {1, 1}}}), 0, duration, "Talk");
        clip.trimIn = trimIn;
        clip.layer.frame = Rect{{0, 0}, {1080, 1920}};
        clip.speedRamp = std::move(ramp);
        // Kept so that design() can name the clip after the project has been handed to the editor.
        // A test may overwrite it to ask for a clip the project doesn't hold.
        talkClip = clip.id;
        project.timeline.tracks.mutableAt(0).clips.push_back(clip);
        return open(project);
    }

    // Runs the designer to its end by turning the event loop until the callback has stored a
    // result. The outer optional means "not finished yet"; the inner one is the designer's own
    // answer, empty when it changed nothing. The callback writes into a local, which is why the
    // wait belongs in here.
    std::optional<TalkResult> design(std::vector<TranscriptWord> words, TalkOptions options) {
        std::optional<TaskResult<std::optional<TalkResult>>> outcome;
        startTask<std::optional<TalkResult>>(
            app->getEditor()->designTalk(talkClip, std::move(words), std::move(options)),
            [&](TaskResult<std::optional<TalkResult>> result) { outcome = std::move(result); });
        EXPECT_TRUE(testing::runEventsUntil([&] { return outcome.has_value(); }));
        return outcome->get();
    }

    // Gathers copies from every track of the kind, so the clips stay usable after later edits.
    std::vector<Clip> clipsOn(TrackKind kind) const {
        std::vector<Clip> clips;
        for (const Track& track : app->getEditor()->getProject().timeline.tracks)
            if (track.kind == kind)
                for (const Clip& clip : track.clips) clips.push_back(clip);
        // Sorted by time because a track's list need not be in time order. The tests read front()
        // and pieces[n] as the earliest and the nth clip on the timeline.
        std::stable_sort(clips.begin(), clips.end(),
                         [](const Clip& a, const Clip& b) { return a.start < b.start; });
        return clips;
    }

    Uuid talkClip;
};

TEST_F(TalkDesignTest, ATalkIsCutPunchedCaptionedAndDesignedInOrder) {
    ProjectEditor& editor = openTalk();
    const Scene3D mine = editor.newScene3D("Mine");
    // Counted after the user's scene is made, so that scene's own undo entry is not taken for one
    // of the designer's steps.
    const std::size_t before = editor.getHistory().applied.size();
    const std::vector<Sentence> sentences{
        speak(0, 0.5, "Step 3, open the settings."),
        speak(1, 3.5, "euh euh"),
        speak(2, 6, "J'ai gagné 40 euros avec ce micro"),
        speak(3, 11, "Le marketing demande beaucoup de travail"),
        speak(4, 16, "parlons d'argent maintenant"),
        speak(5, 25, "le prix monte demain"),
    };
    TalkOptions options;
    const std::optional<TalkResult> result = design(wordsOf(sentences), options);
    ASSERT_TRUE(result);

    const std::vector<std::string> history = editor.getHistory().applied;
    const std::vector<std::string> steps(history.begin() + long(before), history.end());
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0], "Rough cut");
    EXPECT_EQ(steps[1], "Punch-ins");
    EXPECT_EQ(steps[2], "Auto captions");
    const std::vector<std::string> icon{"New 3D scene", "Add Coin", "Icon", "3D icon"};
    // Looks for the four entries as one unbroken run, so an icon's steps must follow each other
    // with nothing in between.
    const auto firstIcon = std::search(steps.begin(), steps.end(), icon.begin(), icon.end());
    ASSERT_NE(firstIcon, steps.end());
    // Two icons but one new scene: the second icon reuses the coin scene that the first one made.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "3D icon"), 2);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "New 3D scene"), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "Design"), result->designs);

    EXPECT_EQ(editor.getCurrentSceneID(), mine.id) << "the user's 3D scene stays current";
    EXPECT_EQ(result->icons, 2);
    // The user's scene and one coin scene. The coin was added last, so back() finds it.
    ASSERT_EQ(editor.getProject().scenes->size(), 2u);
    const Scene3D& coin = editor.getProject().scenes->back();
    EXPECT_EQ(coin.name, "Coin");
    EXPECT_FALSE(coin.groundShadow);
    EXPECT_EQ(coin.duration, 2.0);
    int iconClips = 0;
    // get gives a null pointer for a clip that holds something other than a scene, so other
    // overlays are passed over. Both icon clips must refer to the same coin scene.
    for (const Clip& clip : clipsOn(TrackKind::overlay))
        if (const Uuid* scene = clip.layer.content.get<LayerContent::SceneRef>(); scene && *scene == coin.id)
            ++iconClips;
    EXPECT_EQ(iconClips, 2);
    EXPECT_GE(result->designs, 2) << "the step and the figure";

    const std::vector<Clip> pieces = clipsOn(TrackKind::video);
    EXPECT_EQ(result->pieces, int(pieces.size()));
    // Six sentences less the hesitation leave at least five pieces. The check also guards the
    // indexing below.
    ASSERT_GE(pieces.size(), 5u);
    // The first piece carries no zoom, whether its keyframes are missing or just empty. The
    // punch-ins checked after it differ in strength: 1.12 on the second piece and 1.2 on the
    // fourth.
    EXPECT_FALSE(pieces[0].keyframes && !pieces[0].keyframes->empty());
    ASSERT_TRUE(pieces[1].keyframes);
    EXPECT_EQ(pieces[1].keyframes->front().scale, 1.12);
    EXPECT_EQ(pieces[3].keyframes->front().scale, 1.2);
    // The whole map is compared, so a sentence removed for any other reason would fail here too.
    EXPECT_EQ(result->removed, (std::map<std::string, int>{{"only hesitations", 1}}));
    EXPECT_FALSE(clipsOn(TrackKind::caption).empty());
    EXPECT_GT(result->speechBefore, result->speechAfter);
    double total = 0;
    for (const Clip& piece : pieces) total += piece.duration;
    EXPECT_NEAR(result->durationAfter, total, 1e-9);
    EXPECT_TRUE(result->screenshots.empty());

    // A step card shows its number and title where its word is said.
    const std::vector<Clip> texts = clipsOn(TrackKind::text);
    ASSERT_FALSE(texts.empty());
    // "Step 3, open the settings." becomes the number, a full stop and the title in capitals; the
    // word "Step", the comma and the closing full stop are gone.
    EXPECT_EQ(texts.front().layer.content.get<LayerContent::Text>()->text, "3. OPEN THE SETTINGS");
}

TEST_F(TalkDesignTest, CaptionsTheTalkHadFollowTheCutAndAreNotDoubled) {
    ProjectEditor& editor = openTalk();
    const std::vector<Sentence> sentences{
        speak(0, 0.5, "Hello and welcome here"),
        speak(1, 3.5, "euh euh"),
        speak(2, 6, "Le marketing demande beaucoup de travail"),
        speak(3, 11, "le prix monte demain"),
    };
    const std::vector<TranscriptWord> words = wordsOf(sentences);
    // The talk was captioned before its rough cut.
    addAutoCaptions(editor, {talkClip}, words, std::nullopt, CaptionPreset::karaoke, std::nullopt, 5);
    ASSERT_EQ(editor.getUndoName(), "Auto captions");
    // A copy of the captioned state, compared with the timeline after the undo at the end.
    const Project captioned = editor.getProject();
    std::size_t tracksBefore = 0;
    for (const Track& track : captioned.timeline.tracks) tracksBefore += track.kind == TrackKind::caption;
    ASSERT_EQ(tracksBefore, 1u);

    TalkOptions options;  // captions on, as the rush sheet starts
    // With designs and punch-ins off, a second captioning would be the step after the cut, so the
    // name of the last undo entry shows whether it ran.
    options.designs = options.jumpZoom = false;
    const std::optional<TalkResult> result = design(words, options);
    ASSERT_TRUE(result);
    EXPECT_EQ(editor.getUndoName(), "Rough cut");  // no second set of captions

    std::size_t tracksAfter = 0;
    for (const Track& track : editor.getProject().timeline.tracks)
        tracksAfter += track.kind == TrackKind::caption;
    EXPECT_EQ(tracksAfter, 1u);
    // Every caption word now plays where its piece says it: the piece's start plus the word's
    // place in the piece's source; the hesitation the cut removed is no caption any more.
    const std::vector<Clip> pieces = clipsOn(TrackKind::video);
    ASSERT_GE(pieces.size(), 2u);
    std::vector<std::string> shown;
    for (const Clip& caption : clipsOn(TrackKind::caption)) {
        const CaptionContent* content = caption.layer.content.get<LayerContent::Caption>();
        ASSERT_TRUE(content);
        for (const CaptionWord& word : content->words) {
            shown.push_back(word.text);
            const TranscriptWord* said = nullptr;
            // The last word with the same text wins, so each kept word has to be unique. "Le" and
            // "le" count as different, and the repeated "euh" is cut away.
            for (const TranscriptWord& w : words)
                if (w.text == word.text) said = &w;
            ASSERT_TRUE(said) << word.text;
            bool placed = false;
            for (const Clip& piece : pieces) {
                const double source = said->start;
                // Skips pieces whose source range doesn't hold the word. The clip plays at normal
                // speed, so its duration is also the length of source it covers.
                if (source < piece.trimIn - 1e-6 || source > piece.trimIn + piece.duration + 1e-6)
                    continue;
                placed = true;
                // For example, a piece at 4 s whose source begins at 5.92 s must show a word said
                // at 6 s at 4 + 6 - 5.92 = 4.08 s.
                EXPECT_NEAR(caption.start + word.start, piece.start + source - piece.trimIn, 1e-6)
                    << word.text;
            }
            // Without this, a caption word that lies in no piece would pass, since the loop would
            // have compared nothing.
            EXPECT_TRUE(placed) << word.text;
        }
    }
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "euh"), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "marketing"), 1);

    // One undo takes the cut back with the captions where they were.
    editor.undo();
    EXPECT_EQ(editor.getProject().timeline, captioned.timeline);
}

TEST_F(TalkDesignTest, SilenceAndNoClipChangeNothing) {
    ProjectEditor& editor = openTalk();
    const Project before = editor.getProject();
    EXPECT_FALSE(design({}, {}));
    TalkOptions none;
    // An empty set is a choice of no sentence at all. It must give no result rather than an
    // emptied main track.
    none.keep = std::set<std::int64_t>{};
    EXPECT_FALSE(design(wordsOf({speak(0, 1, "hello there friends")}), none));
    // An id that no clip in the project has; the words alone are not enough to start a cut.
    talkClip = Uuid::random();
    EXPECT_FALSE(design(wordsOf({speak(0, 1, "hello there friends")}), {}));
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_TRUE(editor.getHistory().applied.empty());
}

TEST_F(TalkDesignTest, KeepHoldsExactlyTheChosenSentences) {
    ProjectEditor& editor = openTalk();
    std::vector<Sentence> sentences;
    const std::vector<std::string> texts{"the weather is nice", "we walk to the park",
                                         "children play football", "the dog runs fast",
                                         "birds sing in trees", "we go home at night"};
    // The sentences start at 1, 5, 9, 13, 17 and 21 s. The number given to speak equals the index,
    // so keeping 2 and 5 means those at 9 s and 21 s.
    for (std::size_t i = 0; i < texts.size(); ++i)
        sentences.push_back(speak(std::int64_t(i), 1 + 4.0 * double(i), texts[i]));
    TalkOptions options;
    options.keep = std::set<std::int64_t>{2, 5};
    options.designs = options.captions = options.jumpZoom = false;
    const std::optional<TalkResult> result = design(wordsOf(sentences), options);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->removed, (std::map<std::string, int>{{"left out", 4}}));
    const std::vector<Clip> pieces = clipsOn(TrackKind::video);
    ASSERT_EQ(pieces.size(), 2u);
    // A piece begins 0.08 s ahead of its sentence: 9 - 0.08 = 8.92 s here and 20.92 s for the
    // next.
    EXPECT_NEAR(pieces[0].trimIn, sentences[2].start - 0.08, 1e-9);
    EXPECT_NEAR(pieces[1].trimIn, sentences[5].start - 0.08, 1e-9);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Rough cut"});
}

// A ramped clip plays its source at the ramp's mean rate: captions and cards are placed by it,
// and the video's length after the cut is measured by it.
TEST_F(TalkDesignTest, ARampedClipPlacesEverythingByItsMeanRate) {
    SpeedRamp ramp;
    // The same rate at both ends makes the mean exactly 2, so 15 s on the timeline play all 30 s
    // of the movie.
    ramp.points = {{0, 2}, {1, 2}};
    ProjectEditor& editor = openTalk(0, 15, ramp);
    const double rate = getMeanRate(*editor.getProject().timeline.findClip(talkClip));
    ASSERT_NEAR(rate, 2, 1e-9);
    const std::vector<Sentence> sentences{speak(0, 1, "Step 3, open the settings."),
                                          speak(1, 12, "the garden grows tomatoes and beans")};
    TalkOptions options;
    options.jumpZoom = false;
    const std::optional<TalkResult> result = design(wordsOf(sentences), options);
    ASSERT_TRUE(result);
    const std::vector<Clip> pieces = clipsOn(TrackKind::video);
    ASSERT_EQ(pieces.size(), 2u);
    double total = 0;
    for (const Clip& piece : pieces) total += piece.duration;
    EXPECT_NEAR(result->durationAfter, total, 1e-9);

    // The second sentence's first word, said at 12 s of source (caption words count from
    // their caption's start).
    const TranscriptWord& garden = sentences[1].words[0];
    // Source seconds are divided by the rate to get timeline seconds: a word 0.08 s into a piece's
    // source is heard 0.04 s after the piece starts.
    const double expected = pieces[1].start + (garden.start - pieces[1].trimIn) / rate;
    bool found = false;
    // Matching the text is not enough, because the first sentence also contains "the"; the time
    // tells the two apart.
    for (const Clip& caption : clipsOn(TrackKind::caption))
        for (const CaptionWord& word : caption.layer.content.get<LayerContent::Caption>()->words)
            if (word.text == "the" && std::abs(caption.start + word.start - expected) < 1e-6)
                found = true;
    EXPECT_TRUE(found) << "a caption word at " << expected;
    const std::vector<Clip> cards = clipsOn(TrackKind::text);
    ASSERT_FALSE(cards.empty());
    // The card starts with the number, the second word, and not with "Step".
    const TranscriptWord& three = sentences[0].words[1];
    EXPECT_NEAR(cards.front().start, pieces[0].start + (three.start - pieces[0].trimIn) / rate, 1e-9);
}

TEST_F(TalkDesignTest, ClosingTheEditorDuringTheSearchStopsWithoutWriting) {
    openTalk();
    const std::vector<Sentence> sentences{speak(0, 1, "the weather is nice"),
                                          speak(1, 6, "we walk to the park")};
    std::optional<TaskResult<std::optional<TalkResult>>> outcome;
    // Started by hand because design() would wait for the end, and the editor has to close while
    // the task is still under way.
    startTask<std::optional<TalkResult>>(
        app->getEditor()->designTalk(talkClip, wordsOf(sentences), {}),
        [&](TaskResult<std::optional<TalkResult>> result) { outcome = std::move(result); });
    app->closeEditor();
    // The task must still finish and report after its editor has gone; outcome is captured by
    // reference and has to live until then.
    EXPECT_TRUE(testing::runEventsUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->get(), std::nullopt);
    EXPECT_EQ(app->getEditor(), nullptr);
}

}  // namespace
}  // namespace pelmora
