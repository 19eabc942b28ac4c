// The Video Factory screen on a real application model, factory engine and YouTube connection
// (Google and YouTube as a loopback server): the series and the header, the preview of video
// #1 from an ffmpeg-made 1080 x 1920 hook, the series form, the side panel and the calendar.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include "factory/FactoryEngine.h"
#include "factory/YouTubeAuth.h"
#include "factory/YouTubeTestServer.h"
#include "platform/secrets/TestKeyring.h"
#include "state/Keychain.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"
#include "support/ui/UiTest.h"
#include "ui/home/FactoryCalendar.h"
#include "ui/home/FactoryForm.h"
#include "ui/home/FactorySide.h"
#include "ui/home/FactoryView.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Stepper.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ValueFormats.h"

namespace pelmora {
namespace {

using testing::runEventsUntil;

// Runs the factory screen against a real engine and YouTube connection and checks that the two
// sides agree: what is done in the form or the side panel must reach the stored series, and what
// the engine changes must show in the widgets. The fixture builds the connection, then the engine
// that uses it, then on first use the view that uses both, and takes them down in reverse.
// Background renders, imports and preview grabs are waited for by running the event loop. The
// YouTube fixture adds the keyring lock and the loopback server, and the last test checks the
// calendar's arithmetic and drawing without any of them.
class FactoryScreenTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Comes before the engine, which is given a reference to it, and after the base SetUp,
        // which provides the settings.
        youtube.emplace(*settings, clock);
        // The store and the movies folder lie in the test's own folders, and the zone and locale
        // are fixed, so days and month names don't depend on the computer.
        engine.emplace(*app, *youtube, root() / "factory.json", scratch / "Movies",
                       LocalCalendar("Europe/Paris", "en-US"));
    }
    void TearDown() override {
        // The view holds references to the engine and the connection, so it goes first.
        view_.reset();
        // Widgets given to deleteLater are destroyed only when their deferred delete event is
        // delivered. Sending those events here destroys them while the engine and the connection
        // still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // TearDown also runs when SetUp stopped early, before an engine was made.
        if (engine) {
            engine->cancelRender();
            // Cancelling only asks the render to stop; the engine must not be destroyed until the
            // run has ended.
            runEventsUntil([&] { return !engine->isRendering(); });
        }
        // Before the connection, which the engine refers to.
        engine.reset();
        youtube.reset();
        UiTest::TearDown();
    }
    // Made on the first call, so a test can store series or import media before the screen exists.
    // Later calls return the same view.
    FactoryView& view() {
        if (!view_) {
            view_ = std::make_unique<FactoryView>(*app, *engine, *youtube);
            show(*view_, QSize(1320, 900));
        }
        return *view_;
    }
    FactorySide& side() {
        // The panel exists only once there is a series; a test without one asks view().side()
        // instead.
        EXPECT_TRUE(view().side());
        return *view().side();
    }
    // Reads a copy from the engine, not from the form, so a check on it shows what was really
    // stored. A missing series fails the test and gives back an empty one.
    FactoryBatch stored(const Uuid& id) {
        for (const FactoryBatch& b : engine->batches())
            if (b.id == id) return b;
        ADD_FAILURE() << "no series";
        return {};
    }
    Asset importHook(const std::string& fixture) {
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({testing::MediaFixtures::get(fixture)}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        return assets.empty() ? Asset{} : assets.front();
    }
    // A series stored with items in the given states.
    FactoryBatch seriesWithItems(std::vector<FactoryItemState> states) {
        // A local copy: the items added below reach the engine only with upsertBatch. The hook ids
        // are random and name nothing in the library, which is enough for tests that show states
        // and don't render.
        FactoryBatch series = engine->addBatch();
        for (std::size_t k = 0; k < states.size(); ++k) {
            FactoryItem item;
            item.index = static_cast<int>(k);
            item.hookAssetID = Uuid::random();
            item.state = states[k];
            series.hookAssetIDs.push_back(item.hookAssetID);
            series.items.push_back(item);
        }
        engine->upsertBatch(series);
        return series;
    }

    // Optional so that SetUp can build the two once the application model exists, and TearDown can
    // choose the order in which they go.
    std::optional<YouTubeAuth> youtube;
    std::optional<FactoryEngine> engine;
    std::unique_ptr<FactoryView> view_;
};

TEST_F(FactoryScreenTest, WithoutSeriesTheCardThenOneSeriesThenThePicker) {
    EXPECT_TRUE(view().howItWorks());
    EXPECT_FALSE(view().picker()->isVisible());
    // No series means no side panel and no form at all, not hidden ones, while the picker exists
    // and is merely hidden.
    EXPECT_FALSE(view().side());
    EXPECT_FALSE(view().form());
    EXPECT_TRUE(view().newSeriesButton()->isVisible());
    // Found by its object name, as the card has no accessor for this button.
    auto* first = view().howItWorks()->findChild<QAbstractButton*>("factoryFirstSeries");
    ASSERT_TRUE(first);
    testing::click(first, first->rect().center());
    settle();
    ASSERT_EQ(engine->batches().size(), 1u);
    EXPECT_FALSE(view().howItWorks());
    EXPECT_FALSE(view().picker()->isVisible());
    ASSERT_TRUE(view().form());
    ASSERT_TRUE(view().side());
    EXPECT_EQ(view().form()->batch().id, engine->batches()[0].id);
    EXPECT_EQ(side().width(), FactorySide::panelWidth);

    // Kept now, because the next series is put at the front and index 0 will then mean another
    // one.
    const Uuid older = engine->batches()[0].id;
    testing::click(view().newSeriesButton(), view().newSeriesButton()->rect().center());
    settle();
    ASSERT_EQ(engine->batches().size(), 2u);
    EXPECT_TRUE(view().picker()->isVisible());
    EXPECT_EQ(view().picker()->count(), 2);
    // The new series is first and current.
    EXPECT_EQ(view().picker()->currentIndex(), 0);
    EXPECT_EQ(view().selectedBatch()->id, engine->batches()[0].id);
    EXPECT_EQ(view().form()->batch().id, engine->batches()[0].id);
    view().select(older);
    settle();
    EXPECT_EQ(view().form()->batch().id, older);
    EXPECT_EQ(side().batch().id, older);
    // Deleting the current series makes the first current at once.
    side().deleteButton()->click();
    settle();
    ASSERT_EQ(engine->batches().size(), 1u);
    EXPECT_NE(engine->batches()[0].id, older);
    EXPECT_EQ(view().form()->batch().id, engine->batches()[0].id);
    EXPECT_FALSE(view().picker()->isVisible());
}

TEST_F(FactoryScreenTest, PreviewOfVideoOneFromAFullSizeHook) {
    // For 2.4 s the time is 0.8, a third of the length. For 10 s a third would be 3.33, but the
    // result stops at 1.2. A length that is not a number gives the start.
    EXPECT_DOUBLE_EQ(FactoryView::previewTime(2.4), 0.8);
    EXPECT_DOUBLE_EQ(FactoryView::previewTime(10), 1.2);
    EXPECT_DOUBLE_EQ(FactoryView::previewTime(std::nan("")), 0);

    FactoryBatch series = engine->addBatch();
    view();
    settle();
    EXPECT_FALSE(side().preview());
    EXPECT_EQ(side().previewBox()->text(), FactorySide::noPreviewText);

    const Asset hook = importHook("portrait-1080.mp4");
    const Asset second = importHook("landscape.mp4");
    // Read before the change, so the wait below can end only on a preview shown after it.
    const int before = view().previewsShown();
    engine->updateBatch(series.id, [&](FactoryBatch& b) { b.hookAssetIDs = {hook.id, second.id}; });
    ASSERT_TRUE(runEventsUntil([&] { return view().previewsShown() > before; }));
    ASSERT_TRUE(view().preview());
    // The 1080 × 1920 hook at a third of its size.
    EXPECT_EQ(view().preview()->size(), QSize(360, 640));
    ASSERT_TRUE(side().preview());
    EXPECT_FALSE(side().previewBox()->pixmap().isNull());
    testing::saveShot(grab(view()), "factory-preview");

    // Two changes in a row: the grab of the first never shows.
    const int shown = view().previewsShown();
    // Both changes are made before the event loop runs again, so the first is already out of date
    // when its grab could arrive.
    engine->updateBatch(series.id, [](FactoryBatch& b) { b.hookText = "One"; });
    engine->updateBatch(series.id, [](FactoryBatch& b) { b.hookText = "Two"; });
    ASSERT_TRUE(runEventsUntil([&] { return view().previewsShown() > shown; }));
    // The newer preview is already shown. Finishing the background work and settling gives a late
    // first grab every chance to appear, so the count of exactly one more means something.
    testing::drainBackgroundWork();
    settle();
    EXPECT_EQ(view().previewsShown(), shown + 1);

    // The first hook gone from the library: no preview, even though the second is there.
    app->getLibrary().setAssets({second});
    settle();
    ASSERT_TRUE(runEventsUntil([&] { return !view().preview(); }));
    EXPECT_EQ(side().previewBox()->text(), FactorySide::noPreviewText);
}

TEST_F(FactoryScreenTest, TheFormShowsTheDefaultsAndFormatsItsValues) {
    // Added before the first view() call, so the form is there as soon as the screen is made.
    engine->addBatch();
    FactoryForm& form = *view().form();
    EXPECT_EQ(form.hookLengthRow()->valueLabel()->text(), "4.0 s");
    EXPECT_EQ(form.startRow()->valueLabel()->text(), "0.0 s");
    EXPECT_EQ(form.endingLengthRow()->valueLabel()->text(), "6.0 s");
    EXPECT_EQ(form.volumeRow()->valueLabel()->text(), "80 %");
    EXPECT_EQ(form.transitionPicker()->currentText().toStdString(), getTitle(TransitionKind::zoom));
    // The first entry is "None", which leaves 17 transitions.
    EXPECT_EQ(form.transitionPicker()->count(), 18);
    EXPECT_EQ(form.transitionPicker()->itemText(0), "None");
    EXPECT_EQ(form.formatPicker()->currentText(), "YouTube Short");
    EXPECT_EQ(form.perDayStepper()->label(), "4 videos a day");
    EXPECT_EQ(form.timesField()->text(), "09:00, 13:00, 17:00, 21:00");
    EXPECT_EQ(form.hookTextField()->text(), "Did you know…");
    EXPECT_EQ(form.titleField()->text(), "Did you know? #{n} #shorts");
    // Tomorrow in the engine's zone.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(
        static_cast<qint64>(engine->batches()[0].startDate.secondsSince1970), QTimeZone("Europe/Paris"));
    // The start is compared as a day in the engine's zone. Midnight in Paris is still the day
    // before in UTC, so another zone could show the wrong date.
    EXPECT_EQ(form.startField()->date(), start.date());
    EXPECT_FALSE(form.lastVideoLabel()->isVisible());
    EXPECT_FALSE(form.clearButton()->isVisible());
    EXPECT_EQ(form.countLabel()->text(), "0 clips → 0 videos");
    EXPECT_FALSE(form.muteBox()->isChecked());
    testing::saveShot(grab(view()), "factory-new-series");

