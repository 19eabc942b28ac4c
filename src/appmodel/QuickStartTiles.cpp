/*
 * Keeps the texts, symbol name and gradient of each quick start in one fixed table and hands them
 * out field by field. The getters go through one lookup that turns the enumerator into a row
 * number, so a tile's parts come from the same row. Which starts a home mode offers is decided
 * separately, by a list of enumerators that callers then pass to the getters.
 */
#include "appmodel/QuickStartTiles.h"

namespace pelmora {

namespace {

struct QuickStartTile {
    std::string_view title;
    std::string_view subtitle;
    std::string_view symbol;
    std::array<RGBA, 2> colors;
};

// The theme's colours among the gradients; the others belong to these tiles only.
constexpr RGBA tileCyan{0.133, 0.827, 0.933, 1};
constexpr RGBA tileGreen{0.2, 0.83, 0.6, 1};
constexpr RGBA tileSky{0.37, 0.82, 1.0, 1};
constexpr RGBA tilePink{0.925, 0.337, 0.8, 1};
constexpr RGBA tileViolet{0.545, 0.361, 0.965, 1};
constexpr RGBA tileBlue{0.231, 0.51, 0.965, 1};
constexpr RGBA tileOrange{1.0, 0.62, 0.3, 1};
constexpr RGBA tileCoral{1.0, 0.45, 0.4, 1};

// The enumerator's integer value is the row number, so rows must stand in the order of the
// enumerators: value 3 gives the fourth row, "Carousel". A start added or moved in the enum needs
// the same change here. Valid values are 0 to 10.
const QuickStartTile& tileOf(QuickStart start) {
    // Built once and kept for the whole run, so the returned reference and the text views taken
    // from it stay valid.
    static const QuickStartTile tiles[] = {
        {"Edit a photo", "Retouch, filters, adjustments", "camera.filters", {tileOrange, tilePink}},
        {"Remove background",
         "One click, on this computer",
         "person.crop.rectangle",
         {tileCyan, tileBlue}},
        {"Magic layers", "Subject and scene, split", "square.3.layers.3d", {tileSky, tileViolet}},
        {"Carousel", "Slides for Instagram, TikTok", "rectangle.split.3x1", {tileCoral, tilePink}},
        {"Auto captions",
         "Word-by-word, any language",
         "captions.bubble",
         {RGBA{1.0, 0.84, 0.3, 1}, RGBA{1.0, 0.55, 0.2, 1}}},
        {"Transcribe", "The text of any video or audio", "text.quote", {tileCyan, tileGreen}},
        {"Cut my footage", "Claude keeps your best takes", "scissors", {tileGreen, tileCyan}},
        {"AI image", "Describe it, get it", "photo.badge.plus", {tilePink, tileViolet}},
        {"AI video", "Kling, Veo, Seedance", "film.stack", {tileViolet, tileBlue}},
        {"AI voice-over",
         "ElevenLabs or your voice",
         "waveform",
         {RGBA{0.4, 0.9, 0.75, 1}, tileGreen}},
        {"Video factory",
         "Batch videos, schedule YouTube",
         "square.stack.3d.forward.dottedline",
         {RGBA{1.0, 0.45, 0.45, 1}, tileOrange}},
    };
    return tiles[static_cast<int>(start)];
}

}  // namespace

std::string_view getTitle(QuickStart start) {
    return tileOf(start).title;
}
std::string_view getSubtitle(QuickStart start) {
    return tileOf(start).subtitle;
}
std::string_view getSymbol(QuickStart start) {
    return tileOf(start).symbol;
}
std::array<RGBA, 2> getColors(QuickStart start) {
    return tileOf(start).colors;
}

namespace QuickStarts {

std::vector<QuickStart> forWorkspace(Workspace homeMode) {
    using Q = QuickStart;
    if (homeMode == Workspace::montage)
        return {Q::autoCaptions, Q::transcribe, Q::rushCut, Q::aiVideo, Q::voiceOver, Q::factory};
    // Every mode but montage lands here. The two lists share no start and together name all
    // eleven, so a new start must be added to one of them to be offered.
    return {Q::carousel, Q::removeBackground, Q::magicLayers, Q::editPhoto, Q::aiImage};
}

}  // namespace QuickStarts

}  // namespace pelmora
