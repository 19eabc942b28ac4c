/*
 * Assembles clips, tracks and a canvas project in memory and returns them by value. The picture,
 * text and caption helpers choose content and name, and makeMotionClip fills in the rest. Callers
 * put clips into tracks and tracks into the project's timeline themselves.
 */
#pragma once
// Small montages for the motion director's tests: a canvas, tracks of clips of each kind.

#include <string>
#include <vector>

#include "model/Project.h"

namespace pelmora::testing {

inline Project makeCanvasProject(double width = 1080, double height = 1920) {
    return Project::create(CanvasFormat{"story", "Story", {width, height}, "rectangle", true}, "M");
}

inline Clip makeMotionClip(LayerContent content, double start, double duration,
                           const std::string& name = "Clip", Rect frame = {{0, 0}, {100, 100}}) {
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    clip.layer.name = name;
    clip.layer.content = std::move(content);
    clip.layer.frame = frame;
    return clip;
}

inline Clip makePicture(double start, double duration, Rect frame = {{0, 0}, {100, 100}}) {
    return makeMotionClip(LayerContent::image(ImageContent{}), start, duration, "Picture", frame);
}

// The text also serves as the layer's name.
inline Clip makeText(double start, double duration, double fontSize,
                     const std::string& text = "Hello") {
    TextStyle style;
    style.size = fontSize;
    return makeMotionClip(LayerContent::text(TextContent{text, style}), start, duration, text);
}

inline Clip makeCaption(double start, double duration) {
    return makeMotionClip(LayerContent::caption(CaptionContent{}), start, duration, "Caption");
}

// A track is main only when the caller says so, whatever its kind.
inline Track makeMotionTrack(TrackKind kind, std::vector<Clip> clips, bool isMain = false) {
    Track track;
    track.kind = kind;
    track.clips = std::move(clips);
    track.isMain = isMain;
    return track;
}

}  // namespace pelmora::testing