    struct Percent {
        double value;
        const char* text;
    };
    // Percentages are cut, not rounded: 0.29 × 100 is slightly under 29 in floating point and
    // shows 28, and 0.005 shows 0.
    for (const Percent& p : {Percent{0.29, "28 %"}, Percent{0.5, "50 %"}, Percent{0, "0 %"},
                             Percent{0.8, "80 %"}, Percent{1, "100 %"}, Percent{0.005, "0 %"}})
        EXPECT_EQ(formatPercent(p.value), p.text) << p.value;
    // Values no slider gives never fail.
    EXPECT_FALSE(formatPercent(std::nan("")).empty());
    // Far beyond the range of any integer type, where a plain conversion would be undefined; some
    // text must still come back.
    EXPECT_FALSE(formatPercent(1e300).empty());
    EXPECT_FALSE(formatPercent(-1e300).empty());
    EXPECT_EQ(FactoryForm::formatSeconds(1), "1.0 s");
    // Seconds are rounded to one decimal, unlike the percentages.
    EXPECT_EQ(FactoryForm::formatSeconds(14.96), "15.0 s");
    EXPECT_EQ(FactoryForm::makeCountLine(1), "1 clip → 1 video");
    EXPECT_EQ(FactoryForm::makeCountLine(12), "12 clips → 12 videos");
    EXPECT_EQ(FactoryForm::makePerDayLine(1), "1 video a day");
    // Nothing between two commas is dropped, and the spaces around a time are trimmed.
    EXPECT_EQ(FactoryForm::parseTimes("09:00,,13:00 , 17:30"),
              (std::vector<std::string>{"09:00", "13:00", "17:30"}));
    // A piece made only of white space is not empty when it is tested, so it stays and is then
    // trimmed to an empty text. Here that leaves three entries, not two.
    EXPECT_EQ(FactoryForm::parseTimes("09:00, \t,13:00"),
              (std::vector<std::string>{"09:00", "", "13:00"}));
    EXPECT_TRUE(FactoryForm::parseTimes("").empty());
}

