#pragma once
// The format a document is made for: its page size, name, symbol and whether it is meant for
// video.

#include <span>
#include <string>

#include "model/Geometry.h"
#include "model/JsonRecord.h"

namespace pelmora {

struct CanvasFormat {
    std::string id;    // "youtube", "a4", ...
    std::string name;  // shown to the user
    Size size;
    std::string symbol;  // symbol picture shown with the format
    bool prefersVideo = false;

    // "A4", "Letter", or the reduced ratio of the whole sides: "16:9", "4:5", "0:0".
    std::string getRatioLabel() const;

    // The preset whose aspect ratio matches a video of this size within one per cent, else
    // an even-sided "video" format no larger than 3840 on its longer side.
    static CanvasFormat makeForVideo(double width, double height);

    // The ten preset formats, in the order menus offer them.
    static std::span<const CanvasFormat> presets();

    bool operator==(const CanvasFormat&) const = default;
};
PELMORA_RECORD(CanvasFormat)

}  // namespace pelmora
