/*
 * Checks which canvas formats a category offers in a workspace and which ones a text search
 * returns. Both tests reduce the returned items to their format ids, so membership and order are
 * compared together, and a reordered catalogue fails even if nothing is missing.
 */
#include "templates/Formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora {
namespace {

std::vector<std::string> ids(const std::vector<FormatItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.format.id);
    return out;
}

using Ids = std::vector<std::string>;

TEST(FormatItem, CategoriesListByWorkspace) {
    using C = CreateCategory;
    struct Case {
        C category;
        Workspace workspace;
        Ids expected;
    };
    // The workspace changes the answer for the same category: video gives six formats in montage
    // but two in design. The custom and importFile rows expect an empty list, not a fallback.
    const Case cases[] = {
        {C::forYou, Workspace::montage,
         {"tiktok", "youtube", "short", "reel", "square-video", "cinema"}},
        {C::social, Workspace::montage, {"tiktok", "short", "reel"}},
        {C::video, Workspace::montage,
         {"tiktok", "youtube", "short", "reel", "square-video", "cinema"}},
        {C::forYou, Workspace::design, {"post", "thumbnail", "presentation", "story", "a4", "logo"}},
        {C::social, Workspace::design,
         {"post", "thumbnail", "story", "square", "facebook", "x-post", "pin", "x-header"}},
        {C::photo, Workspace::design, {"post", "square", "pin", "postcard"}},
        {C::print, Workspace::design, {"a4", "business-card", "letter", "postcard"}},
        {C::presentation, Workspace::scene3D, {"presentation", "presentation-4-3"}},
        {C::brand, Workspace::design,
         {"logo", "yt-banner", "x-header", "linkedin-banner", "business-card"}},
        {C::video, Workspace::design, {"thumbnail", "yt-banner"}},
        {C::custom, Workspace::montage, {}},
        {C::importFile, Workspace::design, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(FormatItem::listForCategory(c.category, c.workspace)), c.expected)
            << getRawValue(c.category) << " in " << getRawValue(c.workspace);
    // The rows above name 23 different ids between them, so a format added to the catalogue has to
    // raise this count.
    EXPECT_EQ(FormatItem::all().size(), 23u);
}

TEST(FormatItem, SearchMatchesNamesCategoryTitlesAndTheWordVideo) {
    EXPECT_EQ(ids(FormatItem::listMatching("Social", Workspace::design)),
              (Ids{"post", "thumbnail", "story", "square", "facebook", "x-post", "pin", "x-header"}));
    EXPECT_EQ(ids(FormatItem::listMatching("Social", Workspace::montage)),
              (Ids{"tiktok", "short", "reel"}));
    // Without a workspace the search spans both, so thumbnail and yt-banner, the design formats of
    // the video category, turn up among the montage ones.
    EXPECT_EQ(ids(FormatItem::search("vid")),
              (Ids{"tiktok", "youtube", "thumbnail", "short", "reel", "square-video", "cinema",
                   "yt-banner"}));
    // An upper-case query still matches, so case is ignored.
    EXPECT_EQ(ids(FormatItem::search("CARD")), (Ids{"business-card", "postcard"}));
    EXPECT_EQ(FormatItem::all()[0].getSizeLabel(), "1080 \u00d7 1920 px");
}

}  // namespace
}  // namespace pelmora
