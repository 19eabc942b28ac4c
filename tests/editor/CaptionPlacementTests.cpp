// Captions placed on the timeline: records, subtitle cues and timed words become caption
// clips of one template, inserted as one undoable edit on a caption track with room.

#include <cmath>
#include <limits>

#include "editor/MontageFixture.h"
#include "editor/ProjectEditorCaptions.h"
#include "model/CaptionLooks.h"

namespace pelmora::testing {
namespace {

// The pointer from get is dereferenced unchecked, so the clip must hold a caption. The reference
// points into that clip and is good only while the clip lives.
const CaptionContent& placedCaptionOf(const Clip& clip) {
    return *clip.layer.content.get<LayerContent::Caption>();
}

// The pointers lead into the project passed in, in timeline order. They hold only while its tracks
// stay unchanged, so the tests ask for them again after each edit.
std::vector<const Track*> captionTracks(const Project& project) {
    std::vector<const Track*> tracks;
    for (const Track& track : project.timeline.tracks)
        if (track.kind == TrackKind::caption) tracks.push_back(&track);
    return tracks;
}

class CaptionPlacementTest : public EditorTest {};

TEST_F(CaptionPlacementTest, RecordsBecomeCaptionsOnATrackWithRoom) {
    ProjectEditor& editor = open(makeMontageProject());
    const Project before = editor.getProject();
    // An empty list places nothing, returns 0 and leaves no undo entry behind.
    EXPECT_EQ(placeCaptionClips(editor, {}, std::nullopt, std::nullopt, "Import subtitles", false),
              0);
    EXPECT_TRUE(editor.getHistory().applied.empty());

    const double inf = std::numeric_limits<double>::infinity();
    // The records come unsorted and overlapping. "first one" runs 0 to 3 but is cut at 2, where
    // "second one" starts; the record with an infinite start is dropped, which leaves three of the
    // four.
    EXPECT_EQ(placeCaptionClips(editor,
                                {{2, 5, "second one", {}},
                                 {0, 3, "first one", {}},
                                 {inf, 9, "never", {}},
                                 {4.0, 4.1, "tiny", {}}},
                                std::nullopt, std::nullopt, "Import subtitles", false),
              3);
    // The first caption in the list becomes the whole selection; the check on clips[0] further
    // down ties this id to the clip that starts at 0.
    const Uuid selected = editor.listCaptionClips().front().id;
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{selected});
    expectOneEntry(editor, before, "Import subtitles");
    // A copy of the project as it stands now, so the pointers and references taken from it stay
    // good while the editor goes on changing.
    const Project placed = editor.getProject();
    ASSERT_EQ(captionTracks(placed).size(), 1u);
    const Track& track = *captionTracks(placed).front();
    EXPECT_FALSE(track.isMain);
    ASSERT_EQ(track.clips.size(), 3u);
    EXPECT_EQ(startsOf(track), (std::vector<double>{0, 2, 4.0}));
    EXPECT_EQ(track.clips[0].duration, 2);
    // "tiny" lasts only 0.1 s (4.0 to 4.1) and is lengthened to 0.2 s; the tolerance absorbs
    // floating-point rounding.
    EXPECT_NEAR(track.clips[2].duration, 0.2, 1e-12);
    EXPECT_EQ(track.clips[0].id, selected);
    // A fresh clean template on this canvas, showing whole lines.
    const CaptionContent& first = placedCaptionOf(track.clips[0]);
    EXPECT_EQ(first.preset, CaptionPreset::clean);
    EXPECT_EQ(first.style, makeCaptionStyle(CaptionPreset::clean, 1080, 1920));
    // With no look given, a line may hold up to 99 words and showsWhole is set, so a record's text
    // stays together instead of being split into short lines.
    EXPECT_EQ(first.wordsPerLine, 99);
    EXPECT_EQ(first.showsWhole, true);
    EXPECT_EQ(track.clips[0].layer.frame, makeCaptionRect(1080, 1920));
    EXPECT_EQ(track.clips[0].layer.name, "first one");