TEST_F(FactoryScreenTest, EveryEditIsStoredAtOnceWithoutRollingBackARun) {
    FactoryBatch series = engine->addBatch();
    // The pointer is kept through the whole test; the check further down makes sure that the form
    // is updated in place and not replaced.
    FactoryForm* form = view().form();
    // Typed times, a transition of none, a format: stored at once.
    form->timesField()->selectAll();
    QTest::keyClicks(form->timesField(), "09:00,,13:00 , 17:30");
    settle();
    EXPECT_EQ(stored(series.id).times, (std::vector<std::string>{"09:00", "13:00", "17:30"}));
    form->transitionPicker()->setCurrentIndex(0);
    // Qt sends activated only for a user's choice, so setCurrentIndex alone would store nothing.
    // The signal is sent by hand to stand for that choice.
    emit form->transitionPicker()->activated(0);
    EXPECT_EQ(stored(series.id).transition, std::nullopt);
    emit form->formatPicker()->activated(2);
    EXPECT_EQ(stored(series.id).formatID, "youtube");
    // From the default of 4 down to 1, which also changes the label to the singular.
    form->perDayStepper()->step(-3);
    EXPECT_EQ(stored(series.id).perDay, 1);
    EXPECT_EQ(form->perDayStepper()->label(), "1 video a day");

    // A run writes its items meanwhile; the next edit of the form keeps them.
    const Asset hook = importHook("landscape.mp4");
    form->addLibraryVideos();
    ASSERT_EQ(stored(series.id).hookAssetIDs.size(), 1u);
    // Does what a run does: it writes the items straight into the engine, behind the form's back.
    // rebuildItems makes one item for the single hook, so items[0] exists.
    engine->updateBatch(series.id, [&](FactoryBatch& b) {
        b.items = FactoryEngine::rebuildItems(b);
        b.items[0].state = FactoryItemState::scheduled;
        b.items[0].youtubeID = "abc_DEF-123";
        b.items[0].output = (scratch / "001.mp4").string();
    });
    settle();
    // If the engine's change had replaced the form, the pointer used on the next lines would no
    // longer be valid.
    ASSERT_EQ(view().form(), form);
    form->hookTextField()->selectAll();
    QTest::keyClicks(form->hookTextField(), "Wait for it");
    settle();
    const FactoryBatch after = stored(series.id);
    // The edit must change only its own field in the engine's current series. A form that stored
    // its older copy whole would bring back an empty item list and lose the scheduled state and
    // the video id.
    EXPECT_EQ(after.hookText, "Wait for it");
    ASSERT_EQ(after.items.size(), 1u);
    EXPECT_EQ(after.items[0].state, FactoryItemState::scheduled);
    EXPECT_EQ(after.items[0].youtubeID, "abc_DEF-123");
    // The last video line, with one hook.
    EXPECT_TRUE(form->lastVideoLabel()->isVisible());
    EXPECT_TRUE(form->lastVideoLabel()->text().startsWith("Last video goes live: "));
}

