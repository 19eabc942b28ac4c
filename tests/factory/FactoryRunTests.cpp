// The factory's runs on a real application model: movies exported from ffmpeg-made hooks and
// read back by ffprobe, uploads and statistics against the loopback YouTube.

#include <gtest/gtest.h>

#include <cstdio>

#include "appmodel/AppModelFixture.h"
#include "factory/FactoryEngine.h"
#include "factory/YouTubeAuth.h"
#include "factory/YouTubeTestServer.h"
#include "factory/YouTubeUploader.h"
#include "model/Json.h"
#include "platform/core/Cancellation.h"
#include "platform/secrets/TestKeyring.h"
#include "state/Keychain.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"

namespace pelmora {
namespace {

using testing::runEventsUntil;

// The defaults stand for "not found": a movie that can't be read keeps them and fails the
// comparisons of the test.
struct Probed {
    int width = 0, height = 0;
    std::string video, audio;
    double duration = 0;
};

// What ffprobe reads of a movie.
Probed ffprobe(const std::filesystem::path& movie) {
    // Asks for JSON on standard output and keeps the log down to errors, so the text can be parsed
    // as it comes.
    const std::string command = "ffprobe -v error -show_entries stream=codec_type,codec_name,width,height "
                                "-show_entries format=duration -of json '" + movie.string() + "'";
    std::string text;
    // If the command can't be started, the text stays empty and parsing it below ends in the
    // catch.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
        ::pclose(pipe);
    }
    Probed probed;
    // Missing output, a missing key or a wrong type throws. What was read so far is returned, so
    // the test reports a wrong value instead of ending on an exception.
    try {
        const Json j = json::parse(text);
        for (const Json& s : j.at("streams")) {
            if (s.at("codec_type") == "video") {
                probed.video = s.at("codec_name");
                probed.width = s.at("width");
                probed.height = s.at("height");
            } else if (s.at("codec_type") == "audio") {
                probed.audio = s.at("codec_name");
            }
        }
        // ffprobe writes the duration as a string, unlike width and height, which are numbers.
        probed.duration = std::stod(j.at("format").at("duration").get<std::string>());
    } catch (...) {
    }
    return probed;
}

// Runs a real engine against a fresh store and a scratch movie folder. It is driven through the
// event loop, since renders and uploads finish there and not within the call.
class FactoryRunTest : public testing::AppModelTest {
protected:
    void SetUp() override {
        AppModelTest::SetUp();
        // Each step needs the one before: the base makes app, settings and clock, and the engine
        // is given both the app and the YouTube object.
        youtube.emplace(*settings, clock);
        engine.emplace(*app, *youtube, root() / "factory.json", movies(),
                       LocalCalendar("Europe/Paris", "en-US"));
    }
    void TearDown() override {
        // Taken down in reverse, so the engine is gone before the objects it was built on.
        engine.reset();
        youtube.reset();
        AppModelTest::TearDown();
    }
    std::filesystem::path movies() const { return scratch / "Movies" / "Pelmora"; }
    // Starts a task and turns the event loop until it ends. Its result is dropped, so a test
    // judges a run by the stored items, the status and the toast.
    void run(Task<void> task) {
        bool done = false;
        startTask<void>(std::move(task), [&](TaskResult<void>) { done = true; });
        ASSERT_TRUE(runEventsUntil([&] { return done; }));
    }
    // Reads the series again from the engine: copies taken before a run don't see its changes.
    FactoryBatch stored(const Uuid& id) {
        for (const FactoryBatch& b : engine->batches())
            if (b.id == id) return b;
        // ASSERT macros can't be used in a function that returns a value, so the failure is added
        // by hand and an empty series returned.
        ADD_FAILURE() << "no series";
        return {};
    }
    std::string toast() const { return app->getToast() ? app->getToast()->message : ""; }

