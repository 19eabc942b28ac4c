#pragma once
// Type layers read as live text: the type-tool block decoded, the text and its first style
// brought over, and the frame at which the application's text lands where Photoshop drew it.
// Measuring needs fonts: without a QGuiApplication nothing is read as text.

#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/Geometry.h"
#include "model/Layer.h"
#include "model/TextStyle.h"
#include "psd/EngineData.h"
#include "psd/PSDCursor.h"
#include "psd/PSDDescriptor.h"

namespace pelmora {

// The text of a type layer: its content and where the application's text layer must stand so
// that the text lands where Photoshop drew it.
struct PSDTextLayer {
    TextContent content;
    Rect frame;  // document pixels, unrotated
    double rotation = 0;  // degrees about the frame's centre
    std::string fontPostScriptName;
    bool fontAvailable = false;
    bool operator==(const PSDTextLayer&) const = default;
};

namespace PSDText {

// The decoded "TySh" block.
struct Block {
    std::array<double, 6> transform{};  // xx, xy, yx, yy, tx, ty
    PSDObject layer;                    // class "TxLr"
    EngineValue engine;
    PSDObject warp;
};

// One laid-out line in the text box's top-left coordinates (y down), insets included.
struct Line {
    std::int64_t location = 0;  // UTF-16 range in the text
    std::int64_t length = 0;
    double originX = 0;
    double baseline = 0;
    double width = 0;  // typographic, trailing white space left out
    std::optional<Rect> ink;  // glyph outlines; none for a line without ink
};

// The "TySh" block of a layer with the layer's bounds (document pixels); none when the text
// cannot be brought over as live text. Never throws.
std::optional<PSDTextLayer> readTextLayer(PSDByteView bytes, const Rect& bounds);
std::optional<Block> readBlock(PSDByteView bytes);

std::vector<Line> layoutLines(const TextContent& content, double width);
// The distance between the first two baselines of "X\nX" in the style; 0 without two lines.
double measureLeading(const TextStyle& style);
// The line-height multiple at which the style's baseline pitch is `pitch` pixels.
double lineHeightMultiple(const TextStyle& style, double pitch);
// The x of the first line's anchor: its origin, moved for centred and trailing alignment.
double anchorX(const Line& line, const TextStyle& style);
// The ink of the text as drawn in the frame turned by `rotation` degrees about its centre.
std::optional<Rect> inkBounds(const TextContent& content, const Rect& frame, double rotation);

// Family, weight and italic of the system family a PostScript name stands for.
using FontMatch = std::tuple<std::string, FontWeight, bool>;
std::optional<FontMatch> matchSystemFont(std::string_view postScriptName);
// The same for an installed face of that exact PostScript name.
std::optional<FontMatch> matchInstalledFont(std::string_view postScriptName);

// ---- Writing ----

// The layer is a text layer whose pixels Photoshop's text engine can draw alike: not flipped,
// pinned, masked, rounded, adjusted, filtered, duotoned or chroma-keyed.
bool canWriteTypeLayer(const Layer& layer);
// The data of a "TySh" block for the text in `frame` turned by `rotation` degrees, at `scale`
// document pixels a point; none where the engine would draw it differently.
std::optional<PSDBytes> encodeTypeTool(const TextContent& content, const Rect& frame,
                                       double rotation, double scale);
// The PostScript name of the face the style is drawn with; the system families by their own
// names ("SFPro-Bold", "NewYork-SemiboldItalic").
std::string postScriptName(const TextStyle& style);
// 0 for PostScript outlines (CFF, Type 1), else 1.
int fontType(std::string_view postScriptName);
EngineValue engineData(const std::string& text, const TextStyle& style,
                       const std::string& postScriptName, int fontType, int justification,
                       double red, double green, double blue, double leading);
EngineValue paragraphProperties(int justification);
EngineValue resourceDict(const std::string& postScriptName, int fontType);
EngineValue colorValue(double red, double green, double blue);
PSDValue boundsDescriptor(const std::string& classID, double left, double top, double right,
                          double bottom);

}  // namespace PSDText
}  // namespace pelmora