TEST_F(FactoryScreenTest, TheHookPoolFromTheLibraryFromFilesAndFromFolders) {
    FactoryBatch series = engine->addBatch();
    std::vector<Asset> videos;
    for (int k = 0; k < 250; ++k)
        videos.push_back(Asset::make(AssetKind::video, "Clip " + std::to_string(k),
                                     "clip" + std::to_string(k) + ".mp4"));
    // A picture in the library that addLibraryVideos must pass over.
    videos.push_back(Asset::make(AssetKind::image, "Still", "still.png"));
    app->getLibrary().setAssets(videos);
    FactoryForm* form = view().form();
    form->addLibraryVideos();
    std::vector<Uuid> pool = stored(series.id).hookAssetIDs;
    // One call adds at most 100 videos, in the library's order.
    ASSERT_EQ(pool.size(), 100u);
    EXPECT_EQ(pool.front(), videos[0].id);
    EXPECT_EQ(pool.back(), videos[99].id);
    form->addLibraryVideos();
    pool = stored(series.id).hookAssetIDs;
    ASSERT_EQ(pool.size(), 200u);
    // The second call goes on after the videos already in the pool, so entry 100 is video 100 and
    // nothing is added twice.
    EXPECT_EQ(pool[100], videos[100].id);
    EXPECT_EQ(form->countLabel()->text(), "200 clips → 200 videos");
    // The pool has 200 clips, but the form draws only the first 30 thumbnails; the count line
    // still gives them all.
    EXPECT_EQ(form->thumbnailCount(), 30);
    EXPECT_TRUE(form->clearButton()->isVisible());
    testing::click(form->clearButton(), form->clearButton()->rect().center());
    settle();
    EXPECT_TRUE(stored(series.id).hookAssetIDs.empty());
    EXPECT_FALSE(form->clearButton()->isVisible());
    // Emptied so that the clips found from here on can only come from the folder.
    app->getLibrary().setAssets({});

    // A folder: its pictures and movies by name; no text, sound, model or subfolder.
    const auto folder = scratch / "hooks";
    std::filesystem::create_directories(folder / "sub");
    QImage still(32, 32, QImage::Format_RGB32);
    still.fill(Qt::red);
    ASSERT_TRUE(still.save(QString::fromStdString((folder / "a.png").string())));
    std::filesystem::copy_file(testing::MediaFixtures::get("landscape.mp4"), folder / "b.mov");
    std::filesystem::copy_file(testing::MediaFixtures::get("tone.wav"), folder / "song.wav");
    std::ofstream(folder / "notes.txt") << "notes";
    std::ofstream(folder / "chair.obj") << "v 0 0 0\n";
    // Called directly first, to check the filtering and the order by name apart from the panel and
    // the import.
    const std::vector<std::filesystem::path> expanded = FactoryForm::expandChoice(
        {folder}, {FactoryForm::PickKind::movie, FactoryForm::PickKind::image});
    EXPECT_EQ(expanded, (std::vector<std::filesystem::path>{folder / "a.png", folder / "b.mov"}));

    desktop.panelAnswers.push_back({folder});
    testing::click(form->addClipsButton(), form->addClipsButton()->rect().center());
    // The files are imported in the background, so the series changes only after events have run.
    ASSERT_TRUE(runEventsUntil([&] { return stored(series.id).hookAssetIDs.size() == 2; }));
    ASSERT_EQ(desktop.panels.size(), 1u);
    EXPECT_TRUE(desktop.panels[0].multiple);
    EXPECT_TRUE(desktop.panels[0].filesAndFolders);
    pool = stored(series.id).hookAssetIDs;
    // The import keeps the folder's order. Pictures chosen this way are accepted as hooks,
    // although adding from the library takes videos only.
    EXPECT_EQ(app->getLibrary().findAsset(pool[0])->kind, AssetKind::image);
    EXPECT_EQ(app->getLibrary().findAsset(pool[1])->kind, AssetKind::video);
    EXPECT_EQ(form->countLabel()->text(), "2 clips → 2 videos");
    EXPECT_EQ(form->thumbnailCount(), 2);

    // The sound: one file, no folders; nothing imported clears it.
    desktop.panelAnswers.push_back({testing::MediaFixtures::get("tone.wav")});
    testing::click(form->soundButton(), form->soundButton()->rect().center());
    ASSERT_TRUE(runEventsUntil([&] { return stored(series.id).musicAssetID.has_value(); }));
    EXPECT_FALSE(desktop.panels[1].filesAndFolders);
    EXPECT_EQ(form->soundButton()->text(), "Change the sound…");
    // A text file gives no asset, and the series then loses the sound it had, rather than keeping
    // it.
    desktop.panelAnswers.push_back({folder / "notes.txt"});
    form->chooseSound();
    ASSERT_TRUE(runEventsUntil([&] { return !stored(series.id).musicAssetID.has_value(); }));
    EXPECT_EQ(form->soundButton()->text(), "Choose a sound…");
}

