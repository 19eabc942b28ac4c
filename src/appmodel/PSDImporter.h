#pragma once
// Photoshop documents turned into the project's own layers: pictures stored as PNG assets of
// the media library, folders as groups, adjustment layers, fills and live text as theirs, the
// rest as pixels; with the lists of what could not be kept.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "model/BlendMode.h"
#include "model/Geometry.h"
#include "model/Layer.h"
#include "platform/core/Task.h"
#include "psd/PSDReader.h"

namespace pelmora {

class MediaLibrary;

// Where a placed document goes: the page's size and the document's middle (none: the page's).
struct PSDPlacement {
    double pageWidth = 0;
    double pageHeight = 0;
    std::optional<Point> center;
};

struct PSDImport {
    double width = 0;
    double height = 0;
    std::vector<Layer> layers;  // bottom-most first, the tree repaired
    int layerCount = 0;
    std::vector<std::string> leftOut;
    std::vector<std::string> rasterized;
    std::vector<std::string> stylesNotKept;
    std::vector<std::pair<std::string, std::string>> missingFonts;  // layer name, font
    std::vector<std::string> masksNotKept;

    // "12 layers · 1 text/shape/smart object as pixels · 2 left out"
    std::string reportText() const;
};

namespace PSDImporter {

// Files larger than this are refused before they are read.
inline constexpr std::int64_t kMaxFileBytes = std::int64_t(4) << 30;

// The whole of a regular file (never a FIFO or a device); PSDError::tooLarge past the cap.
// Throws std::runtime_error when it cannot be read.
PSDBytes readFile(const std::filesystem::path& url);

// Reads and parses off the main thread, then converts the records one after another on it.
// Throws what reading or parsing throws, before any asset is stored.
Task<PSDImport> importLayers(std::filesystem::path url, MediaLibrary& library,
                             std::optional<PSDPlacement> placement);

BlendMode blendMode(std::string_view key);
// A grey picture of the outer rectangle (at most 4096 on its longer side), `fill` everywhere
// and the mask picture drawn over the inner rectangle.
std::optional<QImage> renderMask(const std::optional<QImage>& picture, int fill, const Rect& inner,
                                 const Rect& outer);
// The document scaled down (never up) to fit the page, its middle at `center` or the page's.
Rect placementRect(double documentWidth, double documentHeight, double pageWidth,
                   double pageHeight, const std::optional<Point>& center);

}  // namespace PSDImporter
}  // namespace pelmora
