/*
 * Supplies the titles, symbols, asset and text style of a layer's content, and the coders of the
 * content types. The kind lookups ask the payload first where it has its own name, and otherwise
 * index a table by the variant's active case, so that table and the variant must keep the same
 * order.
 */
#include "model/LayerContent.h"
#include "model/Json.h"

#include <array>

namespace pelmora {

namespace {
// Indexed by the value of CaptionPreset, so the order must follow the enumeration; the titles are
// separate from the raw names, as "Boxed" for box shows.
constexpr std::array<std::string_view, 9> captionTitles{
    "Karaoke", "Pop", "Boxed", "Clean", "Bounce", "Pill", "Neon", "Gradient", "Slam"};

struct KindNames {
    std::string_view title;
    std::string_view symbol;
};
// In case order; adjustment and block take theirs from their payload.
constexpr std::array<KindNames, 12> kindNames{{
    {"Image", "photo"},
    {"Text", "textformat"},
    {"Shape", "square.on.circle"},
    {"Video", "film"},
    {"Audio", "waveform"},
    {"Design", "rectangle.on.rectangle"},
    {"Captions", "captions.bubble"},
    {"Color", "paintpalette"},
    {"3D", "cube.transparent"},
    {"Group", "folder"},
    {"", ""},
    {"", "rectangle.3.group"},
}};
}  // namespace

std::string_view getTitle(CaptionPreset preset) {
    // No bounds check: the preset has to be one of the nine declared cases.
    return captionTitles[static_cast<std::size_t>(preset)];
}

bool hasOwnStyle(CaptionPreset preset) {
    return preset == CaptionPreset::pill || preset == CaptionPreset::neon ||
           preset == CaptionPreset::gradient || preset == CaptionPreset::slam;
}

std::string_view LayerContent::getKindTitle() const {
    if (auto a = get<Adjustment>()) return getTitle(a->kind);
    // Must come before the table lookup, where the block's title is empty.
    if (auto b = get<Block>()) return getTitle(b->kind);
    return kindNames[value.index()].title;
}

std::string_view LayerContent::getSymbolName() const {
    // Qualified because the member of the same name hides the free function; a block takes its
    // symbol from the table.
    if (auto a = get<Adjustment>()) return pelmora::getSymbolName(a->kind);
    return kindNames[value.index()].symbol;
}

std::optional<Uuid> LayerContent::getAssetID() const {
    if (auto i = get<Image>()) return i->assetID;
    if (auto v = get<Video>()) return v->assetID;
    if (auto a = get<Audio>()) return a->assetID;
    // Pages and 3D scenes also hold a Uuid, but it names no asset, so they give none.
    return std::nullopt;
}

std::optional<TextStyle> LayerContent::getTextStyle() const {
    if (auto t = get<Text>()) return t->style;
    if (auto c = get<Caption>()) return c->style;
    return std::nullopt;
}

PELMORA_DEFINE_RECORD(ImageContent, assetID, crop, originalAssetID, cutoutMaskID)
PELMORA_DEFINE_RECORD(MediaContent, assetID, crop)
PELMORA_DEFINE_RECORD(CaptionWord, text, start, end, key)
PELMORA_DEFINE_RECORD(CaptionContent, words, style, preset, activeColor, wordsPerLine, showsWhole)
PELMORA_DEFINE_KEYED_ENUM(LayerContent)

}  // namespace pelmora
