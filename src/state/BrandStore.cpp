/*
 * Holds the brand kit in memory and mirrors it to "brand.json". The constructor reads the file
 * once; after that the setters all pass a small change to `updateKit`, which applies it, signals
 * and rewrites the file. Positions are checked before that call, so a bad one causes neither a
 * signal nor a write.
 */
#include "state/BrandStore.h"

#include <algorithm>
#include <system_error>

#include "model/Json.h"
#include "platform/core/AtomicFile.h"
#include "state/MediaLibrary.h"

namespace pelmora {

BrandStore::BrandStore(QObject* parent)
    : QObject(parent), url_(MediaLibrary::storageRoot() / "brand.json") {
    removeStaleTemporaries(url_.parent_path());
    const std::optional<std::string> text = readWholeFile(url_);
    if (!text) return;
    try {
        kit_ = json::decode<BrandKit>(json::parse(*text));
    } catch (const JsonDecodeError&) {
        // The default kit stays; the file is left as it is until the first edit.
    }
}

void BrandStore::updateKit(const std::function<void(BrandKit&)>& change) {
    change(kit_);
    // The signal goes out before the write, so observers react to the edit even if saving fails;
    // one that read the file here would still find the old kit.
    emit kitChanged();

    std::error_code ignored;
    std::filesystem::create_directories(MediaLibrary::storageRoot(), ignored);
    std::string bytes;
    try {
        bytes = json::dump(json::encode(kit_));
    } catch (const std::exception&) {
        // Leaves before the file is touched, so the last kit that could be encoded stays on disk.
        return;  // a number JSON cannot hold, or text that is not UTF-8
    }
    writeFileAtomically(url_, bytes);
}

void BrandStore::setHandle(const std::string& text) {
    updateKit([&](BrandKit& kit) {
        kit.handle = text.empty() ? std::nullopt : std::optional<std::string>(text);
    });
}

void BrandStore::addColors(const std::vector<RGBA>& colors) {
    updateKit([&](BrandKit& kit) {
        for (const RGBA& color : colors) {
            if (std::find(kit.colors.begin(), kit.colors.end(), color) == kit.colors.end())
                kit.colors.push_back(color);
        }
        // Cuts from the end: 11 colours held and 3 new ones make 14, and the last 2 of the new
        // ones are dropped.
        if (kit.colors.size() > maxColors) kit.colors.resize(maxColors);
    });
}

void BrandStore::setColor(std::size_t position, const RGBA& color) {
    if (position >= kit_.colors.size()) return;
    updateKit([&](BrandKit& kit) { kit.colors[position] = color; });
}

void BrandStore::removeColor(std::size_t position) {
    if (position >= kit_.colors.size()) return;
    updateKit([&](BrandKit& kit) {
        kit.colors.erase(kit.colors.begin() + static_cast<std::ptrdiff_t>(position));
    });
}

void BrandStore::setHeadingFont(const std::optional<std::string>& font) {
    updateKit([&](BrandKit& kit) { kit.headingFont = font; });
}

void BrandStore::setBodyFont(const std::optional<std::string>& font) {
    updateKit([&](BrandKit& kit) { kit.bodyFont = font; });
}

void BrandStore::addLogos(const std::vector<Asset>& assets) {
    updateKit([&](BrandKit& kit) {
        for (const Asset& asset : assets) {
            if (std::find(kit.logos.begin(), kit.logos.end(), asset.id) == kit.logos.end())
                kit.logos.push_back(asset.id);
        }
    });
}

}  // namespace pelmora
