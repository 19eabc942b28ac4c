/*
 * Turns clips, layers, pages and library assets into JSON summaries, and reads an asset reference
 * back from JSON. projectJSON walks the open project from the editor: it lists the pages with
 * their layers, then the tracks with their clips through describeClip, and passes times and sizes
 * through the two number helpers. Optional members are added after a test, so a missing key stands
 * for a neutral or absent value. resolveAsset goes the other way, from a UUID string to an asset
 * of the library.
 */
#include "agent/ToolJSON.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>

#include "agent/ToolArguments.h"
#include "editor/ProjectEditor.h"
#include "model/LayerContent.h"
#include "state/MediaLibrary.h"

namespace pelmora::AgentTools {

double roundHundredths(double seconds) {
    // 0.125 becomes 12.5, rounds to 13 and comes back as 0.13; -0.125 gives -0.13.
    return std::round(seconds * 100) / 100;
}

Json truncateToInt(double value) {
    // NaN fails both comparisons below and would reach the integer cast, whose result would then
    // be undefined.
    if (std::isnan(value)) return 0;
    // Bounds exactly representable as doubles, inside the int64 range.
    constexpr double lowest = -9223372036854774784.0;
    // This is 2^63 - 1024, the largest double below 2^63. INT64_MAX itself would round up to 2^63
    // as a double, which the cast could not hold. Infinities stop at these ends as well.
    constexpr double highest = 9223372036854774784.0;
    if (value <= lowest) return static_cast<std::int64_t>(lowest);
    if (value >= highest) return static_cast<std::int64_t>(highest);
    // -2.7 becomes -2.
    return static_cast<std::int64_t>(std::trunc(value));
}

Json describeClip(const Clip& clip) {
    Json summary = Json::object();
    const LayerContent& content = clip.layer.content;
    summary["id"] = clip.id.toString();
    summary["name"] = clip.layer.name;
    summary["kind"] = std::string(content.getKindTitle());
    summary["start"] = roundHundredths(clip.start);
    summary["duration"] = roundHundredths(clip.duration);
    // The test looks at the unrounded value, so a trim of 0.004 is still written, as 0.
    if (clip.trimIn > 0) summary["trim_in"] = roundHundredths(clip.trimIn);
    // Not rounded, unlike the times: 1.125 stays 1.125.
    if (clip.speed != 1) summary["speed"] = clip.speed;
    if (auto asset = content.getAssetID()) summary["asset_id"] = asset->toString();
    if (auto text = content.get<LayerContent::Text>()) summary["text"] = text->text;
    if (auto caption = content.get<LayerContent::Caption>())
        summary["words"] = static_cast<std::int64_t>(caption->words.size());
    // The kind of the block decides which fields it has; each of them gets an entry in `texts`,
    // without a test for emptiness.
    if (auto block = content.get<LayerContent::Block>()) {
        summary["block"] = std::string(getRawValue(block->kind));
        Json texts = Json::object();
        for (BlockField field : getFields(block->kind))
            texts[std::string(getRawValue(field))] = block->getText(field);
        summary["texts"] = std::move(texts);
    }
    if (clip.transition) summary["transition"] = std::string(getRawValue(clip.transition->kind));
    if (clip.layer.filter) summary["filter"] = clip.layer.filter->id;
    // hasKeyframes() has to be asked first, as the loop dereferences `keyframes`. Time and scale
    // are what is reported of a keyframe.
    if (clip.hasKeyframes()) {
        Json keyframes = Json::array();
        for (const ClipKeyframe& keyframe : *clip.keyframes)
            keyframes.push_back({{"time", roundHundredths(keyframe.time)},
                                 {"scale", roundHundredths(keyframe.scale)}});
        summary["keyframes"] = std::move(keyframes);
    }
    if (clip.layer.effects.chromaKey) summary["chroma_key"] = true;
    // The flag may be unset, which counts as false.
    if (clip.behindSubject.value_or(false)) summary["behind_subject"] = true;
    return summary;
}

namespace {

Json layerJSON(const Layer& layer) {
    // The four numbers are taken from the same standardized frame, so position and size agree even
    // if the stored frame was not in that form.
    const Rect frame = layer.frame.standardized();
    return {{"id", layer.id.toString()},
            {"name", layer.name},
            {"kind", std::string(layer.content.getKindTitle())},
            {"x", truncateToInt(frame.minX())},
            {"y", truncateToInt(frame.minY())},
            {"w", truncateToInt(frame.width())},
            {"h", truncateToInt(frame.height())}};
}

}  // namespace

Json projectJSON(const ProjectEditor& editor) {
    const Project& project = editor.getProject();
    // Fetched once, then compared with the id of each page below to set its `current` flag.
    const Uuid currentPage = editor.getCurrentDesign().id;

    Json pages = Json::array();
    for (const Design& design : project.designs) {
        Json layers = Json::array();
        for (const Layer& layer : design.layers) layers.push_back(layerJSON(layer));
        pages.push_back({{"id", design.id.toString()},
                         {"name", design.name},
                         {"current", design.id == currentPage},
                         {"layers", std::move(layers)}});
    }

    Json tracks = Json::array();
    for (const Track& track : project.timeline.tracks) {
        Json clips = Json::array();
        for (const Clip& clip : track.clips) clips.push_back(describeClip(clip));
        tracks.push_back({{"id", track.id.toString()},
                          {"kind", std::string(getRawValue(track.kind))},
                          {"main", track.isMain},
                          {"clips", std::move(clips)}});
    }

    return {{"id", project.id.toString()},
            {"name", project.name},
            {"format", project.format.id},
            {"width", truncateToInt(project.format.size.width)},
            {"height", truncateToInt(project.format.size.height)},
            {"workspace", std::string(getRawValue(editor.getWorkspace()))},
            {"playhead", roundHundredths(editor.getPlayhead())},
            {"pages", std::move(pages)},
            {"timeline",
             {{"duration", roundHundredths(project.timeline.computeDuration())},
              {"tracks", std::move(tracks)}}}};
}

Json assetJSON(const Asset& asset) {
    const auto& origin = asset.origin.value;
    // Generated and voice assets count as AI-made whatever else they hold; an edited one does only
    // if its tool name begins with "ai:". Other origins give false.
    bool isAI = std::holds_alternative<AssetOrigin::Generated>(origin) ||
                std::holds_alternative<AssetOrigin::Voice>(origin);
    if (auto edited = std::get_if<AssetOrigin::Edited>(&origin))
        isAI = edited->tool.starts_with("ai:");

    Json json = {{"id", asset.id.toString()},
                 {"kind", std::string(getRawValue(asset.kind))},
                 {"name", asset.name},
                 {"is_ai", isAI}};
    if (asset.duration > 0) json["duration"] = roundHundredths(asset.duration);
    // The width decides for both sides, so a height is not written on its own.
    if (asset.pixelWidth > 0) {
        json["width"] = asset.pixelWidth;
        json["height"] = asset.pixelHeight;
    }
    // The origin holds one alternative at a time, so at most one branch applies. A voice asset
    // reports its text under the same key as a generated one reports its prompt.
    if (auto generated = std::get_if<AssetOrigin::Generated>(&origin))
        json["prompt"] = generated->prompt;
    else if (auto voice = std::get_if<AssetOrigin::Voice>(&origin))
        json["prompt"] = voice->text;
    return json;
}

std::optional<Uuid> readUUID(const Json* value) {
    return ToolArguments::readUUID(value);
}

std::optional<Asset> resolveAsset(const MediaLibrary& library, const Json* value) {
    auto id = readUUID(value);
    // A value that is no UUID ends here without a library lookup.
    if (!id) return std::nullopt;
    return library.findAsset(*id);
}

}  // namespace pelmora::AgentTools
