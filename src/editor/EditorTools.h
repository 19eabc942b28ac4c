#pragma once
// The small types the editor holds for its tools, panels and readouts, with the texts and
// symbols the editor window shows for them.
//
// The enumerations' raw values are their case names (getRawValue / parseRawValue, exact and
// case-sensitive); a raw value is also a value's identity in lists and sheets.

#include <memory>
#include <string>
#include <string_view>

#include <QImage>
#include <QPainterPath>

#include "model/Geometry.h"
#include "model/Hashing.h"
#include "model/JsonRecord.h"
#include "model/RGBA.h"
#include "model/Uuid.h"
#include "render/PaintTools.h"

namespace pelmora {

// The tool types themselves live with the raster session (render/PaintTools.h).
std::string_view getSymbol(CanvasTool tool);
// The tooltip, with the key letter in parentheses.
std::string_view getHelp(CanvasTool tool);
// The eight painting and retouching tools, `brush` to `liquify`.
bool isBrushTool(CanvasTool tool);
// `marquee`, `lasso` and `wand`.
bool isSelectionTool(CanvasTool tool);

// The left side panel of the design workspace.
enum class DesignPanel { templates, elements, text, uploads, tools, projects, apps };
PELMORA_ENUM_NAMES(DesignPanel, templates, elements, text, uploads, tools, projects, apps)

std::string_view getTitle(DesignPanel panel);
std::string_view getSymbol(DesignPanel panel);

// The side panel of the montage workspace.
enum class MontagePanel { media, audio, text, captions, elements, effects, transitions, ai };
PELMORA_ENUM_NAMES(MontagePanel, media, audio, text, captions, elements, effects, transitions, ai)

std::string_view getTitle(MontagePanel panel);
std::string_view getSymbol(MontagePanel panel);

// The tab of the professional image panel.
enum class ProTab { layers, adjust, effects, filters, masks, history };
PELMORA_ENUM_NAMES(ProTab, layers, adjust, effects, filters, masks, history)

std::string_view getTitle(ProTab tab);

// The titles of the retouch modes: the raw values with a capital first letter.
std::string getTitle(ToneMode mode);
std::string getTitle(ToneRange range);
std::string getTitle(FocusMode mode);

// The liquify brush's symbol and tooltip.
std::string_view getSymbol(LiquifyMode mode);
std::string_view getHelp(LiquifyMode mode);

// The document sheet that is open.
enum class DocumentSheet { canvasSize, imageSize };
PELMORA_ENUM_NAMES(DocumentSheet, canvasSize, imageSize)

// The corner-distortion mode of the transform.
enum class DistortMode { distort, perspective };
PELMORA_ENUM_NAMES(DistortMode, distort, perspective)

// The brush of the cut-out refinement: it erases or restores the mask; `showsOriginal` shows
// the picture without its cut-out while refining.
struct CutoutBrush {
    enum class Mode { erase, restore };

    Mode mode = Mode::erase;
    double size = 20;
    bool showsOriginal = false;

    bool operator==(const CutoutBrush&) const = default;
};

// One snap line on the page: `position` is where it crosses the other axis.
struct SnapGuide {
    enum class Axis { vertical, horizontal };

    Axis axis = Axis::vertical;
    double position = 0;

    bool operator==(const SnapGuide&) const = default;
};
PELMORA_HASH(SnapGuide)

// Size or position text shown near the pointer on the canvas.
struct CanvasReadout {
    std::string text;
    Point at;

    bool operator==(const CanvasReadout&) const = default;
};

// Text shown on a clip of the timeline while it is trimmed or moved; `atEnd` when it belongs
// to the clip's end rather than its start.
struct ClipReadout {
    Uuid clipID;
    std::string text;
    bool atEnd = false;

    bool operator==(const ClipReadout&) const = default;
};

// The pixel selection of the photo tools: a grey mask of the layer's picture and its outline.
// Two selections are equal when they are for the same layer and hold the same mask object:
// a newly made mask always counts as a change, even with the same pixels.
struct PixelSelection {
    Uuid layerID;
    std::shared_ptr<const QImage> mask;
    QPainterPath outline;

    bool operator==(const PixelSelection& other) const {
        return layerID == other.layerID && mask == other.mask;
    }
};

}  // namespace pelmora

template <>
struct std::hash<pelmora::SnapGuide> {
    std::size_t operator()(const pelmora::SnapGuide& g) const noexcept {
        return static_cast<std::size_t>(pelmora::hashValue(g));
    }
};
