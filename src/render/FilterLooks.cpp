/*
 * Holds the table of ready-made looks and runs one of them on an image. Each look is a closure
 * from image to image, built either from a set of adjustments, from a photo effect or from a sepia
 * call. The table is made on first use and then only read. applyLook() finds a look by id, runs
 * its recipe, crops the result and mixes it with the input by the preset's intensity.
 */
#include "render/FilterLooks.h"

#include "platform/imaging/ColorFilters.h"
#include "render/AdjustmentRender.h"
#include "render/ImageOps.h"

namespace pelmora {
namespace {

using Edit = std::function<void(Adjustments&)>;

// The edit runs once, while the table is built, on top of the default adjustments. The recipe
// captures the finished values by copy, so it must be created after the edit. The last member
// marks the look as grainy when the edit left grain above 0.
FilterLook adjusted(std::string id, std::string name, Edit edit) {
    Adjustments a = Adjustments::makeDefault();
    edit(a);
    return {std::move(id), std::move(name), [a](const Image& image) { return apply(a, image, 1); },
            a.grain > 0};
}

// The grainy member is left out and keeps its default of false.
FilterLook effect(std::string id, std::string name, PhotoEffect kind) {
    return {std::move(id), std::move(name),
            [kind](const Image& image) { return photoEffect(image, kind); }};
}

// The order of the push_back calls is the order of the list. An id must stay unique here, because
// find() stops at the first match.
std::vector<FilterLook> makeLooks() {
    std::vector<FilterLook> looks;
    looks.push_back(adjusted("vivid", "Vivid", [](Adjustments& a) {
        a.contrast = 0.15;
        a.saturation = 0.35;
        a.vibrance = 0.4;
    }));
    looks.push_back(adjusted("galaxy", "Galaxy", [](Adjustments& a) {
        a.contrast = 0.2;
        a.saturation = 0.15;
        a.temperature = -0.55;
        a.tint = 0.35;
        a.curves.blue = {{0, 0.12}, {0.5, 0.58}, {1, 1}};
    }));
    looks.push_back(adjusted("cinema", "Cinema", [](Adjustments& a) {
        a.contrast = 0.2;
        a.saturation = -0.05;
        a.curves.red = {{0, 0}, {0.5, 0.52}, {1, 1}};
        a.curves.green = {{0, 0.04}, {0.5, 0.5}, {1, 0.97}};
        a.curves.blue = {{0, 0.1}, {0.5, 0.48}, {1, 0.88}};
    }));
    looks.push_back(effect("noir", "Noir", PhotoEffect::noir));
    looks.push_back(effect("mono", "Soft B&W", PhotoEffect::tonal));
    // The one edit that sets grain, so this is the one look flagged as grainy.
    looks.push_back(adjusted("retro", "Retro", [](Adjustments& a) {
        a.saturation = -0.2;
        a.temperature = 0.35;
        a.grain = 0.35;
        a.fade = 0.5;
    }));
    looks.push_back(effect("vintage", "Vintage", PhotoEffect::transfer));
    looks.push_back(effect("instant", "Instant", PhotoEffect::instant));
    looks.push_back(effect("chrome", "Chrome", PhotoEffect::chrome));
    looks.push_back(adjusted("warm", "Warm", [](Adjustments& a) {
        a.vibrance = 0.2;
        a.temperature = 0.45;
    }));
    // The id and the shown name are independent: lookup uses "cold", so the name can change
    // without affecting stored presets.
    looks.push_back(adjusted("cold", "Frost", [](Adjustments& a) {
        a.brightness = 0.05;
        a.saturation = -0.1;
        a.temperature = -0.45;
    }));
    looks.push_back(adjusted("drama", "Drama", [](Adjustments& a) {
        a.contrast = 0.45;
        a.saturation = -0.25;
        a.clarity = 0.5;
        a.vignette = 0.5;
    }));
    looks.push_back(adjusted("pastel", "Pastel", [](Adjustments& a) {
        a.brightness = 0.12;
        a.contrast = -0.2;
        a.saturation = -0.15;
        a.fade = 0.35;
    }));
    looks.push_back(adjusted("night", "Night", [](Adjustments& a) {
        a.exposure = -0.6;
        a.contrast = 0.15;
        a.saturation = -0.3;
        a.temperature = -0.6;
    }));
    // Built in place because neither helper covers a recipe with an argument of its own; 0.85 is
    // the fixed amount passed on.
    looks.push_back({"sepia", "Sepia", [](const Image& image) { return sepiaTone(image, 0.85); }});
    looks.push_back(effect("fade", "Faded", PhotoEffect::fade));
    looks.push_back(adjusted("neon", "Neon", [](Adjustments& a) {
        a.contrast = 0.3;
        a.saturation = 0.8;
        a.vibrance = 0.5;
        a.tint = 0.4;
    }));
    looks.push_back(adjusted("matte", "Mat", [](Adjustments& a) {
        a.contrast = -0.1;
        a.shadows = 0.3;
        a.fade = 0.3;
    }));
    return looks;
}

}  // namespace

const std::vector<FilterLook>& FilterLook::all() {
    // Initialised once, even when several threads call at the same time. The vector is never
    // changed afterwards, so pointers from find() stay valid until the program's static objects
    // are destroyed.
    static const std::vector<FilterLook> looks = makeLooks();
    return looks;
}

const FilterLook* FilterLook::find(std::string_view id) {
    for (const FilterLook& look : all()) {
        if (look.id == id) return &look;
    }
    return nullptr;
}

Image applyLook(const std::optional<FilterPreset>& preset, const Image& image) {
    if (!preset || image.isEmpty()) return image;
    const FilterLook* look = FilterLook::find(preset->id);
    // The negated comparison also returns the image unchanged when the intensity is not a number.
    if (!look || !(preset->intensity > 0)) return image;
    Image result = look->recipe(image);
    // An empty recipe result falls back to the input. Cropping keeps a recipe that draws past the
    // edges from enlarging the layer.
    result = (result.isEmpty() ? image : result).cropped(image.extent());
    if (preset->intensity >= 1) return result;
    // Reached only for intensities strictly between 0 and 1.
    return mixImages(image, result, preset->intensity);
}

}  // namespace pelmora
