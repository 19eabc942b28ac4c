// The text on screen: sightings made by hand through the tracker and the merge (tables), and
// movies of titles drawn here with QPainter, read as the tesseract command line reads the same
// frames.

#include <gtest/gtest.h>

#include <QFont>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ScratchFolder.h"
#include "study/VideoStudier.h"
#include "support/TesseractPeer.h"

namespace pelmora {
namespace {

using VideoStudier::Seen;
using TextEvent = VideoStudy::TextEvent;

Seen sighting(const std::string& text, double t, std::array<double, 4> box = {0.1, 0.4, 0.5, 0.1},
              float confidence = 0.9f) {
    return Seen{text, t, box, confidence};
}

// --- comparisons ---------------------------------------------------------------------------

TEST(OnScreenTextComparisons, NormalisedTextKeepsLettersAndDigitsLowercased) {
    EXPECT_EQ(VideoStudier::normalizedText("Hello, World! 42"), "helloworld42");
    EXPECT_EQ(VideoStudier::normalizedText("Été à PARIS…"), "étéàparis");
    EXPECT_EQ(VideoStudier::normalizedText("日本語 テキスト"), "日本語テキスト");
    EXPECT_EQ(VideoStudier::normalizedText(" - !"), "");
}

TEST(OnScreenTextComparisons, SimilarityIsOneLessTheEditDistanceOverTheLongerLength) {
    struct Case {
        const char* a;
        const char* b;
        double similarity;
    };
    for (const Case& c : {Case{"kitten", "sitting", 1 - 3.0 / 7}, Case{"same", "same", 1},
                          Case{"", "abc", 0}, Case{"abc", "", 0}, Case{"été", "ete", 1 - 2.0 / 3},
                          Case{"abcd", "abce", 0.75}}) {
        EXPECT_NEAR(VideoStudier::textSimilarity(c.a, c.b), c.similarity, 1e-12) << c.a << " " << c.b;
    }
}

TEST(OnScreenTextComparisons, SimilarTextByContainmentWindowsAndWholeLength) {
    struct Case {
        const char* a;
        const char* b;
        bool similar;
    };
    const Case cases[] = {
        {"sunnybeach", "sunny", true},    // contains
        {"xxhelloxx", "hellp", true},     // the window "hello" is 0.8 alike
        {"xxhelloxx", "hexxo", false},    // no window reaches 0.65 ("hello" is 0.6)
        {"abcdefgh", "abcdxfgh", true},   // one window, the whole length, 0.875
        {"abcdefgh", "abxdxfxh", false},  // 0.625 is below 0.65
        {"abc", "abcd", true},            // a shorter: the whole 0.75 is above 0.6
        {"abc", "abxd", false},           // 0.5
        {"ab", "ac", false},              // two characters: 0.5 is not above 0.6
        {"ab", "ab", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoStudier::isSimilarText(c.a, c.b), c.similar) << c.a << " " << c.b;
}

// --- sightings ---------------------------------------------------------------------------

TEST(OnScreenTextSightings, KeepsSureReadingsOfTwoCharactersWithATopLeftBox) {
    struct Case {
        std::string text;
        float confidence;
        bool kept;
    };
    for (const Case& c : {Case{"Hello", 0.9f, true}, Case{"Hello", 0.35f, false},
                          Case{"Hello", 0.36f, true}, Case{" a\t", 0.9f, false},
                          Case{" ab ", 0.9f, true}, Case{"x", 0.99f, false}}) {
        TextRecognizer::Observation observation;
        observation.candidates.push_back({c.text, c.confidence});
        observation.box = {0.1, 0.2, 0.5, 0.1};  // bottom-left origin
        const std::optional<Seen> seen = VideoStudier::makeSeen(observation, 1.25);
        ASSERT_EQ(seen.has_value(), c.kept) << c.text << " " << c.confidence;
        if (!seen) continue;
        EXPECT_EQ(seen->text, c.text);  // as read, untrimmed
        EXPECT_EQ(seen->t, 1.25);
        EXPECT_EQ(seen->confidence, c.confidence);
        EXPECT_NEAR(seen->box[0], 0.1, 1e-12);
        EXPECT_NEAR(seen->box[1], 0.7, 1e-12);
        EXPECT_NEAR(seen->box[2], 0.5, 1e-12);
        EXPECT_NEAR(seen->box[3], 0.1, 1e-12);
    }
    EXPECT_FALSE(VideoStudier::makeSeen(TextRecognizer::Observation{}, 0));
}

// --- events --------------------------------------------------------------------------------

TEST(OnScreenTextEvents, OneTrackIsOneEventWithItsEntrance) {
    const std::array<double, 4> small{0.1, 0.4, 0.5, 0.1};
    const std::array<double, 4> big{0.05, 0.38, 0.6, 0.125};  // 1.25 x as high
    const std::array<double, 4> moved{0.2, 0.4, 0.5, 0.1};     // centre 0.1 to the right
    const std::array<double, 4> nudged{0.13, 0.4, 0.5, 0.1};   // centre 0.03 to the right
    struct Case {
        const char* name;
        std::vector<Seen> track;
        std::optional<TextEvent> event;
    };
    const std::vector<Case> cases{
        {"empty", {}, std::nullopt},
        {"lone unsure", {sighting("Hello", 1, small, 0.5f)}, std::nullopt},
        {"lone two letters", {sighting("Hi", 1, small, 0.9f)}, std::nullopt},
        {"lone three letters", {sighting("Hey", 1, small, 0.7f)},
         TextEvent{"Hey", 1, 1.25, small, 0.1, "cut"}},
        {"static", {sighting("SALE", 1, small), sighting("SALE", 1.25, small), sighting("SALE", 1.5, small)},
         TextEvent{"SALE", 1, 1.75, small, 0.1, "cut"}},
        {"typed", {sighting("Sun", 0.5, small), sighting("Sunny", 0.75, small),
                   sighting("Sunny beach", 1, small), sighting("Sunny beach", 1.25, small)},
         TextEvent{"Sunny beach", 0.5, 1.5, small, 0.1, "type"}},
        {"one letter more is no typing", {sighting("Sunn", 0.5, small), sighting("Sunny", 0.75, small)},
         TextEvent{"Sunny", 0.5, 1, small, 0.1, "cut"}},
        {"slam", {sighting("BOOM", 2, big), sighting("BOOM", 2.25, small)},
         TextEvent{"BOOM", 2, 2.5, big, 0.125, "slam"}},
        {"pop", {sighting("BOOM", 2, small), sighting("BOOM", 2.25, big)},
         TextEvent{"BOOM", 2, 2.5, small, 0.125, "pop"}},
        {"slide", {sighting("GO", 0, small), sighting("GO", 0.25, moved)},
         TextEvent{"GO", 0, 0.5, small, 0.1, "slide"}},
        {"nudged", {sighting("GO", 0, small), sighting("GO", 0.25, nudged)},
         TextEvent{"GO", 0, 0.5, small, 0.1, "cut"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VideoStudier::makeTextEvent(c.track), c.event);
    }
}

// The tracker follows a text when it reads the same, or when one reading contains the other and
// the boxes meet once the new one is grown by 0.05.
TEST(OnScreenTextEvents, TracksFollowContainedTextWhereTheGrownBoxesMeet) {
    const std::array<double, 4> here{0.1, 0.4, 0.3, 0.1};
    const std::array<double, 4> near{0.44, 0.4, 0.3, 0.1};  // 0.04 to the right of `here`
    const std::array<double, 4> far{0.5, 0.8, 0.3, 0.1};
    struct Case {
        const char* name;
        std::vector<std::vector<Seen>> sightings;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases{
        {"contained and near",
         {{sighting("Sunny", 0, here)}, {sighting("Sunny beach", 0.25, near)}},
         {"Sunny beach"}},
        // Apart, the two are separate events (and too far apart to merge).
        {"contained but far",
         {{sighting("Sunny", 0, here)}, {sighting("Sunny beach", 0.25, far)}},
         {"Sunny", "Sunny beach"}},
        {"same text anywhere",
         {{sighting("Sunny", 0, here)}, {sighting("Sunny", 0.25, far)}},
         {"Sunny"}},
        {"two titles at once",
         {{sighting("Left", 0, here), sighting("Right", 0, far)},
          {sighting("Right", 0.25, far), sighting("Left", 0.25, here)}},
         // Equal starts keep the merge's order, the longer text first.
         {"Right", "Left"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        for (const TextEvent& event : VideoStudier::trackTexts(c.sightings)) texts.push_back(event.text);
        EXPECT_EQ(texts, c.texts);
    }
}

std::vector<std::vector<Seen>> everySample(double from, double to, const std::string& text,
                                           std::array<double, 4> box, double missed = -1) {
    std::vector<std::vector<Seen>> samples;
    for (double t = 0; t < to + 0.5; t += 0.25) {
        if (t >= from && t < to && t != missed) {
            samples.push_back({sighting(text, t, box)});
        } else {
            samples.push_back({});
        }
    }
    return samples;
}

TEST(OnScreenTextEvents, MergingJoinsTheReadingsOfOneTitle) {
    const std::array<double, 4> box{0.1, 0.4, 0.5, 0.1};
    // Shown 1.0 to 2.4, read at every sample: one event to 2.5.
    const auto shown = VideoStudier::trackTexts(everySample(1, 2.4, "SUMMER SALE", box));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (TextEvent{"SUMMER SALE", 1, 2.5, box, 0.1, "cut"}));

    // Missed at 1.5: two tracks, one event that still ends at 2.5.
    const auto missed = VideoStudier::trackTexts(everySample(1, 2.4, "SUMMER SALE", box, 1.5));
    ASSERT_EQ(missed.size(), 1u);
    EXPECT_EQ(missed[0].start, 1);
    EXPECT_EQ(missed[0].end, 2.5);

    // The later piece larger: the title takes the larger size.
    const std::array<double, 4> taller{0.1, 0.39, 0.5, 0.12};
    const auto grown = VideoStudier::mergeTextEvents(
        {TextEvent{"Title", 1, 1.5, box, 0.1, "cut"}, TextEvent{"Title", 1.75, 2.5, taller, 0.12, "cut"}});
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_EQ(grown[0], (TextEvent{"Title", 1, 2.5, box, 0.12, "cut"}));
}

TEST(OnScreenTextEvents, AnEarlierShortReadingGivesTheTitleItsStartAndTyping) {
    const std::array<double, 4> first{0.1, 0.4, 0.2, 0.1};
    const std::array<double, 4> full{0.1, 0.4, 0.6, 0.1};
    const std::array<double, 4> away{0.1, 0.9, 0.2, 0.05};
    struct Case {
        const char* name;
        std::vector<TextEvent> events;
        std::vector<TextEvent> merged;
    };
    const std::vector<Case> cases{
        {"a prefix before",
         {TextEvent{"Sun", 0.5, 0.75, first, 0.1, "cut"}, TextEvent{"Sunny beach", 1, 2, full, 0.1, "cut"}},
         {TextEvent{"Sunny beach", 0.5, 2, first, 0.1, "type"}}},
        // Alike enough to merge (0.8 in a window), not a prefix and under 0.7 at the start.
        {"alike but not typed",
         {TextEvent{"beacj", 0.5, 0.75, first, 0.1, "cut"}, TextEvent{"Sunny beach", 1, 2, full, 0.1, "slide"}},
         {TextEvent{"Sunny beach", 0.5, 2, first, 0.1, "slide"}}},
        {"too long before",
         {TextEvent{"Sun", 0, 0.25, first, 0.1, "cut"}, TextEvent{"Sunny beach", 1, 2, full, 0.1, "cut"}},
         {TextEvent{"Sun", 0, 0.25, first, 0.1, "cut"}, TextEvent{"Sunny beach", 1, 2, full, 0.1, "cut"}}},
        {"elsewhere",
         {TextEvent{"Sun", 0.5, 0.75, away, 0.05, "cut"}, TextEvent{"Sunny beach", 1, 2, full, 0.1, "cut"}},
         {TextEvent{"Sun", 0.5, 0.75, away, 0.05, "cut"}, TextEvent{"Sunny beach", 1, 2, full, 0.1, "cut"}}},
        {"one character is dropped",
         {TextEvent{"!A!", 0.5, 0.75, away, 0.05, "cut"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VideoStudier::mergeTextEvents(c.events), c.merged);
    }
}

// --- movies --------------------------------------------------------------------------------

// What a frame shows at a time: a text, its pixel size and where its baseline starts; no text
// leaves the frame plain.
struct Title {
    QString text;
    int size = 0;
    QPoint at;
};
using Script = std::function<std::optional<Title>(double t)>;

class TitleMovies {
public:
    // A movie of `seconds` at 8 frames a second, each frame drawn by the script.
    static std::filesystem::path make(const std::string& name, QSize size, double seconds,
                                      const Script& script) {
        static TitleMovies movies;
        const std::filesystem::path folder = movies.folder_.path() / name;
        std::filesystem::create_directories(folder);
        const int frames = int(seconds * 8);
        for (int k = 0; k < frames; ++k) {
            QImage frame(size, QImage::Format_RGB32);
            frame.fill(QColor(24, 40, 90));
            if (const std::optional<Title> title = script(k / 8.0)) {
                QPainter painter(&frame);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::white);
                QFont font("Liberation Sans");
                font.setBold(true);
                font.setPixelSize(title->size);
                painter.setFont(font);
                painter.drawText(title->at, title->text);
            }
            char file[32];
            std::snprintf(file, sizeof file, "f%03d.png", k);
            EXPECT_TRUE(frame.save(QString::fromStdString((folder / file).string())));
        }
        const std::filesystem::path movie = movies.folder_.path() / (name + ".mp4");
        const std::string command =
            "timeout 120 ffmpeg -nostdin -v error -y -framerate 8 -i '" + (folder / "f%03d.png").string() +
            "' -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 8 '" + movie.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return movie;
    }

private:
    testing::ScratchFolder folder_;
};

// The tesseract command line's reading of the frame the study grabs at a time.
std::vector<std::string> peerReadingAt(const std::filesystem::path& movie, double time) {
    const std::optional<QImage> frame =
        VideoStudier::makeFrameGenerator(movie, VideoStudier::textReadSide).frameAt(time);
    EXPECT_TRUE(frame);
    if (!frame) return {};
    const std::filesystem::path png = movie.parent_path() / (movie.stem().string() + "-peer.png");
    EXPECT_TRUE(frame->save(QString::fromStdString(png.string())));
    std::vector<std::string> texts;
    for (const auto& line : testing::tesseractLines(png)) texts.push_back(line.text);
    return texts;
}

// Each title shows from the second sampled time (a plain frame before it) and is gone by the
// movie's last sampled time: the fewest readings that show its start, its arrival (from its
// first two sightings), a reading missed in between and its end.
TEST(OnScreenTextMovies, TitlesDrawnIntoMoviesAndHowTheyArrive) {
    const QSize wide(640, 360);
    struct Case {
        std::string name;
        QSize size;
        double seconds;
        Script script;
        double readAt;  // a time at which the whole title shows
        TextEvent expected;  // text, start, end and entrance are checked
    };
    const std::vector<Case> cases{
        // Full size: a phone movie.
        {"static", {1080, 1920}, 1.25,
         [](double t) -> std::optional<Title> {
             if (t >= 0.25 && t < 1) return Title{"SUMMER SALE", 120, {80, 900}};
             return std::nullopt;
         },
         0.5, TextEvent{"SUMMER SALE", 0.25, 1, {}, 0, "cut"}},
        {"typed", wide, 1.5,
         [](double t) -> std::optional<Title> {
             if (t < 0.25 || t >= 1.25) return std::nullopt;
             const QString text = t < 0.5 ? "Sun" : t < 0.75 ? "Sunny" : "Sunny beach";
             return Title{text, 64, {40, 200}};
         },
         1, TextEvent{"Sunny beach", 0.25, 1.25, {}, 0, "type"}},
        {"slam", wide, 1.25,
         [](double t) -> std::optional<Title> {
             if (t < 0.25 || t >= 1) return std::nullopt;
             return t < 0.5 ? Title{"BOOM", 120, {150, 230}} : Title{"BOOM", 80, {210, 210}};
         },
         0.75, TextEvent{"BOOM", 0.25, 1, {}, 0, "slam"}},
        {"pop", wide, 1.25,
         [](double t) -> std::optional<Title> {
             if (t < 0.25 || t >= 1) return std::nullopt;
             return t < 0.5 ? Title{"WOW", 50, {250, 200}} : Title{"WOW", 80, {220, 210}};
         },
         0.75, TextEvent{"WOW", 0.25, 1, {}, 0, "pop"}},
        {"slide", wide, 1.25,
         [](double t) -> std::optional<Title> {
             if (t < 0.25 || t >= 1) return std::nullopt;
             return Title{"GO NOW", 60, {t < 0.5 ? 30 : 300, 200}};
         },
         0.75, TextEvent{"GO NOW", 0.25, 1, {}, 0, "slide"}},
        // Two sightings, one missed, two more: still one title.
        {"missed", wide, 1.75,
         [](double t) -> std::optional<Title> {
             if (t < 0.25 || t >= 1.5 || (t >= 0.75 && t < 1)) return std::nullopt;
             return Title{"Title card", 64, {60, 200}};
         },
         0.5, TextEvent{"Title card", 0.25, 1.5, {}, 0, "cut"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path movie = TitleMovies::make(c.name, c.size, c.seconds, c.script);
        const std::vector<std::string> peer = peerReadingAt(movie, c.readAt);
        ASSERT_EQ(peer, std::vector<std::string>{c.expected.text}) << "the peer's reading";

        const std::vector<TextEvent> events = VideoStudier::readOnScreenText(movie, c.seconds);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].text, peer[0]);
        EXPECT_EQ(events[0].start, c.expected.start);
        EXPECT_EQ(events[0].end, c.expected.end);
        EXPECT_EQ(events[0].entrance, c.expected.entrance);
        EXPECT_GT(events[0].size, 0);
    }
}

// Sightings per sampled time come back in time order, one list per time.
TEST(OnScreenTextMovies, ReadingAtATimeGivesTopLeftBoxesAndNothingPastTheEnd) {
    const std::filesystem::path movie = TitleMovies::make(
        "boxes", {640, 360}, 1, [](double) { return Title{"Top line", 48, {40, 80}}; });
    const std::vector<Seen> seen = VideoStudier::readTextAt(movie, 0.5);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Top line");
    EXPECT_EQ(seen[0].t, 0.5);
    // The baseline at 80 of 360: the box lies in the top quarter.
    EXPECT_LT(seen[0].box[1], 0.25);
    EXPECT_GT(seen[0].box[1], 0.05);
    EXPECT_TRUE(VideoStudier::readTextAt(movie, 5).empty());
    EXPECT_TRUE(VideoStudier::readTextAt("/nonexistent.mp4", 0).empty());
}

}  // namespace
}  // namespace pelmora
