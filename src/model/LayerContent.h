#pragma once
// What a layer shows: a picture, text, shape, video, sound, nested page, captions, paint, 3D
// scene, group, adjustment or ready-made block.

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "model/AdjustmentLayerContent.h"
#include "model/BlockContent.h"
#include "model/Fill.h"
#include "model/Geometry.h"
#include "model/GroupContent.h"
#include "model/RGBA.h"
#include "model/ShapeContent.h"
#include "model/TextStyle.h"
#include "model/Uuid.h"

namespace pelmora {

struct ImageContent {
    Uuid assetID;
    Rect crop{{0, 0}, {1, 1}};  // fractions of the picture; (0, 0, 1, 1) is all of it
    std::optional<Uuid> originalAssetID;
    std::optional<Uuid> cutoutMaskID;
    bool operator==(const ImageContent&) const = default;
};
PELMORA_RECORD(ImageContent)

struct MediaContent {
    Uuid assetID;
    Rect crop{{0, 0}, {1, 1}};
    static MediaContent make(Uuid asset, double x, double y, double width, double height) {
        return MediaContent{asset, Rect{{x, y}, {width, height}}};
    }
    bool operator==(const MediaContent&) const = default;
};
PELMORA_RECORD(MediaContent)

enum class CaptionPreset { karaoke, pop, box, clean, bounce, pill, neon, gradient, slam };
PELMORA_ENUM_NAMES(CaptionPreset, karaoke, pop, box, clean, bounce, pill, neon, gradient, slam)

std::string_view getTitle(CaptionPreset preset);
// The looks that bring their own text style (pill, neon, gradient, slam).
bool hasOwnStyle(CaptionPreset preset);

struct CaptionWord {
    std::string text;
    double start = 0;
    double end = 0;
    std::optional<bool> key;  // absent: not the key word
    bool operator==(const CaptionWord&) const = default;
};
PELMORA_RECORD(CaptionWord)

struct CaptionContent {
    std::vector<CaptionWord> words;
    TextStyle style;
    CaptionPreset preset = CaptionPreset::karaoke;
    RGBA activeColor = RGBA::highlightYellow;
    std::int64_t wordsPerLine = 0;
    std::optional<bool> showsWhole;  // absent: not shown whole
    bool operator==(const CaptionContent&) const = default;
};
PELMORA_RECORD(CaptionContent)

struct LayerContent {
    using Image = UnlabelledCase<"image", ImageContent>;
    using Text = UnlabelledCase<"text", TextContent>;
    using Shape = UnlabelledCase<"shape", ShapeContent>;
    using Video = UnlabelledCase<"video", MediaContent>;
    using Audio = UnlabelledCase<"audio", MediaContent>;
    using DesignRef = UnlabelledCase<"design", Uuid>;  // a page of the same project
    using Caption = UnlabelledCase<"caption", CaptionContent>;
    using Color = UnlabelledCase<"color", Fill>;
    using SceneRef = UnlabelledCase<"scene3D", Uuid>;  // a 3D scene of the same project
    using Group = UnlabelledCase<"group", GroupContent>;
    using Adjustment = UnlabelledCase<"adjustment", AdjustmentLayerContent>;
    using Block = UnlabelledCase<"block", BlockContent>;

    std::variant<Image, Text, Shape, Video, Audio, DesignRef, Caption, Color, SceneRef, Group,
                 Adjustment, Block>
        value;

    static LayerContent image(ImageContent c) { return {Image{std::move(c)}}; }
    static LayerContent text(TextContent c) { return {Text{std::move(c)}}; }
    static LayerContent shape(ShapeContent c) { return {Shape{std::move(c)}}; }
    static LayerContent video(MediaContent c) { return {Video{std::move(c)}}; }
    static LayerContent audio(MediaContent c) { return {Audio{std::move(c)}}; }
    static LayerContent design(Uuid page) { return {DesignRef{page}}; }
    static LayerContent caption(CaptionContent c) { return {Caption{std::move(c)}}; }
    static LayerContent color(Fill f) { return {Color{std::move(f)}}; }
    static LayerContent scene3D(Uuid scene) { return {SceneRef{scene}}; }
    static LayerContent group(GroupContent g) { return {Group{std::move(g)}}; }
    static LayerContent adjustment(AdjustmentLayerContent a) { return {Adjustment{std::move(a)}}; }
    static LayerContent block(BlockContent b) { return {Block{std::move(b)}}; }

    // The payload of case C, or null.
    template <class C>
    const auto* get() const {
        auto* c = std::get_if<C>(&value);
        return c ? &c->payload : nullptr;
    }
    template <class C>
    auto* getMutable() {
        auto* c = std::get_if<C>(&value);
        return c ? &c->payload : nullptr;
    }
    template <class C>
    bool is() const {
        return std::holds_alternative<C>(value);
    }

    std::string_view getKindTitle() const;
    std::string_view getSymbolName() const;
    // The asset of an image, video or sound.
    std::optional<Uuid> getAssetID() const;
    // The style of a text or of captions.
    std::optional<TextStyle> getTextStyle() const;

    bool operator==(const LayerContent&) const = default;
};
PELMORA_KEYED_ENUM(LayerContent)

}  // namespace pelmora
