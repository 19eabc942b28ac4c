#include <gtest/gtest.h>

#include <fstream>

#include "platform/ScratchFolder.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/DataFolder.h"
#include "sound/SoundProfiles.h"
#include "sound/SoundSignals.h"
#include "storage/AssetFiles.h"
#include "support/JsonRoundTrip.h"

#include <thread>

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

// A library asset whose file is a sound made here (or, with no samples, a text file).
Asset soundAsset(const std::vector<float>& samples) {
    Asset asset;
    asset.id = Uuid::random();
    asset.kind = AssetKind::audio;
    asset.name = "sound";
    asset.fileName = asset.id.toString() + ".wav";
    const fs::path file = dataFolder() / "Media" / asset.fileName;
    fs::create_directories(file.parent_path());
    if (samples.empty()) {
        std::ofstream(file) << "still being written";
    } else {
        testing::writeStereo(file, samples);
    }
    AssetFiles::shared().replace({asset});
    return asset;
}

std::vector<float> tone(double seconds) {
    std::vector<float> samples;
    testing::appendSine(samples, seconds, 997, -20);
    return samples;
}

TEST(SoundProfiles, TenLoadsRunOneAnalysis) {
    ASSERT_FALSE(dataFolder().empty());
    SoundProfiles& cache = SoundProfiles::shared();
    const Asset asset = soundAsset(tone(2));
    const std::size_t before = cache.startedAnalyses();
    std::vector<std::optional<SoundProfile>> results(10);
    std::vector<std::thread> callers;
    for (auto& result : results)
        callers.emplace_back([&result, &cache, id = asset.id] { result = cache.loadProfile(id); });
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(cache.startedAnalyses(), before + 1);
    EXPECT_EQ(cache.runningAnalyses(), 0u);
    ASSERT_TRUE(results[0]);
    EXPECT_NEAR(*results[0]->loudness, -20, 0.1);
    for (const auto& result : results) EXPECT_EQ(result, results[0]);
    // Stored compactly and atomically: the whole file, no temporary left beside it.
    EXPECT_EQ(readWholeFile(SoundProfiles::profileURL(asset.id)),
              json::dump(json::encode(*results[0])));
    for (const auto& entry : fs::directory_iterator(SoundProfiles::cacheFolder()))
        EXPECT_EQ(entry.path().extension(), ".json") << entry.path();

    // An asset the library doesn't know gives none, without analysing.
    EXPECT_FALSE(cache.loadProfile(Uuid::random()));
    EXPECT_EQ(cache.startedAnalyses(), before + 1);
}

TEST(SoundProfiles, OlderVersionsAndFailuresAreAnalysedAgain) {
    SoundProfiles& cache = SoundProfiles::shared();
    // A version 1 file is ignored and replaced by the next load.
    const Asset old = soundAsset(tone(1));
    SoundProfile stale = makeProfile();
    stale.version = 1;
    write(SoundProfiles::profileURL(old.id), json::dump(json::encode(stale)));
    EXPECT_FALSE(cache.lookupProfile(old.id));
    const std::optional<SoundProfile> fresh = cache.loadProfile(old.id);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->version, 2);
    EXPECT_DOUBLE_EQ(fresh->duration, 1);
    EXPECT_EQ(json::parse(*readWholeFile(SoundProfiles::profileURL(old.id)))["version"], 2);

    // A failed analysis stores nothing; once the file is whole, the next load analyses again.
    const Asset partial = soundAsset({});
    const std::size_t before = cache.startedAnalyses();
    EXPECT_FALSE(cache.loadProfile(partial.id));
    EXPECT_FALSE(fs::exists(SoundProfiles::profileURL(partial.id)));
    EXPECT_FALSE(cache.lookupProfile(partial.id));
    testing::writeStereo(dataFolder() / "Media" / partial.fileName, tone(1.5));
    const std::optional<SoundProfile> later = cache.loadProfile(partial.id);
    ASSERT_TRUE(later);
    EXPECT_DOUBLE_EQ(later->duration, 1.5);
    EXPECT_EQ(cache.startedAnalyses(), before + 2);

    // Forgetting drops memory and file; an asset without a file fails to be forgotten.
    cache.forgetProfile(partial.id);
    EXPECT_FALSE(fs::exists(SoundProfiles::profileURL(partial.id)));
    EXPECT_FALSE(cache.lookupProfile(partial.id));
    const Uuid never = Uuid::random();
    EXPECT_THROW(cache.forgetProfile(never), fs::filesystem_error);
    EXPECT_FALSE(cache.lookupProfile(never));
}

}  // namespace
}  // namespace pelmora