    std::optional<YouTubeAuth> youtube;
    std::optional<FactoryEngine> engine;
};

TEST_F(FactoryRunTest, RendersOneMovieAHookAndGoesOnPastAFailure) {
    // Named like a movie but holding plain text: the import accepts it, and the failure comes at
    // rendering.
    const auto broken = scratch.write("broken.mp4", "this is no movie");
    const std::vector<Asset> hooks = app->getLibrary().importFiles(
        {testing::MediaFixtures::get("portrait-1080.mp4"), testing::MediaFixtures::get("portrait-360.mp4"),
         broken, testing::MediaFixtures::get("landscape.mp4")},
        AssetOrigin::imported());
    ASSERT_EQ(hooks.size(), 4u);
    FactoryBatch series = engine->addBatch();
    series.name = "Tips/Tricks";
    // Half a second a hook keeps the real exports short, and the length is checked on the finished
    // files.
    series.hookDuration = 0.5;
    series.transition.reset();
    for (const Asset& hook : hooks) series.hookAssetIDs.push_back(hook.id);
    // The changes were made on a copy; the engine renders what it has stored, so they must be
    // handed back first.
    engine->upsertBatch(series);

    std::vector<std::string> statuses;
    // Collects each status in order. The list shows that the failing third hook still gets its
    // number and that the empty text comes once, at the end.
    QObject::connect(&*engine, &FactoryEngine::statusChanged,
                     [&] { statuses.push_back(engine->status()); });
    run(engine->render(series.id));
    EXPECT_FALSE(engine->isRendering());
    EXPECT_EQ(engine->status(), "");
    EXPECT_EQ(statuses, (std::vector<std::string>{"Rendering 1/4\u2026", "Rendering 2/4\u2026",
                                                  "Rendering 3/4\u2026", "Rendering 4/4\u2026", ""}));
    const std::filesystem::path folder = movies() / "Factory" / "Tips-Tricks";
    FactoryBatch done = stored(series.id);
    ASSERT_EQ(done.items.size(), 4u);
    EXPECT_EQ(done.items[0].title, "Did you know? #1 #shorts");
    // Index 2 is the broken hook. Files are numbered by position, so the others are 001, 002 and
    // 004, and the failure leaves a gap instead of shifting the names.
    for (int k : {0, 1, 3}) {
        const std::filesystem::path file = folder / ("00" + std::to_string(k + 1) + ".mp4");
        EXPECT_EQ(done.items[k].state, FactoryItemState::rendered) << k;
        EXPECT_EQ(done.items[k].output, file.string());
        const Probed p = ffprobe(file);
        EXPECT_EQ(p.video, "h264") << k;
        EXPECT_EQ(p.audio, "aac") << k;
        // The hooks differ in size and shape, yet each movie has the size of the Short's canvas.
        EXPECT_EQ(p.width, 1080);
        EXPECT_EQ(p.height, 1920);
        // The tolerance allows for movies ending on whole video and audio frames.
        EXPECT_NEAR(p.duration, 0.5, 0.1) << k;
    }
    EXPECT_EQ(done.items[2].state, FactoryItemState::failed);
    EXPECT_TRUE(done.items[2].error && !done.items[2].error->empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "003.mp4"));
    EXPECT_EQ(toast(), "Factory: 1 of 4 videos couldn't be rendered.");
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);

    // Again: only the failed item is tried; the rendered movies are not touched.
    const auto written = std::filesystem::last_write_time(folder / "001.mp4");
    run(engine->render(series.id));
    EXPECT_EQ(std::filesystem::last_write_time(folder / "001.mp4"), written);
    // The toast counts what this run tried, one video, and not the four of the series.
    EXPECT_EQ(toast(), "Factory: 1 of 1 video couldn't be rendered.");

    // Without the broken hook, nothing is left to export: the success toast names the folder.
    engine->updateBatch(series.id, [](FactoryBatch& b) {
        b.items[2].state = FactoryItemState::rendered;
    });
    run(engine->render(series.id));
    EXPECT_EQ(std::filesystem::last_write_time(folder / "001.mp4"), written);
    EXPECT_EQ(toast(), "Factory: videos rendered to " + (movies() / "Factory").string());
}

