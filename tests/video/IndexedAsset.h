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

// Known to the asset files on every call: other tests of the same program replace the list.
inline const Asset& indexedAsset() {
    namespace fs = std::filesystem;
    static const Asset asset = [] {
        static ScratchFolder home;
        ::setenv("PELMORA_HOME", (home / "Pelmora").c_str(), 1);
        return Asset::make(AssetKind::video, "Indexed", "indexed.mp4");
    }();
    const fs::path media = fixedDataFolder() / "Media";
    if (!fs::exists(media / "indexed.mp4")) {
        fs::create_directories(media);
        fs::copy_file(MediaFixtures::get("indexed.mp4"), media / "indexed.mp4",
                      fs::copy_options::overwrite_existing);
    }
    AssetFiles::shared().put({asset});
    return asset;
}

}  // namespace pelmora::testing
