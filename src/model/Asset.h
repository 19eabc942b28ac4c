#pragma once
// One item of the media library: a picture, video, sound or 3D model stored as one file in the
// library's media folder, with what the library knows about it. Projects refer to it by `id`.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/Date.h"
#include "model/Geometry.h"
#include "model/JsonRecord.h"
#include "model/Uuid.h"

namespace pelmora {

enum class AssetKind { image, video, audio, model };
PELMORA_ENUM_NAMES(AssetKind, image, video, audio, model)

// File extensions (lower case) that make a file a 3D model.
inline constexpr std::array<std::string_view, 7> modelExtensions{"usdz", "usd", "usda", "usdc",
                                                                 "obj",  "stl", "ply"};
// True when `extension` (without the dot, any letter case) is a 3D model extension.
bool isModelExtension(std::string_view extension);

// Where an asset came from.
struct AssetOrigin {
    struct Imported {
        static constexpr std::string_view caseName = "imported";
        bool operator==(const Imported&) const = default;
    };
    // Made by an AI generation model from a prompt.
    struct Generated {
        static constexpr std::string_view caseName = "generated";
        std::string model;
        std::string prompt;
        bool operator==(const Generated&) const = default;
    };
    // Made from another asset by an editing tool; a tool beginning "ai:" is an AI edit.
    struct Edited {
        static constexpr std::string_view caseName = "edited";
        std::string tool;
        bool operator==(const Edited&) const = default;
    };
    // A stock picture or sound with its credits.
    struct Stock {
        static constexpr std::string_view caseName = "stock";
        std::string source;
        std::optional<std::string> author;
        std::optional<std::string> license;
        std::optional<std::string> page;
        bool operator==(const Stock&) const = default;
    };
    // A ready-made element (icon, sticker).
    struct Element {
        static constexpr std::string_view caseName = "element";
        std::string source;
        bool operator==(const Element&) const = default;
    };
    // Speech made by a voice from a text.
    struct Voice {
        static constexpr std::string_view caseName = "voice";
        std::string voice;
        std::string text;
        bool operator==(const Voice&) const = default;
    };
    struct Recording {
        static constexpr std::string_view caseName = "recording";
        bool operator==(const Recording&) const = default;
    };

    std::variant<Imported, Generated, Edited, Stock, Element, Voice, Recording> value;

    static AssetOrigin imported() { return AssetOrigin{Imported{}}; }
    static AssetOrigin generated(std::string model, std::string prompt) {
        return AssetOrigin{Generated{std::move(model), std::move(prompt)}};
    }
    static AssetOrigin edited(std::string tool) { return AssetOrigin{Edited{std::move(tool)}}; }
    static AssetOrigin stock(std::string source, std::optional<std::string> author = std::nullopt,
                             std::optional<std::string> license = std::nullopt,
                             std::optional<std::string> page = std::nullopt) {
        return AssetOrigin{
            Stock{std::move(source), std::move(author), std::move(license), std::move(page)}};
    }
    static AssetOrigin element(std::string source) {
        return AssetOrigin{Element{std::move(source)}};
    }
    static AssetOrigin voice(std::string voice, std::string text) {
        return AssetOrigin{Voice{std::move(voice), std::move(text)}};
    }
    static AssetOrigin recording() { return AssetOrigin{Recording{}}; }

    // The short provenance text shown with an asset ("AI · model", "Edited", the source ...).
    std::string getLabel() const;

    bool operator==(const AssetOrigin&) const = default;
};

PELMORA_EMPTY_RECORD(AssetOrigin::Imported)
PELMORA_RECORD(AssetOrigin::Generated)
PELMORA_RECORD(AssetOrigin::Edited)
PELMORA_RECORD(AssetOrigin::Stock)
PELMORA_RECORD(AssetOrigin::Element)
PELMORA_RECORD(AssetOrigin::Voice)
PELMORA_EMPTY_RECORD(AssetOrigin::Recording)
PELMORA_KEYED_ENUM(AssetOrigin)

struct Asset {
    Uuid id = Uuid::random();
    AssetKind kind = AssetKind::image;
    std::string name;
    std::string fileName;  // inside the media folder, e.g. "<UUID>.png"
    AssetOrigin origin;
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    double duration = 0;  // seconds
    bool hasAudio = false;
    Date createdAt = Date::now();
    std::vector<std::string> tags;
    bool isShared = false;
    bool hasAlpha = false;
    std::int64_t fileSize = 0;  // bytes

    // A new asset: a new random id, the given origin (imported unless told), made now, with
    // no measured properties yet.
    static Asset make(AssetKind kind, std::string name, std::string fileName,
                      AssetOrigin origin = AssetOrigin::imported(),
                      std::vector<std::string> tags = {});

    Size pixelSize() const {
        return {static_cast<double>(pixelWidth), static_cast<double>(pixelHeight)};
    }

    bool operator==(const Asset&) const = default;
};

PELMORA_RECORD(Asset)

}  // namespace pelmora
