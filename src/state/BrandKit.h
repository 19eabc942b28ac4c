#pragma once
// The user's one brand kit: name, colours, heading and body fonts, logos and social handle,
// available in every project. Kept by BrandStore in "brand.json" in the data folder.

#include <optional>
#include <string>
#include <vector>

#include "model/JsonRecord.h"
#include "model/RGBA.h"
#include "model/TextStyle.h"
#include "model/Uuid.h"

namespace pelmora {

struct BrandKit {
    std::string name = "My brand";
    std::vector<RGBA> colors;  // the user's order; at most 12 when added by BrandStore::addColors
    std::optional<std::string> headingFont;
    std::optional<std::string> bodyFont;
    std::vector<Uuid> logos;            // library assets
    std::optional<std::string> handle;  // signs carousel slides; never empty through setHandle

    // Centred black-weight 140-point text in the first brand colour (white without one), in the
    // heading font or "Helvetica Neue".
    TextStyle makeHeadingStyle() const;
    // Centred regular 44-point text in the second brand colour (white with fewer than two), in
    // the body font, else the heading font, else "Helvetica Neue".
    TextStyle makeBodyStyle() const;

    bool operator==(const BrandKit&) const = default;
};
PELMORA_RECORD(BrandKit)

}  // namespace pelmora
