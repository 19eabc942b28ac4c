#pragma once
// The frozen snapshot of one project revision from which every montage picture is composed
// (preview, export, stills, checks), and the per-clip drawing steps that read it: the pose of
// a clip at a time, its placement on the output frame with motion blur and echoes, and the
// picture effects of its motion.
//
// Montage frames are built in output pixels with the origin at the bottom left and y up; a
// canvas point (x, y) maps to (k x, k (Hc - y)), k being the plan's scale and Hc the canvas
// height. Paddings (the effects margin around a source picture) are in output pixels.
//
// A plan never changes after construction and is read from several threads at once without
// locking; an edit makes a new plan. Plans are shared: make them with RenderPlan::make.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/Clip.h"
#include "model/Geometry.h"
#include "model/Layer.h"
#include "model/Project.h"
#include "platform/vision/PictureKind.h"
#include "model/TransitionKind.h"
#include "model/Uuid.h"
#include "motion/AffineTransform.h"
#include "motion/MotionState.h"
#include "platform/imaging/Image.h"
#include "render/LayerRasterizer.h"
#include "render/RenderScope.h"
#include "video/FrameSink.h"
#include "video/ImageOrientation.h"
#include "video/Transitions.h"

namespace pelmora {

// A clip at one instant: its layer with keyframes applied, the extra transform of keyframe
// scale, Ken Burns and motion (output pixels, y up, about the layer's centre), and its motion
// state.
struct ClipPose {
    Layer layer;
    AffineTransform extra;
    MotionState motion;
};

// A clip's picture placed on the output frame and the opacity the caller applies to it.
struct PlacedLayer {
    Image image;
    double opacity = 0;
};

// A clip's picture drawn by itself, unplaced, and its padding: the margin (output pixels)
// that effects such as shadows and glows add around the layer's frame on every side.
struct ClipSource {
    Image image;
    double padding = 0;
};

// The decoded frame of a composition track at the time being drawn, as an image whose extent
// starts at (0, 0); none when the track has no frame then.
using SourceFrameProvider = std::function<std::optional<Image>(std::int32_t trackID)>;
// The final render of a video layer over its frame (the montage checks pass their own).
using VideoLayerRender = std::function<LayerPicture(const Layer& layer, const Image& frame)>;
// Pictures of a still plan by composition track ID.
using StillPictures = std::unordered_map<std::int32_t, Image>;

class RenderPlan {
public:
    using ClipTracks = std::unordered_map<Uuid, std::int32_t>;
    using Orientations = std::unordered_map<Uuid, ImageOrientation>;

    RenderPlan(Project project, double scale, ClipTracks clipTracks, Orientations orientations,
               std::shared_ptr<FrameSink> sink);

    static std::shared_ptr<const RenderPlan> make(Project project, double scale,
                                                  ClipTracks clipTracks = {},
                                                  Orientations orientations = {},
                                                  std::shared_ptr<FrameSink> sink = nullptr);
    // A plan of another revision with this plan's scale, clip tracks, orientations and sink;
    // scope and render size follow the new project.
    std::shared_ptr<const RenderPlan> replacingProject(Project project) const;

    // The canvas size times the scale, each side rounded to the nearest whole number (halves
    // away from zero).
    static Size roundedRenderSize(const Size& canvas, double scale);

    const Project project;
    const RenderScope scope;
    const double scale;
    const Size renderSize;
    const ClipTracks clipTracks;
    const Orientations orientations;
    const std::shared_ptr<FrameSink> sink;

    // The output rectangle R: (0, 0, width, height) of the render size.
    ImageRect frameRect() const;

    // --- Frame composition ---------------------------------------------------------------------
    // The whole montage picture at composition time t over R: black, then every visible track
    // in order (camera tracks move what lies below them, main tracks draw one clip at a time
    // with transitions, other tracks lay their active clips on top, later ones above), with the
    // grain time bound to t. With a stop clip on an ordinary track, the picture drawn before
    // that clip.
    Image composeFrame(double t, const std::optional<Uuid>& stopClip,
                       const SourceFrameProvider& provider) const;
    // The frame at t split around one clip, so that the clip alone can be drawn again while it
    // is dragged: `below` is composeFrame stopped at the clip, `above` everything drawn after it
    // laid over transparent (none when nothing is), so that the frame is
    // above over drawClipOnto(clip, below). None when the frame cannot be split there: the clip
    // is not active on a visible ordinary track, stands behind the subject, or something after
    // it depends on what lies below (a camera clip, a blend mode other than normal, a
    // behind-subject clip).
    struct FrameSplit {
        Image below;
        std::optional<Image> above;
    };
    std::optional<FrameSplit> splitFrame(double t, const Uuid& clipID,
                                         const SourceFrameProvider& provider) const;
    // A clip of an ordinary track drawn onto `below` at t, as composeFrame draws it.
    Image drawClipOnto(const Clip& clip, double t, const SourceFrameProvider& provider,
                       const Image& below) const;
    // composeFrame with each video clip's frame taken from the pictures of a still plan through
    // clipTracks; the clip id (a stop clip) is none for stills.
    Image composeFromImages(const std::optional<Uuid>& stopClip, const StillPictures& pictures,
                            double t) const;
    // The same, for the montage checks.
    Image composeForChecks(const std::optional<Uuid>& stopClip, const StillPictures& pictures,
                           double t) const;
    // What the picture composeFrame draws before the clip at t is to the subject cut: a frame
    // of footage when a video clip (or a main track's transition with one) shows in it, else a
    // still. Footage changes every frame, so behind-subject clips over it take the frame path.
    SubjectSegmenter::PictureKind subjectKindBelow(double t, const Uuid& clipID) const;
    // The main track's picture at t: its first active clip over its backdrop, or two clips
    // through their transition; empty (transparent) when no clip is active.
    Image composeMainTrack(const Track& track, double t, const SourceFrameProvider& provider) const;
    // What fills R behind a main-track clip, by the timeline's canvas: black, an opaque colour,
    // or the clip's own picture (inset by its padding) blown up to cover R and blurred.
    Image mainTrackBackdrop(const Clip& clip, const Image& source, double padding,
                            const ImageRect& rect) const;

