#pragma once
// The catalogue of document formats a new project starts from, and how the create and home
// screens list and search it. Plain values and pure functions.

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/CanvasFormat.h"
#include "model/CreateCategory.h"
#include "model/Workspace.h"

namespace pelmora {

namespace FormatArt {
// The picture drawn on a format's card.
enum class Kind {
    phoneVideo, wideVideo, thumbnail, post, square, story, landscapePost, pin, squareVideo,
    cinema, banner, slides, poster, flyer, card, postcard, logo, custom,
};
}  // namespace FormatArt

struct FormatItem {
    CanvasFormat format;
    std::set<CreateCategory> categories;  // never custom or importFile
    FormatArt::Kind art = FormatArt::Kind::custom;

    bool operator==(const FormatItem&) const = default;

    // The 23 entries, in catalogue order; made once.
    static std::span<const FormatItem> all();
    // The entries of a category, in catalogue order.
    static std::vector<FormatItem> itemsInCategory(CreateCategory category);
    // What the create screen lists for a category in a workspace: in the montage's `forYou`
    // every video format; otherwise the category's entries whose video preference matches the
    // workspace (montage: video; design and 3D: pictures).
    static std::vector<FormatItem> listForCategory(CreateCategory category, Workspace workspace);
    // Entries whose name, a category's base title or (for video formats) the word "video"
    // contains the query, compared in lower case.
    static std::vector<FormatItem> search(std::string_view query);
    // The search's entries whose video preference matches the workspace.
    static std::vector<FormatItem> listMatching(std::string_view query, Workspace workspace);

    // "1080 × 1920 px": the sides' whole parts.
    std::string getSizeLabel() const;
};

}  // namespace pelmora
