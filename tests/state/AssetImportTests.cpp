#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/Json.h"
#include "state/DataFolderTest.h"
#include "state/MediaLibrary.h"
#include "state/ImportNotes.h"
#include "storage/AssetFiles.h"
#include "storage/ModelCompanions.h"
#include "support/MediaFixtures.h"
#include "support/PictureFixtures.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::DataFolderTest;
using testing::MediaFixtures;
using testing::readFile;

TEST(AssetKinds, ByExtension) {
    const struct {
        const char* name;
        std::optional<AssetKind> kind;
    } cases[] = {
        {"a.png", AssetKind::image},
        {"a.JPG", AssetKind::image},
        {"a.heic", AssetKind::image},
        {"a.svg", AssetKind::image},
        {"Holiday clip.MOV", AssetKind::video},
        {"a.mp4", AssetKind::video},
        {"a.webm", AssetKind::video},
        {"a.wav", AssetKind::audio},
        {"a.m4a", AssetKind::audio},
        {"a.MP3", AssetKind::audio},
        {"chair.OBJ", AssetKind::model},
        {"a.usdz", AssetKind::model},
        {"a.ply", AssetKind::model},
        {"notes.txt", std::nullopt},
        {"a.pdf", std::nullopt},
        {"README", std::nullopt},
        {"a.", std::nullopt},
        {".png", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MediaLibrary::kind(c.name), c.kind) << c.name;
}

TEST(AssetDisplayName, KeepsPersonalNamesAndReplacesMachineNames) {
    const struct {
        const char* base;
        AssetKind kind;
        const char* name;
    } cases[] = {
        {"Holiday clip", AssetKind::video, "Holiday clip"},
        {"IMG_20240101_123456789", AssetKind::image, "IMG_20240101_123456789"},
        {"3f2a9c1e8b7d6a5f4e3d2c1b0a9f8e7d", AssetKind::image, "Image"},  // a hash
        {"afbecdafbecdafbecdafbecdafbec123", AssetKind::image, "afbecdafbecdafbecdafbecdafbec123"},
        {"1700000000", AssetKind::audio, "1700000000"},            // a time stamp, short
        {"123456789012345", AssetKind::video, "123456789012345"},  // 15 characters
        {"1234567890123456", AssetKind::video, "Video"},           // 16 characters
        {"1700000000-12345", AssetKind::audio, "Sound"},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", AssetKind::model, "3D model"},
        {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", AssetKind::image, "Image"},
        {"", AssetKind::audio, "Sound"},
        {"cafe", AssetKind::image, "cafe"},                          // machine-like but short
        {"deadbeefdeadbeef", AssetKind::image, "deadbeefdeadbeef"},  // no digits at all
        {"Été à Paris", AssetKind::image, "Été à Paris"},
        {"١٢٣٤٥٦٧٨٩٠١٢٣٤٥٦", AssetKind::video, "Video"},       // Arabic-Indic digits are numeric
        {"photo\xFF", AssetKind::image, "photo\xEF\xBF\xBD"},  // bytes that are not UTF-8
        // Characters, not code points: a digit or a letter with an accent is one character,
        // and an accented "e" is no hexadecimal digit.
        {"123456789012345\xCC\x81", AssetKind::video, "123456789012345\xCC\x81"},
        {"cafe\xCC\x81"
         "0123456789abcdef",
         AssetKind::image,
         "cafe\xCC\x81"
         "0123456789abcdef"},
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
         "12345678901234",
         AssetKind::audio,
         "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
         "12345678901234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaLibrary::displayName(c.base, c.kind), c.name) << c.base;
}

class AssetImportTest : public DataFolderTest {
protected:
    fs::path media(const Asset& asset) const { return root() / "Media" / asset.fileName; }

    // The recorded file is there and is the one the record names.
    void expectStored(const Asset& asset, std::string_view extension) {
        EXPECT_EQ(asset.fileName, asset.id.toString() + "." + std::string(extension));
        EXPECT_TRUE(fs::is_regular_file(media(asset))) << asset.fileName;
        EXPECT_EQ(asset.fileSize, static_cast<std::int64_t>(fs::file_size(media(asset))));
        EXPECT_EQ(AssetFiles::shared().lookupURL(asset.id), media(asset));
    }
};

TEST_F(AssetImportTest, ImportedFilesAreCopiedProbedAndPutFirst) {
    MediaLibrary library;
    const Asset older =
        *library.addData("old", AssetKind::image, "Older", "png", AssetOrigin::imported(), {});
    const fs::path clip = scratch / "in" / "Holiday clip.MOV";
    fs::create_directories(clip.parent_path());
    fs::copy_file(MediaFixtures::get("landscape.mp4"), clip);
    const fs::path phone = scratch / "in" / "phone.mp4";
    fs::copy_file(MediaFixtures::get("phone.mp4"), phone);
    const fs::path tone = scratch / "in" / "tone.wav";
    fs::copy_file(MediaFixtures::get("tone.wav"), tone);
    const std::vector<fs::path> urls = {
        clip,
        scratch.write("in/notes.txt", "no media"),
        testing::writePng(scratch / "in" / "logo.png", 40, 20, true),
        testing::writeJpeg(scratch / "in" / "portrait.jpg", 64, 48, 6),
        testing::writeJpeg(scratch / "in" / "flat.jpg", 64, 48, 1),
        phone,
        tone,
        scratch / "in" / "missing.png",
    };

    const std::vector<Asset> added = library.importFiles(urls, AssetOrigin::recording());
    ASSERT_EQ(added.size(), 6u);
    const struct {
        const char* name;
        AssetKind kind;
        const char* extension;
        std::int64_t width, height;
        bool hasAlpha, hasAudio, hasDuration;
    } expected[] = {
        {"Holiday clip", AssetKind::video, "mov", 64, 48, false, true, true},
        {"logo", AssetKind::image, "png", 40, 20, true, false, false},
        {"portrait", AssetKind::image, "jpg", 48, 64, false, false, false},
        {"flat", AssetKind::image, "jpg", 64, 48, false, false, false},
        {"phone", AssetKind::video, "mp4", 48, 64, false, true, true},
        {"tone", AssetKind::audio, "wav", 0, 0, false, true, true},
    };
    for (std::size_t i = 0; i < added.size(); ++i) {
        const Asset& asset = added[i];
        const auto& e = expected[i];
        EXPECT_EQ(asset.name, e.name);
        EXPECT_EQ(asset.kind, e.kind) << e.name;
        EXPECT_EQ(asset.origin, AssetOrigin::recording()) << e.name;
        EXPECT_EQ(asset.pixelWidth, e.width) << e.name;
        EXPECT_EQ(asset.pixelHeight, e.height) << e.name;
        EXPECT_EQ(asset.hasAlpha, e.hasAlpha) << e.name;
        EXPECT_EQ(asset.hasAudio, e.hasAudio) << e.name;
        if (e.hasDuration) {
            EXPECT_NEAR(asset.duration, 1.0, 0.05) << e.name;
        } else {
            EXPECT_EQ(asset.duration, 0) << e.name;
        }
        EXPECT_TRUE(asset.tags.empty());
        EXPECT_FALSE(asset.isShared);
        EXPECT_LE(std::abs(asset.createdAt.secondsSince1970 - Date::now().secondsSince1970), 60);
        expectStored(asset, e.extension);
    }
    EXPECT_TRUE(fs::exists(clip));  // imports copy

    std::vector<Asset> all = added;
    all.push_back(older);
    EXPECT_EQ(library.assets(), all);
    library.waitForPendingSaves();
    const auto saved =
        json::decode<std::vector<Asset>>(json::parse(readFile(root() / "library.json")));
    ASSERT_EQ(saved.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        Asset withWholeSeconds = all[i];  // the index keeps whole seconds
        withWholeSeconds.createdAt.secondsSince1970 =
            std::floor(withWholeSeconds.createdAt.secondsSince1970);
        EXPECT_EQ(saved[i], withWholeSeconds) << i;
    }
}

TEST_F(AssetImportTest, NothingImportableChangesNothing) {
    MediaLibrary library;
    int changes = 0;
    QObject::connect(&library, &MediaLibrary::assetsChanged, [&] { ++changes; });
    EXPECT_TRUE(
        library
            .importFiles({scratch.write("a.txt", "x"), scratch / "b.png"}, AssetOrigin::imported())
            .empty());
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(fs::is_empty(root() / "Media"));
}

TEST_F(AssetImportTest, ProbingEachKind) {
    const fs::path svg = scratch.write(
        "shape.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50"><rect width="100" height="50" fill="red"/></svg>)");
    const struct {
        const char* label;
        fs::path file;
        AssetKind kind;
        std::int64_t width, height;
        bool hasAlpha, hasAudio;
    } cases[] = {
        // The image reader cannot measure an SVG: it is drawn fitted to 2048 pixels instead.
        {"svg", svg, AssetKind::image, 2048, 1024, true, false},
        {"model", scratch.write("chair.obj", "v 0 0 0\n"), AssetKind::model, 0, 0, false, false},
        {"broken picture", scratch.write("broken.png", "not a picture"), AssetKind::image, 0, 0,
         false, false},
        {"broken movie", scratch.write("broken.mp4", "not a movie"), AssetKind::video, 0, 0, false,
         false},
        {"movie as sound", MediaFixtures::get("landscape.mp4"), AssetKind::audio, 64, 48, false,
         true},
    };
    for (const auto& c : cases) {
        Asset asset;
        asset.kind = c.kind;
        MediaLibrary::probe(asset, c.file);
        EXPECT_EQ(asset.pixelWidth, c.width) << c.label;
        EXPECT_EQ(asset.pixelHeight, c.height) << c.label;
        EXPECT_EQ(asset.hasAlpha, c.hasAlpha) << c.label;
        EXPECT_EQ(asset.hasAudio, c.hasAudio) << c.label;
        EXPECT_EQ(asset.fileSize, static_cast<std::int64_t>(fs::file_size(c.file))) << c.label;
    }
    Asset missing;
    missing.fileSize = 7;
    MediaLibrary::probe(missing, scratch / "absent.png");
    EXPECT_EQ(missing.fileSize, 0);
}

TEST(AssetFrameRate, RoundedAndClamped) {
    const struct {
        fs::path file;
        std::optional<int> rate;
    } cases[] = {
        {MediaFixtures::get("rate-ntsc.mp4"), 30},      {MediaFixtures::get("rate-240.mp4"), 120},
        {MediaFixtures::get("rate-8.mp4"), 12},         {MediaFixtures::get("landscape.mp4"), 30},
        {MediaFixtures::get("tone.wav"), std::nullopt}, {"/nonexistent/clip.mp4", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MediaLibrary::probeFrameRate(c.file), c.rate) << c.file;
}

TEST_F(AssetImportTest, AdoptionMovesTheFile) {
    MediaLibrary library;
    const fs::path source = scratch.write("download", "bytes");
    const std::optional<Asset> asset = library.adoptFile(
        source, AssetKind::video, "A cat", AssetOrigin::generated("veo", "a cat"), {"cats"});
    ASSERT_TRUE(asset);
    expectStored(*asset, "bin");
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(readFile(media(*asset)), "bytes");
    EXPECT_EQ(asset->name, "A cat");
    EXPECT_EQ(asset->tags, std::vector<std::string>{"cats"});
    EXPECT_EQ(library.assets(), std::vector<Asset>{*asset});

    const fs::path voice = testing::writePng(scratch / "Voice.PNG", 8, 8, false);
    const std::optional<Asset> picture =
        library.adoptFile(voice, AssetKind::image, "Pic", AssetOrigin::imported(), {});
    ASSERT_TRUE(picture);
    expectStored(*picture, "png");
    EXPECT_EQ(picture->pixelWidth, 8);
    EXPECT_EQ(library.assets(), (std::vector<Asset>{*picture, *asset}));

    // Nothing to take: nothing changes.
    EXPECT_FALSE(library.adoptFile(scratch / "absent.mp4", AssetKind::video, "x",
                                   AssetOrigin::imported(), {}));
    EXPECT_FALSE(
        library.adoptFile(scratch.path(), AssetKind::video, "x", AssetOrigin::imported(), {}));
    EXPECT_EQ(library.assets().size(), 2u);
}

// A file on another volume cannot be moved into the library; it is copied and left in place.
TEST_F(AssetImportTest, AdoptionCopiesWhatCannotBeMoved) {
    struct stat shm {
    }, data{};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(root().parent_path().c_str(), &data) != 0 ||
        shm.st_dev == data.st_dev)
        GTEST_SKIP() << "no second volume to adopt from";
    const fs::path source = "/dev/shm/pelmora-adopt-" + Uuid::random().toString() + ".m4a";
    fs::copy_file(MediaFixtures::get("tone.wav"), source);
    MediaLibrary library;
    const std::optional<Asset> asset =
        library.adoptFile(source, AssetKind::audio, "Voice-over", AssetOrigin::recording(), {});
    EXPECT_TRUE(fs::exists(source));
    fs::remove(source);
    ASSERT_TRUE(asset);
    expectStored(*asset, "m4a");
    EXPECT_TRUE(asset->hasAudio);
}

// Received bytes keep their extension exactly as passed, case and inner dots included; only an
// extension that would not keep the file a plain name in the media folder is refused, before
// a file is made.
TEST_F(AssetImportTest, AddDataKeepsTheExtensionAsPassed) {
    MediaLibrary library;
    std::string png;
    {
        const fs::path file = testing::writePng(scratch / "p.png", 12, 10, true);
        png = readFile(file);
    }
    const std::optional<Asset> asset = library.addData(png, AssetKind::image, "Cut-out", "PNG",
                                                       AssetOrigin::edited("cutout"), {"a", "b"});
    ASSERT_TRUE(asset);
    expectStored(*asset, "PNG");
    EXPECT_EQ(asset->pixelWidth, 12);
    EXPECT_TRUE(asset->hasAlpha);
    EXPECT_EQ(asset->origin, AssetOrigin::edited("cutout"));
    std::vector<Asset> kept{*asset};
    for (const std::string_view extension : {"tar.gz", "p ng", "averyverylongone"}) {
        const std::optional<Asset> added =
            library.addData("x", AssetKind::image, "x", extension, AssetOrigin::imported(), {});
        ASSERT_TRUE(added) << extension;
        expectStored(*added, extension);
        kept.insert(kept.begin(), *added);
    }

    for (const std::string_view extension :
         {std::string_view("../x"), std::string_view("../../brand"), std::string_view("png/x"),
          std::string_view("png\\x"), std::string_view(""), std::string_view(".hidden"),
          std::string_view(".."), std::string_view("a..b"), std::string_view("png\0", 4),
          std::string_view("pn\ng"), std::string_view("png\x7f")}) {
        EXPECT_FALSE(
            library.addData("x", AssetKind::image, "x", extension, AssetOrigin::imported(), {}))
            << extension;
    }
    EXPECT_EQ(library.assets(), kept);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(root() / "Media"))
        files += entry.is_regular_file();
    EXPECT_EQ(files, kept.size());
    EXPECT_FALSE(fs::exists(root().parent_path() / "brand"));
    EXPECT_FALSE(fs::exists(root() / "x"));

    // Such names go to the Trash like any other.
    EXPECT_EQ(library.trashAssets({kept[0].id}), std::vector<Uuid>{kept[0].id});
    EXPECT_FALSE(fs::exists(media(kept[0])));
}


// A model comes in with what it names: its material library and the pictures that names, kept
// at the same relative paths in its folder of files. A name that is not beside it (absent, or
// leaving its folder) is left out with a note, and the model still comes in. Trashing the model
// takes its folder of files too.
TEST_F(AssetImportTest, AModelBringsTheFilesItNamesAndSaysWhatItLeftOut) {
    MediaLibrary library;
    std::vector<std::string> notes;
    // Heard only while this test runs.
    struct Listening {
        QMetaObject::Connection connection;
        ~Listening() { QObject::disconnect(connection); }
    } listening{QObject::connect(&ImportNotes::shared(), &ImportNotes::noted,
                                 [&](const QString& note) { notes.push_back(note.toStdString()); })};
    fs::create_directories(scratch / "in" / "box" / "maps");
    testing::writePng(scratch / "in" / "box" / "maps" / "wood.png", 8, 8, false);
    testing::writePng(scratch / "in" / "secret.png", 8, 8, false);
    scratch.write("in/box/box.mtl", "newmtl Wood\nmap_Kd maps/wood.png\nmap_Ks ../secret.png\nmap_d gone.png\n");
    const fs::path box = scratch.write("in/box/Box.obj", "mtllib box.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Wood\nf 1 2 3\n");
    const fs::path plate = scratch.write("in/plate.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");

    const std::vector<Asset> added = library.importFiles({box, plate}, AssetOrigin::imported());
    ASSERT_EQ(added.size(), 2u);
    expectStored(added[0], "obj");
    EXPECT_EQ(added[0].name, "Box");
    const fs::path companions = makeModelCompanionFolder(media(added[0]));
    EXPECT_EQ(companions, root() / "Media" / added[0].id.toString());
    EXPECT_EQ(readFile(companions / "box.mtl"), readFile(box.parent_path() / "box.mtl"));
    EXPECT_EQ(readFile(companions / "maps" / "wood.png"), readFile(box.parent_path() / "maps" / "wood.png"));
    EXPECT_FALSE(fs::exists(companions / ".." / "secret.png"));
    std::vector<std::string> inFolder;
    for (const auto& entry : fs::recursive_directory_iterator(companions))
        inFolder.push_back(entry.path().lexically_relative(companions).string());
    std::sort(inFolder.begin(), inFolder.end());
    EXPECT_EQ(inFolder, (std::vector<std::string>{"box.mtl", "maps", "maps/wood.png"}));
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "Box.obj: ../secret.png isn't in the model's folder, so it was left out.",
                         "Box.obj: gone.png isn't in the model's folder, so it was left out."}));
    // A model that names nothing has no folder of files.
    EXPECT_FALSE(fs::exists(makeModelCompanionFolder(media(added[1]))));

    EXPECT_EQ(library.trashAssets({added[0].id}).size(), 1u);
    EXPECT_FALSE(fs::exists(media(added[0])));
    EXPECT_FALSE(fs::exists(companions));
}

}  // namespace
}  // namespace pelmora