    // Over the same span: a second caption track; no look and no replace: clean again.
    TextStyle leading = makeCaptionStyle(CaptionPreset::neon, 1080, 1920);
    // Moved off centre on purpose: the caption placed with this style is expected centred below,
    // so the alignment of a given style does not carry over.
    leading.alignment = TextAlign::leading;
    EXPECT_EQ(
        placeCaptionClips(editor, {{1, 2, "over", {}}}, CaptionPreset::neon, leading, "Add", false),
        1);
    // 1 to 2 is now taken on the first track by "first one" (0 to 2) and on the second by "over",
    // so this caption needs a third track.
    EXPECT_EQ(
        placeCaptionClips(editor, {{1, 2, "again", {}}}, std::nullopt, std::nullopt, "Add", false),
        1);
    std::vector<const Track*> tracks = captionTracks(editor.getProject());
    // New caption tracks come after the existing ones, so tracks[1] holds "over" and tracks[2]
    // holds "again".
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(placedCaptionOf(tracks[1]->clips[0]).style.alignment, TextAlign::center);
    EXPECT_EQ(placedCaptionOf(tracks[2]->clips[0]).preset, CaptionPreset::clean);
    // Where nothing overlaps, the first caption track takes them, sorted by start.
    placeCaptionClips(editor, {{8, 9, "late", {}}, {6, 7, "later", {}}}, CaptionPreset::slam,
                      std::nullopt, "Add", false);
    tracks = captionTracks(editor.getProject());
    // The first track is free from 4.2 on, so both clips go there although they were given as 8
    // then 6. Index 3 is therefore the one that starts at 6.
    EXPECT_EQ(startsOf(*tracks[0]), (std::vector<double>{0, 2, 4.0, 6, 8}));
    const Clip& slam = tracks[0]->clips[3];
    // Slam differs from the default look: one word per line, and showsWhole left unset rather than
    // true.
    EXPECT_EQ(placedCaptionOf(slam).wordsPerLine, 1);
    EXPECT_EQ(placedCaptionOf(slam).showsWhole, std::nullopt);
    // The frame for slam is worked out from the size in its own style, while the default look
    // above uses makeCaptionRect for the canvas alone.
    EXPECT_EQ(slam.layer.frame,
              makeCaptionFrame(CaptionPreset::slam, 1080, 1920,
                               makeCaptionStyle(CaptionPreset::slam, 1080, 1920).size));

