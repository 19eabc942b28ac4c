/*
 * Supplies the built-in trend templates, turns a template and a list of assets into a montage
 * project, and converts templates to and from JSON. makeProject lays one clip per slot on the
 * first track and the captions on a text track of their own. Decoding is strict: the read helpers
 * throw std::invalid_argument at the first bad field and nothing here catches it, so one bad entry
 * rejects the whole list. toJson and decodeTrendTemplate share key names and must change together.
 */
#include "templates/TrendTemplates.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "model/Layer.h"
#include "model/LayerContent.h"
#include "model/Timeline.h"
#include "render/TextLayout.h"

namespace pelmora {

namespace trend_templates {

using Slot = TrendTemplate::Slot;
using Caption = TrendTemplate::Caption;

// Fills the fields by position, so the order here must follow the declaration of TrendTemplate.
// Built-in templates share the "tiktok" format and are marked as not the user's own.
TrendTemplate make(std::string id, std::string name, std::string blurb, std::string symbol,
                   std::vector<Slot> slotList, std::vector<Caption> captions,
                   std::optional<std::string> hint = std::nullopt) {
    return TrendTemplate{std::move(id), std::move(name), std::move(blurb), std::move(symbol),
                         "tiktok", std::move(slotList), std::move(captions), std::move(hint),
                         "Pelmora", false};
}

// A slot lists duration, label and transition; a caption lists text, start, duration, position,
// big and motion. Caption starts count from the beginning of the project, not of a slot, so they
// must be kept in step with the slot durations by hand: "three" has slots of 2.4, 2.4 and 3.0 and
// captions at 0, 2.4 and 4.8.
std::vector<TrendTemplate> makeBuiltIns() {
    using T = TransitionKind;
    using M = MotionPreset;
    // Eight shots of 0.6 s, one beat each at 100 beats a minute, then a 2 s closing shot: 6.8 s in
    // all. The first shot has no transition because nothing comes before it.
    std::vector<Slot> beats;
    for (int i = 1; i <= 8; ++i)
        beats.push_back({0.6, fmt::format("Shot {}", i), i == 1 ? std::nullopt : std::optional(T::flash)});
    beats.push_back({2.0, "Final shot", T::zoom});
    std::vector<Slot> photos;
    for (int i = 1; i <= 10; ++i) photos.push_back({0.45, fmt::format("Photo {}", i), std::nullopt});
    return {
        make("switch", "Switch on the drop", "Two videos, one switch right on the beat drop.",
             "arrow.left.arrow.right",
             {{7.2, "Before the drop", std::nullopt}, {7.8, "After the drop", T::flash}},
             {{"wait for the switch \U0001F440", 0.2, 6.8, 0.2, true, M::pop}},
             "A trending sound with a drop around 7 s"),
        make("savais", "Did you know\u2026?",
             "The faceless-channel format: a 4 s hook, then your call-to-action video.",
             "questionmark.bubble",
             {{4.0, "Hook (educational clip)", std::nullopt}, {7.0, "Your app / CTA video", T::zoom}},
             {{"Did you know\u2026", 0.0, 4.0, 0.18, true, M::pop},
              {"Get the app \U0001F447", 4.2, 6.5, 0.82, false, M::slideUp}}),
        make("beforeafter", "Before / After", "The contrast that gets reactions.",
             "rectangle.split.2x1", {{3.0, "Before", std::nullopt}, {4.0, "After", T::slideLeft}},
             {{"BEFORE", 0.0, 3.0, 0.2, true, M::pop}, {"AFTER", 3.0, 4.0, 0.2, true, M::pop}}),
        make("three", "3 moments", "Three shots, three numbers, fast pace.", "3.circle",
             {{2.4, "Moment 1", std::nullopt}, {2.4, "Moment 2", T::flash}, {3.0, "Moment 3", T::flash}},
             {{"1", 0.0, 2.4, 0.2, true, M::pop},
              {"2", 2.4, 2.4, 0.2, true, M::pop},
              {"3", 4.8, 3.0, 0.2, true, M::pop}}),
        make("beat8", "8 beats", "Eight shots cut on the beat (~100 BPM).", "metronome", beats, {}),
        make("pov", "POV", "One shot, one line that says it all.", "eye",
             {{7.0, "Ton plan", std::nullopt}},
             {{"POV: you just edited the whole thing in 2 minutes", 0.2, 6.6, 0.25, false, M::pop}}),
        make("dump", "Photo dump", "Ten photos, flying by.", "photo.stack", photos, {}),
        make("tuto", "3-step tutorial", "Step by step, with titles.", "list.number",
             {{4.0, "Step 1", std::nullopt}, {4.0, "Step 2", T::slideLeft}, {4.0, "Step 3", T::slideLeft}},
             {{"Step 1", 0.0, 4.0, 0.12, false, M::pop},
              {"Step 2", 4.0, 4.0, 0.12, false, M::pop},
              {"Step 3", 8.0, 4.0, 0.12, false, M::pop}}),
    };
}

// A null value counts as missing. The reference points into the given object, which must outlive
// it.
const Json& required(const Json& object, const char* key) {
    if (!object.is_object()) throw std::invalid_argument("Expected an object.");
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        throw std::invalid_argument(fmt::format("No value associated with key \"{}\".", key));
    return *found;
}

std::string readText(const Json& object, const char* key) {
    const Json& value = required(object, key);
    if (!value.is_string()) throw std::invalid_argument(fmt::format("\"{}\" is not text.", key));
    return value.get<std::string>();
}

// Whole numbers are accepted too, so 4 reads as 4.0.
double readNumber(const Json& object, const char* key) {
    const Json& value = required(object, key);
    if (!value.is_number()) throw std::invalid_argument(fmt::format("\"{}\" is not a number.", key));
    return value.get<double>();
}

// A length of time that a clip can have.
double readDuration(const Json& object, const char* key) {
    const double value = readNumber(object, key);
    // NaN compares false with 0, so the isfinite test is what rejects it. Zero is refused as well.
    if (!std::isfinite(value) || value <= 0)
        throw std::invalid_argument(fmt::format("\"{}\" is not a positive duration.", key));
    return value;
}

bool readFlag(const Json& object, const char* key) {
    const Json& value = required(object, key);
    if (!value.is_boolean()) throw std::invalid_argument(fmt::format("\"{}\" is not a flag.", key));
    return value.get<bool>();
}

// Expects the same raw text that toJson writes with getRawValue; unknown text throws instead of
// falling back to a default case.
template <class E>
E readCase(const Json& object, const char* key) {
    const std::optional<E> value = parseRawValue<E>(readText(object, key));
    if (!value) throw std::invalid_argument(fmt::format("\"{}\" names no case.", key));
    return *value;
}

}  // namespace trend_templates

const std::vector<TrendTemplate>& TrendTemplate::builtIns() {
    static const std::vector<TrendTemplate> list = trend_templates::makeBuiltIns();
    return list;
}

// The planned length. A project from makeProject can be shorter, because a short video cuts its
// slot.
double TrendTemplate::totalDuration() const {
    double total = 0;
    for (const Slot& slot : slotList) total += slot.duration;
    return total;
}

// An unknown formatID falls back to the first preset, so the preset list must not be empty.
CanvasFormat TrendTemplate::format() const {
    for (const CanvasFormat& preset : CanvasFormat::presets())
        if (preset.id == formatID) return preset;
    return CanvasFormat::presets().front();
}

// The slots decide how many shots there are, and surplus assets are left out. With no assets the
// shots are skipped, but the captions are still laid out.
Project TrendTemplate::makeProject(const std::vector<Asset>& assets) const {
    const CanvasFormat f = format();
    const double W = f.size.width, H = f.size.height;
    Project project = Project::create(f, name);
    project.workspace = Workspace::montage;

    std::vector<Clip> shots;
    double t = 0;
    for (std::size_t i = 0; i < slotList.size() && !assets.empty(); ++i) {
        const Slot& slot = slotList[i];
        // Assets repeat in turn when there are fewer than slots: two assets over three slots give
        // 0, 1, 0. The loop condition keeps the list non-empty, so the remainder never divides by
        // zero.
        const Asset& asset = assets[i % assets.size()];
        const bool video = asset.kind == AssetKind::video;
        Layer layer;
        layer.name = asset.name;
        if (video) {
            layer.content = LayerContent::video(MediaContent{asset.id, Rect{{0, 0}, {1, 1}}});
        } else {
            ImageContent image;
            image.assetID = asset.id;
            layer.content = LayerContent::image(image);
        }
        // A width below 1 means the asset has no usable size; the canvas size stands in, which
        // gives a scale of 1 and a frame equal to the canvas.
        const bool sized = asset.pixelWidth >= 1;
        const double w = sized ? static_cast<double>(asset.pixelWidth) : W;
        const double h = sized ? static_cast<double>(asset.pixelHeight) : H;
        if (w > 0 && h > 0) {
            // The larger ratio makes the picture cover the canvas, with the overflow split evenly.
            // A 1920 × 1080 video on 1080 × 1920 has ratios 0.5625 and 1.778, so it becomes about
            // 3413 × 1920 and starts at x of about -1167.
            const double s = std::max(W / w, H / h);
            layer.frame = Rect{{W / 2 - w * s / 2, H / 2 - h * s / 2}, {w * s, h * s}};
        } else {
            layer.frame = Rect{{0, 0}, {W, H}};
        }
        Clip clip;
        clip.layer = std::move(layer);
        clip.start = t;
        // A video cannot outlast its source: a 2.5 s video in a 4 s slot gives a 2.5 s clip. The
        // floor of 0.2 keeps a video with no known length from producing an empty clip. Pictures
        // fill their slot.
        clip.duration = video ? std::min(slot.duration, std::max(asset.duration, 0.2)) : slot.duration;
        if (slot.transition) clip.transition = Transition{*slot.transition, 0.3};
        clip.kenBurns = !video;
        // Advances by the real clip length, so a shortened shot leaves no gap. Captions keep the
        // start times of the template.
        t += clip.duration;
        shots.push_back(std::move(clip));
    }
    if (!project.timeline.tracks.empty()) {
        // Replaces whatever the first track held, then packs the track once the clips are in
        // place.
        project.timeline.tracks.edit(0, [&](Track& track) { track.clips = CowVector<Clip>(std::move(shots)); });
        project.timeline.packMainTrack();
    }

    if (!captions.empty()) {
        Track track;
        track.kind = TrackKind::text;
        std::vector<Clip> clips;
        for (const Caption& caption : captions) {
            TextStyle style;
            style.fontName = "Avenir Next";
            style.weight = FontWeight::heavy;
            style.italic = false;
            // On a canvas 1920 high a big caption is 105.6 and a small one 67.2.
            style.size = H * (caption.big ? 0.055 : 0.035);
            style.fill = Fill::color(RGBA{1, 1, 1, 1});
            style.alignment = TextAlign::center;
            style.letterSpacing = 0;
            style.lineHeight = 1.1;
            style.strokeColor = RGBA{0, 0, 0, 1};
            style.strokeWidth = 0.08;
            const double bw = 0.86 * W;
            TextContent content{caption.text, style};
            // The height depends on how the text wraps at this width, so it is measured with the
            // final style, and before the content is moved into the layer.
            const double height = measureHeight(content, bw).height;
            Layer layer;
            layer.name = caption.text;
            layer.content = LayerContent::text(std::move(content));
            // The position is the caption's vertical centre as a share of the canvas height: 0.2
            // on 1920 puts the centre at 384, and a text 200 high starts at 284. The box is
            // centred across, with 7% of the width free on each side.
            layer.frame = Rect{{W / 2 - bw / 2, caption.position * H - height / 2}, {bw, height}};
            Clip clip;
            clip.layer = std::move(layer);
            clip.start = caption.start;
            clip.duration = caption.duration;
            clip.motionIn = caption.motion;
            clip.motionOut = MotionPreset::fade;
            clips.push_back(std::move(clip));
        }
        track.clips = CowVector<Clip>(std::move(clips));
        project.timeline.tracks.push_back(std::move(track));
    }
    return project;
}

Json toJson(const TrendTemplate& value) {
    Json slotList = Json::array();
    for (const TrendTemplate::Slot& slot : value.slotList) {
        Json j{{"duration", slot.duration}, {"label", slot.label}};
        // Written only when the slot has a transition; the decoder reads a missing key as none.
        if (slot.transition) j["transition"] = std::string(getRawValue(*slot.transition));
        slotList.push_back(std::move(j));
    }
    Json captions = Json::array();
    for (const TrendTemplate::Caption& caption : value.captions)
        captions.push_back({{"text", caption.text},
                            {"start", caption.start},
                            {"duration", caption.duration},
                            {"position", caption.position},
                            {"big", caption.big},
                            {"motion", std::string(getRawValue(caption.motion))}});
    // The slot list is stored under "slots", the key that decodeTrendTemplate looks for.
    Json j{{"id", value.id},         {"name", value.name},         {"blurb", value.blurb},
           {"symbol", value.symbol}, {"formatID", value.formatID}, {"slots", std::move(slotList)},
           {"captions", std::move(captions)}, {"author", value.author}, {"isMine", value.isMine}};
    if (value.musicHint) j["musicHint"] = *value.musicHint;
    return j;
}

TrendTemplate decodeTrendTemplate(const Json& json) {
    using namespace trend_templates;
    TrendTemplate value;
    value.id = readText(json, "id");
    value.name = readText(json, "name");
    value.blurb = readText(json, "blurb");
    value.symbol = readText(json, "symbol");
    value.formatID = readText(json, "formatID");
    const Json& slotList = required(json, "slots");
    if (!slotList.is_array()) throw std::invalid_argument("\"slots\" is not a list.");
    for (const Json& slot : slotList) {
        TrendTemplate::Slot s;
        s.duration = readDuration(slot, "duration");
        s.label = readText(slot, "label");
        // The readers above have already thrown if the slot is not an object, so the lookup is
        // valid here. A missing or null transition means none, while a present one must name a
        // case.
        const auto transition = slot.find("transition");
        if (transition != slot.end() && !transition->is_null())
            s.transition = readCase<TransitionKind>(slot, "transition");
        value.slotList.push_back(std::move(s));
    }
    const Json& captions = required(json, "captions");
    if (!captions.is_array()) throw std::invalid_argument("\"captions\" is not a list.");
    for (const Json& caption : captions) {
        TrendTemplate::Caption c;
        c.text = readText(caption, "text");
        c.start = readNumber(caption, "start");
        c.duration = readDuration(caption, "duration");
        c.position = readNumber(caption, "position");
        // Start and position need only be finite, unlike a duration, which must also be positive.
        if (!std::isfinite(c.start) || !std::isfinite(c.position))
            throw std::invalid_argument("A caption has no place.");
        c.big = readFlag(caption, "big");
        c.motion = readCase<MotionPreset>(caption, "motion");
        value.captions.push_back(std::move(c));
    }
    // An optional field, so a missing or null hint is left empty; a hint of another type still
    // throws.
    const auto hint = json.find("musicHint");
    if (hint != json.end() && !hint->is_null()) value.musicHint = readText(json, "musicHint");
    value.author = readText(json, "author");
    value.isMine = readFlag(json, "isMine");
    return value;
}

// An empty array is valid and gives an empty list. An exception from any entry passes through, so
// the caller gets the complete list or none of it.
std::vector<TrendTemplate> decodeTrendTemplates(const Json& json) {
    if (!json.is_array()) throw std::invalid_argument("Expected a list of templates.");
    std::vector<TrendTemplate> list;
    for (const Json& entry : json) list.push_back(decodeTrendTemplate(entry));
    return list;
}

}  // namespace pelmora
