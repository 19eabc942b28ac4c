#pragma once
// Small building blocks of the screenshot scenes: lookups that find the layer, clip or track a
// scene acts on, and the fixed value changes that scenes apply (through the editor, or the
// brand store for the brand kit) before they take their shots. All answer values; none
// prints or stores anything.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor/ProjectEditorClipKeyframes.h"
#include "editor/ProjectEditorClipLooks.h"
#include "editor/ProjectEditorLayerSettings.h"
#include "model/AdjustmentLayerContent.h"
#include "model/BlockContent.h"
#include "model/Clip.h"
#include "model/Design.h"
#include "model/Layer.h"
#include "model/LayerContent.h"
#include "model/Timeline.h"
#include "state/BrandKit.h"

namespace pelmora {

namespace Shots {

// --- Lookups ----------------------------------------------------------------------------------
std::vector<double> scaleValues(const std::vector<double>& values, double factor);
std::vector<Uuid> collectLayerIDs(const std::vector<Layer>& layers);
std::optional<Clip> findTextClip(const std::vector<Clip>& clips);
std::optional<Clip> firstVideoClip(const std::vector<Clip>& clips);
std::optional<Layer> firstTextLayer(const std::vector<Layer>& layers);
std::optional<Layer> firstImageLayer(const std::vector<Layer>& layers);
std::optional<Track> firstCaptionTrack(const std::vector<Track>& tracks);
// The layers with text content or named "Sparkle", in order.
std::vector<Layer> collectSparkleLayers(const std::vector<Layer>& layers);
// The files whose extension is exactly "png" (lower case).
std::vector<std::filesystem::path> keepPNGFiles(const std::vector<std::filesystem::path>& files);
// Group 1: follow, notification, comment; group 2: countUp, progress; group 0: the others;
// any other group: none.
std::vector<BlockKind> blockKindsInGroup(const std::vector<BlockKind>& kinds, int group);
// pill, neon, gradient and slam, in the list's order.
std::vector<CaptionPreset> pickCaptionPresets(const std::vector<CaptionPreset>& presets);
// "%.1f", or none.
std::optional<std::string> formatTenths(std::optional<double> value);
// The number of pictures in the image file, or none without a file (0 when unreadable).
std::optional<int> imageCount(const std::optional<std::filesystem::path>& file);

// --- Edit steps -------------------------------------------------------------------------------
LayerFieldsChange proAdjustments();      // saturation 0.3, vignette 0.4
LayerFieldsChange softShadow();          // shadow (0, 0, 0, 0.55) blur 24 down 12; blend normal
LayerFieldsChange headlineName();        // name "Headline"
LayerFieldsChange softLightOpacity();    // opacity 0.35, soft light
LayerFieldsChange tiltedAndMirrored();   // rotation 12, flipped horizontally
Layer tiltAndMirror(Layer layer);        // tiltedAndMirrored applied
Layer centreFrameOn(Layer layer, Point centre);  // size kept
std::vector<GradientStop> gradientMapStops();    // deep indigo to pink
// Cyan–red, magenta–green and yellow–blue of the midtones.
std::array<double, 3> midtoneBalance();
// Inserts `layer` right after the layer `afterID` (nothing inserted without such a layer),
// then repairs the group tree.
Design insertLayerAfter(Design design, const Uuid& afterID, Layer layer);
ClipMotionChange lineRevealWave();        // in lineReveal, loop wave
ClipMotionChange wordsAndFade();          // in words, out fade
ClipMotionChange springFromCentre();      // entry curve spring 0.58, order centre
// Keyframes at 0 s (the frame's centre, scale 1) and 1.5 s (260 points higher, scale 1.35).
std::vector<TimedKeyframe> riseKeyframes(const Clip& clip);
Clip addRiseKeyframes(Clip clip);
// Ken Burns off; the layer framed as the largest 1600 × 1000 box that fits the page, centred.
Clip fitPictureFrame(Clip clip, Size page);
BrandKit makeDemoBrandKit(BrandKit kit);  // "Ashgrove Studio" with its colours and fonts
BrandKit setBrandLogo(BrandKit kit, const Uuid& logo);

}  // namespace Shots

}  // namespace pelmora
