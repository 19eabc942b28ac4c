// The paces, the song analysis and the start before the drop on songs made by the ffmpeg tool,
// and the liveliness of videos made the same way (one of them the full-size phone movie).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QImage>

#include "autoedit/MusicEdit.h"
#include "autoedit/MusicEditMedia.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"

namespace pelmora {
namespace {

using testing::MusicEditMedia;

template <class T>
T awaitOnMain(Task<T> task) {
    std::optional<TaskResult<T>> outcome;
    startTask<T>(std::move(task), [&](TaskResult<T> result) { outcome = std::move(result); });
    EXPECT_TRUE(testing::runEventsUntil([&] { return outcome.has_value(); }));
    return outcome->get();
}

TEST(MusicEditPaceTest, RawValuesTitlesAndOrder) {
    using MusicEdit::Pace;
    EXPECT_EQ(MusicEdit::allPaces(), (std::array<Pace, 3>{Pace::chill, Pace::groove, Pace::hype}));
    struct Case {
        Pace pace;
        const char* raw;
        const char* title;
        int beats;
        TransitionKind onDrop;
    };
    for (const Case& c : {Case{Pace::chill, "chill", "Chill", 4, TransitionKind::dissolve},
                          Case{Pace::groove, "groove", "Groove", 2, TransitionKind::zoomThrough},
                          Case{Pace::hype, "hype", "Hype", 1, TransitionKind::flash}}) {
        EXPECT_EQ(MusicEdit::rawValue(c.pace), c.raw);
        EXPECT_EQ(MusicEdit::makeTitle(c.pace), c.title);
        EXPECT_EQ(MusicEdit::parseRawValue(c.raw), c.pace);
        EXPECT_EQ(MusicEdit::beatsPerShot(c.pace), c.beats);
        EXPECT_EQ(MusicEdit::dropTransition(c.pace), c.onDrop);
    }
    for (const char* text : {"Chill", " groove", "HYPE", "", "fast"})
        EXPECT_EQ(MusicEdit::parseRawValue(text), std::nullopt) << text;
}

TEST(MusicEditSongTest, StartBeforeDropCountsFourBeatsStrictlyBeforeIt) {
    const double drop = 4.3;
    const double atCutOff = drop - 0.05;  // the same sum the rule makes
    struct Case {
        const char* what;
        std::vector<double> beats;
        std::vector<double> drops;
        double start;
    };
    const std::vector<Case> cases{
        {"no drop", {0.5, 1, 1.5, 2, 2.5, 3}, {}, 0},
        {"three beats before", {2.5, 3, 3.5, 4.5, 5}, {drop}, 0},
        {"exactly four", {2.5, 3, 3.5, 4, 4.5}, {drop}, 2.5},
        {"more than four", {1, 1.5, 2, 2.5, 3, 3.5, 4}, {drop, 9}, 2.5},
        {"a beat at the cut-off is the drop's", {2.5, 3, 3.5, atCutOff}, {drop}, 0},
        {"the first drop counts", {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4}, {drop, 2.2}, 2.5}};
    for (const Case& c : cases)
        EXPECT_EQ(MusicEdit::pickStartBeforeDrop(c.beats, c.drops), c.start) << c.what;
}

TEST(MusicEditSongTest, AnalysesAClickTrackWithALoudSection) {
    const MusicEdit::SongAnalysis analysis =
        MusicEdit::analyzeSong(MusicEditMedia::get("drop-song.m4a"));
    EXPECT_NEAR(analysis.bpm, 120, 1.5);
    // The detector's period lies between envelope frames: its grid drifts a little over the
    // song, so the clicks are matched over the first ten seconds.
    const std::vector<double>& beats = analysis.music.beats;
    ASSERT_GE(beats.size(), 60u);
    for (const double beat : beats) {
        if (beat > 10) break;
        const double phase = std::fmod(beat - 0.25 + 10, 0.5);
        EXPECT_LT(std::min(phase, 0.5 - phase), 0.05) << beat;
    }
    ASSERT_FALSE(analysis.music.drops.empty());
    EXPECT_NEAR(analysis.music.drops.front(), 10, 0.15);
    // Energy every 0.1 s of the 36 s.
    EXPECT_NEAR(double(analysis.music.energy.size()), 360, 2);
    EXPECT_TRUE(std::is_sorted(analysis.music.accents.begin(), analysis.music.accents.end()));

    // Four beats before the beat just before 9.95 s: 8.25 s.
    EXPECT_NEAR(awaitOnMain(MusicEdit::startBeforeDrop(MusicEditMedia::get("drop-song.m4a"))),
                8.25, 0.05);
    EXPECT_EQ(awaitOnMain(MusicEdit::startBeforeDrop(MusicEditMedia::get("steady-song.m4a"))), 0);
}

TEST(MusicEditSongTest, AFileThatIsNoSongThrowsTheReadersError) {
    const std::filesystem::path broken = MusicEditMedia::get("broken.mp4");
    EXPECT_THROW(MusicEdit::analyzeSong(broken), std::runtime_error);
    EXPECT_THROW(awaitOnMain(MusicEdit::startBeforeDrop(broken)), std::runtime_error);
    EXPECT_THROW(MusicEdit::analyzeSong(broken.parent_path() / "none.m4a"), std::runtime_error);
}

// --- Liveliness ----------------------------------------------------------------------------

TEST(MusicEditInterestTest, SampleTimesFollowTheLength) {
    struct Case {
        double duration;
        std::size_t count;
        double step;
    };
    for (const Case& c : {Case{10, 40, 0.25}, Case{0, 1, 0.25}, Case{0.3, 2, 0.25},
                          Case{240, 480, 0.5}}) {
        const std::vector<double> times = MusicEdit::interestTimes(c.duration);
        ASSERT_EQ(times.size(), c.count) << c.duration;
        EXPECT_EQ(times.front(), 0);
        if (times.size() > 1) {
            EXPECT_DOUBLE_EQ(times[1], c.step);
        }
    }
}

TEST(MusicEditInterestTest, ScoresDetailAndChange) {
    MusicEdit::Grid left{};
    MusicEdit::Grid right{};
    for (int i = 0; i < MusicEdit::gridCells; ++i) {
        left[std::size_t(i)] = i % 12 < 6 ? 0.2 : 0.8;
        right[std::size_t(i)] = i % 12 < 6 ? 0.8 : 0.2;
    }
    // s = 0.3, so 2 s = 0.6; the change D = 0.6 adds 2.4.
    const std::vector<std::optional<MusicEdit::Grid>> grids{left, left, right, std::nullopt,
                                                            right, right};
    const std::vector<double> curve = MusicEdit::scoreInterest(grids, 1.5);
    ASSERT_EQ(curve.size(), 6u);
    EXPECT_NEAR(curve[0], 0.2, 1e-9);
    EXPECT_NEAR(curve[1], 0.2, 1e-9);
    EXPECT_NEAR(curve[2], 1, 1e-9);
    EXPECT_EQ(curve[3], 0);
    EXPECT_NEAR(curve[4], 0.2, 1e-9);  // after a failed frame, no change is counted
    EXPECT_NEAR(curve[5], 0.2, 1e-9);
    // A 240 s video: 480 samples 0.5 s apart, resampled to 960 values, each used twice.
    std::vector<std::optional<MusicEdit::Grid>> many(480, left);
    many[7] = right;  // a change at sample 7 and back at sample 8
    const std::vector<double> resampled = MusicEdit::scoreInterest(many, 240);
    ASSERT_EQ(resampled.size(), 960u);
    for (std::size_t j : {13u, 18u}) EXPECT_NEAR(resampled[j], 0.2, 1e-9) << j;
    for (std::size_t j : {14u, 15u, 16u, 17u}) EXPECT_EQ(resampled[j], 1) << j;
    EXPECT_TRUE(MusicEdit::scoreInterest({}, 10).empty());
}

TEST(MusicEditInterestTest, GreyGridOfAPicture) {
    QImage picture(48, 27, QImage::Format_RGB32);
    picture.fill(Qt::black);
    for (int y = 0; y < 27; ++y)
        for (int x = 24; x < 48; ++x) picture.setPixel(x, y, qRgb(255, 255, 255));
    const std::optional<MusicEdit::Grid> grid = MusicEdit::lumaGrid(picture);
    ASSERT_TRUE(grid);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ((*grid)[std::size_t(y * 12 + x)], x < 6 ? 0 : 1) << x << "," << y;
    EXPECT_FALSE(MusicEdit::lumaGrid(QImage()));
}

TEST(MusicEditInterestTest, MeasuresVideosMadeByFFmpeg) {
    // A flat grey video has neither detail nor change.
    const std::vector<double> flat =
        MusicEdit::measureInterestNow(MusicEditMedia::get("flat.mp4"), 10);
    ASSERT_EQ(flat.size(), 40u);
    EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](double v) { return v == 0; }))
        << ::testing::PrintToString(flat);

    // One picture, then its mirror from 5 s: only the first sample after the change scores 1.
    const std::vector<double> change =
        MusicEdit::measureInterestNow(MusicEditMedia::get("change.mp4"), 10);
    ASSERT_EQ(change.size(), 40u);
    EXPECT_EQ(std::count(change.begin(), change.end(), 1.0), 1);
    EXPECT_EQ(change[20], 1);
    for (std::size_t i = 0; i < change.size(); ++i) {
        if (i != 20) {
            EXPECT_NEAR(change[i], change[0], 1e-9) << i;
        }
    }
    EXPECT_GT(change[0], 0.05);
    EXPECT_LT(change[0], 0.5);

    // 200 s: 480 samples resampled to four values a second.
    const std::vector<double> longer =
        MusicEdit::measureInterestNow(MusicEditMedia::get("long.mp4"), 200);
    ASSERT_EQ(longer.size(), 800u);
    EXPECT_EQ(*std::max_element(longer.begin(), longer.end()), 1);

    // A file whose frames can't be read: a flat curve, never a failure.
    const std::vector<double> broken =
        MusicEdit::measureInterestNow(MusicEditMedia::get("broken.mp4"), 10);
    EXPECT_EQ(broken, std::vector<double>(40, 0.0));
}

TEST(MusicEditInterestTest, MeasuresAFullSizePhoneMovie) {
    const std::filesystem::path movie = testing::MediaFixtures::get("portrait-1080.mp4");
    const std::vector<double> curve =
        awaitOnMain(MusicEdit::measureInterest(movie, 2));
    ASSERT_EQ(curve.size(), 8u);
    EXPECT_EQ(*std::max_element(curve.begin(), curve.end()), 1);
    // A colour chart always has detail.
    EXPECT_TRUE(std::all_of(curve.begin(), curve.end(), [](double v) { return v > 0.1; }));
}

}  // namespace
}  // namespace pelmora