    // Replacing with no look reuses the first caption with all it carries; the first caption
    // track takes the new clips and the emptied ones go.
    const Clip model = editor.listCaptionClips().front();
    // The model was copied out before this call, because replacing removes the clip it came from.
    placeCaptionClips(editor, {{0, 1, "fresh start", {}}}, std::nullopt, std::nullopt, "Replace",
                      true);
    tracks = captionTracks(editor.getProject());
    ASSERT_EQ(tracks.size(), 1u);
    // The track keeps its identity although all five of its old clips are gone; only the two other
    // caption tracks disappear.
    EXPECT_EQ(tracks[0]->id, captionTracks(placed).front()->id);
    ASSERT_EQ(tracks[0]->clips.size(), 1u);
    const Clip& fresh = tracks[0]->clips[0];
    EXPECT_EQ(placedCaptionOf(fresh).style, placedCaptionOf(model).style);
    EXPECT_EQ(fresh.layer.frame, model.layer.frame);
    // Style and frame are taken over from the model, but the layer gets an id of its own, so two
    // layers never share one.
    EXPECT_NE(fresh.layer.id, model.layer.id);
    EXPECT_EQ(editor.getUndoName(), "Replace");
}

TEST_F(CaptionPlacementTest, CuesAreCleanedMergedAndPlaced) {
    ProjectEditor& editor = open(makeMontageProject(1920, 1080));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Four of the eight cues fall away: blank text, zero length, an end before the start, and a
    // start that is not a number. "Hello" and " there " (0.125 s later) are trimmed and joined,
    // leaving three captions. "apart" follows "there" by the same 0.125 s yet stands alone, so the
    // gap to the previous cue is not enough to join two.
    EXPECT_EQ(addCaptions(editor,
                          {{3, 4, "later"},
                           {1.0, 2.0, "Hello"},
                           {1.125, 2.5, " there "},
                           {1.25, 1.5, "apart"},
                           {5, 6, " \n \r\n"},
                           {7, 7, "zero"},
                           {8, 7.5, "backwards"},
                           {nan, 9, "lost"}},
                          CaptionPreset::box, std::nullopt, "Import subtitles"),
              3);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Import subtitles"});
    const std::vector<Clip> clips = editor.listCaptionClips();
    ASSERT_EQ(clips.size(), 3u);
    // The merged caption ends where the next starts (1.25 < 2.5).
    EXPECT_EQ(clips[0].layer.name, "Hello there");
    EXPECT_EQ(clips[0].start, 1.0);
    // 1.0 to 1.25 gives 0.25 s, although the joined cues would reach 2.5.
    EXPECT_NEAR(clips[0].duration, 0.25, 1e-12);
    EXPECT_EQ(clips[1].layer.name, "apart");
    EXPECT_EQ(clips[2].layer.name, "later");
    EXPECT_EQ(placedCaptionOf(clips[0]).style, makeCaptionStyle(CaptionPreset::box, 1920, 1080));
    // Text of nothing but spaces leaves no cue to place, so the result is 0 and the history keeps
    // its single entry.
    EXPECT_EQ(addCaptions(editor, {{1, 2, "  "}}, std::nullopt, std::nullopt, "Import subtitles"),
              0);
    EXPECT_EQ(editor.getHistory().applied.size(), 1u);
}

// A video clip of a 20 s source at the start, trimmed and sped as asked.
Clip sourceClip(double start, double duration, double trimIn, double speed) {
    // The clip plays duration times speed seconds of its source, beginning at trimIn: 2 s at speed
    // 2 from 4 covers 4 to 8.
    Clip clip = makeVideoClip(start, duration);
    clip.trimIn = trimIn;
    clip.speed = speed;
    return clip;
}

TEST_F(CaptionPlacementTest, AutoCaptionsTakeEachClipsWindowOfWords) {
    Project project = makeMontageProject();
    const Clip sped = sourceClip(10, 2, 4, 2);   // source 4 ... 8
    const Clip again = sourceClip(20, 3, 7, 1);  // source 7 ... 10
    Track& main = project.timeline.tracks.mutableAt(0);
    main.clips.push_back(sped);
    main.clips.push_back(again);
    ProjectEditor& editor = open(project);
    const Project before = editor.getProject();

    const double inf = std::numeric_limits<double>::infinity();
    // The random id matches no clip and is passed over without stopping the others. Each remaining
    // clip takes the words inside its own source window with a little slack at both ends: 0.04 s
    // outside is still in, 0.06 s is out. "runsPast" ends 0.1 s beyond the first window but fits
    // the second, and "broken" is dropped for its infinite start.
    addAutoCaptions(editor, {Uuid::random(), sped.id, again.id},
                    {{"spoken", 6, 7},
                     {"early", 3.96, 4.2},  // 0.04 s before the trim: in
                     {"tooEarly", 3.94, 4.0},
                     {"runsPast", 7.5, 8.1},  // skipped, later words still read
                     {"edge", 7.6, 8.04},
                     {"shared", 7.2, 7.8},  // in both windows
                     {"broken", inf, 8},
                     {"tail", 9.5, 10.02}},
                    std::nullopt, CaptionPreset::pill, std::nullopt, 5);
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{editor.listCaptionClips().front().id});
    expectOneEntry(editor, before, "Auto captions");
    std::vector<CaptionWord> words;
    for (const Clip& clip : editor.listCaptionClips())
        for (CaptionWord word : placedCaptionOf(clip).words) {
            // Word times are stored relative to their caption, so adding the caption's start gives
            // the time on the timeline. The word is a copy, and the project stays as it was.
            word.start += clip.start;
            word.end += clip.start;
            words.push_back(word);
        }
    std::vector<std::string> texts;
    for (const CaptionWord& word : words) texts.push_back(word.text);
    // The first four words come from the clip at 10 and the last four from the clip at 20.
    // "shared" and "edge" appear twice because both windows contain them.
    EXPECT_EQ(texts, (std::vector<std::string>{"early", "spoken", "shared", "edge", "shared",
                                               "runsPast", "edge", "tail"}));
    // Source time maps to the clip's start plus (source - trimIn) / speed. "early" gives 10 +
    // (3.96 - 4) / 2 = 9.98, slightly before the clip itself begins.
    EXPECT_NEAR(words[0].start, 10 - 0.02, 1e-9);
    // "spoken" runs from 10 + (6 - 4) / 2 = 11 to 10 + (7 - 4) / 2 = 11.5, half as long as in the
    // source.
    EXPECT_NEAR(words[1].start, 11, 1e-9);
    EXPECT_NEAR(words[1].end, 11.5, 1e-9);
    // The second "shared" is measured against the other clip: 20 + (7.2 - 7) / 1 = 20.2.
    EXPECT_NEAR(words[4].start, 20.2, 1e-9);

