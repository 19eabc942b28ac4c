#pragma once
// Type layers read as live text.

#include <optional>
#include <string>

#include "model/Geometry.h"
#include "model/TextStyle.h"
#include "psd/PSDCursor.h"

namespace pelmora {

// The text of a type layer: its content and where the application's text layer must stand so
// that the text lands where Photoshop drew it.
struct PSDTextLayer {
    TextContent content;
    Rect frame;  // document pixels
    double rotation = 0;
    std::string fontPostScriptName;
    bool fontAvailable = false;
    bool operator==(const PSDTextLayer&) const = default;
};

namespace PSDText {

// The "TySh" block of a layer with the layer's bounds (canvas pixels); none when the text
// cannot be brought over as live text. Never throws.
std::optional<PSDTextLayer> readTextLayer(PSDByteView bytes, const Rect& bounds);

}  // namespace PSDText
}  // namespace pelmora