TEST_F(FactoryScreenTest, TheSidePanelShowsWhatTheSeriesAndTheEngineHold) {
    // A series without hooks or items: the button stays but is off, and the progress row, calendar
    // and video list are not made.
    FactoryBatch empty = engine->addBatch();
    EXPECT_EQ(side().renderButton()->text(), "Render 0 videos");
    EXPECT_FALSE(side().renderButton()->isEnabled());
    EXPECT_FALSE(side().progressRow());
    EXPECT_FALSE(side().calendar());
    EXPECT_FALSE(side().videosTitle());

    // Twelve waiting items give the button a number and bring in the list and the calendar.
    FactoryBatch series = seriesWithItems(std::vector<FactoryItemState>(12, FactoryItemState::pending));
    view().select(series.id);
    settle();
    EXPECT_EQ(side().renderButton()->text(), "Render 12 videos");
    EXPECT_TRUE(side().renderButton()->isEnabled());
    ASSERT_TRUE(side().videosTitle());
    EXPECT_EQ(side().videosTitle()->text(), "Videos (12)");
    ASSERT_TRUE(side().calendar());
    engine->deleteBatch(empty.id);

    // One item to store and what its row must show: the number, the pill and, by whether a value
    // is present, the views, the folder button and the play button.
    struct Row {
        int index;
        FactoryItemState state;
        const char* number;
        const char* pill;
        std::optional<std::int64_t> views;
        bool output;
        std::optional<std::string> youtube;
    };
    // The number is the index plus one, filled up to three digits: 0 gives 001, 41 gives 042, and
    // 999 simply grows to 1000. Zero views still count as known. The fourth row has an id with
    // characters a YouTube id can't hold.
    const Row rows[] = {
        {0, FactoryItemState::published, "001", "Published", 0, true, "abc_DEF-123"},
        {41, FactoryItemState::failed, "042", "Failed", std::nullopt, false, std::nullopt},
        {999, FactoryItemState::rendered, "1000", "Ready", std::nullopt, true, std::nullopt},
        {2, FactoryItemState::scheduled, "003", "Scheduled", 12, false, "bad/id?x"},
        {3, FactoryItemState::pending, "004", "To do", std::nullopt, false, std::nullopt},
        {4, FactoryItemState::rendering, "005", "Rendering…", std::nullopt, false, std::nullopt},
        {5, FactoryItemState::uploading, "006", "Uploading…", std::nullopt, false, std::nullopt},
    };
    // Replaces all twelve items at once, so the panel has to rebuild its rows instead of only
    // updating their states.
    engine->updateBatch(series.id, [&](FactoryBatch& b) {
        b.items.clear();
        for (const Row& row : rows) {
            FactoryItem item;
            item.index = row.index;
            item.state = row.state;
            item.views = row.views;
            if (row.output) item.output = (scratch / (std::string(row.number) + ".mp4")).string();
            item.youtubeID = row.youtube;
            if (row.state == FactoryItemState::failed) item.error = "The hook is missing.";
            b.items.push_back(item);
        }
    });
    settle();
    // Fatal, because the loop and the clicks below index into the rows.
    ASSERT_EQ(side().itemRows().size(), std::size(rows));
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        const Row& row = rows[k];
        const FactorySide::ItemRow& shown = side().itemRows()[k];
        EXPECT_EQ(shown.number->text(), row.number);
        EXPECT_EQ(shown.pill->text(), row.pill);
        // Whether the label exists depends on the value being known, not on its size, so the first
        // row shows a 0.
        EXPECT_EQ(shown.views != nullptr, row.views.has_value()) << row.number;
        if (row.views) EXPECT_EQ(shown.views->text(), QString::number(*row.views));
        EXPECT_EQ(shown.reveal != nullptr, row.output) << row.number;
        EXPECT_EQ(shown.play != nullptr, row.youtube.has_value()) << row.number;
        EXPECT_EQ(shown.error != nullptr, row.state == FactoryItemState::failed);
    }
    EXPECT_EQ(FactorySide::stateColour(FactoryItemState::rendered), Theme::blue());
    // The folder before the play button; each does its own thing.
    const FactorySide::ItemRow& first = side().itemRows()[0];
    // Compared by position on screen, which is what the user sees, not by the order in which the
    // buttons were made.
    EXPECT_LT(first.reveal->x(), first.play->x());
    first.reveal->click();
    first.play->click();
    settle();
    ASSERT_EQ(desktop.revealedItems.size(), 1u);
    EXPECT_EQ(desktop.revealedItems[0], scratch / "001.mp4");
    ASSERT_EQ(desktop.openedURLs.size(), 1u);
    EXPECT_EQ(desktop.openedURLs[0], "https://youtu.be/abc_DEF-123");
    // An id that is no YouTube id opens nothing.
    side().itemRows()[3].play->click();
    settle();
    EXPECT_EQ(desktop.openedURLs.size(), 1u);
    testing::saveShot(grab(view()), "factory-side-rows");

}

