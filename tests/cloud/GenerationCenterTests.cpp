/*
 * Exercises the centre that runs generation jobs: which key or account pays, how costs are worded,
 * how cards for running jobs appear, change and go, and how results are named, tagged and saved. A
 * job passes from beginJob() through run() to endJob(), while its card lives in the media library.
 * The fixture supplies the library, the settings, a local server and a clock that moves only when
 * told to. Card updates reach the library through the main thread's event loop, so tests process
 * events before they look.
 */
#include "cloud/GenerationCenter.h"

#include <gtest/gtest.h>

#include <locale>
#include <thread>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QThread>

#include "cloud/GenerationFixture.h"
#include "cloud/ResultDownload.h"
#include "platform/core/AtomicFile.h"
#include "platform/net/Base64.h"
#include "support/HttpTestServer.h"

namespace pelmora {
namespace {

using nlohmann::json;
using testing::GenerationTest;
using testing::RawHttpServer;
using testing::Reports;
using testing::failureText;
using testing::runEventsUntil;
using testing::startJob;

// Written out here instead of taken from the code under test, so a change to the wording shows up
// as a failure.
constexpr const char* centerSignInHint =
    "Sign in to Pelmora (Settings \xE2\x86\x92 Account) or add your fal key to generate.";

// Encodes a plain picture in memory, giving the tests real image bytes of a known size. The format
// has to be named because a buffer has no file name to infer it from.
std::string centerPngBytes(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes.toStdString();
}

// A job with a card, as the job entry points run one.
Task<Json> cardJob(GenerationCenter* center, std::string endpoint) {
    // Creates the card and hands back its progress reporter and cancel token. Both go into run()
    // below, which is what ties the card to the running job.
    const GenerationCenter::PendingJob job =
        center->beginJob(AssetKind::image, "a cat", "Nano Banana 2");
    // Keeping the exception lets one endJob() call serve success and failure alike. A null pointer
    // tells it that the job succeeded.
    std::exception_ptr failure;
    Json output;
    try {
        Task<Json> running = center->run(std::move(endpoint), Json{{"prompt", "a cat"}},
                                         job.progress, 0.08, job.cancel);
        output = co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    // Has to come before the rethrow, or a failed job would leave its card looking as if it were
    // still running.
    center->endJob(job, failure);
    if (failure) std::rethrow_exception(failure);
    co_return output;
}

// Walks down the order of preference: an override that is not empty, then the key in the settings,
// then the signed-in account, then no route at all.
TEST_F(GenerationTest, RoutesFromTheOverrideTheSettingsKeyAndTheAccount) {
    PELMORA_REQUIRE_TEST_KEYRING();
    using Route = GenerationRoute;
    EXPECT_EQ(center->chooseRoute(), Route{Route::None{}});
    // Costs are worded in credits unless an own key pays. 1.5 dollars make 600 credits, so a
    // dollar is 400; 0.002 × 400 = 0.8 is shown as 1, and the singular is used for it.
    EXPECT_EQ(center->formatCost(0.002), "1 credit");
    EXPECT_EQ(center->formatCost(1.5), "600 credits");

    ASSERT_TRUE(settings->setFalKey("settings-key"));
    EXPECT_EQ(center->chooseRoute(), Route{Route::OwnKey{"settings-key"}});
    // An empty override counts as none, so the settings key stays in charge.
    center->setOverrideFalKey("");
    EXPECT_EQ(center->chooseRoute(), Route{Route::OwnKey{"settings-key"}});
    ASSERT_TRUE(settings->setFalKey("   "));  // blanks are a key
    EXPECT_EQ(center->chooseRoute(), Route{Route::OwnKey{"   "}});
    EXPECT_EQ(center->formatCost(0.04), "\xE2\x89\x88 0.04 $");

    // The key has to go first: while one is set it would win over the account.
    ASSERT_TRUE(settings->setFalKey(""));
    signIn();
    EXPECT_EQ(center->chooseRoute(), Route{Route::Cloud{}});
    EXPECT_EQ(center->formatCost(0.04), "16 credits");
    // The override wins even over a signed-in account.
    center->setOverrideFalKey("override");
    EXPECT_EQ(center->chooseRoute(), Route{Route::OwnKey{"override"}});
}

TEST_F(GenerationTest, DollarLabelsIgnoreTheLocale) {
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale takes ownership of the facet and deletes it, so the bare new needs no matching
    // delete. The call returns the previous global locale, which is put back at the end so that
    // later tests don't print decimal commas.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
    // Amounts are worded in dollars only when an own key pays, so without this the labels would be
    // in credits and show no decimal separator.
    useKey();
    EXPECT_EQ(center->formatCost(0.04), "\xE2\x89\x88 0.04 $");
    EXPECT_EQ(center->formatCost(1.5), "\xE2\x89\x88 1.50 $");
    // As a double, 0.005 lies just above half a cent, so rounding to two decimals gives 0.01 and
    // not 0.00.
    EXPECT_EQ(center->formatCost(0.005), "\xE2\x89\x88 0.01 $");
    std::locale::global(before);
}

TEST_F(GenerationTest, RunCountsJobsAndRecordsSpendingOnlyAfterOwnKeySuccess) {
    // Shared with the lambda because the connection lasts as long as the centre, which belongs to
    // the fixture and outlives this function's locals.
    auto changes = std::make_shared<int>(0);
    QObject::connect(&*center, &GenerationCenter::activeCountChanged, [changes] { ++*changes; });

    // No route: nothing sent, the count back where it was.
    const auto none = finish(startJob(center->run("fal-ai/x", json::object(), {}, 0.5)));
    EXPECT_EQ(failureText(none), centerSignInHint);
    EXPECT_EQ(center->activeCount(), 0);
    EXPECT_TRUE(fal.requests().empty());

    useKey();
    fal.setStatusNames({"COMPLETED"});
    fal.setResultJSON({{"ok", true}});
    const auto job = startJob(center->run("fal-ai/x", json::object(), {}, 0.32));
    // Checked before any events are processed: a job counts as active from the moment it starts.
    EXPECT_EQ(center->activeCount(), 1);
    const auto done = finish(job);
    EXPECT_FALSE(done.failed()) << failureText(done);
    EXPECT_EQ(center->activeCount(), 0);
    // The amount recorded is the estimate passed to run(), here 0.32.
    EXPECT_DOUBLE_EQ(settings->spentUSD(), 0.32);

    // The submission itself is refused. This job's cost of 1 must not be added, so the total stays
    // at 0.32 below.
    fal.setSubmitAnswer(testing::FalTestServer::Answer{401, "no"});
    const auto refused = finish(startJob(center->run("fal-ai/x", json::object(), {}, 1)));
    EXPECT_EQ(failureText(refused), FalClient::keyRefusedMessage);
    EXPECT_EQ(center->activeCount(), 0);
    EXPECT_DOUBLE_EQ(settings->spentUSD(), 0.32);

    // Removes the 401 set above, so that the next job is accepted and can reach its pause.
    fal.setSubmitAnswer(std::nullopt);
    const CancelToken cancel = makeCancelToken();
    const auto cancelled = startJob(center->run("fal-ai/x", json::object(), {}, 1, cancel));
    // Lets the job get under way, so that the cancel interrupts a running job and not one that has
    // yet to send anything.
    ASSERT_TRUE(settle(cancelled));
    cancel->cancel();
    ASSERT_TRUE(runEventsUntil([&] { return cancelled->has_value(); }));
    EXPECT_EQ(failureText(**cancelled), "Cancelled");
    EXPECT_EQ(center->activeCount(), 0);
    EXPECT_DOUBLE_EQ(settings->spentUSD(), 0.32);
    // The job without a route is among the four: it too raises the count and lowers it again.
    EXPECT_EQ(*changes, 8);  // up and down once for each of the four jobs
}

TEST_F(GenerationTest, CardsGoInFrontAndFollowTheirReporterOnTheMainThread) {
    const Uuid first = center->beginPending(AssetKind::image, "a cat", "Nano Banana 2");
    const Uuid second = center->beginPending(AssetKind::video, "a dog", "Kling 3");
    ASSERT_EQ(library->pending().size(), 2u);
    // The second card was added later and comes first, so the list runs from newest to oldest.
    EXPECT_EQ(library->pending()[0].id, second);
    // A reference into the library's list. It is read only up to the end of these checks, before
    // the list changes further down.
    const PendingGeneration& card = library->pending()[1];
    EXPECT_EQ(card.id, first);
    EXPECT_EQ(card.status, "In queue\xE2\x80\xA6");
    EXPECT_EQ(card.progress, 0);
    EXPECT_FALSE(card.failed);
    EXPECT_EQ(card.prompt, "a cat");
    EXPECT_EQ(card.model, "Nano Banana 2");

    auto offMain = std::make_shared<int>(0);
    // Connected without a receiver object, the lambda runs in whichever thread emits the signal.
    // That is what lets it notice a change made outside the main thread.
    QObject::connect(&*library, &MediaLibrary::pendingChanged, [offMain] {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) ++*offMain;
    });
    const GenerationProgress report = center->pendingProgress(first);
    std::thread worker([&] {
        report("Generating\xE2\x80\xA6", 0.4);
        report("Generating\xE2\x80\xA6", 1.5);  // kept as given
    });
    // Both reports have been made by now, yet no events have been processed, so the card must
    // still show its old value.
    worker.join();
    EXPECT_EQ(library->pending()[1].progress, 0);  // not yet: the update waits for the main thread
    ASSERT_TRUE(runEventsUntil([&] { return library->pending()[1].progress == 1.5; }));
    EXPECT_EQ(library->pending()[1].status, "Generating\xE2\x80\xA6");
    EXPECT_EQ(*offMain, 0);

    // Without an error text the card vanishes at once. With one, as for the first card below, it
    // stays, marked as failed, and shows the text as its status.
    center->finishPending(second, std::nullopt);
    ASSERT_EQ(library->pending().size(), 1u);
    center->finishPending(first, std::string("Not enough fal balance."));
    ASSERT_EQ(library->pending().size(), 1u);
    EXPECT_TRUE(library->pending()[0].failed);
    EXPECT_EQ(library->pending()[0].status, "Not enough fal balance.");
    // A failed card stays for 8 s. It is still there at 7.9 s and gone once the remaining 0.1 s
    // has passed.
    clock.advanceSeconds(7.9);
    EXPECT_EQ(library->pending().size(), 1u);
    clock.advanceSeconds(0.1);
    EXPECT_TRUE(library->pending().empty());

    // Late reports change nothing.
    auto changes = std::make_shared<int>(0);
    // Connected only now, so it counts nothing but signals caused by the late calls.
    QObject::connect(&*library, &MediaLibrary::pendingChanged, [changes] { ++*changes; });
    report("Downloading\xE2\x80\xA6", 0.95);
    center->updatePending(first, "late", 1);
    center->finishPending(first, std::string("late"));
    // A report waits in the event loop, so without this step the count would be zero whether or
    // not the report did anything.
    QCoreApplication::processEvents();
    EXPECT_EQ(*changes, 0);
}

TEST_F(GenerationTest, ACancelledJobShowsItOnItsCardAndSendsNothingMore) {
    useKey();
    const auto job = startJob(cardJob(&*center, "fal-ai/nano-banana-2"));
    ASSERT_TRUE(settle(job));
    // The first pause is 0.8 s, so the job makes one poll and is waiting in its second pause when
    // it is cancelled.
    clock.advanceSeconds(0.8);
    ASSERT_TRUE(settle(job));
    ASSERT_EQ(library->pending().size(), 1u);
    const Uuid card = library->pending()[0].id;
    // The report reaches the card through the event loop, so its arrival is awaited. The count of
    // requests taken next then belongs to a job that is plainly under way.
    ASSERT_TRUE(runEventsUntil([&] { return library->pending()[0].progress > 0; }));
    const std::size_t sent = fal.requests().size();

    // Returns true because the card still has a running job to cancel. The second call below
    // returns false: the job is over by then, although its failed card is still on show.
    EXPECT_TRUE(center->cancelPending(card));
    ASSERT_TRUE(runEventsUntil([&] { return job->has_value(); }));
    EXPECT_EQ(failureText(**job), "Cancelled");
    EXPECT_EQ(center->activeCount(), 0);
    ASSERT_EQ(library->pending().size(), 1u);
    EXPECT_TRUE(library->pending()[0].failed);
    EXPECT_EQ(library->pending()[0].status, "Cancelled");
    EXPECT_FALSE(center->cancelPending(card));
    // A cancelled card goes the way of any failed one, after 8 s.
    clock.advanceSeconds(8);
    EXPECT_TRUE(library->pending().empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(fal.requests().size(), sent);
}

TEST_F(GenerationTest, JobsStillRunningWhenTheCentreGoesEndWithoutIt) {
    useKey();
    const auto job = startJob(cardJob(&*center, "fal-ai/x"));
    ASSERT_TRUE(settle(job));
    // The job's frame outlives the centre: it must not touch what is gone.
    auto* gone = new GenerationCenter(*library, *settings, *account, http, clock);
    gone->setOverrideFalKey("k");
    // Calls run() directly and not through cardJob(), whose frame uses its centre pointer again
    // after the job ends and so needs the centre to be alive.
    const auto orphan = startJob(gone->run("fal-ai/x", json::object(), {}, 1));
    ASSERT_TRUE(settle(orphan, 1));
    // Destroying the centre cancels its job. The task still has to end by itself afterwards, with
    // the usual "Cancelled".
    delete gone;
    ASSERT_TRUE(runEventsUntil([&] { return orphan->has_value(); }));
    EXPECT_EQ(failureText(**orphan), "Cancelled");
    // The other centre's job is untouched: its count is still one.
    EXPECT_EQ(center->activeCount(), 1);
    // Ends the first job before the test returns, because its frame holds a pointer to the
    // fixture's centre.
    EXPECT_TRUE(center->cancelPending(library->pending()[0].id));
    ASSERT_TRUE(runEventsUntil([&] { return job->has_value(); }));
}

TEST(GenerationNames, FromPrompts) {
    // A name is the first six words with a capital at the start: "a cat on the moon at night with
    // stars" stops after "at". Any white space parts words, the em space (E2 80 83) included.
    // Literals such as "\xC3\xA9" "clair" are split because the "c" would otherwise be read as
    // another hex digit of the escape.
    const std::pair<const char*, const char*> cases[] = {
        {"  ", "AI creation"},
        {"", "AI creation"},
        {"a cat on the moon at night with stars", "A cat on the moon at"},
        {"\xC3\xA9" "clair fondant", "\xC3\x89" "clair fondant"},
        {"  two\tspaced\n\nwords\xE2\x80\x83here ", "Two spaced words here"},
        {"42 cats", "42 cats"},
        {"ma\xC3\xAEtre \xC3\x9F" "a", "Ma\xC3\xAEtre \xC3\x9F" "a"},
    };
    for (const auto& [prompt, name] : cases)
        EXPECT_EQ(GenerationCenter::nameFromPrompt(prompt), name) << prompt;
}

TEST(GenerationTags, FromPrompts) {
    using Tags = std::vector<std::string>;
    // Tags are lower-cased, sorted and free of duplicates, and common English and French words are
    // left out. "cat's" adds nothing beyond "cat", and "3d-render" leaves only "render". Prompts
    // made of nothing but common words give no tags.
    const std::pair<const char*, Tags> cases[] = {
        {"The Cat and the cat's HAT in Paris", {"cat", "hat", "paris"}},
        {"un chat sur la plage", {"chat", "plage"}},
        {"Caf\xC3\xA9 ZEBRA, caf\xC3\xA9! 3d-render", {"caf\xC3\xA9", "render", "zebra"}},
        {"aux pour avec dans with", {}},
        {"\xC3\x89T\xC3\x89 \xC3\xA9t\xC3\xA9", {"\xC3\xA9t\xC3\xA9"}},
        {"", {}},
    };
    for (const auto& [prompt, tags] : cases)
        EXPECT_EQ(GenerationCenter::tagsFromPrompt(prompt), tags) << prompt;
    // A decomposed accent is the same word as a composed one.
    EXPECT_EQ(GenerationCenter::tagsFromPrompt("cafe\xCC\x81 caf\xC3\xA9"), Tags{"caf\xC3\xA9"});
}

TEST_F(GenerationTest, ResultsAreDecodedOrDownloadedAndSaved) {
    const std::string png = centerPngBytes(6, 4, Qt::red);
    fal.serve("out.png", png, "image/png");

    // A data address carries the result inside itself, so it is decoded on the spot; the empty
    // request list below confirms that nothing was sent.
    const auto inline_ = finish(startJob(center->fetchResult("data:image/png;base64," +
                                                             encodeBase64(png))));
    ASSERT_FALSE(inline_.failed()) << failureText(inline_);
    EXPECT_EQ(std::get<1>(inline_.outcome), png);
    EXPECT_TRUE(fal.requests().empty());
    // The first has no comma and so no data part, the second has characters outside the base64
    // alphabet, and the third lacks the base64 mark, without which the data is not read.
    for (const char* bad : {"data:image/png;base64", "data:image/png;base64,@@@@", "data:,abc"}) {
        const auto r = finish(startJob(center->fetchResult(bad)));
        EXPECT_EQ(failureText(r), "Unreadable response") << bad;
    }

    const auto downloaded = finish(startJob(center->fetchResult(fal.fileURL("out.png"))));
    ASSERT_FALSE(downloaded.failed()) << failureText(downloaded);
    EXPECT_EQ(std::get<1>(downloaded.outcome), png);
    // The fal key stays out of file downloads, even from the same server that took the job.
    EXPECT_EQ(fal.requests().back().header("Authorization"), "");
    const auto missing = finish(startJob(center->fetchResult(fal.fileURL("none.png"))));
    EXPECT_EQ(failureText(missing), R"(Error 404: {"detail":"Not found"})");

    // An answer that says it is larger than the limit is refused before its body comes.
    RawHttpServer huge([](const RawHttpServer::Request&) {
        return std::string("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: ") +
               std::to_string(GenerationCenter::maxResultBytes + 1) +
               "\r\nConnection: close\r\n\r\nabc";
    });
    const auto tooLarge = finish(startJob(center->fetchResult(huge.url() + "/clip.mp4")));
    EXPECT_EQ(failureText(tooLarge), GenerationCenter::resultTooLargeMessage);

    const std::optional<Asset> saved =
        center->saveResult(std::get<1>(downloaded.outcome), "A cat", "png", AssetKind::image,
                           AssetOrigin::generated("Flux Dev", "a cat"), {"cat"});
    ASSERT_TRUE(saved);
    EXPECT_EQ(library->assets().front().id, saved->id);
    EXPECT_EQ(saved->name, "A cat");
    EXPECT_EQ(saved->pixelWidth, 6);
    EXPECT_EQ(saved->tags, std::vector<std::string>{"cat"});
    EXPECT_TRUE(saved->fileName.ends_with(".png"));
    // Reads the saved file back as a picture, which shows that the stored bytes are still a whole
    // image and not merely a file of the right name.
    const QImage decoded(QString::fromStdString(MediaLibrary::makeAssetURL(*saved)->string()));
    EXPECT_EQ(decoded.size(), QSize(6, 4));
}

// Saved while it downloads, the file is byte for byte the downloaded one; a download that
// fails, is refused or is cancelled leaves nothing in the media folder.
TEST_F(GenerationTest, ResultsDownloadStraightIntoTheLibraryOrLeaveNothing) {
    // 5 MiB whose bytes vary with their position, so that a piece lost, repeated or swapped during
    // the download would show in the comparison.
    std::string clip(5 << 20, '\0');
    for (std::size_t i = 0; i < clip.size(); ++i) clip[i] = char((i * 2654435761u) >> 11);
    fal.serve("clip.mp4", clip, "video/mp4");
    MediaLibrary::ensureFolders();
    const std::filesystem::path media = MediaLibrary::storageRoot() / "Media";
    // Counts whatever lies in the folder, partly written files included, so leftovers of a failed
    // download would raise the number.
    const auto mediaFiles = [&] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(media)) ++n;
        return n;
    };
    // Both counts are taken as a starting point, and later checks use the difference, so whatever
    // was there before doesn't matter.
    const std::size_t before = mediaFiles();
    const std::size_t assetsBefore = library->assets().size();
    const auto save = [&](std::string url, std::string extension = "mp4", CancelToken cancel = {}) {
        return finish(startJob(downloadResultIntoLibrary(
            &*library, &http, std::move(url), "Clip", std::move(extension), AssetKind::video,
            AssetOrigin::generated("Kling 3", "a clip"), {"clip"}, std::move(cancel))));
    };