    const Clip first = editor.listCaptionClips().front();
    EXPECT_EQ(first.layer.name, joinWords(placedCaptionOf(first)));
    EXPECT_EQ(placedCaptionOf(first).style, makeCaptionStyle(CaptionPreset::pill, 1080, 1920));
    EXPECT_EQ(placedCaptionOf(first).activeColor, makeCaptionActiveColor(CaptionPreset::pill));
    // Here the 5 passed in becomes the words per line; slam in the next test keeps 1 whatever is
    // passed.
    EXPECT_EQ(placedCaptionOf(first).wordsPerLine, 5);
    EXPECT_EQ(placedCaptionOf(first).showsWhole, std::nullopt);

    // Nothing in any window, or no such clip: nothing happens.
    addAutoCaptionsToClip(editor, again.id, {{"far", 50, 51}}, std::nullopt, CaptionPreset::pop,
                          std::nullopt, 5);
    addAutoCaptionsToClip(editor, Uuid::random(), {{"any", 7, 8}}, std::nullopt, CaptionPreset::pop,
                          std::nullopt, 5);
    EXPECT_EQ(editor.getHistory().applied.size(), 1u);
}

TEST_F(CaptionPlacementTest, AutoCaptionsWithSlamAGivenColourAndAStoredSpeedOfZero) {
    Project project = makeMontageProject(1920, 1080);
    const Clip still = sourceClip(0, 4, 0, 0);  // a speed of 0 reads as the slowest, 0.1
    project.timeline.tracks.mutableAt(0).clips.push_back(still);
    ProjectEditor& editor = open(project);
    std::vector<TranscriptWord> words;
    // At speed 0.1 the 4 s clip covers only 0.4 s of source, so the words are packed tightly: the
    // last runs from 0.30 to 0.34 and still fits.
    for (int i = 0; i < 7; ++i)
        words.push_back({"w" + std::to_string(i), 0.05 * i, 0.05 * i + 0.04});
    const RGBA red{1, 0, 0, 1};
    addAutoCaptionsToClip(editor, still.id, words, std::nullopt, CaptionPreset::slam, red, 3);
    const std::vector<Clip> clips = editor.listCaptionClips();
    ASSERT_FALSE(clips.empty());
    std::size_t total = 0;
    for (const Clip& clip : clips) {
        const CaptionContent& caption = placedCaptionOf(clip);
        // The 3 passed in limits the words of one caption, while slam still shows one word per
        // line.
        EXPECT_LE(caption.words.size(), 3u);
        EXPECT_EQ(caption.wordsPerLine, 1);
        // A colour given by the caller takes the place of the look's own active colour.
        EXPECT_EQ(caption.activeColor, red);
        EXPECT_EQ(clip.layer.frame,
                  makeCaptionFrame(CaptionPreset::slam, 1920, 1080,
                                   makeCaptionStyle(CaptionPreset::slam, 1920, 1080).size));
        total += caption.words.size();
    }
    // Splitting into captions of at most three neither loses nor repeats a word.
    EXPECT_EQ(total, 7u);
    // The last word ends at 0.34 in the source, which at speed 0.1 is 3.4 s on the timeline.
    // Dividing by the stored 0 would give no finite time.
    EXPECT_NEAR(placedCaptionOf(clips.back()).words.back().end + clips.back().start, 0.34 / 0.1,
                1e-9);
}