    // --- Clip source images --------------------------------------------------------------------
    // The clip's layer drawn by itself at composition time t, with its padding in output
    // pixels; none when it draws nothing then (no raster, no track or no frame for a video).
    std::optional<ClipSource> clipSourceImage(const Clip& clip, double t,
                                              const SourceFrameProvider& provider) const;
    // The same with the video layer's final render given by the caller.
    std::optional<ClipSource> clipSourceImage(const Clip& clip, double t,
                                              const SourceFrameProvider& provider,
                                              const VideoLayerRender& videoLayer) const;
    // The same without video: a video clip is always none.
    std::optional<ClipSource> clipSourceImageWithoutVideo(const Clip& clip, double t) const;

    // --- Placement, motion blur and echo -----------------------------------------------------
    // The shutter in seconds: half a frame when the timeline's motion blur is on or unset.
    double shutter() const;
    // The pose of a clip at clip-local time tau.
    ClipPose clipPose(const Clip& clip, double tau, bool glyphsAnimated) const;
    // The map that places a picture of a pose: the source's extent centred on the origin
    // (its origin included), flipped, the extra transform, the layer's rotation (clockwise on
    // screen), then moved to the layer frame's centre in output pixels. None when it is not
    // finite.
    std::optional<Affine> placement(const ClipPose& pose, const ImageRect& sourceExtent) const;
    // The clip's source picture S (padding p, output pixels) placed at composition time t, and
    // the opacity to apply.
    PlacedLayer compositeLayer(const Image& source, double padding, const Clip& clip,
                               double t) const;
    // How many placements of the shutter average into the placed picture at clip-local time
    // tau: 0 when motion blur is off or the clip is invisible (alpha <= 0.001; no corners are
    // computed), 1 when it is placed once (travel below 5 px or not finite), else
    // min(floor(travel / 2.5), 16).
    int motionBlurSamples(const Clip& clip, const Image& source, double padding, double tau,
                          double alpha) const;
    // The average of `samples` placements of S' spread over the shutter about tau.
    Image motionBlurred(const Image& processed, const ImageRect& sourceExtent, const Clip& clip,
                        double tau, bool glyphsAnimated, int samples) const;
    // The placed corners of S's extent inset by p: (minX, minY), (maxX, minY), (minX, maxY),
    // (maxX, maxY); empty when the pose cannot be placed.
    std::vector<ImagePoint> placedCorners(const ClipPose& pose, const Image& source,
                                          double padding) const;
    // The placed picture with the clip's echoes behind it.
    Image addEchoes(const Image& placed, const Clip& clip, double tau, bool glyphsAnimated,
                    const Image& source, const ClipPose& pose, const Image& processed) const;

    // --- Picture effects of the motion ----------------------------------------------------------
    // The motion's inner offset, insets, iris, blur, mosaic, zoom blur, glitch, shatter and
    // turn drawn on the unplaced source (padding p, output pixels).
    static Image applyMotionEffects(const MotionState& motion, const Image& source, double padding);

    // --- Transitions between main-track clips ---------------------------------------------------
    // The picture of a transition from the outgoing picture A to the incoming B (both over the
    // output rectangle R) at progress p, clamped to 0...1; d is the transition's length and
    // `shutter` the shutter (seconds) of the slides' motion blur. A progress, length or shutter
    // that is not a finite number draws A; an empty or damaged R draws nothing.
    static Image transitionImage(TransitionKind kind, const Image& a, const Image& b, double p,
                                 const ImageRect& rect, double duration, double shutter);
};

// For each index present in both lists, the distance between the two points.
std::vector<double> cornerDistances(const std::vector<ImagePoint>& a,
                                    const std::vector<ImagePoint>& b);

// The image with its red, green and blue scaled by r, g and b (alpha kept).
Image isolateChannels(const Image& image, double r, double g, double b);

// The image turned about the vertical centre line of `rect` by `angle` radians, in perspective.
// Empty when the turn shows the picture edge-on.
Image turnImage(const Image& image, const ImageRect& rect, double angle);

}  // namespace pelmora
