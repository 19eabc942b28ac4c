#pragma once
// One hit of the element search: an icon, an illustration, a photo, a sound or a picture of the
// community library (and, made by the panels themselves, built-in shapes and the user's own
// assets). Addresses are absolute http or https URLs.

#include <cstdint>
#include <optional>
#include <string>

#include "model/JsonRecord.h"
#include "model/ShapeContent.h"
#include "model/Uuid.h"

namespace pelmora {

struct ElementItem {
    // Stored as its raw text ("shape", "icon", ...).
    enum class Source { shape, icon, illustration, photo, community, mine, audio };

    // Unique per source: the source's own id behind a prefix ("iconify:", "ov:", "ova:", "cm:").
    std::string id;
    Source source = Source::icon;
    std::string title;
    std::optional<std::string> thumbURL;
    std::optional<std::string> fullURL;
    // Only for the panels' built-in shapes.
    std::optional<ShapeKind> shape;
    // Only for items standing for one of the user's library assets.
    std::optional<Uuid> assetID;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::optional<std::string> author;
    std::optional<std::string> license;
    // The item's page on the source's site.
    std::optional<std::string> page;
    // A one-colour icon that may be recoloured.
    bool tintable = false;

    bool operator==(const ElementItem&) const = default;
};

PELMORA_ENUM_NAMES(ElementItem::Source, shape, icon, illustration, photo, community, mine, audio)
PELMORA_HASH(ElementItem)

}  // namespace pelmora