// Captions asked for again over a clip replace the clip's own in one entry: one caption set,
// the word the user fixed kept where the same word is heard at the same time; captions over
// another clip stay.
TEST_F(CaptionPlacementTest, AutoCaptionsAskedForAgainReplaceTheClipsOwnKeepingFixes) {
    Project project = makeMontageProject();
    // Both clips start at 0 in their source at speed 1, so for talk source and timeline times are
    // equal, while a word at 1 in other lands at 7.
    const Clip talk = sourceClip(0, 6, 0, 1);
    const Clip other = sourceClip(6, 4, 0, 1);
    project.timeline.tracks.mutableAt(0).clips = {talk, other};
    ProjectEditor& editor = open(project);
    const std::vector<TranscriptWord> heard{
        {"hello", 0.5, 0.9}, {"wold", 1.0, 1.4}, {"again", 1.6, 2.0}, {"bye", 4.0, 4.5}};
    // The other clip is captioned first, so the later request for talk has captions nearby that it
    // must leave alone.
    addAutoCaptionsToClip(editor, other.id, {{"later", 1, 1.5}}, std::nullopt,
                          CaptionPreset::karaoke, std::nullopt, 3);
    addAutoCaptionsToClip(editor, talk.id, heard, std::nullopt, CaptionPreset::karaoke,
                          std::nullopt, 3);
    ASSERT_EQ(captionTracks(editor.getProject()).size(), 1u);
    // Returns a copy, which stays good after later edits. A word that is not found is reported as
    // a failure, and an empty clip lets the test run on.
    const auto findCaption = [&](const std::string& word) {
        for (const Clip& clip : editor.listCaptionClips())
            for (const CaptionWord& w : placedCaptionOf(clip).words)
                if (w.text == word) return clip;
        ADD_FAILURE() << word;
        return Clip{};
    };
    const Clip wrong = findCaption("wold");
    // The user fixes the word, keeping its timing (same word count).
    std::string fixedText;
    for (const CaptionWord& w : placedCaptionOf(wrong).words)
        fixedText += (fixedText.empty() ? "" : " ") + (w.text == "wold" ? std::string("world") : w.text);
    editCaption(editor, wrong.id, fixedText);
    // The id is kept to show later that this very caption survives, not a new one with the same
    // text.
    const Uuid laterID = findCaption("later").id;
    const Project fixed = editor.getProject();
    const std::size_t entries = editor.getHistory().applied.size();

    // Flattens all captions into pairs of text and timeline start, sorted by start, so the checks
    // do not depend on how words are grouped into captions.
    const auto words = [&] {
        std::vector<std::pair<std::string, double>> all;
        for (const Clip& clip : editor.listCaptionClips())
            for (const CaptionWord& w : placedCaptionOf(clip).words) all.emplace_back(w.text, clip.start + w.start);
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        return all;
    };
    addAutoCaptionsToClip(editor, talk.id, heard, std::nullopt, CaptionPreset::karaoke,
                          std::nullopt, 3);
    // Removing the old captions and placing the new ones count as a single entry.
    EXPECT_EQ(editor.getHistory().applied.size(), entries + 1);
    EXPECT_EQ(editor.getUndoName(), "Auto captions");
    ASSERT_EQ(captionTracks(editor.getProject()).size(), 1u);
    const std::vector<std::pair<std::string, double>> once = words();
    // Four words over talk plus "later"; had the old captions stayed there would be nine.
    ASSERT_EQ(once.size(), 5u);
    EXPECT_EQ(once[1].first, "world");
    EXPECT_NEAR(once[1].second, 1.0, 1e-9);
    EXPECT_EQ(once[4].first, "later");
    EXPECT_EQ(findCaption("later").id, laterID);
    // One undo brings back the replaced captions, fix included, and that is also the starting
    // point for the next request.
    editor.undo();
    EXPECT_EQ(editor.getProject(), fixed);

    // Heard again later than the fix (another recording of the clip): the fix has no word at
    // its time and goes; still one set.
    std::vector<TranscriptWord> shifted = heard;
    // "wold" now runs 1.3 to 1.7 against the fix at 1.0 to 1.4; that brief overlap does not bring
    // the fix back.
    for (TranscriptWord& w : shifted) {
        w.start += 0.3;
        w.end += 0.3;
    }
    addAutoCaptionsToClip(editor, talk.id, shifted, std::nullopt, CaptionPreset::karaoke,
                          std::nullopt, 3);
    const std::vector<std::pair<std::string, double>> moved = words();
    ASSERT_EQ(moved.size(), 5u);
    EXPECT_EQ(moved[1].first, "wold");
    ASSERT_EQ(captionTracks(editor.getProject()).size(), 1u);
}

// Fixed words match by time: the nearest old word whose stretch overlaps, each used once.
TEST(KeptCaptionWords, AFixStaysOnlyWhereAWordIsHeardAtItsTime) {
    std::vector<CaptionWord> fresh{{"wold", 1.0, 1.4, {}}, {"wold", 1.45, 1.8, {}}, {"far", 5, 5.3, {}}};
    // The fresh list is changed in place. "world" (1.02 to 1.38) lies inside the first "wold"; the
    // second starts at 1.45, after it has ended, and "far" is over at 5.3, before "elsewhere"
    // starts at 5.4.
    keepFixedWords(fresh, {{"world", 1.02, 1.38, true}, {"elsewhere", 5.4, 5.6, {}}});
    EXPECT_EQ(fresh[0].text, "world");
    // The key mark comes over from the old word together with its text.
    EXPECT_EQ(fresh[0].key, std::optional<bool>(true));
    EXPECT_EQ(fresh[1].text, "wold") << "each old word matches once";
    EXPECT_EQ(fresh[2].text, "far") << "not heard at the same time";
}

}  // namespace
}  // namespace pelmora::testing
