#pragma once
// A video asset of "indexed.mp4" (frame n shows grey level n, 10 frames a second), copied into the
// media folder of this test program and known to the asset files.

#include <cstdlib>
#include <filesystem>

#include "model/Asset.h"
#include "platform/ScratchFolder.h"
#include "platform/core/DataFolder.h"
#include "storage/AssetFiles.h"
#include "support/MediaFixtures.h"

namespace pelmora::testing {

inline const Asset& indexedAsset() {
    static const Asset asset = [] {
        namespace fs = std::filesystem;
        static ScratchFolder home;
        ::setenv("PELMORA_HOME", (home / "Pelmora").c_str(), 1);
        const fs::path media = fixedDataFolder() / "Media";
        fs::create_directories(media);
        Asset made = Asset::make(AssetKind::video, "Indexed", "indexed.mp4");
        fs::copy_file(MediaFixtures::get("indexed.mp4"), media / "indexed.mp4",
                      fs::copy_options::overwrite_existing);
        AssetFiles::shared().replace({made});
        return made;
    }();
    return asset;
}

}  // namespace pelmora::testing
