// A series as a value and in `factory.json`, its schedule in a real zone, and one video built
// from its recipe.

#include <gtest/gtest.h>

#include <fstream>

#include "appmodel/AppModelFixture.h"
#include "factory/FactoryBatch.h"
#include "factory/FactoryEngine.h"
#include "factory/YouTubeAuth.h"
#include "model/Json.h"
#include "platform/calendar/LocalCalendar.h"
#include "platform/core/AtomicFile.h"
#include "render/TextLayout.h"

namespace pelmora {
namespace {

// Built once on first use and shared by the tests of this file. Zone and locale are fixed, so
// expected dates and texts don't depend on the machine's settings.
const LocalCalendar& paris() {
    static const LocalCalendar calendar("Europe/Paris", "en-US");
    return calendar;
}

// Seconds of a wall time in Paris.
double parisTime(int year, int month, int day, int hour, int minute) {
    // Noon UTC is 13:00 or 14:00 in Paris, well inside the same calendar day, so timeOnDay is
    // handed the right day whatever the season. 13 May 2026 gives day 20586 since 1970.
    const double noonUTC = [&] {
        // Days since 1970 by the civil calendar.
        const int y = year - (month <= 2);
        // Integer division rounds toward zero; taking 399 off a negative year first makes it round
        // down, so yoe stays within 0 to 399.
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yoe = y - era * 400;
        // Counts days from 1 March, which puts a leap day at the end of the year where it shifts
        // no other month. For 13 May: (153 * 2 + 2) / 5 = 61, plus 12 gives 73.
        const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        // The shift moves the count from 1 March of year 0 to 1 January 1970. The double factor
        // carries the whole sum over to floating point, so the seconds can't overflow an int for
        // dates after January 2038.
        return (era * 146097.0 + doe - 719468) * 86400 + 12 * 3600;
    }();
    // The result is dereferenced unchecked: callers pass a wall time the calendar can resolve.
    return *paris().timeOnDay(noonUTC, hour, minute);
}

// The wall clock as a reader in Paris sees it, for cases where the local time itself is the point.
std::string parisText(Date d) {
    return paris().format(d.secondsSince1970, LocalCalendar::Style::abbreviated,
                          LocalCalendar::Style::shortened);
}

// The two dates differ on purpose: the name carries the day of creation, 12 May, while publishing
// starts on the day after it.
TEST(FactoryBatch, NewSeriesStartsAtTheNextMidnightAndIsNamedAfterTheDay) {
    // Half an hour before midnight, the start must be 30 minutes away, not 24 hours: adding a
    // day's seconds would give 23:30 on the 13th.
    const double lateEvening = parisTime(2026, 5, 12, 23, 30);
    const FactoryBatch batch = FactoryBatch::makeNew(Date{lateEvening}, paris());
    EXPECT_EQ(batch.startDate.secondsSince1970, parisTime(2026, 5, 13, 0, 0));
    EXPECT_EQ(batch.name, "Series May 12, 2026");
    EXPECT_EQ(batch.formatID, "short");
    EXPECT_EQ(batch.hookText, "Did you know\u2026");
    EXPECT_EQ(batch.transition, TransitionKind::zoom);
    EXPECT_EQ(batch.times, (std::vector<std::string>{"09:00", "13:00", "17:00", "21:00"}));
    EXPECT_EQ(batch.getFormat().id, "short");
    FactoryBatch tiktok = batch;
    tiktok.formatID = "tiktok";
    EXPECT_EQ(tiktok.getFormat().name, "TikTok video");
    // An id that matches no format falls back to the Short, so a series with an unknown format can
    // still be built.
    tiktok.formatID = "nothing";
    EXPECT_EQ(tiktok.getFormat().name, "YouTube Short");
}

TEST(FactoryBatch, ItemUpdatesFindTheirItemByIndexAndId) {
    FactoryBatch batch = FactoryBatch::makeNew();
    // Three items with distinct ids, so an index and an id can be made to disagree below.
    for (int k = 0; k < 3; ++k) batch.items.push_back(FactoryItem{Uuid::random(), k, Uuid::random()});
    const Uuid first = batch.items[0].id;
    const Date now = Date::now();
    // The publish date is compared with the `now` passed in: 60 s ahead leaves the video
    // scheduled, 60 s ago makes it published at once.
    batch.markUploaded(0, first, Date{now.secondsSince1970 + 60}, "a", now);
    EXPECT_EQ(batch.items[0].state, FactoryItemState::scheduled);
    batch.markUploaded(1, batch.items[1].id, Date{now.secondsSince1970 - 60}, "b", now);
    EXPECT_EQ(batch.items[1].state, FactoryItemState::published);
    EXPECT_EQ(batch.items[1].youtubeID, "b");

    // A run holding an item of an earlier list changes nothing, nor does an index past the end.
    const FactoryBatch before = batch;
    // Index 2 exists but holds another id. Both must match, or a slow run could write its result
    // onto a different video after the list was rebuilt.
    batch.setItemState(2, first, FactoryItemState::rendering);
    batch.markRendered(7, first, "/x.mp4");
    EXPECT_EQ(batch, before);
    batch.markFailed(2, batch.items[2].id, FactoryItemState::failed, "broken");
    EXPECT_EQ(batch.items[2].error, "broken");
    // Success after a failure must also clear the old error, or the item would show as rendered
    // and broken together.
    batch.markRendered(2, batch.items[2].id, "/003.mp4");
    EXPECT_EQ(batch.items[2].state, FactoryItemState::rendered);
    EXPECT_EQ(batch.items[2].error, std::nullopt);

    // An empty answer is compared on the whole value, so a stray reset of views or states would
    // show.
    const FactoryBatch unchanged = batch;
    batch.applyStats({});
    EXPECT_EQ(batch, unchanged);
    // Matched by YouTube id: "a" was scheduled and turns published because it is now public, with
    // 12 views. The third item has no id, so its views stay unset.
    batch.applyStats({{"a", {"public", 12, std::nullopt}}, {"b", {"private", 5, std::nullopt}}});
    EXPECT_EQ(batch.items[0].state, FactoryItemState::published);
    EXPECT_EQ(batch.items[0].views, 12);
    EXPECT_EQ(batch.items[1].views, 5);
    EXPECT_EQ(batch.items[2].views, std::nullopt);
}

class FactoryStoreTest : public testing::AppModelTest {
protected:
    std::filesystem::path store() const { return root() / "factory.json"; }
    // The base comes first, since it provides the settings and clock that the YouTube object is
    // built on. That is also why the member is an optional.
    void SetUp() override {
        AppModelTest::SetUp();
        youtube.emplace(*settings, clock);
    }
    // Every call opens the same file, so a second engine shows what the first one saved. Paths lie
    // under the test's own folders, away from the user's movies.
    FactoryEngine makeEngine() {
        return FactoryEngine(*app, *youtube, store(), scratch / "Movies" / "Pelmora", paris());
    }
    std::optional<YouTubeAuth> youtube;
};

TEST_F(FactoryStoreTest, ListRoundTripsThroughTheFileNewestFirst) {
    FactoryBatch kept;
    {
        // This scope destroys the first engine before the next one opens, so what is read later
        // can come from nowhere but the file.
        FactoryEngine engine = makeEngine();
        // A copy, not a reference: changes to it reach the engine through upsertBatch alone.
        const FactoryBatch a = engine.addBatch();
        FactoryBatch b = engine.addBatch();
        ASSERT_EQ(engine.batches().size(), 2u);
        EXPECT_EQ(engine.batches()[0].id, b.id);
        // An edited series keeps its place; a new one goes first.
        FactoryBatch edited = a;
        // The file keeps whole seconds.
        edited.createdAt = Date{std::floor(a.createdAt.secondsSince1970)};
        edited.name = "Spring tips";
        edited.outroAssetID = Uuid::random();
        edited.transition.reset();
        // Every field of the item gets a value, so one dropped on writing or reading breaks the
        // equality below.
        edited.items.push_back(FactoryItem{Uuid::random(), 0, Uuid::random(), "/001.mp4",
                                           FactoryItemState::scheduled, "late", "yt1",
                                           Date{1'800'000'000}, 42, "Title"});
        engine.upsertBatch(edited);
        EXPECT_EQ(engine.batches()[1], edited);
        FactoryBatch fresh = FactoryBatch::makeNew();
        engine.upsertBatch(fresh);
        EXPECT_EQ(engine.batches()[0].id, fresh.id);
        // The list was fresh, b, edited. Removing b leaves two, and removing an id that isn't
        // there changes nothing, which puts the edited series at index 1 in the file as well.
        engine.deleteBatch(b.id);
        engine.deleteBatch(Uuid::random());
        ASSERT_EQ(engine.batches().size(), 2u);
        kept = edited;
    }
    FactoryEngine again = makeEngine();
    ASSERT_EQ(again.batches().size(), 2u);
    EXPECT_EQ(again.batches()[1], kept);
    // No transition is left out of the file, and read back as none.
    const Json file = json::parse(*readWholeFile(store()));
    EXPECT_FALSE(file[1].contains("transition"));
    EXPECT_FALSE(file[1].contains("musicAssetID"));
}

TEST_F(FactoryStoreTest, AnUndecodableFileIsMovedAsideBeforeAnythingOverwritesIt) {
    FactoryBatch batch = FactoryBatch::makeNew();
    batch.items.push_back(FactoryItem{});
    Json file = Json::array({json::encode(batch)});
    // Still valid JSON, but no known state. One such value in one item is enough to make the whole
    // list undecodable.
    file[0]["items"][0]["state"] = "lost";
    const std::string text = file.dump();
    std::filesystem::create_directories(root());
    { std::ofstream(store()) << text; }
    // The move happens while the engine is being constructed, so the old text is already aside
    // before the first save can replace it.
    FactoryEngine engine = makeEngine();
    EXPECT_TRUE(engine.batches().empty());
    const std::filesystem::path aside = root() / "factory.json.unreadable";
    EXPECT_EQ(readWholeFile(aside), text);
    // Adding a series saves a new factory.json. The set-aside copy must survive that, and the new
    // file must load with just this one series.
    engine.addBatch();
    EXPECT_EQ(readWholeFile(aside), text);
    EXPECT_EQ(makeEngine().batches().size(), 1u);

    // A missing title or transition reads as none.
    Json lean = Json::array({json::encode(batch)});
    // A new series has the zoom transition, so erasing the key shows that a missing one reads as
    // none and not as that default.
    lean[0].erase("transition");
    lean[0]["items"][0].erase("title");
    { std::ofstream(store()) << lean.dump(); }
    FactoryEngine read = makeEngine();
    ASSERT_EQ(read.batches().size(), 1u);
    EXPECT_EQ(read.batches()[0].transition, std::nullopt);
    EXPECT_EQ(read.batches()[0].items[0].title, std::nullopt);
}

TEST_F(FactoryStoreTest, TagsAndFolderNames) {
    // Entries are trimmed of spaces and tabs, and those left empty are dropped, including the one
    // after the last comma.
    EXPECT_EQ(FactoryEngine::splitTags(" shorts, ,didyouknow , \t, tips,"),
              (std::vector<std::string>{"shorts", "didyouknow", "tips"}));
    FactoryEngine engine = makeEngine();
    FactoryBatch a = engine.addBatch();
    a.name = "Tips/Tricks";
    engine.upsertBatch(a);
    // The slash is replaced, or the name would turn into a folder inside a folder.
    EXPECT_EQ(engine.makeFolderName(a), "Tips-Tricks");
    FactoryBatch b = engine.addBatch();
    b.name = "Tips-Tricks";
    engine.upsertBatch(b);
    // The names differ, yet both give the folder Tips-Tricks, so the clash is judged after the
    // replacement. The first 8 characters of the id keep the two series from overwriting each
    // other's numbered movies.
    EXPECT_EQ(engine.makeFolderName(a), "Tips-Tricks (" + a.id.toString().substr(0, 8) + ")");
    EXPECT_NE(engine.makeFolderName(a), engine.makeFolderName(b));
    // As a path, an empty name or a dot means the parent folder itself, and two dots the one above
    // it. A fixed name takes their place.
    for (const char* name : {"", ".", ".."}) {
        FactoryBatch odd = b;
        odd.id = Uuid::random();
        odd.name = name;
        EXPECT_EQ(engine.makeFolderName(odd), "Series") << name;
    }
}

TEST(FactorySchedule, DefaultsAndTheRulesOfTheTimeList) {
    FactoryBatch batch = FactoryBatch::makeNew(Date{parisTime(2026, 5, 12, 15, 20)}, paris());
    // Captures the series by reference, so each change made further down counts in the next call.
    auto at = [&](int index) { return FactoryBatch::computePublishDate(batch, index, paris()); };
    auto wall = [](int d, int h, int m) { return Date{parisTime(2026, 5, d, h, m)}; };
    EXPECT_EQ(at(0), wall(13, 9, 0));
    EXPECT_EQ(at(1), wall(13, 13, 0));
    EXPECT_EQ(at(2), wall(13, 17, 0));
    EXPECT_EQ(at(3), wall(13, 21, 0));
    EXPECT_EQ(at(4), wall(14, 9, 0));
    // With four a day, index 9 is day 9 / 4 = 2 and slot 9 % 4 = 1: two days after the 13th, at
    // the second time.
    EXPECT_EQ(at(9), wall(15, 13, 0));
    // A start date with a time of day keeps only its day.
    batch.startDate = wall(13, 15, 20);
    EXPECT_EQ(at(0), wall(13, 9, 0));

    // Fewer videos than times: the first two times are used and the others ignored, so index 2 is
    // already the next morning.
    batch.perDay = 2;
    EXPECT_EQ(at(1), wall(13, 13, 0));
    EXPECT_EQ(at(2), wall(14, 9, 0));
    // More videos than times: the third slot of a day wraps round to the first time, so indexes 0
    // and 2 share 09:00 on the 13th.
    batch.perDay = 3;
    batch.times = {"09:00", "18:00"};
    EXPECT_EQ(at(0), wall(13, 9, 0));
    EXPECT_EQ(at(1), wall(13, 18, 0));
    EXPECT_EQ(at(2), wall(13, 9, 0));
    EXPECT_EQ(at(3), wall(14, 9, 0));
    // The second day starts at its first time again, so its videos go out in order.
    EXPECT_EQ(at(4), wall(14, 18, 0));
    EXPECT_EQ(at(5), wall(14, 9, 0));
    // Zero a day counts as one, which keeps the division by it defined and moves index 1 to the
    // next day.
    batch.perDay = 0;
    EXPECT_EQ(at(1), wall(14, 9, 0));
    // Without a time in the list, a video goes out at noon.
    batch.times.clear();
    EXPECT_EQ(at(0), wall(13, 12, 0));

    batch.perDay = 1;
    const struct {
        const char* text;
        int hour, minute;
    } times[] = {{"7", 7, 0}, {"9:5", 9, 5}, {"18:30:45", 18, 30}, {"noon", 12, 0}, {":15", 15, 0}};
    // A missing minute is 0, seconds are ignored and a text without a number means noon. In ":15"
    // the empty part before the colon is skipped, so 15 becomes the hour.
    for (const auto& t : times) {
        batch.times = {t.text};
        EXPECT_EQ(at(0), wall(13, t.hour, t.minute)) << t.text;
    }
}

TEST(FactorySchedule, DaylightSavingGapsAndRepeats) {
    FactoryBatch batch = FactoryBatch::makeNew();
    batch.perDay = 1;
    // Paris springs forward on 29 March 2026 (02:00 to 03:00).
    batch.startDate = Date{parisTime(2026, 3, 28, 0, 0)};
    batch.times = {"02:30"};
    // One a day, so index 1 is the 29th, where 02:30 doesn't exist. The video goes out at 03:00,
    // the first moment after the gap.
    const Date spring = FactoryBatch::computePublishDate(batch, 1, paris());
    // The expected text has a narrow no-break space before AM, which looks like a plain space but
    // doesn't compare equal to one.
    EXPECT_EQ(parisText(spring), "Mar 29, 2026, 3:00\u202FAM");
    // ...and falls back on 25 October 2026 (03:00 to 02:00): the first 02:30, in summer time.
    batch.startDate = Date{parisTime(2026, 10, 24, 0, 0)};
    const Date autumn = FactoryBatch::computePublishDate(batch, 1, paris());
    // Checked in UTC because 02:30 comes twice that night, at 00:30Z and 01:30Z, and both look the
    // same as wall time.
    EXPECT_EQ(autumn.toISO8601(), "2026-10-25T00:30:00Z");
    // A day across the change is still one calendar day.
    batch.times = {"09:00"};
    // 09:00 on the 24th is 07:00Z. Adding 48 hours would give 07:00Z on the 26th, which is 08:00
    // in Paris by then; counting calendar days keeps 09:00.
    EXPECT_EQ(FactoryBatch::computePublishDate(batch, 2, paris()).toISO8601(),
              "2026-10-26T08:00:00Z");
}

// Describes a portrait asset without a file behind it; building a project needs just these
// numbers.
Asset makeAsset(AssetKind kind, double duration, int width = 1080, int height = 1920) {
    Asset asset = Asset::make(kind, "clip", "x.mp4");
    asset.duration = duration;
    asset.pixelWidth = width;
    asset.pixelHeight = height;
    return asset;
}

TEST(FactoryVideo, BuildsTheTracksFromTheRecipe) {
    FactoryBatch batch = FactoryBatch::makeNew();
    batch.name = "Spring tips";
    const Asset video = makeAsset(AssetKind::video, 10);
    // Hook lengths of a 10 s video: from 2 s, 9 s and 12 s in.
    for (const auto& [start, duration] : std::vector<std::pair<double, double>>{{2, 4}, {9, 1}, {12, 0.3}}) {
        // The hook lasts 4 s, or less when the video ends sooner: 10 - 9 leaves 1 s. A start at 12
        // s lies past the end, and the 0.3 s minimum keeps the clip from having no length.
        batch.hookStart = start;
        const Project p = FactoryBatch::makeProject(batch, video, std::nullopt, std::nullopt, 2);
        const Clip& hook = p.timeline.tracks[0].clips[0];
        EXPECT_DOUBLE_EQ(hook.duration, duration) << start;
        EXPECT_DOUBLE_EQ(hook.trimIn, start);
    }
    const Project named = FactoryBatch::makeProject(batch, video, std::nullopt, std::nullopt, 2);
    // The index counts from 0 and the name from 1.
    EXPECT_EQ(named.name, "Spring tips #3");
    EXPECT_EQ(named.workspace, Workspace::montage);
    // No outro: no outro text even when one is written; the hook's text on the text track.
    batch.outroText = "Follow for more";
    ASSERT_EQ(named.timeline.tracks.size(), 2u);
    EXPECT_EQ(named.timeline.tracks[1].kind, TrackKind::text);
    const Project noOutro = FactoryBatch::makeProject(batch, video, std::nullopt, std::nullopt, 0);
    EXPECT_EQ(noOutro.timeline.tracks[1].clips.size(), 1u);

    // A picture hook with an outro picture, both texts, music.
    const Asset picture = makeAsset(AssetKind::image, 0, 0, 0);
    const Project full = FactoryBatch::makeProject(batch, picture, picture,
                                                   makeAsset(AssetKind::audio, 60), 0);
    ASSERT_EQ(full.timeline.tracks.size(), 3u);
    const Track& main = full.timeline.tracks[0];
    ASSERT_EQ(main.clips.size(), 2u);
    // A picture's duration of 0 is no limit: it stays for the full 4 s, and the 6 s outro starts
    // right where it ends.
    EXPECT_DOUBLE_EQ(main.clips[0].duration, 4);
    EXPECT_DOUBLE_EQ(main.clips[1].start, 4);
    EXPECT_DOUBLE_EQ(main.clips[1].duration, 6);
    // The transition belongs to the incoming clip, so it sits on the outro and not on the hook.
    EXPECT_EQ(main.clips[1].transition, (Transition{TransitionKind::zoom, 0.3}));
    // A picture without a size fills the canvas exactly.
    EXPECT_EQ(main.clips[0].layer.frame, (Rect{{0, 0}, {1080, 1920}}));
    const Track& texts = full.timeline.tracks[1];
    ASSERT_EQ(texts.clips.size(), 2u);
    const Clip& hookText = texts.clips[0];
    EXPECT_EQ(hookText.motionIn, MotionPreset::pop);
    const TextContent content = std::get<LayerContent::Text>(hookText.layer.content.value).payload;
    EXPECT_DOUBLE_EQ(content.style.size, 0.052 * 1920);
    EXPECT_EQ(content.style.fontName, "Avenir Next");
    // Measured with the same text and width as the builder uses, since the height depends on the
    // fonts installed.
    const double height = measureHeight(content, 0.86 * 1080).height;
    EXPECT_EQ(hookText.layer.frame,
              (Rect{{1080 / 2.0 - 0.86 * 1080 / 2, 0.18 * 1920 - height / 2}, {0.86 * 1080, height}}));
    EXPECT_DOUBLE_EQ(texts.clips[1].start, 4);
    EXPECT_EQ(full.timeline.tracks[2].kind, TrackKind::audio);
    const Clip& music = full.timeline.tracks[2].clips[0];
    // The 60 s song is cut to the length of the video, 4 + 6 s.
    EXPECT_DOUBLE_EQ(music.duration, 10);
    EXPECT_DOUBLE_EQ(music.volume, 0.8);
    EXPECT_DOUBLE_EQ(music.fadeOut, 0.4);

    // No texts at all and music: two tracks, the sound second; a short song lasts 0.5 s.
    batch.hookText.clear();
    batch.outroText.clear();
    batch.muteHooks = true;
    const Project quiet = FactoryBatch::makeProject(batch, picture, std::nullopt,
                                                    makeAsset(AssetKind::audio, 0.2), 0);
    ASSERT_EQ(quiet.timeline.tracks.size(), 2u);
    EXPECT_EQ(quiet.timeline.tracks[1].kind, TrackKind::audio);
    EXPECT_DOUBLE_EQ(quiet.timeline.tracks[1].clips[0].duration, 0.5);
    EXPECT_DOUBLE_EQ(quiet.timeline.tracks[0].clips[0].volume, 0);

    // Aspect fill of a landscape asset on a square canvas.
    EXPECT_EQ(FactoryBatch::makeFillFrame(makeAsset(AssetKind::image, 0, 1920, 1080), 1080, 1080),
              (Rect{{-420, 0}, {1920, 1080}}));
}

}  // namespace
}  // namespace pelmora
