#include <gtest/gtest.h>

#include <fstream>

#include "platform/ScratchFolder.h"
#include "platform/core/DataFolder.h"
#include "sound/SoundProfiles.h"
#include "support/JsonRoundTrip.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// The data folder is fixed for the process: point it at a temporary folder before first use.
const fs::path& dataFolder() {
    static testing::ScratchFolder folder;
    static const fs::path& root = []() -> const fs::path& {
        ::setenv("PELMORA_HOME", folder.path().c_str(), 1);
        return fixedDataFolder();
    }();
    return root;
}

SoundProfile makeProfile() {
    SoundProfile profile;
    profile.duration = 12.5;
    profile.speech = {{0.5, 2.25}, {3, 4.5}};
    profile.speechShare = 0.26;
    profile.musicShare = 0.1;
    profile.loudness = -18.5;
    profile.speechLoudness = -17.25;
    profile.peak = -1.5;
    return profile;
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(SoundProfile, JsonForm) {
    const SoundProfile profile = makeProfile();
    EXPECT_EQ(testing::throughText(profile), profile);
    EXPECT_DOUBLE_EQ(profile.totalSpeech(), 3.25);

    const std::string bare =
        R"({"version":2,"duration":1,"speech":[],"speechShare":0,"musicShare":0,"peak":-120})";
    const SoundProfile read = json::decode<SoundProfile>(json::parse(bare));
    EXPECT_FALSE(read.loudness);
    EXPECT_FALSE(read.speechLoudness);
    // Absent loudness is left out when written.
    EXPECT_EQ(json::dump(json::encode(read)), json::dump(json::parse(bare)));
    // Without a peak, or with a value of the wrong type, the profile cannot be read.
    EXPECT_NE(testing::decodeError<SoundProfile>(
                  R"({"version":2,"duration":1,"speech":[],"speechShare":0,"musicShare":0})"),
              "no error");
    EXPECT_NE(
        testing::decodeError<SoundProfile>(
            R"({"version":2,"duration":"1","speech":[],"speechShare":0,"musicShare":0,"peak":0})"),
        "no error");
}

TEST(SoundProfiles, LookupReadsTheCurrentVersionOnceAndStoresAtomically) {
    ASSERT_FALSE(dataFolder().empty());
    SoundProfiles& cache = SoundProfiles::shared();
    const Uuid asset = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(SoundProfiles::profileURL(asset).filename(),
              "0F8FAD5B-D9CB-469F-A165-70867728950E.json");
    EXPECT_FALSE(cache.lookupProfile(asset));

    // A stored file of the current version is read once, then served from memory.
    const SoundProfile profile = makeProfile();
    write(SoundProfiles::profileURL(asset), json::dump(json::encode(profile)));
    EXPECT_EQ(cache.lookupProfile(asset), profile);
    fs::remove(SoundProfiles::profileURL(asset));
    EXPECT_EQ(cache.lookupProfile(asset), profile);

    // Another version, a damaged file or a wrong shape count as absent.
    SoundProfile old = makeProfile();
    old.version = 1;
    for (const std::string& text :
         {json::dump(json::encode(old)), std::string("{\"version\":2"), std::string("[]")}) {
        const Uuid other = Uuid::random();
        write(SoundProfiles::profileURL(other), text);
        EXPECT_FALSE(cache.lookupProfile(other)) << text;
    }

    // Storing keeps the profile in memory and writes it compactly.
    const Uuid stored = Uuid::random();
    cache.storeProfile(profile, stored);
    EXPECT_EQ(cache.lookupProfile(stored), profile);
    std::ifstream file(SoundProfiles::profileURL(stored));
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(text, json::dump(json::encode(profile)));
    EXPECT_EQ(text.find('\n'), std::string::npos);

    // A profile JSON cannot hold stays in memory only.
    SoundProfile odd = makeProfile();
    odd.loudness = std::nan("");
    const Uuid unwritable = Uuid::random();
    cache.storeProfile(odd, unwritable);
    EXPECT_TRUE(cache.lookupProfile(unwritable));
    EXPECT_FALSE(fs::exists(SoundProfiles::profileURL(unwritable)));
}

}  // namespace
}  // namespace pelmora
