// The community library's queue and sync against the cloud stand-in, on a real media library
// with real picture files: what is sent, what is dropped, what stays queued, and the order of
// passes when syncs overlap.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "cloud/CommunityLibrary.h"
#include "cloud/GenerationFixture.h"
#include "platform/net/Base64.h"
#include "platform/secrets/TestKeyring.h"

namespace pelmora {
namespace {

using nlohmann::json;

// PNG data contains NUL bytes; toStdString() copies by the array's size, so they survive.
std::string pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes.toStdString();
}

// A picture with a gradient (so that scaling has something to average), opaque or with a
// half-transparent half.
std::string picture(int width, int height, bool transparent = false) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A newly made QImage has undefined pixels, and the transparent variant never paints its lower
    // half, so it has to be cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(1, Qt::blue);
    // With height 900 and transparency, rows 0 to 449 are painted and the rest keep the clear
    // fill.
    painter.fillRect(0, 0, width, transparent ? height / 2 : height, gradient);
    painter.end();
    // An opaque picture is written without an alpha channel, as a photo would be.
    return pngOf(transparent ? image : image.convertToFormat(QImage::Format_RGB32));
}

// Returns a null image for anything that isn't a string, isn't base64 or isn't a PNG. Its size is
// 0 by 0, so the callers' size checks fail cleanly instead of crashing.
QImage decodeBase64PNG(const json& value) {
    if (!value.is_string()) return {};
    const std::optional<std::string> bytes = decodeBase64(value.get<std::string>());
    if (!bytes) return {};
    return QImage::fromData(QByteArray::fromStdString(*bytes), "PNG");
}

class CommunityLibraryTest : public testing::GenerationTest {
protected:
    void SetUp() override {
        // Comes before the base's SetUp, so the keyring requirement is dealt with before anything
        // is created.
        PELMORA_REQUIRE_TEST_KEYRING();
        GenerationTest::SetUp();
        // The cloud stand-in answers from the start; signing in is each test's choice.
        cloud.emplace(testing::accessToken("a1", "ann@example.com"), "r1");
        settings->setCloudURL(cloud->url());
        community.emplace(*library, *account);
    }
    void TearDown() override {
        community.reset();
        GenerationTest::TearDown();
    }

    void signInOnCloud() {
        bool done = false;
        account->signIn(testing::sessionToken(testing::accessToken("a1", "ann@example.com"), "r1"),
                        nullptr, [&](bool) { done = true; });
        ASSERT_TRUE(testing::runEventsUntil([&] { return done; }));
        ASSERT_TRUE(account->isSignedIn());
    }

    Asset add(const std::string& name, const std::string& bytes,
              AssetOrigin origin = AssetOrigin::imported(), std::vector<std::string> tags = {}) {
        std::optional<Asset> asset =
            library->addData(bytes, AssetKind::image, name, "png", origin, std::move(tags));
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns one. On failure the test goes on with a default asset.
        EXPECT_TRUE(asset.has_value());
        return asset.value_or(Asset{});
    }

    // Runs one sync to its end.
    void syncNow() {
        bool done = false;
        // The callback writes to a local by reference, so the wait below must see it called before
        // this function returns.
        community->sync([&] { done = true; });
        ASSERT_TRUE(testing::runEventsUntil([&] { return done; }));
    }
    // Lets the syncs under way end.
    void settleSyncs() {
        // For syncs that no one holds a callback for, such as the ones enqueue() starts by itself.
        ASSERT_TRUE(testing::runEventsUntil([&] { return !community->isSyncing(); }));
    }

    std::vector<std::string> sentKeys() {
        std::vector<std::string> keys;
        // Each upload's idempotency key is the asset's id as text, so this list shows which assets
        // were sent, how often, and in what order they arrived.
        for (const auto& r : cloud->elementUploads()) keys.push_back(r.idempotencyKey);
        return keys;
    }

    std::optional<CommunityLibrary> community;
};

