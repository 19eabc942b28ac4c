/*
 * Runs the media library against a real data folder: library.json holds the records, Media holds
 * the files they name, and AssetFiles::shared() answers lookups by identifier. A typical test
 * prepares the disk, constructs a MediaLibrary, which loads the index at once, changes the list,
 * and then reads back the list, the shared lookup and the files. Saves finish later than the call
 * that schedules them, so tests wait for pending saves or destroy the library before they read the
 * index. The last test leaves the library aside and checks the JSON encoder and decoder behind the
 * index.
 */
#include "model/Json.h"
#include "state/MediaLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "platform/core/DataFolder.h"
#include "sound/SoundProfiles.h"
#include "sound/TranscriptStore.h"
#include "state/DataFolderTest.h"
#include "storage/AssetFiles.h"
#include "storage/JsonCoders.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::DataFolderTest;
using testing::readFile;

// Gives an asset that can be compared with == after a trip through JSON: its date has whole
// seconds, as in the index text. The file name comes from a fresh identifier, so two assets do not
// claim the same media file. No file is written here; without writeMediaFile a load drops the
// record.
Asset makeAsset(const std::string& name, AssetOrigin origin = AssetOrigin::imported()) {
    Asset asset;
    asset.id = Uuid::random();
    asset.name = name;
    asset.fileName = asset.id.toString() + ".png";
    asset.origin = std::move(origin);
    asset.createdAt = *Date::parseISO8601("2026-03-01T10:20:30Z");
    return asset;
}

class MediaLibraryTest : public DataFolderTest {
protected:
    fs::path index() const { return root() / "library.json"; }

    // Writes the index and, for each asset given with `withFile`, its media file.
    void writeLibrary(const Json& document) {
        // A stream does not create missing folders, and no library has made the root yet when a
        // test prepares the disk first.
        fs::create_directories(root());
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // a library is constructed.
        std::ofstream(index()) << json::dump(document);
    }
    void writeMediaFile(const Asset& asset) {
        fs::create_directories(root() / "Media");
        std::ofstream(root() / "Media" / asset.fileName) << "pixels";
    }
    Json encodeAll(const std::vector<Asset>& assets) { return json::encode(assets); }
};

TEST_F(MediaLibraryTest, DataFolderIsFixedAndItsFoldersAreMade) {
    EXPECT_EQ(MediaLibrary::storageRoot(), fixedDataFolder());
    {
        // The variable now points elsewhere, yet the root must stay where it was: a root that
        // moved in mid-run would separate the index from its media files.
        testing::ScopedEnvironment other("PELMORA_HOME", (scratch / "elsewhere").string());
        EXPECT_EQ(MediaLibrary::storageRoot(), root());  // fixed at first use
    }
    MediaLibrary::ensureFolders();
    for (const char* name : {"Media", "Projects", "Cache"})
        EXPECT_TRUE(fs::is_directory(root() / name)) << name;
    MediaLibrary::ensureFolders();  // folders that exist already are no failure

    Asset asset = makeAsset("a");
    // The URL is only composed from the root and the file name; no such file exists here.
    EXPECT_EQ(MediaLibrary::makeAssetURL(asset), root() / "Media" / asset.fileName);

    testing::ScopedEnvironment movies("XDG_VIDEOS_DIR", (scratch / "Movies").string());
    EXPECT_EQ(MediaLibrary::makeExportFolderURL(), scratch / "Movies" / "Pelmora");
    // Asking for the export folder must not create it or its parent.
    EXPECT_FALSE(fs::exists(scratch / "Movies"));
}