TEST_F(FactoryScreenTest, ARenderShowsItsProgressAndStops) {
    FactoryBatch series = engine->addBatch();
    const Asset hook = importHook("portrait-1080.mp4");
    // The same hook three times gives three videos, since the pool is not reduced to different
    // hooks; hence "1/3" below.
    engine->updateBatch(series.id, [&](FactoryBatch& b) { b.hookAssetIDs = {hook.id, hook.id, hook.id}; });
    settle();
    testing::click(side().renderButton(), side().renderButton()->rect().center());
    settle();
    // Fatal, because the checks that follow read widgets that exist only while a run is going.
    ASSERT_TRUE(engine->isRendering());
    EXPECT_FALSE(side().renderButton()->isEnabled());
    ASSERT_TRUE(side().progressRow());
    EXPECT_TRUE(side().statusLabel()->text().startsWith("Rendering 1/3"));
    ASSERT_TRUE(side().stopButton());
    EXPECT_TRUE(side().stopButton()->isVisible());
    testing::saveShot(grab(view()), "factory-rendering");
    testing::click(side().stopButton(), side().stopButton()->rect().center());
    // Stopping takes effect only once the running render has ended, so the panel is checked after
    // that.
    ASSERT_TRUE(runEventsUntil([&] { return !engine->isRendering(); }));
    settle();
    EXPECT_FALSE(side().progressRow());
    EXPECT_TRUE(side().renderButton()->isEnabled());
    // A stopped run must not leave an item marked as rendering, since no run would be left to
    // finish it.
    for (const FactoryItem& item : stored(series.id).items)
        EXPECT_NE(item.state, FactoryItemState::rendering);
}

