#pragma once
// Keeps the brand kit: read once from "brand.json" in the data folder, and the whole file
// written again, synchronously, after every edit. Main thread only.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "model/Asset.h"
#include "model/RGBA.h"
#include "state/BrandKit.h"

namespace pelmora {

class BrandStore : public QObject {
    Q_OBJECT

public:
    // Most colours BrandStore::addColors keeps.
    static constexpr std::size_t maxColors = 12;

    // The default kit, replaced by the one in "brand.json" when that file reads as a kit. Writes
    // nothing: the first edit creates the file.
    explicit BrandStore(QObject* parent = nullptr);

    BrandKit getKit() const { return kit_; }
    // "brand.json" in the data folder.
    const std::filesystem::path& url() const { return url_; }

    // Applies the change, tells observers (always, even when nothing changed) and writes the
    // file. The kit in memory keeps the change when the file cannot be written.
    void updateKit(const std::function<void(BrandKit&)>& change);

    // The handle, or none for the empty text (blanks are kept as typed).
    void setHandle(const std::string& text);
    // Appends each colour the kit does not hold yet (all four components equal), then keeps
    // the first 12: the oldest colours stay.
    void addColors(const std::vector<RGBA>& colors);
    // Positions outside the colour list are ignored.
    void setColor(std::size_t position, const RGBA& color);
    void removeColor(std::size_t position);
    void setHeadingFont(const std::optional<std::string>& font);
    void setBodyFont(const std::optional<std::string>& font);
    // Appends the identifier of each asset that is not a logo yet, in order.
    void addLogos(const std::vector<Asset>& assets);

signals:
    void kitChanged();

private:
    BrandKit kit_;
    std::filesystem::path url_;
};

}  // namespace pelmora