TEST_F(FactoryRunTest, AStopLeavesNoPartialFileAndRebuiltListsKeepTheirUploads) {
    const std::vector<Asset> hooks = app->getLibrary().importFiles(
        {testing::MediaFixtures::get("portrait-360.mp4"), testing::MediaFixtures::get("landscape.mp4")},
        AssetOrigin::imported());
    ASSERT_EQ(hooks.size(), 2u);
    FactoryBatch series = engine->addBatch();
    series.name = "Stops";
    series.hookDuration = 0.5;
    for (const Asset& hook : hooks) series.hookAssetIDs.push_back(hook.id);
    engine->upsertBatch(series);
    // Clears what came before, so a toast found later must come from the stopped run.
    app->setToast(std::nullopt);

    bool done = false;
    // Not waited for: the task runs up to its first pause within this call, so the engine is
    // already rendering and the first item marked when it returns.
    startTask<void>(engine->render(series.id), [&](TaskResult<void>) { done = true; });
    EXPECT_TRUE(engine->isRendering());
    EXPECT_EQ(stored(series.id).items[0].state, FactoryItemState::rendering);
    // A second render meanwhile is ignored.
    run(engine->render(series.id));
    // This merely asks for the stop. The run ends later in the event loop, so the state is read
    // after the wait.
    engine->cancelRender();
    ASSERT_TRUE(runEventsUntil([&] { return done; }));
    EXPECT_FALSE(engine->isRendering());
    EXPECT_EQ(engine->status(), "");
    EXPECT_EQ(app->getToast(), std::nullopt);
    const FactoryBatch stopped = stored(series.id);
    // A stop is no failure: the item goes back to pending without an error, and the next render
    // takes it up again.
    EXPECT_EQ(stopped.items[0].state, FactoryItemState::pending);
    EXPECT_EQ(stopped.items[0].error, std::nullopt);
    const std::filesystem::path folder = movies() / "Factory" / "Stops";
    // The folder itself must exist, since is_empty throws on a missing path; the half-written
    // movie inside is gone.
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    // Quitting stops a run the same way, and the file already says so when the wait ends.
    done = false;
    startTask<void>(engine->render(series.id), [&](TaskResult<void>) { done = true; });
    // A run counts as stoppable work while it lasts, which is how quitting finds it and knows when
    // to go on.
    ASSERT_EQ(StoppableWork::running(), 1u);
    StoppableWork::cancelAll({});
    // The wait ends on the count and not on `done`. The checks after it show that by then the task
    // has finished and its state is saved, so quitting at that point loses nothing.
    ASSERT_TRUE(runEventsUntil([&] { return StoppableWork::running() == 0; }));
    EXPECT_TRUE(done);
    {
        // A second engine on the same file sees what is on disk, not what the first one holds in
        // memory.
        FactoryEngine reread(*app, *youtube, root() / "factory.json", movies());
        EXPECT_EQ(reread.batches()[0].items[0].state, FactoryItemState::pending);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(app->getToast(), std::nullopt);

    // A video already on YouTube keeps its id and state when a hook is added: it is neither
    // rendered nor uploaded again.
    engine->updateBatch(series.id, [](FactoryBatch& b) {
        b.items[1].state = FactoryItemState::scheduled;
        b.items[1].youtubeID = "yt-2";
    });
    FactoryBatch more = stored(series.id);
    // A hook put in front moves the old ones from 0 and 1 to 1 and 2. Items must follow their hook
    // and not their position, or the YouTube id would end up on the wrong video.
    more.hookAssetIDs.insert(more.hookAssetIDs.begin(), Uuid::random());
    engine->upsertBatch(more);
    run(engine->render(series.id));
    const FactoryBatch rebuilt = stored(series.id);
    ASSERT_EQ(rebuilt.items.size(), 3u);
    EXPECT_EQ(rebuilt.items[0].state, FactoryItemState::pending);  // not in the library
    EXPECT_EQ(rebuilt.items[1].state, FactoryItemState::rendered);
    EXPECT_EQ(rebuilt.items[2].state, FactoryItemState::scheduled);
    EXPECT_EQ(rebuilt.items[2].youtubeID, "yt-2");
    // The uploaded video is now third, so a file of this number would mean it had been rendered
    // again.
    EXPECT_FALSE(std::filesystem::exists(folder / "003.mp4"));
}

// Adds a loopback YouTube and a stored refresh token, so that uploads find a connection.
class FactoryUploadTest : public FactoryRunTest {
protected:
    void SetUp() override {
        PELMORA_REQUIRE_TEST_KEYRING();
        // Taken before the token is written and held until the fixture is destroyed, after
        // TearDown has removed the token again.
        lock_.emplace();
        FactoryRunTest::SetUp();
        ASSERT_TRUE(writeKeychainItem(KeychainKey::youtubeRefresh, "refresh"));
        settings->setGoogleClientID("client");
    }
    void TearDown() override {
        // Without the lock, SetUp ended before it wrote the token, so there is nothing to remove.
        if (lock_) writeKeychainItem(KeychainKey::youtubeRefresh, std::nullopt);
        FactoryRunTest::TearDown();
    }
    // A series of `count` rendered videos.
    FactoryBatch renderedSeries(int count) {
        // Skips the export: the items are filled in by hand as a render would leave them, and all
        // share one small file, since an upload just sends its bytes.
        FactoryBatch series = engine->addBatch();
        const auto file = scratch.write("movie.mp4", std::string(2048, 'm'));
        for (int k = 0; k < count; ++k) {
            FactoryItem item;
            item.index = k;
            item.hookAssetID = Uuid::random();
            item.state = FactoryItemState::rendered;
            item.output = file.string();
            item.title = "Video " + std::to_string(k + 1);
            // The hook list gets the same ids as the items, so both agree and the prepared items
            // are kept.
            series.hookAssetIDs.push_back(item.hookAssetID);
            series.items.push_back(item);
        }
        // Tomorrow and the day after, in the future whatever the hour.
        series.startDate = Date{Date::now().secondsSince1970 + 2 * 86400};
        engine->upsertBatch(series);
        return series;
    }
    // A member of the fixture, so it is destroyed after TearDown and outlives the engine that
    // talks to it.
    testing::YouTubeTestServer google;

private:
    std::optional<testing::KeyringLock> lock_;
};

TEST_F(FactoryUploadTest, QuotaOnTheSecondOfFiveStopsTheRunWithAToast) {
    // Each token lasts less than the minute kept in hand: every video asks for its own.
    google.tokenAnswer = R"({"access_token":"short-lived","expires_in":30})";
    const FactoryBatch series = renderedSeries(5);
    // The server counts from 1, so this answers the start of the second video, which is item 1.
    google.startAnswers[2] = {403, R"({"error":{"errors":[{"reason":"quotaExceeded"}]}})"};
    run(engine->uploadAndSchedule(series.id));
    const FactoryBatch after = stored(series.id);
    EXPECT_EQ(after.items[0].state, FactoryItemState::scheduled);
    EXPECT_EQ(after.items[0].youtubeID, "video1");
    // The video goes back to rendered and not to failed: its movie is fine, and a later upload can
    // take it up again. The error tells why it stopped.
    EXPECT_EQ(after.items[1].state, FactoryItemState::rendered);
    EXPECT_EQ(after.items[1].error, YouTubeUploader::quotaMessage);
    // These were never tried, as their missing errors show: with the quota gone, further uploads
    // would fail the same way.
    for (int k : {2, 3, 4}) {
        EXPECT_EQ(after.items[k].state, FactoryItemState::rendered);
        EXPECT_EQ(after.items[k].error, std::nullopt);
    }
    EXPECT_EQ(toast(), YouTubeUploader::quotaMessage);
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    // One token for each of the two videos tried; a third would mean the run had gone on.
    EXPECT_EQ(google.tokenForms.size(), 2u);
    EXPECT_FALSE(engine->isUploading());
    const Json first = json::parse(google.uploads[0].metadata);
    EXPECT_EQ(first["snippet"]["title"], "Video 1");
    EXPECT_EQ(first["snippet"]["tags"], Json::array({"shorts", "didyouknow", "tips"}));
    // Computed with the engine's own calendar, so the test agrees with it on the zone.
    EXPECT_EQ(first["status"]["publishAt"],
              FactoryBatch::computePublishDate(series, 0, engine->calendar()).toISO8601());
}

TEST_F(FactoryUploadTest, OtherFailuresGoOnAndTheToastCountsThem) {
    const FactoryBatch series = renderedSeries(3);
    // The start succeeds and the sending of the bytes fails. The answer's text ends up in the
    // item's error and in the toast.
    google.putAnswers[2] = {500, "backend error"};
    std::vector<std::string> statuses;
    QObject::connect(&*engine, &FactoryEngine::statusChanged,
                     [&] { statuses.push_back(engine->status()); });
    run(engine->uploadAndSchedule(series.id));
    const FactoryBatch after = stored(series.id);
    EXPECT_EQ(after.items[0].state, FactoryItemState::scheduled);
    EXPECT_EQ(after.items[1].state, FactoryItemState::rendered);
    EXPECT_EQ(after.items[1].error, "Upload interrupted: backend error");
    EXPECT_EQ(after.items[2].state, FactoryItemState::scheduled);
    EXPECT_EQ(toast(), "1 of 3 videos couldn't be uploaded: Upload interrupted: backend error");
    ASSERT_FALSE(statuses.empty());
    // Only the beginning is compared, because the date after it depends on the day the test runs.
    EXPECT_TRUE(statuses[0].starts_with("Uploading 1/3 \u00B7 goes live ")) << statuses[0];
    // One token for the whole run while it holds.
    EXPECT_EQ(google.tokenForms.size(), 1u);

    // The retry uploads only the failed one, and all went well this time.
    run(engine->uploadAndSchedule(series.id));
    EXPECT_EQ(toast(), FactoryEngine::scheduledMessage);
    // Three uploads in the first run, counting the interrupted one, plus a single one in the
    // retry: scheduled videos are not sent twice.
    EXPECT_EQ(google.uploads.size(), 4u);

    // Statistics: a public video becomes published with its views.
    google.videos["video1"] = R"({"id":"video1","status":{"privacyStatus":"public"},"statistics":{"viewCount":"77"}})";
    google.videos["video3"] = R"({"id":"video3","status":{"privacyStatus":"private"},"statistics":{"viewCount":"3"}})";
    // Both videos get their views, but the one still private stays scheduled: the state follows
    // the privacy, not the count.
    run(engine->refreshStats(series.id));
    const FactoryBatch counted = stored(series.id);
    EXPECT_EQ(counted.items[0].state, FactoryItemState::published);
    EXPECT_EQ(counted.items[0].views, 77);
    EXPECT_EQ(counted.items[2].state, FactoryItemState::scheduled);
    EXPECT_EQ(counted.items[2].views, 3);
}

TEST_F(FactoryUploadTest, AStoppedUploadLeavesTheVideoAsItWas) {
    const FactoryBatch series = renderedSeries(2);
    app->setToast(std::nullopt);
    bool done = false;
    startTask<void>(engine->uploadAndSchedule(series.id), [&](TaskResult<void>) { done = true; });
    EXPECT_TRUE(engine->isUploading());
    // Cancelled before the event loop has turned again, so the run stops before an upload reaches
    // the server.
    engine->cancelUpload();
    ASSERT_TRUE(runEventsUntil([&] { return done; }));
    EXPECT_FALSE(engine->isUploading());
    EXPECT_EQ(engine->status(), "");
    const FactoryBatch after = stored(series.id);
    // Both items must look untouched: an id or an error left behind would make a stop look like a
    // finished or failed upload.
    for (const FactoryItem& item : after.items) {
        EXPECT_EQ(item.state, FactoryItemState::rendered);
        EXPECT_EQ(item.error, std::nullopt);
        EXPECT_EQ(item.youtubeID, std::nullopt);
    }
    EXPECT_TRUE(google.uploads.empty());
    EXPECT_EQ(app->getToast(), std::nullopt);
}

TEST_F(FactoryUploadTest, WithoutAConnectionTheRunEndsWithTheErrorToast) {
    const FactoryBatch series = renderedSeries(1);
    // Removed after SetUp stored it, so the engine finds no connection when the run asks for a
    // token.
    writeKeychainItem(KeychainKey::youtubeRefresh, std::nullopt);
    run(engine->uploadAndSchedule(series.id));
    EXPECT_EQ(toast(), YouTubeAuth::notConnectedMessage);
    // The lack of a connection is reported by toast, and the video stays ready for the next try.
    EXPECT_EQ(stored(series.id).items[0].state, FactoryItemState::rendered);
    EXPECT_TRUE(google.uploads.empty());
    // The statistics run ends silently, asking for nothing.
    run(engine->refreshStats(series.id));
    EXPECT_TRUE(google.statusQueries.empty());
}

}  // namespace
}  // namespace pelmora
