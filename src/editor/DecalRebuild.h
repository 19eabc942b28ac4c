#pragma once
// The montage rebuilt from a study, piece by piece: one coloured background per shot, the
// decal elements in their boxes, the on-screen texts restyled, white flashes, a camera clip
// carrying the pushes, pulls and shakes, and the reference's own sound; then the tracks they
// are packed into. The editor's rebuild applies them as one edit.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/Asset.h"
#include "model/Clip.h"
#include "model/Project.h"
#include "model/RGBA.h"
#include "model/TextStyle.h"
#include "study/VideoStudy.h"

namespace pelmora::DecalRebuild {

inline constexpr RGBA defaultBackground{17.0 / 255, 19.0 / 255, 24.0 / 255, 1};
inline constexpr double gradientAngle = 90;
inline constexpr double fadeDissolve = 0.3;
inline constexpr double tallestTextRatio = 1.5;
inline constexpr double textWidthAllowance = 4;
inline constexpr double widestText = 0.95;
inline constexpr double shortestText = 0.2;
inline constexpr double flashLead = 0.04;
inline constexpr double flashLength = 0.12;
inline constexpr double flashFadeOut = 0.08;

// The clips of a rebuild, made before the edit.
struct RebuildClips {
    std::vector<Clip> backgrounds;
    std::vector<Clip> decals;
    std::vector<Clip> texts;
    std::vector<Clip> flashes;
    Clip camera;
    std::optional<Clip> sound;
};

// The box (x, y, width, height in fractions, origin top left) on a canvas of that size.
Rect boxRect(const std::array<double, 4>& box, Size canvas);

// The clips in tracks of the kind: sorted by start (equal starts keep their order), each in
// the first track made so far where it overlaps no clip (touching is no overlap), else in a
// new track. New tracks are neither muted, hidden, locked nor main.
std::vector<Track> packIntoTracks(std::vector<Clip> clips, TrackKind kind);

// The body of the edit: the main track holds the backgrounds (a timeline without tracks gets
// a main video track first; one without a track marked main uses its first), every other
// track goes, then the decals (overlay), texts (text) and flashes (overlay) packed into
// tracks, the camera on a camera track when it has keyframes, the sound on an audio track.
void rebuildTracks(Project& project, RebuildClips clips);

// One background per shot: a 90° gradient from the shot's first colour to its second (the
// first again without a second, the default colour without a first), a 0.3 s dissolve when
// the shot begins with "fade", at least one frame long.
Clip makeBackgroundClip(const VideoStudy::Shot& shot, Size canvas, int fps);

// A decal of the asset fitted into its box and centred there, for the shot's time.
Clip makeDecalClip(const VideoStudy::Shot& shot, const Asset& asset,
                   const std::array<double, 4>& box, Size canvas, int fps);

// The heavy white outlined style of a rebuilt text: 0.9 of the text's share of the frame
// height, within 0.018 and 0.075 of the height.
TextStyle makeTextStyle(double size, double canvasHeight);
// The entrance of a text clip: slam, pop, slideUp, typewriter or none.
MotionPreset entranceMotion(const std::string& entrance);
// The restyled text as a clip sized by the text layout within its box's centre; none for a
// text whose box is more than 1.5 times as high as wide or holds a number that isn't finite.
// Needs a QGuiApplication (fonts).
std::optional<Clip> makeTextClip(const VideoStudy::TextEvent& text, Size canvas);

// The "Camera" clip over the study's duration with one zoom impact per push in or pull out
// and one shake impact per shake.
Clip makeCameraClip(const VideoStudy& study, Size canvas, int fps);

// A white "Flash" of 0.12 s from 0.04 s before the time (not before 0), fading out in 0.08 s.
Clip makeFlashClip(double time, Size canvas);

// The video's sound from 0 over the study's duration.
Clip makeSoundClip(const Asset& video, double duration);

}  // namespace pelmora::DecalRebuild
