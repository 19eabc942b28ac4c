// The talking-head designer's pieces outside the editor: source times on the cut timeline,
// text cards measured with the real face, punch-ins, and screenshots drawn with QPainter and
// read back by the real Tesseract.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <QFont>
#include <QImage>
#include <QPainter>

#include "autoedit/TalkDesign.h"
#include "autoedit/TalkDesigner.h"
#include "autoedit/TalkFixtures.h"
#include "render/TextLayout.h"

namespace pelmora {
namespace {

using TalkDesigner::Cue;
using testing::speak;

// Calls the designer's steps one at a time on hand-made input, so expected values can be computed
// from the canvas size and the ranges. A source time goes through mapSourceTime to reach the
// timeline, a cue becomes a clip in makeDesignClip or makeIconClip, and applyPunchIns edits the
// project it is given. Screenshots follow a longer path: words are read from the picture, matched
// to a sentence of the plan, and the picture is then sized and timed. Expected text widths come
// from the same measuring functions, so they follow whichever font is installed.
TEST(TalkTimeMapping, SourceTimesLandOnTheCutTimeline) {
    // With the timeline starting at 10, the first range fills 10 to 20 and the second follows at
    // once. Source 25 is 5 s into the second: 10 + 10 + 5 = 25. At speed 2 the 15 s of kept
    // material before it shrink to 7.5, giving 17.5.
    const std::vector<KeptRange> ranges{{2, 12}, {20, 30}};
    struct Case {
        double t;
        double speed;
        std::optional<double> expected;
    };
    // Times half a millisecond outside a range still count and are not clamped: 12.0005 gives 10 +
    // 10.0005, and 19.9995 gives 20 - 0.0005. Source 15, inside the gap, and 1, before the first
    // range, have no place.
    for (const Case& c : std::vector<Case>{{25, 1, 25.0},
                                           {12.0005, 1, 20.0005},
                                           {19.9995, 1, 20.0 - 0.0005},
                                           {2, 1, 10.0},
                                           {15, 1, std::nullopt},
                                           {25, 2, 17.5},
                                           {1, 1, std::nullopt}}) {
        const std::optional<double> placed = TalkDesigner::mapSourceTime(c.t, ranges, 10, c.speed);
        // Once both sides agree on having a value, the check on placed also covers reading
        // c.expected.
        ASSERT_EQ(placed.has_value(), c.expected.has_value()) << c.t;
        if (placed) {
            EXPECT_NEAR(*placed, *c.expected, 1e-9) << c.t;
        }
    }
}

TEST(TalkCards, SizesColoursAndEntrancesByKind) {
    const double W = 1080;
    const double H = 1920;
    struct Case {
        Cue cue;
        std::string text;
        double size;
        RGBA color;
        MotionPreset entrance;
    };
    // Sizes follow the canvas height: on 1920 they are 115.2, 86.4, 192 (a tenth) and 144. These
    // words are short enough to keep the full size of their kind. A step's number is put in front
    // of its text.
    const std::vector<Case> cases{
        {{Cue::Step{3}, "CHOISIR UN BON MICRO", 0, 1}, "3. CHOISIR UN BON MICRO", 0.06 * H,
         RGBA{1, 1, 1, 1}, MotionPreset::slideWords},
        {{Cue::Question{}, "Why?", 0, 1}, "Why?", 0.045 * H, RGBA{1, 1, 1, 1}, MotionPreset::words},
        {{Cue::Number{}, "40 EUROS", 0, 1}, "40 EUROS", 192, RGBA{1, 0.84, 0.25, 1}, MotionPreset::count},
        {{Cue::Keywords{}, "BIG IDEA", 0, 1}, "BIG IDEA", 0.075 * H, RGBA{1, 1, 1, 1}, MotionPreset::kinetic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The cue runs from 0 to 1 but the clip is asked for at 5 for 2 s; the arguments decide,
        // not the cue's own times.
        const Clip clip = TalkDesigner::makeDesignClip(c.cue, W, H, 5, 2);
        const TextContent* text = clip.layer.content.get<LayerContent::Text>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, c.text);
        EXPECT_EQ(clip.layer.name, c.text);
        EXPECT_DOUBLE_EQ(text->style.size, c.size);
        EXPECT_EQ(text->style.fill, Fill::color(c.color));
        EXPECT_EQ(text->style.fontName, "Avenir Next");
        EXPECT_EQ(text->style.weight, FontWeight::heavy);
        EXPECT_EQ(text->style.strokeColor, (RGBA{0.05, 0.04, 0.1, 1}));
        EXPECT_EQ(clip.motionIn, c.entrance);
        EXPECT_EQ(clip.motionOut, MotionPreset::zoomIn);
        EXPECT_EQ(clip.motionOutDuration, 0.25);
        EXPECT_EQ(clip.start, 5);
        EXPECT_EQ(clip.duration, 2);
        const Rect& frame = clip.layer.frame;
        EXPECT_NEAR(frame.midX(), W / 2, 1e-9);
        EXPECT_NEAR(frame.midY(), 0.2 * H, 1e-9);  // 384 on this canvas
        // The frame hugs the text up to 950.4 (0.88 of 1080). The height is then measured at that
        // final width, so that wrapped lines are counted.
        EXPECT_DOUBLE_EQ(frame.width(), std::min(measureWidth(*text), 0.88 * W));
        EXPECT_DOUBLE_EQ(frame.size.height, measureHeight(*text, frame.width()).height);
        ASSERT_TRUE(clip.layer.effects.shadow);
        EXPECT_DOUBLE_EQ(clip.layer.effects.shadow->offsetY, 0.006 * H);
    }
}

TEST(TalkCards, TheWidestWordFitsWithinTheCanvas) {
    const double W = 1080;
    const double H = 1920;
    const std::string word = "ANTICONSTITUTIONNELLEMENT";
    const Clip clip = TalkDesigner::makeDesignClip({Cue::Keywords{}, word + " OK", 0, 1}, W, H, 0, 2);
    const TextContent& text = *clip.layer.content.get<LayerContent::Text>();
    // Copies the clip's own style and undoes the shrinking, so the natural width is measured with
    // the same face, weight and stroke.
    TextContent original = text;
    original.style.size = 0.075 * H;
    original.text = word;
    const double natural = measureWidth(original);
    // Guards the premise: with a narrower face the word might fit unshrunk, and the checks below
    // would say nothing about fitting.
    ASSERT_GT(natural, 0.88 * W) << "the word must be too wide at its natural size";
    // The size shrinks by the ratio of limit to natural width, then by 3 % more as slack. A
    // natural width of 1900.8, twice the limit, would give 144 * 0.5 * 0.97 = 69.84.
    EXPECT_NEAR(text.style.size, 0.075 * H * (0.88 * W / natural) * 0.97, 1e-9);
    // Measures the long word again at the fitted size, because the frame's width is capped anyway
    // and would not reveal a word that sticks out.
    TextContent fitted = text;
    fitted.text = word;
    EXPECT_LE(measureWidth(fitted), 0.88 * W);
    EXPECT_LE(clip.layer.frame.width(), 0.88 * W);
}

TEST(TalkCards, DurationsAreClampedAndIconsSitUpperRight) {
    // Covers both sides of the range 1.2 to 4 and its two ends, which must come back unchanged.
    for (const auto& [asked, clamped] : std::vector<std::pair<double, double>>{
             {0.5, 1.2}, {2, 2}, {6, 4}, {1.2, 1.2}, {4, 4}})
        EXPECT_DOUBLE_EQ(TalkDesigner::clampCardDuration(asked), clamped) << asked;
    const Uuid scene = Uuid::random();
    const Clip icon = TalkDesigner::makeIconClip(Primitive3D::coin, scene, 1080, 1920, 3, 1.9);
    EXPECT_EQ(icon.layer.name, "Coin");
    EXPECT_EQ(*icon.layer.content.get<LayerContent::SceneRef>(), scene);
    // The centre is 820.8, 652.8 and the width 453.6, so the right edge, at 1047.6, stays inside
    // the canvas and the icon's centre lies below the text cards' 384.
    EXPECT_NEAR(icon.layer.frame.midX(), 0.76 * 1080, 1e-9);
    EXPECT_NEAR(icon.layer.frame.midY(), 0.34 * 1920, 1e-9);
    EXPECT_NEAR(icon.layer.frame.width(), 0.42 * 1080, 1e-9);
    EXPECT_EQ(icon.motionIn, MotionPreset::none);
    EXPECT_EQ(icon.motionOut, MotionPreset::zoomOut);
}

// Five pieces of a full-canvas layer: zooms alternate on the odd ones about the focus.
TEST(TalkPunchIns, OddPiecesZoomAboutTheFocus) {
    // Runs once with a known subject and once without, which makes applyPunchIns fall back to its
    // default focus.
    for (const std::optional<Point>& subject : {std::optional<Point>(Point{0.5, 0.3}),
                                                std::optional<Point>()}) {
        Project project = Project::create(CanvasFormat{"story", "Story", {1080, 1920}, "", true}, "T");
        Track track;
        track.kind = TrackKind::video;
        track.isMain = true;
        std::vector<Uuid> pieces;
        for (int i = 0; i < 5; ++i) {
            Clip clip;
            clip.start = i;
            clip.duration = 1;
            clip.layer.frame = Rect{{0, 0}, {1080, 1920}};
            // Two keyframes to start with tell the outcomes apart: a zoomed piece has them
            // replaced by one, an untouched piece still has two.
            clip.keyframes = std::vector<ClipKeyframe>{ClipKeyframe{}, ClipKeyframe{}};
            pieces.push_back(clip.id);
            track.clips.push_back(clip);
        }
        project.timeline.tracks = {track};
        TalkDesigner::applyPunchIns(project, pieces, subject);
        const Track& cut = project.timeline.tracks[0];
        const std::vector<std::optional<double>> zooms{std::nullopt, 1.12, std::nullopt, 1.2,
                                                       std::nullopt};
        for (std::size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            if (!zooms[i]) {
                EXPECT_EQ(cut.clips[i].keyframes->size(), 2u) << "untouched";
                continue;
            }
            ASSERT_EQ(cut.clips[i].keyframes->size(), 1u);
            const ClipKeyframe& keyframe = cut.clips[i].keyframes->front();
            EXPECT_EQ(keyframe.scale, *zooms[i]);
            EXPECT_EQ(keyframe.time, 0);
            // One held keyframe at time 0 keeps the zoom constant for the whole piece, so it jumps
            // in at the cut.
            EXPECT_EQ(keyframe.curve, Curve::hold());
            // Both focuses lie on the vertical middle line, so zooming about them does not move
            // the centre sideways.
            EXPECT_DOUBLE_EQ(keyframe.center.x, 540);
        }
        const double y3 = cut.clips[3].keyframes->front().center.y;
        const double y1 = cut.clips[1].keyframes->front().center.y;
        if (subject) {
            // The focus must stay where it is on screen. It lies at 0.3 * 1920 = 576, so the
            // centre moves from 960 to 576 + (960 - 576) * 1.2 = 1036.8.
            EXPECT_NEAR(y3, 1036.8, 1e-9);
        } else {
            // The default focus is 0.4 of the height, 768: 768 + (960 - 768) * 1.12 = 983.04.
            EXPECT_NEAR(y1, 983.04, 1e-9);
        }
    }
    // A file that cannot be opened gives no subject, the second case of the loop above.
    EXPECT_EQ(TalkDesigner::findTalkSubject("/nowhere/talk.mp4", 1), std::nullopt);
}

// Draws large black text on white, one baseline every 110 pixels, and the picture grows with the
// lines. With no lines it is a blank page 200 pixels high.
QImage drawScreenshot(const std::vector<std::string>& lines) {
    QImage picture(1400, 200 + 110 * int(lines.size()), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font("Liberation Sans");
    font.setPixelSize(64);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < lines.size(); ++i)
        painter.drawText(60, 140 + 110 * int(i), QString::fromStdString(lines[i]));
    return picture;
}

TEST(TalkScreenshots, PrintedWordsAreReadAndMatchTheirSentence) {
    const std::vector<std::string> read =
        TalkDesigner::readScreenshotWords(drawScreenshot({"Notification settings", "Battery saver mode"}));
    // Looks for lower-case words although the picture has capitals; order and extra words do not
    // matter.
    for (const char* word : {"notification", "settings", "battery", "saver", "mode"})
        EXPECT_NE(std::find(read.begin(), read.end(), word), read.end()) << word;
    EXPECT_TRUE(TalkDesigner::readScreenshotWords(drawScreenshot({})).empty());

    // "phone" is in all four sentences and tells them apart badly, while the words on the picture
    // each occur in one sentence.
    const RushPlan plan = [] {
        RushPlan p;
        const std::vector<Sentence> sentences{
            speak(0, 0, "today we look at the phone and the phone screen"),
            speak(1, 5, "open the battery saver mode in the phone"),
            speak(2, 10, "the phone screen is bright and the phone is fast"),
            speak(3, 15, "then check the notification settings of the phone")};
        for (const Sentence& s : sentences) p.decisions.push_back({s, true, "", {}});
        return p;
    }();
    // Two of the battery sentence's words among eight that no sentence says: its own sentence
    // scores 2 ln 5 / sqrt 10 = 1.02, the sentence before it half that (0.51, below 0.55).
    const std::vector<std::string> crowded{"battery", "saver", "zebra", "giraffe", "lion",
                                           "tiger",   "hippo", "koala", "panda",   "otter"};
    // Results line up with the lists passed in, and order matters: an earlier picture takes its
    // sentence away from later ones.
    const std::vector<std::optional<std::size_t>> matches =
        TalkDesigner::matchScreenshots({read, crowded, {}, {"zebra"}}, plan);
    ASSERT_EQ(matches.size(), 4u);
    // The first takes the sentence sharing its rarest words: battery, saver and mode (three,
    // each said once) beat notification and settings (two); the second would go to the
    // battery sentence but it is taken and no other scores enough.
    EXPECT_EQ(matches[0], std::optional<std::size_t>(1));
    EXPECT_EQ(matches[1], std::nullopt) << "its sentence is taken and no other scores enough";
    EXPECT_EQ(matches[2], std::nullopt);
    EXPECT_EQ(matches[3], std::nullopt) << "a word no sentence says";
    // Alone, the crowded list still reaches its sentence.
    EXPECT_EQ(TalkDesigner::matchScreenshots({crowded}, plan).front(), std::optional<std::size_t>(1));

    // Two short lists that both match the battery sentence best: the first takes it, the second
    // goes to its next best, the sentence before it, on half the weight of its neighbour's
    // words (2 ln 5 / 2 / sqrt 2 = 1.14).
    const std::vector<std::optional<std::size_t>> battery =
        TalkDesigner::matchScreenshots({{"battery", "saver"}, {"battery", "saver"}}, plan);
    EXPECT_EQ(battery[0], std::optional<std::size_t>(1));
    EXPECT_EQ(battery[1], std::optional<std::size_t>(0));
}

TEST(TalkScreenshots, PicturesFitTheirBoxAndSentencesTimeThem) {
    const Rect wide = TalkDesigner::fitScreenshot(1600, 1000, 1080, 1920);
    // The box is 0.86 of the width by 0.42 of the height, 928.8 by 806.4. Here the width is the
    // limit: 928.8 * 1000 / 1600 = 580.5, with (1080 - 928.8) / 2 = 75.6 left on either side.
    EXPECT_NEAR(wide.width(), 928.8, 1e-9);
    EXPECT_NEAR(wide.size.height, 580.5, 1e-9);
    EXPECT_NEAR(wide.minX(), 75.6, 1e-9);
    EXPECT_NEAR(wide.midY(), 0.34 * 1920, 1e-9);
    const Rect tall = TalkDesigner::fitScreenshot(1000, 4000, 1080, 1920);
    // Here the height is the limit: 806.4 / 4000 = 0.2016, and 1000 * 0.2016 = 201.6.
    EXPECT_NEAR(tall.width(), 201.6, 1e-9);
    EXPECT_NEAR(tall.size.height, 806.4, 1e-9);
    // An empty picture has no proportions to divide by; it gets the frame of a 1.6 to 1 picture.
    EXPECT_EQ(TalkDesigner::fitScreenshot(0, 0, 1080, 1920), wide);
    // A 2 s sentence shows its picture for 3 s, longer than it lasts; short ones are raised to 2.5
    // s and long ones stop at 5 s.
    for (const auto& [sentence, shown] : std::vector<std::pair<double, double>>{{2, 3}, {6, 5}, {0.5, 2.5}})
        EXPECT_DOUBLE_EQ(TalkDesigner::clampScreenshotDuration(sentence), shown) << sentence;
    // Hyphen, colon, comma and spaces split; the accented letter, two bytes in UTF-8, must not,
    // and case is kept.
    const std::vector<std::string> runs = TalkDesigner::splitAlphanumericRuns("Wi-Fi: 5 GHz, état");
    EXPECT_EQ(runs, (std::vector<std::string>{"Wi", "Fi", "5", "GHz", "état"}));
}

}  // namespace
}  // namespace pelmora
