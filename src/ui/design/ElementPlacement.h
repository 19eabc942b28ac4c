#pragma once
// Putting a search result on the current page. The user's own assets and the built-in shapes
// are added at once; a picture that lives on the internet is downloaded first (one GET, http
// or https only, with a time-out and a 50 MB cap), kept only when the answer is a 2xx picture
// that decodes or an SVG that parses, stored in the media library, and then placed: a photo as
// an image layer, anything else as an element layer ("Add element"). Anything else shows
// "Download failed" and stores nothing.
//
// The page change lands only in the editor that is still the application's open one; when the
// project was closed meanwhile, the downloaded picture stays in the library and nothing more
// happens.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include <QPointer>

#include "cloud/ElementItem.h"
#include "model/Asset.h"

namespace pelmora {

class AppModel;
class ElementSearch;
class ProjectEditor;

namespace ElementPlacement {

inline constexpr std::string_view downloadFailed = "Download failed";

struct Limits {
    std::chrono::milliseconds timeout{30'000};
    std::size_t maxBytes = 50 * 1000 * 1000;
};

// The download is SVG: its address's path ends in ".svg", or its content opens an SVG root.
bool isSvg(std::string_view url, std::string_view bytes);
// The stored file's extension: "svg" for SVG; else the address path's extension, lower-cased,
// when it is a picture's; else the one of the sniffed content; else "jpg".
std::string extensionFor(std::string_view url, std::string_view bytes, bool svg);
// The title with the first letter of every word upper-case and its other letters lower-case.
std::string capitalised(std::string_view title);
// Where a downloaded element says it came from.
AssetOrigin originFor(const ElementItem& item);

// Adds the item to the editor's current page (see above). `search` gives the tag (its
// submitted text, lower-cased, read when the download ends); `submitted` stands in for it
// when the search is gone by then.
void placeElement(AppModel& app, ProjectEditor& editor, ElementItem item,
                  QPointer<ElementSearch> search, std::string submitted, Limits limits = {});

}  // namespace ElementPlacement
}  // namespace pelmora