// Adds what a connection to a channel needs: the loopback server for Google and YouTube, the
// shared test keyring under its lock, and a client id.
class FactoryYouTubeTest : public FactoryScreenTest {
protected:
    void SetUp() override {
        // Comes before anything is built. If SetUp ends here, lock_ stays empty, and TearDown uses
        // that to leave the keyring alone.
        PELMORA_REQUIRE_TEST_KEYRING();
        lock_.emplace();
        FactoryScreenTest::SetUp();
        // Clears what an earlier run may have stored, so each test starts unconnected.
        for (KeychainKey key : {KeychainKey::youtubeRefresh, KeychainKey::googleClientSecret})
            ASSERT_TRUE(writeKeychainItem(key, std::nullopt));
        settings->setGoogleClientID("client.apps.googleusercontent.com");
    }
    void TearDown() override {
        // Items are removed only while this test holds the lock; without it they could belong to
        // another test program.
        if (lock_) {
            for (KeychainKey key : {KeychainKey::youtubeRefresh, KeychainKey::googleClientSecret})
                writeKeychainItem(key, std::nullopt);
        }
        FactoryScreenTest::TearDown();
    }
    testing::YouTubeTestServer google;

private:
    std::optional<testing::KeyringLock> lock_;
};

TEST_F(FactoryYouTubeTest, ConnectingThroughTheLoopbackThenSchedulingOnlyWhatIsReady) {
    // Neither state is ready to be scheduled, which the check of the button after connecting
    // relies on.
    FactoryBatch series = seriesWithItems({FactoryItemState::failed, FactoryItemState::scheduled});
    settle();
    ASSERT_TRUE(side().connectButton());
    testing::click(side().connectButton(), side().connectButton()->rect().center());
    settle();
    ASSERT_TRUE(youtube->isConnecting());
    ASSERT_TRUE(side().connectButton());
    EXPECT_EQ(side().connectButton()->text(), "Connecting…");
    EXPECT_FALSE(side().connectButton()->isEnabled());
    ASSERT_EQ(desktop.openedURLs.size(), 1u);
    // The sign-in page is never loaded. The test takes the redirect address and the state from the
    // opened address and plays the browser's part itself.
    const QUrlQuery query(QUrl(QString::fromStdString(desktop.openedURLs[0])));
    const QUrl redirect(query.queryItemValue("redirect_uri"));
    httplib::Client browser("127.0.0.1", redirect.port());
    // The state must come back exactly as it was sent. This call blocks the test's thread, so the
    // listener has to answer without the main event loop.
    const auto answer = browser.Get("/?code=the-code&state=" +
                                    query.queryItemValue("state").toStdString());
    ASSERT_TRUE(answer);
    // The connection looks for the received code at intervals of the test's clock, which moves
    // only when told to. Without this step the wait below would run out.
    clock.advanceSeconds(YouTubeAuth::codePollInterval);
    ASSERT_TRUE(runEventsUntil([&] { return !youtube->isConnecting(); }));
    settle();
    ASSERT_TRUE(youtube->isConnected());
    ASSERT_TRUE(side().channelLabel());
    EXPECT_EQ(side().channelLabel()->text(), "Tips Channel");
    ASSERT_TRUE(side().scheduleButton());
    // Failed and scheduled items only: nothing to schedule.
    EXPECT_FALSE(side().scheduleButton()->isEnabled());
    EXPECT_TRUE(side().statsButton()->isEnabled());
    // Turns the failed item into a ready one; a single ready video is enough to enable the button.
    engine->updateBatch(series.id, [](FactoryBatch& b) { b.items[0].state = FactoryItemState::rendered; });
    settle();
    EXPECT_TRUE(side().scheduleButton()->isEnabled());
    testing::saveShot(grab(view()), "factory-connected");

    // Without a title: "Channel connected"; an error shows in red below the block.
    youtube->disconnect();
    // Puts a token back without a sign-in, which gives a connected state with no channel title
    // known.
    ASSERT_TRUE(writeKeychainItem(KeychainKey::youtubeRefresh, "refresh"));
    // Writing to the keychain directly tells nobody, so the signal is sent by hand to make the
    // panel read the state again.
    emit youtube->connectionChanged();
    settle();
    ASSERT_TRUE(side().channelLabel());
    EXPECT_EQ(side().channelLabel()->text(), "Channel connected");
}

