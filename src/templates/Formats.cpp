/*
 * Holds the fixed table of document formats and answers the create screen's questions by filtering
 * it. FormatItem::all is the single source: itemsInCategory and search pick entries from it, then
 * listForCategory and listMatching narrow those by workspace. The filters walk the table from the
 * front and copy what matches, so results keep the catalogue order and belong to the caller.
 */
#include "templates/Formats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace pelmora {
namespace {

using C = CreateCategory;
using A = FormatArt::Kind;

// Changes ASCII letters only and independently of the locale. The bytes of other UTF-8 characters
// pass through untouched, so accented capitals do not match their small forms.
std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return out;
}

// Compares two flags: montage wants formats that prefer video, and any other workspace wants those
// that don't.
bool matchesWorkspace(const FormatItem& item, Workspace workspace) {
    return item.format.prefersVideo == (workspace == Workspace::montage);
}

// Drops the fraction towards zero, so 1080.9 gives 1080. Casting a double that std::int64_t cannot
// hold is undefined behaviour, so NaN becomes 0, infinities become the extreme values and the rest
// is clamped before the cast.
std::int64_t wholePart(double v) {
    if (!std::isfinite(v)) return std::isnan(v) ? 0 : (v > 0 ? INT64_MAX : INT64_MIN);
    // Slightly below 2^63, about 9.223e18, so the clamped value always fits.
    constexpr double limit = 9.2e18;
    return static_cast<std::int64_t>(std::clamp(std::trunc(v), -limit, limit));
}

}  // namespace

std::span<const FormatItem> FormatItem::all() {
    // The array size must follow the rows: an extra row fails to compile, but a missing one would
    // leave a blank entry at the end.
    static const std::array<FormatItem, 23> table{{
        {{"tiktok", "TikTok video", {1080, 1920}, "iphone", true}, {C::forYou, C::social, C::video}, A::phoneVideo},
        {{"youtube", "YouTube video", {1920, 1080}, "play.rectangle", true}, {C::forYou, C::video}, A::wideVideo},
        {{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false}, {C::forYou, C::social, C::photo}, A::post},
        {{"thumbnail", "YouTube thumbnail", {1280, 720}, "photo.on.rectangle", false}, {C::forYou, C::video, C::social}, A::thumbnail},
        {{"presentation", "Presentation", {1920, 1080}, "rectangle.on.rectangle", false}, {C::forYou, C::presentation}, A::slides},
        {{"story", "Story", {1080, 1920}, "rectangle.portrait", false}, {C::forYou, C::social}, A::story},
        {{"a4", "A4 poster", {2480, 3508}, "doc.richtext", false}, {C::forYou, C::print}, A::poster},
        {{"logo", "Logo", {1000, 1000}, "seal", false}, {C::forYou, C::brand}, A::logo},
        {{"short", "YouTube Short", {1080, 1920}, "bolt.horizontal", true}, {C::video, C::social}, A::phoneVideo},
        {{"reel", "Instagram Reel", {1080, 1920}, "iphone", true}, {C::video, C::social}, A::phoneVideo},
        {{"square-video", "Square video", {1080, 1080}, "play.square", true}, {C::video}, A::squareVideo},
        {{"cinema", "Cinematic 21:9", {2560, 1080}, "film", true}, {C::video}, A::cinema},
        {{"square", "Square post", {1080, 1080}, "square", false}, {C::social, C::photo}, A::square},
        {{"facebook", "Facebook post", {1200, 630}, "rectangle", false}, {C::social}, A::landscapePost},
        {{"x-post", "X post", {1600, 900}, "rectangle", false}, {C::social}, A::landscapePost},
        {{"pin", "Pinterest pin", {1000, 1500}, "pin", false}, {C::social, C::photo}, A::pin},
        {{"presentation-4-3", "Presentation 4:3", {1440, 1080}, "rectangle.on.rectangle", false}, {C::presentation}, A::slides},
        {{"yt-banner", "YouTube banner", {2560, 1440}, "rectangle.inset.filled", false}, {C::brand, C::video}, A::banner},
        {{"x-header", "X header", {1500, 500}, "rectangle.inset.filled", false}, {C::brand, C::social}, A::banner},
        {{"linkedin-banner", "LinkedIn banner", {1584, 396}, "rectangle.inset.filled", false}, {C::brand}, A::banner},
        {{"business-card", "Business card", {1050, 600}, "person.text.rectangle", false}, {C::print, C::brand}, A::card},
        {{"letter", "US Letter flyer", {2550, 3300}, "doc.text", false}, {C::print}, A::flyer},
        {{"postcard", "Postcard", {1800, 1200}, "envelope", false}, {C::print, C::photo}, A::postcard},
    }};
    return table;
}

std::vector<FormatItem> FormatItem::itemsInCategory(CreateCategory category) {
    std::vector<FormatItem> items;
    for (const FormatItem& item : all())
        if (item.categories.count(category)) items.push_back(item);
    return items;
}

std::vector<FormatItem> FormatItem::listForCategory(CreateCategory category, Workspace workspace) {
    std::vector<FormatItem> items;
    // Montage widens `forYou` to all six video formats, where the category tag alone would give
    // just "tiktok" and "youtube".
    if (workspace == Workspace::montage && category == CreateCategory::forYou) {
        for (const FormatItem& item : all())
            if (item.format.prefersVideo) items.push_back(item);
        return items;
    }
    // itemsInCategory returns a fresh vector, so its elements can be moved out without touching
    // the table.
    for (FormatItem& item : itemsInCategory(category))
        if (matchesWorkspace(item, workspace)) items.push_back(std::move(item));
    return items;
}

// Tries the name, then the category titles, then the word "video", and stops at the first hit, so
// an entry is added once. An empty query is found in any text and returns the whole catalogue.
std::vector<FormatItem> FormatItem::search(std::string_view query) {
    const std::string q = lowered(query);
    std::vector<FormatItem> items;
    for (const FormatItem& item : all()) {
        bool match = lowered(item.format.name).find(q) != std::string::npos;
        for (auto it = item.categories.begin(); !match && it != item.categories.end(); ++it)
            match = lowered(getBaseTitle(*it)).find(q) != std::string::npos;
        // The word must contain the query, not the reverse: "vid" matches here, "videos" does not.
        if (!match && item.format.prefersVideo)
            match = std::string_view("video").find(q) != std::string_view::npos;
        if (match) items.push_back(item);
    }
    return items;
}

std::vector<FormatItem> FormatItem::listMatching(std::string_view query, Workspace workspace) {
    std::vector<FormatItem> items;
    for (FormatItem& item : search(query))
        if (matchesWorkspace(item, workspace)) items.push_back(std::move(item));
    return items;
}

std::string FormatItem::getSizeLabel() const {
    return fmt::format("{} \u00d7 {} px", wholePart(format.size.width), wholePart(format.size.height));
}

}  // namespace pelmora