TEST_F(CommunityLibraryTest, SignedOutTheIdsWaitAndSigningInSendsThemAll) {
    const Asset a = add("Fox", picture(40, 30));
    const Asset b = add("Owl", picture(30, 40));
    int queueChanges = 0, syncChanges = 0;
    QObject::connect(&*community, &CommunityLibrary::queuedChanged, [&] { ++queueChanges; });
    QObject::connect(&*community, &CommunityLibrary::lastSyncChanged, [&] { ++syncChanges; });

    community->enqueue({a, b});
    EXPECT_EQ(queueChanges, 2);  // one change per id
    // A signed-out sync still calls its callback, or this would wait in vain. It leaves the queue
    // and the last sync time as they were.
    syncNow();
    EXPECT_EQ(community->queued(), (std::vector<Uuid>{a.id, b.id}));
    EXPECT_EQ(community->lastSync(), std::nullopt);
    EXPECT_EQ(syncChanges, 0);
    EXPECT_TRUE(cloud->elementUploads().empty());

    signInOnCloud();
    const Asset c = add("Bee", picture(20, 20));
    // Only c is queued here, yet the sync this starts also sends a and b, which had been waiting,
    // and sends them first.
    community->enqueue({c});
    settleSyncs();
    EXPECT_EQ(sentKeys(),
              (std::vector<std::string>{a.id.toString(), b.id.toString(), c.id.toString()}));
    for (const auto& r : cloud->elementUploads()) {
        EXPECT_EQ(r.authorization, "Bearer " + cloud->access());
        EXPECT_EQ(r.headers.find("Content-Type")->second, "application/json");
    }
    EXPECT_TRUE(community->queued().empty());
    ASSERT_TRUE(community->lastSync().has_value());
    // Three uploads but a single change: the time is set once for the pass, not for each asset.
    EXPECT_EQ(syncChanges, 1);
    // Looked up again by id, since a, b and c are copies from before the upload and don't show the
    // new flag.
    for (const Asset& asset : {a, b, c}) EXPECT_TRUE(library->findAsset(asset.id)->isShared);

    // Nothing left: a sync sends nothing and still marks its time.
    const Date before = *community->lastSync();
    syncNow();
    EXPECT_EQ(cloud->elementUploads().size(), 3u);
    EXPECT_GE(*community->lastSync(), before);
}

TEST_F(CommunityLibraryTest, TheBodyCarriesBothPicturesAndTheAssetsFacts) {
    signInOnCloud();
    struct Case {
        std::string name;
        int width, height;
        bool transparent;
        AssetOrigin origin;
        std::vector<std::string> tags;
        std::string prompt;
        QSize picture, thumb;
    };
    // The picture's longer side is limited to 768 and the thumbnail's to 256, keeping proportions:
    // 1200 by 900 becomes 768 by 576 and 256 by 192. Smaller pictures are never enlarged, so 120
    // by 80 stays as it is in both. The prompt is the generation prompt or the spoken text, and
    // the asset's name for an import.
    const Case cases[] = {
        {"Big fox", 1200, 900, true, AssetOrigin::generated("FLUX", "a red fox, studio light"),
         {"fox", "element"}, "a red fox, studio light", {768, 576}, {256, 192}},
        {"Tall owl", 300, 600, false, AssetOrigin::voice("Ava", "Hello there"), {}, "Hello there",
         {300, 600}, {128, 256}},
        {"Holiday photo", 120, 80, false, AssetOrigin::imported(), {"trip"}, "Holiday photo",
         {120, 80}, {120, 80}},
    };
    for (const Case& c : cases) {
        const Asset asset = add(c.name, picture(c.width, c.height, c.transparent), c.origin, c.tags);
        ASSERT_EQ(asset.hasAlpha, c.transparent) << c.name;
        community->enqueue({asset});
        settleSyncs();
        const auto uploads = cloud->elementUploads();
        ASSERT_FALSE(uploads.empty());
        const json body = json::parse(uploads.back().body);
        EXPECT_EQ(uploads.back().idempotencyKey, asset.id.toString()) << c.name;
        EXPECT_EQ(body["prompt"], c.prompt) << c.name;
        EXPECT_EQ(body["tags"], json(c.tags)) << c.name;
        // Width and height are those of the stored original, not of the scaled picture sent along:
        // 1200 here, while the image is 768 wide.
        EXPECT_EQ(body["width"], c.width) << c.name;
        EXPECT_EQ(body["height"], c.height) << c.name;
        EXPECT_EQ(body["transparent"], c.transparent) << c.name;
        const QImage image = decodeBase64PNG(body["image"]);
        const QImage thumb = decodeBase64PNG(body["thumb"]);
        EXPECT_EQ(image.size(), c.picture) << c.name;
        EXPECT_EQ(thumb.size(), c.thumb) << c.name;
        // Samples a pixel close to the bottom left, inside the half that picture() leaves clear:
        // row 574 of 576 for the big fox. The alpha channel is tested first, so a null image never
        // gets as far as pixelColor().
        EXPECT_EQ(image.hasAlphaChannel() && image.pixelColor(2, image.height() - 2).alpha() == 0,
                  c.transparent)
            << c.name;
    }
}

