/*
 * Turns the editor's enum values into the titles, symbols and tooltips its window shows. Most
 * texts come from constant tables that `lookup` reads with the enum value as the index, so each
 * table has to stay in the order of its enum's cases. The retouch modes get their titles from
 * their raw names through `capitalized` instead. The returned views point at string literals,
 * which live as long as the program.
 */
#include "editor/EditorTools.h"

#include <array>
#include <cctype>

namespace pelmora {
namespace {

// The value's number is the index, so `value` must be a declared case and the cases must count up
// from 0 without gaps.
template <class E, std::size_t N>
std::string_view lookup(const std::array<std::string_view, N>& table, E value) {
    // Stops the build when a case is added without its text. Only the counts are compared: two
    // swapped entries still compile and show the wrong text.
    static_assert(N == EnumNames<E>::values.size());
    return table[static_cast<std::size_t>(value)];
}

// Returns an owned string, since a view of the local `title` would dangle. The cast to unsigned
// char is needed because toupper is undefined for negative char values other than EOF.
std::string capitalized(std::string_view raw) {
    std::string title(raw);
    if (!title.empty())
        title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    return title;
}

constexpr std::array<std::string_view, 15> kToolSymbols = {
    "cursorarrow",
    "rectangle.dashed",
    "lasso",
    "wand.and.rays",
    "paintbrush.pointed",
    "eraser",
    "theatermask.and.paintbrush",
    "bandage",
    "seal",
    "circle.lefthalf.filled.righthalf.striped.horizontal",
    "drop",
    "hand.draw",
    "square.fill.and.line.vertical.and.square",
    "eyedropper",
    "hand.raised",
};

constexpr std::array<std::string_view, 15> kToolHelp = {
    "Move (V)",
    "Rectangle select (M)",
    "Lasso (L)",
    "Magic wand (W)",
    "Brush (B)",
    "Eraser (E)",
    "Mask brush (Q)",
    "Healing brush (J)",
    "Clone stamp (S) · Alt-click for the source",
    "Dodge, Burn, Sponge (O)",
    "Blur, Sharpen, Smudge (R)",
    "Liquify (K)",
    "Gradient, Paint Bucket (G)",
    "Eyedropper (I)",
    "Hand (H)",
};

constexpr std::array<std::string_view, 7> kDesignPanelTitles = {
    "Templates", "Elements", "Text", "Uploads", "Tools", "Projects", "Apps",
};
constexpr std::array<std::string_view, 7> kDesignPanelSymbols = {
    "rectangle.3.group", "square.on.circle", "textformat",      "icloud.and.arrow.up",
    "wand.and.stars",    "folder",           "square.grid.2x2",
};

// Titles may differ from the case names: `effects` is number 5 and shows "Filters", `ai` is number
// 7 and shows "AI Studio". Rewording a title leaves the raw value as it was.
constexpr std::array<std::string_view, 8> kMontagePanelTitles = {
    "Media", "Audio", "Text", "Captions", "Elements", "Filters", "Transitions", "AI Studio",
};
constexpr std::array<std::string_view, 8> kMontagePanelSymbols = {
    "photo.on.rectangle.angled",
    "music.note",
    "textformat",
    "captions.bubble",
    "square.on.circle",
    "camera.filters",
    "rectangle.righthalf.inset.filled.arrow.right",
    "sparkles",
};

constexpr std::array<std::string_view, 6> kProTabTitles = {
    "Layers", "Adjust", "Effects", "Filters", "Masks", "History",
};

constexpr std::array<std::string_view, 6> kLiquifySymbols = {
    "hand.draw",
    "tornado",
    "arrow.down.right.and.arrow.up.left",
    "arrow.up.left.and.arrow.down.right",
    "arrow.uturn.backward",
    "water.waves",
};
constexpr std::array<std::string_view, 6> kLiquifyHelp = {
    "Forward warp", "Twirl (Alt the other way)", "Pucker", "Bloat", "Reconstruct", "Smooth",
};

}  // namespace

std::string_view getSymbol(CanvasTool tool) {
    return lookup(kToolSymbols, tool);
}

std::string_view getHelp(CanvasTool tool) {
    return lookup(kToolHelp, tool);
}

// Compares positions in the enum, so a tool declared between `brush` and `liquify` counts as a
// brush tool without a change here.
bool isBrushTool(CanvasTool tool) {
    return tool >= CanvasTool::brush && tool <= CanvasTool::liquify;
}

bool isSelectionTool(CanvasTool tool) {
    return tool == CanvasTool::marquee || tool == CanvasTool::lasso || tool == CanvasTool::wand;
}

std::string_view getTitle(DesignPanel panel) {
    return lookup(kDesignPanelTitles, panel);
}

std::string_view getSymbol(DesignPanel panel) {
    return lookup(kDesignPanelSymbols, panel);
}

std::string_view getTitle(MontagePanel panel) {
    return lookup(kMontagePanelTitles, panel);
}

std::string_view getSymbol(MontagePanel panel) {
    return lookup(kMontagePanelSymbols, panel);
}

std::string_view getTitle(ProTab tab) {
    return lookup(kProTabTitles, tab);
}

std::string getTitle(ToneMode mode) {
    return capitalized(getRawValue(mode));
}

std::string getTitle(ToneRange range) {
    return capitalized(getRawValue(range));
}

std::string getTitle(FocusMode mode) {
    return capitalized(getRawValue(mode));
}

std::string_view getSymbol(LiquifyMode mode) {
    return lookup(kLiquifySymbols, mode);
}

std::string_view getHelp(LiquifyMode mode) {
    return lookup(kLiquifyHelp, mode);
}

// Hashes the same two members that equality compares. A member hashed but left out of the
// comparison would let equal guides get different hashes.
PELMORA_DEFINE_HASH(SnapGuide, axis, position)

}  // namespace pelmora
