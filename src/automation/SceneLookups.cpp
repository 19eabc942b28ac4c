/*
 * Small stateless helpers that find, build or alter model values for the scenes. The lookups
 * return copies of what they find, so the caller's lists stay as they were. The change builders
 * fill in a few fields of a change and leave the rest at their defaults; nothing happens to a
 * layer or clip until such a change is applied, as tiltAndMirror does. The functions that alter a
 * layer, clip, design or kit take it by value and return the edited copy, so a caller has to use
 * the result. Only imageCount reads a file.
 */
#include "automation/SceneLookups.h"

#include <algorithm>

#include <QImageReader>
#include <QString>

#include <fmt/format.h>

#include "editor/ProjectEditorLayerTree.h"
#include "model/ClipKeyframes.h"
#include "model/Curve.h"
#include "model/Effects.h"
#include "model/TextMotion.h"

namespace pelmora {

namespace Shots {

namespace {

// Returns a copy of the first match in list order, or none for an empty list or no match. Edits to
// the copy do not reach the list, and it stays valid after the list changes.
template <typename Item, typename Test>
std::optional<Item> firstWhere(const std::vector<Item>& items, Test test) {
    const auto found = std::find_if(items.begin(), items.end(), test);
    if (found == items.end()) return std::nullopt;
    return *found;
}

template <typename Case>
bool holds(const LayerContent& content) {
    return std::holds_alternative<Case>(content.value);
}

// Dividing by 255.0 keeps the fraction that integer division would drop: 94 becomes about 0.369.
// Alpha is always 1.
RGBA fromBytes(int r, int g, int b) { return RGBA{r / 255.0, g / 255.0, b / 255.0, 1}; }

}  // namespace

std::vector<double> scaleValues(const std::vector<double>& values, double factor) {
    std::vector<double> scaled;
    scaled.reserve(values.size());
    for (double value : values) scaled.push_back(value * factor);
    return scaled;
}

// Keeps the list's order and takes only the layers of the list itself, without descending into
// them.
std::vector<Uuid> collectLayerIDs(const std::vector<Layer>& layers) {
    std::vector<Uuid> ids;
    for (const Layer& layer : layers) ids.push_back(layer.id);
    return ids;
}

// Decided by the content of the clip's own layer; the kind of track it came from plays no part.
std::optional<Clip> findTextClip(const std::vector<Clip>& clips) {
    return firstWhere(clips, [](const Clip& c) { return holds<LayerContent::Text>(c.layer.content); });
}

std::optional<Clip> firstVideoClip(const std::vector<Clip>& clips) {
    return firstWhere(clips,
                      [](const Clip& c) { return holds<LayerContent::Video>(c.layer.content); });
}

std::optional<Layer> firstTextLayer(const std::vector<Layer>& layers) {
    return firstWhere(layers, [](const Layer& l) { return holds<LayerContent::Text>(l.content); });
}

std::optional<Layer> firstImageLayer(const std::vector<Layer>& layers) {
    return firstWhere(layers, [](const Layer& l) { return holds<LayerContent::Image>(l.content); });
}

std::optional<Track> firstCaptionTrack(const std::vector<Track>& tracks) {
    return firstWhere(tracks, [](const Track& t) { return t.kind == TrackKind::caption; });
}

// Text layers are taken whatever their name, other layers only by the exact name. One that meets
// both tests is added once.
std::vector<Layer> collectSparkleLayers(const std::vector<Layer>& layers) {
    std::vector<Layer> found;
    for (const Layer& layer : layers)
        if (holds<LayerContent::Text>(layer.content) || layer.name == "Sparkle") found.push_back(layer);
    return found;
}

// The extension is compared exactly, so "a.png" is kept and "a.PNG" is not.
std::vector<std::filesystem::path> keepPNGFiles(const std::vector<std::filesystem::path>& files) {
    std::vector<std::filesystem::path> kept;
    for (const auto& file : files)
        if (file.extension() == ".png") kept.push_back(file);
    return kept;
}

// Groups are 1 for the social cards, 2 for the counting blocks and 0 for every other kind, so a
// newly added kind lands in group 0 until it gets a case here. Asking for group 2 of {follow,
// progress, countUp} gives {progress, countUp}; a group outside 0 to 2 gives an empty list.
std::vector<BlockKind> blockKindsInGroup(const std::vector<BlockKind>& kinds, int group) {
    auto groupOf = [](BlockKind kind) {
        switch (kind) {
            case BlockKind::follow:
            case BlockKind::notification:
            case BlockKind::comment:
                return 1;
            case BlockKind::countUp:
            case BlockKind::progress:
                return 2;
            default:
                return 0;
        }
    };
    std::vector<BlockKind> found;
    for (BlockKind kind : kinds)
        if (groupOf(kind) == group) found.push_back(kind);
    return found;
}

// The result follows the order of `presets`, not the order of the tests below.
std::vector<CaptionPreset> pickCaptionPresets(const std::vector<CaptionPreset>& presets) {
    std::vector<CaptionPreset> picked;
    for (CaptionPreset preset : presets)
        if (preset == CaptionPreset::pill || preset == CaptionPreset::neon ||
            preset == CaptionPreset::gradient || preset == CaptionPreset::slam)
            picked.push_back(preset);
    return picked;
}

// 2.46 becomes "2.5". A missing value stays missing, so it cannot be mistaken for "0.0".
std::optional<std::string> formatTenths(std::optional<double> value) {
    if (!value) return std::nullopt;
    return fmt::format("{:.1f}", *value);
}

// None means that no file was given, while 0 means that the file could not be read as an image. A
// negative count from the reader is raised to 0.
std::optional<int> imageCount(const std::optional<std::filesystem::path>& file) {
    if (!file) return std::nullopt;
    QImageReader reader(QString::fromStdString(file->string()));
    return reader.canRead() ? std::max(reader.imageCount(), 0) : 0;
}

LayerFieldsChange proAdjustments() {
    LayerFieldsChange change;
    change.adjustments = {{AdjustmentKey::saturation, 0.3}, {AdjustmentKey::vignette, 0.4}};
    return change;
}

LayerFieldsChange softShadow() {
    LayerFieldsChange change;
    change.shadow = ShadowEffect{RGBA{0, 0, 0, 0.55}, 24, 0, 12};
    change.blend = BlendMode::normal;
    return change;
}

LayerFieldsChange headlineName() {
    LayerFieldsChange change;
    change.name = "Headline";
    return change;
}

LayerFieldsChange softLightOpacity() {
    LayerFieldsChange change;
    change.opacity = 0.35;
    change.blend = BlendMode::softLight;
    return change;
}

LayerFieldsChange tiltedAndMirrored() {
    LayerFieldsChange change;
    change.rotation = 12;
    change.flipX = true;
    return change;
}

Layer tiltAndMirror(Layer layer) {
    applyLayerFields(layer, tiltedAndMirrored());
    return layer;
}

// Moves the frame without resizing it: a 200 × 100 layer centred on (500, 400) gets the origin
// (400, 350).
Layer centreFrameOn(Layer layer, Point centre) {
    const Size size = layer.frame.size;
    layer.frame.origin = Point{centre.x - size.width / 2, centre.y - size.height / 2};
    return layer;
}

std::vector<GradientStop> gradientMapStops() {
    return {{fromBytes(30, 27, 75), 0}, {fromBytes(240, 171, 252), 1}};
}

std::array<double, 3> midtoneBalance() {
    return {0.25, -0.05, -0.3};
}

// The insertion works on the function's own copy, so the design passed by the caller does not gain
// the layer.
Design insertLayerAfter(Design design, const Uuid& afterID, Layer layer) {
    insertLayerAbove(design, afterID, std::move(layer));
    return design;
}

ClipMotionChange lineRevealWave() {
    ClipMotionChange change;
    change.in = MotionPreset::lineReveal;
    change.loop = LoopMotion::wave;
    return change;
}

ClipMotionChange wordsAndFade() {
    ClipMotionChange change;
    change.in = MotionPreset::words;
    change.out = MotionPreset::fade;
    return change;
}

// Carries entry options without an entry preset; lineRevealWave and wordsAndFade are the builders
// that name one.
ClipMotionChange springFromCentre() {
    MotionOptions options;
    options.curve = Curve::spring(0.58);
    options.order = TextOrder::center;
    ClipMotionChange change;
    change.inOptions = std::optional<MotionOptions>(options);
    return change;
}

// Both keyframes repeat the clip's own rotation and opacity, so only the centre and the second
// value change between them. A frame at (100, 600) sized 400 × 200 has its centre at (300, 700),
// which becomes (300, 440) at 1.5 s.
std::vector<TimedKeyframe> riseKeyframes(const Clip& clip) {
    const Rect& frame = clip.layer.frame;
    const Point centre{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    return {{0, KeyframeSample{centre, 1, clip.layer.rotation, clip.layer.opacity}},
            {1.5, KeyframeSample{{centre.x, centre.y - 260}, 1.35, clip.layer.rotation,
                                 clip.layer.opacity}}};
}

Clip addRiseKeyframes(Clip clip) {
    // The list is built once, before the first keyframe is set, so both samples come from the clip
    // as it was passed in.
    for (const TimedKeyframe& keyframe : riseKeyframes(clip))
        clip.setKeyframe(keyframe.sample, keyframe.time);
    return clip;
}

Clip fitPictureFrame(Clip clip, Size page) {
    clip.kenBurns = false;
    // The smaller ratio lets a 1600 × 1000 picture fit whole inside the page. On a 1080 × 1920
    // page the ratios are 0.675 and 1.92, so the frame is 1080 × 675 with its origin at (0,
    // 622.5).
    const double scale = std::min(page.width / 1600, page.height / 1000);
    const Size size{1600 * scale, 1000 * scale};
    clip.layer.frame = Rect{{page.width / 2 - size.width / 2, page.height / 2 - size.height / 2}, size};
    return clip;
}

// Overwrites the name, the whole colour list and both fonts; anything else, such as the logos,
// comes through from the kit passed in.
BrandKit makeDemoBrandKit(BrandKit kit) {
    kit.name = "Ashgrove Studio";
    kit.colors = {fromBytes(94, 209, 255), fromBytes(226, 232, 240), fromBytes(20, 25, 51),
                  fromBytes(139, 92, 246), fromBytes(244, 114, 182)};
    kit.headingFont = "Didot";
    kit.bodyFont = "Avenir Next";
    return kit;
}

// Replaces the list instead of adding to it, so after two calls only the second logo is left.
BrandKit setBrandLogo(BrandKit kit, const Uuid& logo) {
    kit.logos = {logo};
    return kit;
}

}  // namespace Shots

}  // namespace pelmora
