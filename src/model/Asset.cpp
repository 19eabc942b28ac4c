/*
 * Recognises 3D model files by extension, words the origin of an asset and builds new assets. The
 * label comes from visiting the origin variant, so it depends on the case held and, for some
 * cases, on its text. The definitions at the end list the stored members of each origin case and
 * of the asset itself.
 */
#include "model/Asset.h"
#include "model/Json.h"

#include <algorithm>

namespace pelmora {

bool isModelExtension(std::string_view extension) {
    std::string lower(extension);
    // Only A to Z are folded, independent of the locale; "USDZ" becomes "usdz" and matches the
    // lower-case list.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return std::find(modelExtensions.begin(), modelExtensions.end(), lower) !=
           modelExtensions.end();
}

std::string AssetOrigin::getLabel() const {
    constexpr std::string_view dot = " \u00B7 ";
    // There is no catch-all overload, so a new origin case does not compile until it gets a label
    // here. The separator is a member because a local struct cannot capture the function's
    // variable.
    struct Visitor {
        std::string_view dot;
        std::string operator()(const Imported&) const { return "Imported"; }
        std::string operator()(const Generated& g) const {
            return "AI" + std::string(dot) + g.model;
        }
        std::string operator()(const Edited& e) const {
            // A tool named "ai:erase" gives the AI edit label, without the tool's name.
            return e.tool.starts_with("ai:") ? "AI" + std::string(dot) + "edit" : "Edited";
        }
        std::string operator()(const Stock& s) const { return s.source; }
        std::string operator()(const Element& e) const { return e.source; }
        std::string operator()(const Voice& v) const {
            return "Voice" + std::string(dot) + v.voice;
        }
        std::string operator()(const Recording&) const { return "Recording"; }
    };
    return std::visit(Visitor{dot}, value);
}

Asset Asset::make(AssetKind kind, std::string name, std::string fileName, AssetOrigin origin,
                  std::vector<std::string> tags) {
    Asset a;
    a.id = Uuid::random();
    a.kind = kind;
    a.name = std::move(name);
    a.fileName = std::move(fileName);
    a.origin = std::move(origin);
    a.createdAt = Date::now();
    a.tags = std::move(tags);
    return a;
}

PELMORA_DEFINE_EMPTY_RECORD(AssetOrigin::Imported)
PELMORA_DEFINE_RECORD(AssetOrigin::Generated, model, prompt)
PELMORA_DEFINE_RECORD(AssetOrigin::Edited, tool)
PELMORA_DEFINE_RECORD(AssetOrigin::Stock, source, author, license, page)
PELMORA_DEFINE_RECORD(AssetOrigin::Element, source)
PELMORA_DEFINE_RECORD(AssetOrigin::Voice, voice, text)
PELMORA_DEFINE_EMPTY_RECORD(AssetOrigin::Recording)
PELMORA_DEFINE_KEYED_ENUM(AssetOrigin)
PELMORA_DEFINE_RECORD(Asset, id, kind, name, fileName, origin, pixelWidth, pixelHeight, duration,
                      hasAudio, createdAt, tags, isShared, hasAlpha, fileSize)

}  // namespace pelmora
