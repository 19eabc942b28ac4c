/*
 * Checks that forgetting an asset deletes its cached files and leaves those of other assets, and
 * that a transcript survives its JSON form. The cache tests write placeholder files by hand under
 * the temporary data folder, call the shared store, then look at what is left on disk.
 */
#include <gtest/gtest.h>

#include "model/Json.h"
#include "platform/ScratchFolder.h"
#include "platform/core/DataFolder.h"
#include "sound/SoundProfiles.h"
#include "sound/SoundTestHome.h"
#include "sound/Transcript.h"
#include "sound/TranscriptStore.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

const fs::path& cacheDataFolder() {
    return testing::soundTestHome();
}

// Creates the parent folders first, because an ofstream makes none and would fail silently.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "{}";
}

TEST(TranscriptStore, ForgetAssetDropsEveryLocaleOfTheAssetOnly) {
    const fs::path folder = cacheDataFolder() / "Cache" / "Transcripts";
    EXPECT_EQ(TranscriptStore::cacheFolder(), folder);
    const Uuid asset = Uuid::random(), other = Uuid::random();
    EXPECT_EQ(TranscriptStore::makeKey(asset, "en-US"), asset.toString() + ".en-US");

    // Files left by an earlier test would show up in the listing below, which must match exactly.
    fs::remove_all(folder);
    TranscriptStore::shared().forgetAsset(asset);  // no folder: nothing to do

    const std::string id = asset.toString();
    for (const std::string& name : {id + ".en-US.json", id + ".fr-FR.json", id + ".partial"})
        touch(folder / name);
    // The second name is a near miss: it starts with the asset's id but goes on with a dash
    // instead of a dot, so matching the bare id would wrongly delete it.
    const std::vector<std::string> kept = {other.toString() + ".en-US.json", id + "-en-US.json",
                                           "notes.json"};
    for (const std::string& name : kept) touch(folder / name);

    TranscriptStore::shared().forgetAsset(asset);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so both lists are sorted before comparing.
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

TEST(SoundProfiles, ForgetProfileDeletesTheAssetsFileOnly) {
    // Parsed from lower case, while the file name expected below is in upper case.
    const Uuid asset = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    const Uuid other = Uuid::random();
    EXPECT_EQ(SoundProfiles::cacheFolder(), cacheDataFolder() / "Cache" / "Sound");
    EXPECT_EQ(SoundProfiles::profileURL(asset),
              cacheDataFolder() / "Cache" / "Sound" / "E621E1F8-C36C-495A-93FC-0C247A3E6E5F.json");
    touch(SoundProfiles::profileURL(asset));
    touch(SoundProfiles::profileURL(other));

    SoundProfiles::shared().forgetProfile(asset);
    EXPECT_FALSE(fs::exists(SoundProfiles::profileURL(asset)));
    EXPECT_TRUE(fs::exists(SoundProfiles::profileURL(other)));
    // No file any more: the deletion fails, as for an asset that never had a profile.
    EXPECT_THROW(SoundProfiles::shared().forgetProfile(asset), std::filesystem::filesystem_error);
}

TEST(Transcript, JsonRoundTrip) {
    const Transcript transcript{"en-US", {{"Hello", 0.5, 0.9}, {"there.", 1, 1.25}}, 60};
    EXPECT_EQ(json::decode<Transcript>(json::parse(json::dump(json::encode(transcript)))),
              transcript);
    // The duration is required: decoding throws instead of falling back to a default.
    Json lacking = json::encode(transcript);
    lacking.erase("duration");
    EXPECT_THROW(json::decode<Transcript>(lacking), JsonDecodeError);
}

}  // namespace
}  // namespace pelmora