TEST(FactoryCalendarMonths, MondayFirstBlanksAndBadgeCounts) {
    const LocalCalendar calendar("Europe/Paris", "en-US");
    // Gives a series that starts at midnight in Paris on the given day, in the same zone as the
    // calendar, so the day can't shift.
    auto seriesFrom = [&](int year, int month, int day) {
        FactoryBatch batch;
        QDateTime start(QDate(year, month, day), QTime(0, 0), QTimeZone("Europe/Paris"));
        batch.startDate.secondsSince1970 = start.toSecsSinceEpoch();
        return batch;
    };
    // February 2027 starts on a Monday and has 28 days: four rows, no blank.
    FactoryBatch february = seriesFrom(2027, 2, 1);
    FactoryCalendar::Month month = FactoryCalendar::makeMonth(february, calendar);
    // Blanks are the empty cells before the 1st in a week that starts on Monday: none for a
    // Monday, six for a Sunday.
    EXPECT_EQ(month.blanks, 0);
    EXPECT_EQ(month.days, 28);
    EXPECT_EQ(month.rows(), 4);
    EXPECT_EQ(month.title, "February 2027");
    // November 2026 starts on a Sunday: six blanks.
    month = FactoryCalendar::makeMonth(seriesFrom(2026, 11, 1), calendar);
    EXPECT_EQ(month.blanks, 6);
    EXPECT_EQ(month.days, 30);

    // Three a day from the 27th: the 27th and 28th counted, the days of March nowhere.
    FactoryBatch plan = seriesFrom(2027, 2, 27);
    plan.perDay = 3;
    plan.times = {"09:00", "13:00", "17:00"};
    // Seven videos at three a day: items 0 to 2 fall on the 27th, 3 to 5 on the 28th, and item 6
    // on 1 March, outside the month shown.
    const std::vector<FactoryItemState> states = {
        FactoryItemState::scheduled, FactoryItemState::published, FactoryItemState::pending,
        FactoryItemState::failed,    FactoryItemState::pending,   FactoryItemState::failed,
        FactoryItemState::scheduled};
    for (std::size_t k = 0; k < states.size(); ++k) {
        FactoryItem item;
        item.index = static_cast<int>(k);
        item.state = states[k];
        plan.items.push_back(item);
    }
    month = FactoryCalendar::makeMonth(plan, calendar);
    // Only days with videos have an entry. The size is checked before the lookups below, because
    // operator[] would add a missing day.
    ASSERT_EQ(month.counts.size(), 2u);
    // The pair holds the day's videos and how many of them are done. Scheduled and published both
    // count as done, so the 27th is 2 of 3; failed and pending don't, so the 28th is 0 of 3.
    EXPECT_EQ(month.counts[27], (std::pair<int, int>{3, 2}));
    EXPECT_EQ(month.counts[28], (std::pair<int, int>{3, 0}));

    // Drawn: the 27th in blue while one is not done, violet once all are.
    FactoryCalendar view(plan, calendar);
    view.resize(376, view.sizeHint().height());
    auto badgeColour = [&](FactoryCalendar& shown) {
        const QImage picture = shown.grab().toImage();
        const QRectF cell = shown.dayRect(27);
        // Averages a patch of 3 × 5 pixels left of the cell's centre and close to its bottom edge,
        // where the badge is drawn, so one odd pixel can't decide the colour.
        return testing::meanColour(picture, QRect(int(cell.center().x()) - 7, int(cell.bottom()) - 11, 3, 5));
    };
    const QColor blue = badgeColour(view);
    EXPECT_GT(blue.blue(), blue.red() + 40);
    // Item 2 was the only one of the 27th not done; now it is 3 of 3 and the badge must change
    // colour.
    plan.items[2].state = FactoryItemState::published;
    view.setBatch(plan);
    const QColor violet = badgeColour(view);
    EXPECT_LT(testing::colourDistance(violet, Theme::violet()), 60);
}

}  // namespace
}  // namespace pelmora