    const auto saved = save(fal.fileURL("clip.mp4"));
    ASSERT_FALSE(saved.failed()) << failureText(saved);
    const Asset& asset = std::get<1>(saved.outcome);
    EXPECT_EQ(library->assets().front().id, asset.id);
    EXPECT_EQ(asset.name, "Clip");
    EXPECT_EQ(asset.tags, std::vector<std::string>{"clip"});
    EXPECT_EQ(readWholeFile(*MediaLibrary::makeAssetURL(asset)), clip);
    // Exactly one more: the download left no second, temporary file beside the finished one.
    EXPECT_EQ(mediaFiles(), before + 1);

    // Data addresses take this way into the library as well. The extension is used as given, so
    // "MP4" is not lower-cased.
    const auto inline_ = save("data:video/mp4;base64," + encodeBase64("tiny"), "MP4");
    ASSERT_FALSE(inline_.failed()) << failureText(inline_);
    EXPECT_EQ(readWholeFile(*MediaLibrary::makeAssetURL(std::get<1>(inline_.outcome))), "tiny");
    EXPECT_TRUE(std::get<1>(inline_.outcome).fileName.ends_with(".MP4"));
    EXPECT_EQ(mediaFiles(), before + 2);

    const auto missing = save(fal.fileURL("none.mp4"));
    EXPECT_EQ(failureText(missing), R"(Error 404: {"detail":"Not found"})");
    RawHttpServer huge([](const RawHttpServer::Request&) {
        return std::string("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: ") +
               std::to_string(GenerationCenter::maxResultBytes + 1) +
               "\r\nConnection: close\r\n\r\nabc";
    });
    EXPECT_EQ(failureText(save(huge.url() + "/clip.mp4")), GenerationCenter::resultTooLargeMessage);
    // The extension becomes part of the file name, so one with a path separator is refused with
    // the same message as a failed write.
    EXPECT_EQ(failureText(save(fal.fileURL("clip.mp4"), "../mp4")),
              GenerationCenter::couldNotSaveMessage);
    // The download itself would succeed here; only storing the file can't, since the folder is
    // absent while save() runs.
    EXPECT_EQ(failureText(withoutMediaFolder([&] { return save(fal.fileURL("clip.mp4")); })),
              GenerationCenter::couldNotSaveMessage);
    CancelToken cancel = makeCancelToken();
    const auto job = startJob(downloadResultIntoLibrary(
        &*library, &http, fal.fileURL("clip.mp4"), "Clip", "mp4", AssetKind::video,
        AssetOrigin::generated("Kling 3", "a clip"), {}, cancel));
    // Called before the event loop gets another turn, so the download can't have finished by then.
    cancel->cancel();
    const auto cancelled = finish(job);
    EXPECT_TRUE(cancelled.failed());
    // Still only the two files from the successful saves. The library's own count below agrees, so
    // none of the failures left an asset without a file either.
    EXPECT_EQ(mediaFiles(), before + 2);
    EXPECT_EQ(library->assets().size(), assetsBefore + 2);
}

}  // namespace
}  // namespace pelmora