// The root comes from the environment at first use, so each case runs in a fresh process.
TEST(MediaLibraryRoot, ComesFromTheEnvironmentAtFirstUse) {
    // The threadsafe style starts the test program anew for the child instead of only forking. A
    // forked child would inherit a root that an earlier test had already fixed in this process.
    // The child runs this body from the top, so it builds its own folder and cases.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::ScratchFolder folder;
    // An empty PELMORA_HOME counts as an unset one: both fall back to Pelmora below XDG_DATA_HOME.
    // A path that is set is used as it stands, with nothing appended, so "mine" stays "mine".
    const struct {
        std::optional<std::string> home;
        fs::path expected;
    } cases[] = {
        {"", folder / "data" / "Pelmora"},
        {std::nullopt, folder / "data" / "Pelmora"},
        {(folder / "mine").string(), folder / "mine"},
    };
    for (const auto& c : cases) {
        // The comparison happens in the child, so its result travels back as the exit code: 0 for
        // a match, 1 otherwise. The empty pattern accepts whatever the child prints.
        EXPECT_EXIT(
            {
                testing::ScopedEnvironment data("XDG_DATA_HOME", (folder / "data").string());
                testing::ScopedEnvironment home("PELMORA_HOME", c.home);
                std::exit(MediaLibrary::storageRoot() == c.expected ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.expected;
    }
}

// The record of b has no media file, so it is left out of the list, while a and c keep their
// order. That is not damage: the index keeps its three records and no copy is set aside.
TEST_F(MediaLibraryTest, LoadKeepsRecordsWithFilesInFileOrder) {
    const Asset a = makeAsset("a"), b = makeAsset("b"), c = makeAsset("c");
    writeMediaFile(a);
    writeMediaFile(c);
    writeLibrary(encodeAll({a, b, c}));
    const std::string before = readFile(index());

    MediaLibrary library;
    EXPECT_EQ(library.assets(), (std::vector<Asset>{a, c}));
    EXPECT_EQ(readFile(index()), before);  // loading does not rewrite the index
    EXPECT_FALSE(fs::exists(root() / "library.json.bad"));
    // Loading alone fills the shared lookup; no save has been scheduled at this point.
    EXPECT_EQ(AssetFiles::shared().lookupURL(c.id), root() / "Media" / c.fileName);
    EXPECT_EQ(AssetFiles::shared().lookupAsset(a.id), a);
    EXPECT_FALSE(AssetFiles::shared().lookupURL(b.id).has_value());
}

// One bad record costs only itself, and whatever could not be read is kept aside before the
// next save replaces the index. Records whose file name would leave the media folder are
// dropped and their files never touched.
TEST_F(MediaLibraryTest, BadIndexRecordsAreSkippedAndTheIndexKeptAside) {
    const Asset good = makeAsset("good"), other = makeAsset("other");
    writeMediaFile(good);
    writeMediaFile(other);
    // Removing one required key makes this single record undecodable while the text around it
    // stays valid JSON.
    Json lacking = json::encode(makeAsset("lacking"));
    lacking.erase("fileSize");
    Asset outside = makeAsset("outside");
    // Seen from Media this path leads to the index, a file that does exist. A test for mere
    // existence would therefore accept the record, so the name itself has to be refused.
    outside.fileName = "../library.json";
    Asset nested = makeAsset("nested");
    nested.fileName = "Media/" + good.fileName;

    const struct {
        const char* name;
        std::string text;
        std::vector<Asset> loaded;
    } cases[] = {
        {"not JSON", "[{\"id\":", {}},
        {"not a list", "{\"assets\":[]}", {}},
        {"one record lacks a key",
         json::dump(Json::array({json::encode(good), lacking, json::encode(other)})),
         {good, other}},
        {"file names outside the media folder",
         json::dump(Json::array({json::encode(outside), json::encode(good), json::encode(nested)})),
         {good}},
    };
    for (const auto& c : cases) {
        // Without this, the copy from the previous case would hold the plain name and the next one
        // would be stored under a numbered name such as library.json.bad.2.
        fs::remove(root() / "library.json.bad");
        std::ofstream(index()) << c.text;
        {
            // The library lives only in this block. The index is read after it without waiting for
            // pending saves, so destroying the library must leave the scheduled save on disk.
            MediaLibrary library;
            EXPECT_EQ(library.assets(), c.loaded) << c.name;
            // The copy exists after loading, before a save is asked for, and holds the damaged
            // text byte for byte.
            EXPECT_EQ(readFile(root() / "library.json.bad"), c.text) << c.name;
            library.scheduleSave();
        }
        EXPECT_EQ(json::decode<std::vector<Asset>>(json::parse(readFile(index()))), c.loaded)
            << c.name;
        // Checked again because the save has now replaced the index: the copy must still hold the
        // old text, not the new list.
        EXPECT_EQ(readFile(root() / "library.json.bad"), c.text) << c.name;
    }
    EXPECT_TRUE(fs::exists(root() / "Media" / good.fileName));
}

// Every unreadable index is kept, beside the ones kept at earlier starts; one nested deeper
// than any index is unreadable too.
TEST_F(MediaLibraryTest, EachUnreadableIndexIsKeptAsideOfItsOwn) {
    // The first text breaks off in the middle of a record. The second has balanced brackets, so
    // only its depth of 100000 makes it unreadable; a parser that recursed once per level could
    // exhaust the stack.
    const std::string texts[] = {"[{\"id\":", std::string(100000, '[') + std::string(100000, ']')};
    fs::create_directories(root());
    // The library of one round is destroyed before the next round begins, so its save of an empty
    // list is finished before the index is overwritten with the next text.
    for (const std::string& text : texts) {
        std::ofstream(index()) << text;
        MediaLibrary library;
        EXPECT_TRUE(library.assets().empty());
        library.scheduleSave();
    }
    // (Compared without printing 200 KB of brackets on a failure.)
    EXPECT_TRUE(readFile(root() / "library.json.bad") == texts[0]);
    // The second copy takes the suffix .2 instead of replacing the first.
    EXPECT_TRUE(readFile(root() / "library.json.bad.2") == texts[1]);
    EXPECT_EQ(readFile(index()), "[]");
}

// A first start is not a failure: nothing is set aside, and constructing the library does not
// write an index either.
TEST_F(MediaLibraryTest, MissingIndexGivesAnEmptyLibrary) {
    MediaLibrary library;
    EXPECT_TRUE(library.assets().empty());
    EXPECT_FALSE(fs::exists(index()));
    EXPECT_FALSE(fs::exists(root() / "library.json.bad"));
}

TEST_F(MediaLibraryTest, SaveWritesOneSortedLineAndTheMirrorAnswersAtOnce) {
    MediaLibrary library;
    // The slash in the name, like those in the page address below, shows how the encoder escapes
    // it: "Cover/Back" is stored as "Cover\/Back".
    Asset asset = makeAsset("Cover/Back");
    asset.origin = AssetOrigin::stock("Pexels", std::nullopt, std::nullopt, "https://x.test/a");
    writeMediaFile(asset);
    library.setAssets({asset});
    // Setting the list does not reach the shared lookup by itself; scheduling a save does, and
    // without waiting for the disk.
    EXPECT_FALSE(AssetFiles::shared().lookupURL(asset.id).has_value());
    library.scheduleSave();
    EXPECT_EQ(AssetFiles::shared().lookupURL(asset.id), root() / "Media" / asset.fileName);

    // Later changes win: the last list saved is the one on disk.
    for (int i = 0; i < 20; ++i) {
        asset.tags.push_back("t" + std::to_string(i));
        // No scheduleSave follows, so updateAsset has to schedule the save itself. After twenty
        // rounds the file must hold the tags t0 to t19, not the state of an earlier round.
        library.updateAsset(asset);
    }
    library.waitForPendingSaves();
    const std::string text = readFile(index());
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find(R"("createdAt":"2026-03-01T10:20:30Z")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("name":"Cover\/Back")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("page":"https:\/\/x.test\/a")"), std::string::npos) << text;
    // The keys stand in alphabetical order, which keeps the text the same for the same data. The
    // match must cover the whole text, so nothing may come before "[{" or after "}]".
    const std::regex sorted(
        R"re(\[\{"createdAt":.*"duration":.*"fileName":.*"fileSize":.*"hasAlpha":.*"hasAudio":.*"id":.*"isShared":.*"kind":.*"name":.*"origin":.*"pixelHeight":.*"pixelWidth":.*"tags":.*\}\])re");
    EXPECT_TRUE(std::regex_match(text, sorted)) << text;
    EXPECT_EQ(json::decode<std::vector<Asset>>(json::parse(text)), library.assets());
}

TEST_F(MediaLibraryTest, UpdateFindAndObservers) {
    MediaLibrary library;
    const Asset a = makeAsset("a"), b = makeAsset("b");
    int changes = 0;
    QObject::connect(&library, &MediaLibrary::assetsChanged, [&] { ++changes; });
    library.setAssets({a, b});
    // Setting an equal list is compared by value and raises no signal, so observers do no needless
    // work.
    library.setAssets({a, b});  // equal: nobody is told
    EXPECT_EQ(changes, 1);

    Asset renamed = b;
    renamed.name = "renamed";
    library.updateAsset(renamed);
    EXPECT_EQ(library.findAsset(b.id), renamed);
    // The shared lookup follows an update at once, although this test never schedules a save or
    // waits for one.
    EXPECT_EQ(AssetFiles::shared().lookupAsset(b.id), renamed);
    EXPECT_EQ(changes, 2);

    library.updateAsset(makeAsset("stranger"));  // no such asset: nothing happens
    Asset escaping = a;
    // The identifier is a known one, so only the file name can be the reason for the refusal. Both
    // the list and the change count must stay as they were.
    escaping.fileName = "../../etc/passwd";
    library.updateAsset(escaping);  // a file name outside the media folder is refused
    EXPECT_EQ(library.assets(), (std::vector<Asset>{a, renamed}));
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(library.findAsset(Uuid::random()).has_value());

    std::vector<PendingGeneration> pending{
        {Uuid::random(), AssetKind::video, "a cat", "veo", 0, "Queued", false}};
    int pendingChanges = 0;
    QObject::connect(&library, &MediaLibrary::pendingChanged, [&] { ++pendingChanges; });
    library.setPending(pending);
    // The pending list follows the same rule as the assets: an equal value is not announced, so
    // two calls give one signal.
    library.setPending(pending);
    EXPECT_EQ(pendingChanges, 1);
}

// Hiding goes by the name of the edit, not by the fact that the asset was edited: "crop" and
// "ai:fill" stay visible. A new mask tool needs a row here.
TEST_F(MediaLibraryTest, VisibleAssetsHideTheMaskTools) {
    const struct {
        AssetOrigin origin;
        bool visible;
    } cases[] = {
        {AssetOrigin::edited("maskBrush"), false},
        {AssetOrigin::edited("cutout-mask"), false},
        {AssetOrigin::edited("brush"), false},
        {AssetOrigin::edited("eraser"), false},
        {AssetOrigin::edited("heal"), false},
        {AssetOrigin::edited("clone"), false},
        {AssetOrigin::edited("liquify"), false},
        {AssetOrigin::edited("crop"), true},
        {AssetOrigin::edited("ai:fill"), true},
        {AssetOrigin::generated("flux", "a cat"), true},
        {AssetOrigin::imported(), true},
        {AssetOrigin::recording(), true},
    };
    MediaLibrary library;
    std::vector<Asset> all, visible;
    for (const auto& c : cases) {
        all.push_back(makeAsset("x", c.origin));
        if (c.visible) visible.push_back(all.back());
    }
    // None of these assets has a media file. The check for files belongs to loading, so a list set
    // directly keeps them, and the five visible ones come back in list order.
    library.setAssets(all);
    EXPECT_EQ(library.listVisibleAssets(), visible);
}

// Starts from a library of two assets, each with its media file, transcripts in two locales, a
// sound profile and an index record. The tests trash one and use the other to see that its
// neighbour is left alone. The library is constructed in the test body, after this set-up, because
// it reads the index when constructed.
class MediaLibraryTrashTest : public MediaLibraryTest {
protected:
    void SetUp() override {
        MediaLibraryTest::SetUp();
        for (Asset* asset : {&a, &b}) {
            writeMediaFile(*asset);
            for (const char* locale : {"en-US", "fr-FR"})
                scratch.write(transcript(*asset, locale).string(), "{}");
            // The tests look only at whether the cache files exist, so an empty object is enough
            // content.
            scratch.write(SoundProfiles::profileURL(asset->id).string(), "{}");
        }
        writeLibrary(encodeAll({a, b}));
    }

    // One asset has a transcript for each locale, named identifier, dot, locale; trashing has to
    // find them by identifier.
    fs::path transcript(const Asset& asset, const char* locale) const {
        return TranscriptStore::cacheFolder() / (asset.id.toString() + "." + locale + ".json");
    }

    Asset a = makeAsset("a"), b = makeAsset("b");
};

TEST_F(MediaLibraryTrashTest, TrashMovesTheFileAndDropsItsCaches) {
    MediaLibrary library;
    // The result names only what really left the library, so the unknown identifier is passed over
    // without spoiling the rest of the call.
    const std::vector<Uuid> removed = library.trashAssets({a.id, Uuid::random()});
    EXPECT_EQ(removed, std::vector<Uuid>{a.id});
    EXPECT_EQ(library.assets(), std::vector<Asset>{b});
    EXPECT_FALSE(fs::exists(root() / "Media" / a.fileName));
    EXPECT_EQ(readFile(trashFiles() / a.fileName), "pixels");
    EXPECT_FALSE(fs::exists(transcript(a, "en-US")));
    EXPECT_FALSE(fs::exists(transcript(a, "fr-FR")));
    EXPECT_FALSE(fs::exists(SoundProfiles::profileURL(a.id)));
    EXPECT_TRUE(fs::exists(transcript(b, "en-US")));
    EXPECT_TRUE(fs::exists(SoundProfiles::profileURL(b.id)));
    // The lookup forgets the asset at once; only the index on disk needs the wait that follows.
    EXPECT_FALSE(AssetFiles::shared().lookupURL(a.id).has_value());
    library.waitForPendingSaves();
    EXPECT_EQ(json::decode<std::vector<Asset>>(json::parse(readFile(index()))),
              std::vector<Asset>{b});
}

// An asset whose file could not be moved stays in the library with its caches.
TEST_F(MediaLibraryTrashTest, FileThatCannotBeTrashedKeepsItsRecord) {
    MediaLibrary library;
    // The trash is broken after the library has loaded, so only the move fails. Dropping the
    // record anyway would leave a media file that no record names.
    breakTrash();
    EXPECT_TRUE(library.trashAssets({a.id}).empty());
    EXPECT_EQ(library.assets(), (std::vector<Asset>{a, b}));
    EXPECT_EQ(readFile(root() / "Media" / a.fileName), "pixels");
    EXPECT_TRUE(fs::exists(transcript(a, "en-US")));
    EXPECT_TRUE(fs::exists(SoundProfiles::profileURL(a.id)));
}

// A record whose file is gone already leaves; one whose file name points outside the media
// folder leaves without anything on disk being touched.
TEST_F(MediaLibraryTrashTest, RecordsWithoutAFileOfTheirOwnLeaveWithoutTouchingTheDisk) {
    MediaLibrary library;
    Asset outside = makeAsset("outside");
    outside.fileName = "../library.json";
    // The file disappears behind the back of a library that has already loaded, so the record is
    // still listed when it is trashed.
    fs::remove(root() / "Media" / b.fileName);
    library.setAssets({a, b, outside});
    EXPECT_EQ(library.trashAssets({b.id, outside.id}).size(), 2u);
    EXPECT_EQ(library.assets(), std::vector<Asset>{a});
    // The outside record names the index itself, so the index still being there shows that the
    // name was not followed.
    EXPECT_TRUE(fs::exists(index()));
    // The trash folder may be absent or present but empty; both mean that nothing was moved.
    EXPECT_FALSE(fs::exists(trashFiles()) && !fs::is_empty(trashFiles()));
}

TEST(JsonCoders, EncoderAndDecoder) {
    Asset asset = makeAsset("a/b");
    const std::string text = MediaLibrary::makeEncoder().encode(asset);
    EXPECT_TRUE(text.starts_with(R"({"createdAt":"2026-03-01T10:20:30Z",)")) << text;
    EXPECT_NE(text.find(R"("name":"a\/b")"), std::string::npos);
    EXPECT_EQ(MediaLibrary::makeDecoder().decode<Asset>(text), asset);

    // JSON has no way to write NaN, so the encoder throws instead of writing text that could not
    // be read back.
    asset.duration = std::nan("");
    EXPECT_THROW(MediaLibrary::makeEncoder().encode(asset), JsonEncodeError);
    // Restores a valid duration, so that the bad name is the only reason left for the next
    // failure.
    asset.duration = 0;
    // The byte C3 opens a two-byte UTF-8 sequence whose second byte is missing.
    asset.name = "\xC3";  // not UTF-8
    EXPECT_THROW(MediaLibrary::makeEncoder().encode(asset), JsonEncodeError);

    Json other = json::encode(makeAsset("a"));
    other["createdAt"] = 793189230.5;  // seconds, not ISO 8601 text
    EXPECT_THROW(MediaLibrary::makeDecoder().decode<Asset>(json::dump(other)), JsonDecodeError);
}

}  // namespace
}  // namespace pelmora
