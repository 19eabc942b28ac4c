#pragma once
// How the clip inspector places the selected clips' pictures in the frame: fitted, filled or
// centred on the canvas, scaled from a base size held through a drag, turned, faded, and the
// slow zoom. Every change reaches every selected clip (at the playhead on keyframed clips).
// Beside them, one clip placed by the agent in fractions of the canvas, and the preview's
// handles moving or resizing one clip as it shows at the playhead.

#include <map>
#include <optional>
#include <string_view>

#include "model/Clip.h"
#include "model/Geometry.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

enum class ClipFraming { fit, fill };

// The size of what the clip shows: the asset's pixel size for a picture or video whose asset
// the library knows, else the layer's current frame size.
Size getClipMediaSize(const ProjectEditor& editor, const Clip& clip);
// The media scaled to fit in (or fill) the canvas and centred on it; the canvas itself when
// the media has no positive width or height.
Rect computeFramingRect(Size media, Size canvas, ClipFraming framing);
// "Fit" or "Fill": every selected clip gets the frame computed from the shown clip's media.
void frameSelectedClips(ProjectEditor& editor, const Clip& shown, ClipFraming framing);
// "Center": every selected clip's frame centred on the canvas, each keeping its size.
void centerSelectedClips(ProjectEditor& editor);

// The size Scale 1 stands for: for a picture, video or sound, the full-frame placement of its
// media (the asset's pixel size, else the canvas); none for other contents, whose base is
// their frame when the drag starts.
std::optional<Size> getClipBaseSize(const ProjectEditor& editor, const Clip& clip);
// The value the Scale slider shows: the frame's width over the base width; 1 without a
// positive base width.
double computeClipScale(const Rect& frame, Size base);

// What a Scale drag holds from its first step to its end: the base size, and the centre of
// each layer as the drag first saw it, so that neither creeps as the frames change.
struct ClipScaleGesture {
    Size base;
    std::map<Uuid, Point> centres;  // by layer id
};
// "Scale" (live): each selected clip's frame becomes base × value around its held centre.
void scaleSelectedClipsLive(ProjectEditor& editor, ClipScaleGesture& gesture, double value);
// "Rotation" and "Opacity" (live) on every selected clip.
void setSelectedClipsRotationLive(ProjectEditor& editor, double degrees);
void setSelectedClipsOpacityLive(ProjectEditor& editor, double opacity);
// "Ken Burns": the slow zoom on or off for every selected clip.
void setSelectedClipsKenBurns(ProjectEditor& editor, bool on);

// Where one clip goes, in fractions of the project's canvas; each member given changes it.
struct ClipPlacement {
    // The frame's new width (its proportion kept, about its centre); ignored when not above 0,
    // when the frame has no width, or when the new height is not finite.
    std::optional<double> width;
    // The frame's centre.
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> rotation;
    std::optional<double> opacity;  // clamped to 0...1
    std::optional<bool> flipX;
};
void applyClipPlacement(Clip& clip, const ClipPlacement& placement, Size canvas);
void placeClipInFrame(ProjectEditor& editor, const Uuid& clipID, const ClipPlacement& placement,
                      std::string_view undoName);

// A step of the open preview drag: the clip's layer as it shows at the playhead moves to the
// origin, or takes the frame and, for a text, the font size.
void moveClipAtPlayheadLive(ProjectEditor& editor, const Uuid& clipID, Point origin);
void resizeClipAtPlayheadLive(ProjectEditor& editor, const Uuid& clipID, const Rect& frame,
                              std::optional<double> fontSize);

}  // namespace pelmora