TEST_F(CommunityLibraryTest, GoneOrUndecodableAssetsAreDroppedAndFailuresStayInOrder) {
    signInOnCloud();
    const Asset first = add("One", picture(16, 16));
    const Asset failing1 = add("Two", picture(16, 16));
    const Asset gone = add("Three", picture(16, 16));
    // The library accepts these bytes as an image; that they can't be decoded only matters once
    // the sync prepares the upload.
    const Asset broken = add("Four", "not a picture at all");
    const Asset second = add("Five", picture(16, 16));
    const Asset failing2 = add("Six", picture(16, 16));
    // Made but never added, so the library has no asset under this id.
    const Asset never = Asset::make(AssetKind::image, "Never stored", "nowhere.png");
    ASSERT_EQ(library->trashAssets({gone.id}), std::vector<Uuid>{gone.id});
    cloud->failElementUploads({failing1.id.toString(), failing2.id.toString()});

    community->enqueue({first, failing1, gone, broken, never, second, failing2});
    settleSyncs();
    // The trashed, undecodable and unknown assets cause no upload at all. A failed upload doesn't
    // end the pass: the fifth asset is still sent after the second has failed.
    EXPECT_EQ(sentKeys(),
              (std::vector<std::string>{first.id.toString(), failing1.id.toString(),
                                        second.id.toString(), failing2.id.toString()}));
    // Dropped ids are gone for good, while failed ones stay queued in their original order.
    EXPECT_EQ(community->queued(), (std::vector<Uuid>{failing1.id, failing2.id}));
    EXPECT_TRUE(library->findAsset(first.id)->isShared);
    EXPECT_TRUE(library->findAsset(second.id)->isShared);
    EXPECT_FALSE(library->findAsset(failing1.id)->isShared);
    EXPECT_FALSE(library->findAsset(broken.id)->isShared);

    // Signed out, a sync changes nothing; the next one signed in sends the failed ones again.
    cloud->failElementUploads({});
    // Signing out must not empty the queue, because its ids are to be sent after the next sign-in.
    account->signOut();
    syncNow();
    EXPECT_EQ(community->queued(), (std::vector<Uuid>{failing1.id, failing2.id}));
    signInOnCloud();
    syncNow();
    EXPECT_TRUE(community->queued().empty());
    EXPECT_TRUE(library->findAsset(failing2.id)->isShared);
}

TEST_F(CommunityLibraryTest, ARenameDuringTheUploadSurvives) {
    signInOnCloud();
    const Asset asset = add("Fox", picture(24, 24), AssetOrigin::imported(), {"fox"});
    // Holding the answer opens a gap between sending and marking as shared, and the rename has to
    // fall into it.
    cloud->holdElementUploads(true);
    community->enqueue({asset});
    ASSERT_TRUE(testing::runEventsUntil([&] { return cloud->elementUploadsArrived() == 1; }));

    Asset renamed = *library->findAsset(asset.id);
    renamed.name = "Red fox";
    renamed.tags = {"fox", "red"};
    library->updateAsset(renamed);
    cloud->holdElementUploads(false);
    settleSyncs();

    const Asset now = *library->findAsset(asset.id);
    // Setting the shared flag must start from the asset as it is now. Writing back the copy read
    // before the upload would restore the old name and tags.
    EXPECT_EQ(now.name, "Red fox");
    EXPECT_EQ(now.tags, (std::vector<std::string>{"fox", "red"}));
    EXPECT_TRUE(now.isShared);
}

TEST_F(CommunityLibraryTest, OverlappingSyncsSendEachIdOnceAndKeepTheQueueInOrder) {
    signInOnCloud();
    const Asset a = add("A", picture(16, 16));
    const Asset b = add("B", picture(16, 16));
    const Asset c = add("C", picture(16, 16));
    const Asset d = add("D", picture(16, 16));
    cloud->failElementUploads({d.id.toString()});
    // Keeps the first pass waiting on its first upload, so that the later calls truly overlap with
    // it.
    cloud->holdElementUploads(true);

    // Two enqueues of one turn go out in one pass; one made while that pass waits on the
    // network is the next pass's.
    community->enqueue({a});
    community->enqueue({b});
    ASSERT_TRUE(testing::runEventsUntil([&] { return cloud->elementUploadsArrived() == 1; }));
    community->enqueue({c, d});
    bool joined = false;
    community->sync([&] { joined = true; });
    // Ids stay queued while their upload is under way and leave only on success, so all four are
    // still listed, new ones at the end.
    EXPECT_EQ(community->queued(), (std::vector<Uuid>{a.id, b.id, c.id, d.id}));
    cloud->holdElementUploads(false);
    ASSERT_TRUE(testing::runEventsUntil([&] { return joined; }));
    settleSyncs();

    // d appears once although it failed: the explicit sync and the enqueue of c and d share one
    // following pass. A pass of its own for the sync would have sent d a second time.
    EXPECT_EQ(sentKeys(), (std::vector<std::string>{a.id.toString(), b.id.toString(),
                                                    c.id.toString(), d.id.toString()}));
    EXPECT_EQ(community->queued(), std::vector<Uuid>{d.id});
    for (const Asset& asset : {a, b, c}) EXPECT_TRUE(library->findAsset(asset.id)->isShared);
}

}  // namespace
}  // namespace pelmora
