/*
 * Maps each create category to its titles, symbol name and gradient, and gives the ordered list of
 * categories for a workspace. The functions are stateless lookups and can be called in any order.
 * getTitle tries the workspace's own wording first and leaves the rest to getBaseTitle. A new
 * enumerator needs a case in each of the three switches and a place in listForWorkspace; without a
 * case, the return after the switch answers for it.
 */
#include "model/CreateCategory.h"

namespace pelmora {

namespace {

// The shell's theme colours that the category gradients use.
constexpr RGBA sky{0.37, 0.82, 1.0, 1};
constexpr RGBA accent{0.231, 0.51, 0.965, 1};
constexpr RGBA cyan{0.133, 0.827, 0.933, 1};
constexpr RGBA violet{0.545, 0.361, 0.965, 1};
constexpr RGBA pink{0.925, 0.337, 0.8, 1};
constexpr RGBA green{0.2, 0.83, 0.6, 1};
constexpr RGBA lightGrey{0.75, 0.75, 0.75, 1};
constexpr RGBA grey{0.5, 0.5, 0.5, 1};

}  // namespace

std::string_view getBaseTitle(CreateCategory category) {
    switch (category) {
        case CreateCategory::forYou:
            return "For you";
        case CreateCategory::social:
            return "Social media";
        case CreateCategory::video:
            return "Video";
        case CreateCategory::photo:
            return "Photo";
        case CreateCategory::print:
            return "Print";
        case CreateCategory::presentation:
            return "Presentations";
        case CreateCategory::brand:
            return "Brand";
        case CreateCategory::custom:
            return "Custom size";
        case CreateCategory::importFile:
            return "Open a file";
    }
    // Reached only by a value that is no named enumerator, such as an integer cast to the type.
    // With no default label, a compiler can still warn about a category left out above.
    return "";
}

// Special wording is tested before the general one: `photo` in the montage matches neither inner
// test and falls through to "Photo".
std::string_view getTitle(CreateCategory category, Workspace workspace) {
    if (workspace == Workspace::montage) {
        if (category == CreateCategory::video) return "All formats";
        if (category == CreateCategory::importFile) return "Open a video";
    } else if (workspace == Workspace::design && category == CreateCategory::importFile) {
        return "Open a picture";
    }
    return getBaseTitle(category);
}

std::string_view getSymbol(CreateCategory category) {
    switch (category) {
        case CreateCategory::forYou:
            return "sparkles";
        case CreateCategory::social:
            return "heart.text.square";
        case CreateCategory::video:
            return "play.rectangle";
        case CreateCategory::photo:
            return "camera";
        case CreateCategory::print:
            return "printer";
        case CreateCategory::presentation:
            return "chart.bar.doc.horizontal";
        case CreateCategory::brand:
            return "seal";
        case CreateCategory::custom:
            return "arrow.up.left.and.arrow.down.right";
        case CreateCategory::importFile:
            return "square.and.arrow.down";
    }
    return "";
}

std::array<RGBA, 2> getGradientColors(CreateCategory category) {
    switch (category) {
        case CreateCategory::forYou:
            return {sky, violet};
        case CreateCategory::social:
            return {pink, RGBA{1.0, 0.55, 0.35, 1}};
        case CreateCategory::video:
            return {violet, accent};
        case CreateCategory::photo:
            return {RGBA{1.0, 0.62, 0.3, 1}, pink};
        case CreateCategory::print:
            return {green, cyan};
        case CreateCategory::presentation:
            return {RGBA{1.0, 0.78, 0.3, 1}, RGBA{1.0, 0.5, 0.25, 1}};
        case CreateCategory::brand:
            return {cyan, accent};
        // Two categories share this pair, and the return after the switch repeats it for unnamed
        // values.
        case CreateCategory::custom:
        case CreateCategory::importFile:
            return {lightGrey, grey};
    }
    return {lightGrey, grey};
}

// Only the montage has a list of its own. Every other workspace value takes the second one, with
// `photo` to `brand` and without `video`.
std::vector<CreateCategory> listForWorkspace(Workspace workspace) {
    using C = CreateCategory;
    if (workspace == Workspace::montage)
        return {C::forYou, C::social, C::video, C::custom, C::importFile};
    return {C::forYou,       C::social, C::photo,  C::print,
            C::presentation, C::brand,  C::custom, C::importFile};
}

}  // namespace pelmora
